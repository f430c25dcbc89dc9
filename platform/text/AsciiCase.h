// Letter case of ASCII letters only: every other byte (UTF-8 sequences included) stays as it
// is. The one place the system's "ignoring case" comparisons and case changes are made.
#pragma once

#include <string>
#include <string_view>

namespace platform {

constexpr char LowerAscii(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr char UpperAscii(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Changes the ASCII letters of `text` to lower / upper case in place.
inline void MakeLowerAscii(std::string& text) noexcept {
  for (char& c : text) c = LowerAscii(c);
}
inline void MakeUpperAscii(std::string& text) noexcept {
  for (char& c : text) c = UpperAscii(c);
}

// The text with its ASCII letters in lower / upper case.
inline std::string LowerCaseAscii(std::string_view text) {
  std::string out(text);
  MakeLowerAscii(out);
  return out;
}
inline std::string UpperCaseAscii(std::string_view text) {
  std::string out(text);
  MakeUpperAscii(out);
  return out;
}

// Compares two texts ignoring the case of ASCII letters.
constexpr bool SameTextAscii(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Orders two texts ignoring the case of ASCII letters, as the platform's text comparison does:
// letters compare as their upper case (so "_" sorts after every letter), other bytes by their
// unsigned value, and a text before every longer text it begins. Negative, 0 or positive.
constexpr int CompareTextAscii(std::string_view a, std::string_view b) noexcept {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(UpperAscii(a[i]));
    const auto y = static_cast<unsigned char>(UpperAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace platform
