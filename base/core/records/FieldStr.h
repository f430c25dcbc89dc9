// The text type of record fields that come in large numbers: one pointer wide; empty, up to
// seven bytes held in place (most quantities, prices, codes and units), or a pointer to one
// block of length and text. A bill-of-quantities row has about ninety text fields of which a
// load fills a dozen; as std::string (32 bytes each) the empty ones alone would cost more than
// the bid file's XML. Reads as a std::string_view (not NUL-terminated); converts to
// std::string where a function wants one.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

class TFieldStr {
public:
  TFieldStr() noexcept = default;
  TFieldStr(std::string_view text) { Assign(text); }
  TFieldStr(const std::string& text) { Assign(text); }
  TFieldStr(const char* text) { Assign(text ? std::string_view(text) : std::string_view()); }
  TFieldStr(const TFieldStr& other) { Assign(other.view()); }
  TFieldStr(TFieldStr&& other) noexcept : FRaw(std::exchange(other.FRaw, 0)) {}
  ~TFieldStr() { Free(); }

  TFieldStr& operator=(const TFieldStr& other) {
    if (this != &other) Assign(other.view());
    return *this;
  }
  TFieldStr& operator=(TFieldStr&& other) noexcept {
    if (this != &other) {
      Free();
      FRaw = std::exchange(other.FRaw, 0);
    }
    return *this;
  }
  TFieldStr& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  TFieldStr& operator=(const std::string& text) { return *this = std::string_view(text); }
  TFieldStr& operator=(const char* text) { return *this = (text ? std::string_view(text) : std::string_view()); }

  TFieldStr& assign(std::string_view text) { return *this = text; }
  TFieldStr& operator+=(std::string_view text);
  TFieldStr& operator+=(char c) { return *this += std::string_view(&c, 1); }
  void clear() noexcept { Free(); }
  void swap(TFieldStr& other) noexcept { std::swap(FRaw, other.FRaw); }
  friend void swap(TFieldStr& a, TFieldStr& b) noexcept { a.swap(b); }

  bool empty() const noexcept { return FRaw == 0; }
  size_t size() const noexcept { return view().size(); }
  size_t length() const noexcept { return size(); }
  char operator[](size_t i) const noexcept { return view()[i]; }
  std::string_view view() const noexcept {
    if (FRaw == 0) return {};
    if (FRaw & 1) return {reinterpret_cast<const char*>(&FRaw) + 1, static_cast<size_t>((FRaw & 0xFF) >> 1)};
    const char* block = Block();
    uint32_t n;
    std::memcpy(&n, block, sizeof n);
    return {block + sizeof n, n};
  }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const noexcept { return view(); }
  operator std::string() const { return str(); }

  size_t find(std::string_view what, size_t from = 0) const noexcept { return view().find(what, from); }
  size_t find(char c, size_t from = 0) const noexcept { return view().find(c, from); }
  std::string substr(size_t from, size_t count = std::string::npos) const {
    return std::string(view().substr(from, count));
  }
  char back() const noexcept { return view().back(); }
  char front() const noexcept { return view().front(); }

  friend bool operator==(const TFieldStr& a, const TFieldStr& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const TFieldStr& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const TFieldStr& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const TFieldStr& a, const char* b) noexcept { return a.view() == std::string_view(b); }
  friend auto operator<=>(const TFieldStr& a, const TFieldStr& b) noexcept { return a.view() <=> b.view(); }
  friend auto operator<=>(const TFieldStr& a, std::string_view b) noexcept { return a.view() <=> b; }

  friend std::string operator+(const TFieldStr& a, std::string_view b) { return Concat(a.view(), b); }
  friend std::string operator+(std::string_view a, const TFieldStr& b) { return Concat(a, b.view()); }
  friend std::string operator+(const TFieldStr& a, const std::string& b) { return Concat(a.view(), b); }
  friend std::string operator+(const std::string& a, const TFieldStr& b) { return Concat(a, b.view()); }
  friend std::string operator+(const TFieldStr& a, const char* b) { return Concat(a.view(), b); }
  friend std::string operator+(const char* a, const TFieldStr& b) { return Concat(a, b.view()); }
  friend std::string operator+(const TFieldStr& a, char b) { return Concat(a.view(), std::string_view(&b, 1)); }
  friend std::string operator+(const TFieldStr& a, const TFieldStr& b) { return Concat(a.view(), b.view()); }

private:
  static std::string Concat(std::string_view a, std::string_view b) {
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a).append(b);
    return out;
  }
  static_assert(std::endian::native == std::endian::little, "the in-place tag is the lowest byte");
  static constexpr size_t kInPlace = 7;
  static constexpr uintptr_t kArenaTag = 2;
  char* Block() const noexcept { return reinterpret_cast<char*>(FRaw & ~kArenaTag); }
  void Assign(std::string_view text);
  static uintptr_t InPlaceRaw(std::string_view text) noexcept;
  void Free() noexcept {
    if (FRaw != 0 && !(FRaw & 1)) FreeBlock(FRaw);
    FRaw = 0;
  }
  static void FreeBlock(uintptr_t raw) noexcept;

  // 0: empty. Lowest bit 1: in place, the lowest byte (length << 1) | 1 and the text in the
  // bytes above it. Otherwise a block [uint32 length][bytes]: with kArenaTag a piece of the
  // row arena (RowArena.h, 8-aligned), else (a long text) from new[] (at least 4-aligned).
  uintptr_t FRaw = 0;
};

inline std::string& operator+=(std::string& s, const TFieldStr& t) { return s.append(t.view()); }
std::ostream& operator<<(std::ostream& os, const TFieldStr& t);
