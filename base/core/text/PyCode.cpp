#include "base/core/text/PyCode.h"

#include <cstdint>

#include "platform/text/AsciiCase.h"

namespace {

constexpr char32_t kFirstHan = 0x4E00;
constexpr char32_t kLastHan = 0x9FA5;

// One letter per character from kFirstHan to kLastHan, "-" where there is none.
constexpr char kInitials[] =
#include "base/core/text/PyCodeTable.inc"
    ;
static_assert(sizeof(kInitials) - 1 == kLastHan - kFirstHan + 1);

bool IsContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Position of `part` in `text` at or after byte `from`; npos when absent.
size_t FindPart(std::string_view text, std::string_view part, size_t from, bool ignoreCase) {
  if (!ignoreCase) return text.find(part, from);
  if (part.size() > text.size()) return std::string_view::npos;
  for (size_t at = from; at + part.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < part.size() && platform::LowerAscii(text[at + i]) == part[i]) ++i;
    if (i == part.size()) return at;
  }
  return std::string_view::npos;
}

bool EqualAt(std::string_view text, size_t at, std::string_view part, bool ignoreCase) {
  for (size_t i = 0; i < part.size(); ++i) {
    char c = ignoreCase ? platform::LowerAscii(text[at + i]) : text[at + i];
    if (c != part[i]) return false;
  }
  return true;
}

// The character position (1-based) of byte offset `at`.
int CharPosition(std::string_view text, size_t at) {
  int position = 1;
  for (size_t i = 0; i < at; ++i)
    if (!IsContinuationByte(static_cast<unsigned char>(text[i]))) ++position;
  return position;
}

// The matcher of MatchTextParts; with `ignoreCase` the pattern is lower-case already and the
// text's ASCII letters are compared lower-cased.
int MatchParts(std::string_view pattern, std::string_view text, char separator, bool anywhere,
               bool ignoreCase) {
  if (text.empty()) return 0;
  bool anchoredStart = !anywhere && pattern.front() != separator;
  bool anchoredEnd = !anywhere && pattern.back() != separator;
  size_t cursor = 0, first = std::string_view::npos;
  size_t begin = 0;
  while (begin <= pattern.size()) {
    size_t end = pattern.find(separator, begin);
    if (end == std::string_view::npos) end = pattern.size();
    std::string_view part = pattern.substr(begin, end - begin);
    begin = end + 1;
    if (part.empty()) continue;
    bool isFirst = first == std::string_view::npos;
    bool isLast = pattern.find_first_not_of(separator, end) == std::string_view::npos;
    size_t at;
    if (isLast && anchoredEnd) {
      if (part.size() > text.size() - cursor) return 0;
      at = text.size() - part.size();
      if (!EqualAt(text, at, part, ignoreCase)) return 0;
    } else {
      at = FindPart(text, part, cursor, ignoreCase);
      if (at == std::string_view::npos) return 0;
    }
    if (isFirst) {
      if (anchoredStart && at != 0) return 0;
      first = at;
    }
    cursor = at + part.size();
  }
  return first == std::string_view::npos ? 0 : CharPosition(text, first);
}

}  // namespace

char TPyCode::Initial(char32_t ch) noexcept {
  if (ch < kFirstHan || ch > kLastHan) return 0;
  char letter = kInitials[ch - kFirstHan];
  return letter == '-' ? 0 : letter;
}

std::string TPyCode::GetPyStart(std::string_view text, bool keepOthers) {
  std::string result;
  GetPyStart(text, keepOthers, result);
  return result;
}

// Every character of the range is a three-byte sequence lead by 0xE4..0xE9, so only those
// are decoded; everything else passes byte by byte.
void TPyCode::GetPyStart(std::string_view text, bool keepOthers, std::string& result) {
  result.clear();
  result.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xE4 && lead <= 0xE9 && i + 2 < text.size() &&
        IsContinuationByte(static_cast<unsigned char>(text[i + 1])) &&
        IsContinuationByte(static_cast<unsigned char>(text[i + 2]))) {
      char32_t ch = (char32_t(lead & 0x0F) << 12) |
                    (char32_t(static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
                    char32_t(static_cast<unsigned char>(text[i + 2]) & 0x3F);
      if (char letter = Initial(ch)) {
        result += letter;
      } else if (keepOthers) {
        result.append(text.substr(i, 3));
      }
      i += 3;
      continue;
    }
    if (keepOthers) result += text[i];
    ++i;
  }
}

int MatchTextParts(std::string_view pattern, std::string_view text, char separator, bool anywhere) {
  if (pattern.empty()) return 0;
  return MatchParts(pattern, text, separator, anywhere, false);
}

int MatchTextOrPinyin(std::string_view pattern, std::string_view text, char separator) {
  if (pattern.empty() || text.empty()) return 0;
  std::string key(pattern);
  for (char& c : key) c = platform::LowerAscii(c);
  if (int position = MatchParts(key, text, separator, true, true)) return position;
  thread_local std::string initials;
  TPyCode::GetPyStart(text, true, initials);
  return MatchParts(key, initials, separator, true, true);
}
