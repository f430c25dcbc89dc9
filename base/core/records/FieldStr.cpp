#include "base/core/records/FieldStr.h"

#include <limits>
#include <ostream>
#include <stdexcept>

namespace {

char* MakeBlock(std::string_view a, std::string_view b = {}) {
  const size_t n = a.size() + b.size();
  if (n > std::numeric_limits<uint32_t>::max()) throw std::length_error("字段文本过长");
  char* block = new char[sizeof(uint32_t) + n];
  const auto length = static_cast<uint32_t>(n);
  std::memcpy(block, &length, sizeof length);
  if (!a.empty()) std::memcpy(block + sizeof length, a.data(), a.size());
  if (!b.empty()) std::memcpy(block + sizeof length + a.size(), b.data(), b.size());
  return block;
}

}  // namespace

// The new value is made before the old one goes: `text` may lie in it.
void TFieldStr::Assign(std::string_view text) {
  uintptr_t raw = 0;
  if (text.size() <= kInPlace) {
    if (!text.empty()) {
      raw = (static_cast<uintptr_t>(text.size()) << 1) | 1;
      std::memcpy(reinterpret_cast<char*>(&raw) + 1, text.data(), text.size());
    }
  } else {
    raw = reinterpret_cast<uintptr_t>(MakeBlock(text));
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
  const auto block = reinterpret_cast<uintptr_t>(MakeBlock(view(), text));
  Free();
  FRaw = block;
  return *this;
}

std::ostream& operator<<(std::ostream& os, const TFieldStr& t) { return os << t.view(); }
