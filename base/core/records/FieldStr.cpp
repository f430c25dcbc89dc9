#include "base/core/records/FieldStr.h"

#include <limits>
#include <ostream>
#include <stdexcept>

#include "base/core/records/RowArena.h"

namespace {

// A block of `a` and `b` as the field's raw value: short texts (nearly all) from the row
// arena, tagged, long ones from new[].
uintptr_t MakeBlock(std::string_view a, std::string_view b, uintptr_t arenaTag) {
  const size_t n = a.size() + b.size();
  if (n > std::numeric_limits<uint32_t>::max()) throw std::length_error("字段文本过长");
  const size_t bytes = sizeof(uint32_t) + n;
  const bool inArena = row_arena::Fits(bytes);
  char* block = inArena ? static_cast<char*>(row_arena::Take(bytes)) : new char[bytes];
  const auto length = static_cast<uint32_t>(n);
  std::memcpy(block, &length, sizeof length);
  if (!a.empty()) std::memcpy(block + sizeof length, a.data(), a.size());
  if (!b.empty()) std::memcpy(block + sizeof length + a.size(), b.data(), b.size());
  return reinterpret_cast<uintptr_t>(block) | (inArena ? arenaTag : 0);
}

}  // namespace

void TFieldStr::FreeBlock(uintptr_t raw) noexcept {
  if (raw & kArenaTag) row_arena::Give(reinterpret_cast<char*>(raw & ~kArenaTag));
  else delete[] reinterpret_cast<char*>(raw);
}

// The raw value of a text of 1 to kInPlace bytes held in place. The bytes are read as two
// overlapping words (or one by one below four) and joined in a register: copied byte-wise into
// the value on the stack, they would be read back as one word before the copy reached it, a
// stall that cost more than the rest of a field's assignment.
uintptr_t TFieldStr::InPlaceRaw(std::string_view text) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  uint64_t bytes;
  if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + n - 4, 4);
    bytes = head | (uint64_t{tail} << ((n - 4) * 8));
  } else {
    bytes = p[0] | (uint64_t{p[n / 2]} << (n / 2 * 8)) | (uint64_t{p[n - 1]} << ((n - 1) * 8));
  }
  return static_cast<uintptr_t>((bytes << 8) | (n << 1) | 1);
}

// The new value is made before the old one goes: `text` may lie in it.
void TFieldStr::Assign(std::string_view text) {
  uintptr_t raw = 0;
  if (text.size() <= kInPlace) {
    if (!text.empty()) raw = InPlaceRaw(text);
  } else {
    raw = MakeBlock(text, {}, kArenaTag);
  }
  Free();
  FRaw = raw;
}

TFieldStr& TFieldStr::operator+=(std::string_view text) {
  if (text.empty()) return *this;
  if (size() + text.size() <= kInPlace) {
    std::string joined(view());
    joined.append(text);
    Assign(joined);
    return *this;
  }
  const uintptr_t block = MakeBlock(view(), text, kArenaTag);
  Free();
  FRaw = block;
  return *this;
}

std::ostream& operator<<(std::ostream& os, const TFieldStr& t) { return os << t.view(); }
