#include "print/devices/LineBreaking.h"

#include <algorithm>
#include <string_view>

#include "print/devices/Utf8Char.h"

namespace print_text {

namespace {

// Punctuation that never starts a line, and brackets that never end one.
constexpr std::u32string_view kNoLineStart = U"!),.:;?]}%、。，．：；！？）】』」〉》〕］｝〗”’…％‰℃°";
constexpr std::u32string_view kNoLineEnd = U"([{（【『「〈《〔［｛〖“‘";
constexpr uint32_t kNoBreakSpace = 0xA0;

bool IsHangingBlank(uint32_t c) noexcept { return c == ' ' || c == '\t' || c == 0x3000; }
bool IsNoLineStart(uint32_t c) noexcept {
  return kNoLineStart.find(static_cast<char32_t>(c)) != std::u32string_view::npos;
}
bool IsNoLineEnd(uint32_t c) noexcept { return kNoLineEnd.find(static_cast<char32_t>(c)) != std::u32string_view::npos; }
// Letters, digits and signs of words, numbers and codes (240×115, C15, 0.94, HRB400, ±0.000,
// m³, Φ12～25, 20㎡).
bool IsWordChar(uint32_t c) noexcept {
  if (c > 0x20 && c < 0x7F) return true;
  switch (c) {
    case 0xB1: case 0xB2: case 0xB3: case 0xB9: case 0xD7: case 0x3A6: case 0x3C6: case 0xFF5E: return true;
    default: return c >= 0x3380 && c <= 0x33DF;  // ㎎ ㎏ ㎜ ㎝ ㎞ ㎡ ㎥ …
  }
}
bool IsAscii(uint32_t c) noexcept { return c > 0x20 && c < 0x7F; }
bool IsDigit(uint32_t c) noexcept { return c >= '0' && c <= '9'; }
bool IsCapital(uint32_t c) noexcept { return c >= 'A' && c <= 'Z'; }
bool IsLetter(uint32_t c) noexcept { return IsCapital(c) || (c >= 'a' && c <= 'z'); }

// Whether the ASCII word chars[from, to) is the code of a standard before its number: capitals,
// perhaps a number and "/T" (GB, GB/T, JGJ, DB51/T).
bool IsStandardCode(std::span<const uint32_t> chars, size_t from, size_t to) noexcept {
  size_t k = from;
  while (k < to && IsCapital(chars[k])) ++k;
  if (k - from < 2) return false;
  while (k < to && IsDigit(chars[k])) ++k;
  if (k < to && chars[k] == '/') {
    const size_t letters = ++k;
    while (k < to && IsCapital(chars[k])) ++k;
    if (k == letters || k - letters > 2) return false;
  }
  return k == to;
}

// Whether the single blank chars[at] joins the words on either side into one piece: a
// standard's designation (GB 50500-2013, GB/T 50353-2013, JGJ 18-2012) or a number and its
// unit (120 mm, 2.5 t, 30 m²).
bool JoinsWords(std::span<const uint32_t> chars, size_t at) noexcept {
  if (chars[at] != ' ' || at == 0 || at + 1 >= chars.size()) return false;
  size_t from = at;
  while (from > 0 && IsAscii(chars[from - 1])) --from;
  size_t to = at + 1;
  while (to < chars.size() && IsWordChar(chars[to])) ++to;
  if (from == at || to == at + 1) return false;
  if (IsDigit(chars[at + 1]) && IsStandardCode(chars, from, at)) return true;
  // A number: digits and points ending in a digit; a unit: one to three letters and the
  // superscripts of square and cubic ones.
  for (size_t k = from; k < at; ++k)
    if (!IsDigit(chars[k]) && chars[k] != '.') return false;
  if (!IsDigit(chars[at - 1])) return false;
  size_t k = at + 1;
  while (k < to && IsLetter(chars[k])) ++k;
  const size_t letters = k - (at + 1);
  while (k < to && (chars[k] == 0xB2 || chars[k] == 0xB3)) ++k;
  return k == to && letters >= 1 && letters <= 3;
}

// A break between phrases: after a blank or closing punctuation, before an opening bracket,
// or where a word meets Chinese text.
bool IsPhraseBreak(uint32_t before, uint32_t after) noexcept {
  return IsHangingBlank(before) || IsNoLineStart(before) || IsNoLineEnd(after) ||
         IsWordChar(before) != IsWordChar(after);
}

// Greedy filling: each line takes characters while they fit and breaks at the last place
// allowed before the first that does not (with `phrases`, at the last break between phrases
// when the line has one). A blank may hang beyond the limit; a piece without any allowed
// place is broken by character. The first line may be `firstExtra` wider than the others.
void FillLines(std::span<const uint32_t> chars, std::span<const int32_t> widths, int64_t limit, int64_t firstExtra,
               bool phrases, std::vector<size_t>& starts) {
  starts.clear();
  const size_t n = chars.size();
  size_t lineStart = 0, lastBreak = 0, lastPhrase = 0;  // 0 or lineStart: none in this line
  int64_t lineWidth = 0, beforeBreak = 0, beforePhrase = 0;
  auto lineLimit = [&] { return starts.empty() ? limit + firstExtra : limit; };
  for (size_t i = 0; i < n; ++i) {
    if (i > lineStart && BreakAllowedAt(chars, i)) {
      lastBreak = i;
      beforeBreak = lineWidth;
      if (IsPhraseBreak(chars[i - 1], chars[i])) {
        lastPhrase = i;
        beforePhrase = lineWidth;
      }
    }
    if (i > lineStart && lineWidth + widths[i] > lineLimit() && !IsHangingBlank(chars[i])) {
      const bool atPhrase = phrases && lastPhrase > lineStart;
      const size_t cut = atPhrase ? lastPhrase : lastBreak > lineStart ? lastBreak : i;
      lineWidth = cut == i ? 0 : lineWidth - (atPhrase ? beforePhrase : beforeBreak);
      starts.push_back(cut);
      lineStart = lastBreak = lastPhrase = cut;
      // The piece carried over may leave no room for this character: a break by character.
      if (i > lineStart && lineWidth + widths[i] > limit) {
        starts.push_back(i);
        lineStart = lastBreak = lastPhrase = i;
        lineWidth = 0;
      }
    }
    lineWidth += widths[i];
  }
}

// A last line of one character («专业工程暂估 / 价») takes characters from the line before
// where a break is allowed, the line before keeps two characters at least and the last line
// still fits: «专业工程暂 / 估价».
void AvoidOneCharacterLastLine(std::span<const uint32_t> chars, std::span<const int32_t> widths, int64_t limit,
                               std::vector<size_t>& starts) {
  if (starts.empty()) return;
  const size_t last = starts.back(), before = starts.size() > 1 ? starts[starts.size() - 2] : 0;
  int64_t width = 0;
  size_t visible = 0;
  for (size_t k = last; k < chars.size(); ++k)
    if (!IsHangingBlank(chars[k])) {
      ++visible;
      width += widths[k];
    }
  if (visible != 1) return;
  size_t kept = 0;  // the characters of the line before that are no blanks
  for (size_t k = before; k < last; ++k) kept += IsHangingBlank(chars[k]) ? 0 : 1;
  for (size_t at = last; at > before + 1;) {
    --at;
    if (!IsHangingBlank(chars[at])) {
      width += widths[at];
      --kept;
    }
    if (width > limit || kept < 2) return;
    if (BreakAllowedAt(chars, at)) {
      starts.back() = at;
      return;
    }
  }
}

// Balanced lines: when the lines can all break between phrases, they do; otherwise the
// narrowest width that keeps the line count is searched, which evens the lines out.
void Balance(std::span<const uint32_t> chars, std::span<const int32_t> widths, int64_t limit, int64_t extra,
             std::vector<size_t>& starts) {
  const size_t count = starts.size();
  std::vector<size_t> trial;
  FillLines(chars, widths, limit, extra, true, trial);
  if (trial.size() == count) {
    bool phrases = true;
    for (size_t s : trial) phrases = phrases && IsPhraseBreak(chars[s - 1], chars[s]);
    if (phrases) {
      starts.swap(trial);
      return;
    }
  }
  int64_t total = 0, widest = 0;
  for (int32_t w : widths) {
    total += w;
    widest = std::max<int64_t>(widest, w);
  }
  int64_t lo = std::max<int64_t>(widest, total / static_cast<int64_t>(count + 1)), hi = limit;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    FillLines(chars, widths, mid, extra, false, trial);
    if (trial.size() <= count) hi = mid;
    else lo = mid + 1;
  }
  FillLines(chars, widths, hi, extra, false, trial);
  if (trial.size() == count) starts.swap(trial);
}

}  // namespace

size_t HardBreakAt(std::string_view text, size_t i) noexcept {
  const char c = text[i];
  if (c == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  return c == '\n' || c == '$' ? 1 : 0;
}

bool BreakAllowed(uint32_t before, uint32_t after) noexcept {
  if (IsHangingBlank(after) || before == kNoBreakSpace || after == kNoBreakSpace) return false;
  if (IsHangingBlank(before)) return true;
  if (IsNoLineStart(after) || IsNoLineEnd(before)) return false;
  return !(IsWordChar(before) && IsWordChar(after));
}

bool BreakAllowedAt(std::span<const uint32_t> chars, size_t i) noexcept {
  return i > 0 && i < chars.size() && BreakAllowed(chars[i - 1], chars[i]) && !JoinsWords(chars, i - 1);
}

void BreakParagraph(std::span<const uint32_t> chars, std::span<const int32_t> widths, int32_t limit, bool balanced,
                    std::vector<size_t>& starts, int32_t firstLineLimit) {
  const int64_t extra = firstLineLimit > 0 ? int64_t{firstLineLimit} - limit : 0;
  FillLines(chars, widths, limit, extra, false, starts);
  if (balanced && !starts.empty()) Balance(chars, widths, limit, extra, starts);
  AvoidOneCharacterLastLine(chars, widths, limit, starts);
}

uint32_t CodePointAt(std::string_view text, size_t i) noexcept {
  const size_t len = CharLen(text, i);
  const auto b0 = static_cast<unsigned char>(text[i]);
  uint32_t cp = len == 1 ? b0 : b0 & (0x7Fu >> len);
  for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
  return cp;
}

int32_t WidestUnbreakable(std::string_view para, const std::function<int32_t(uint32_t codePoint)>& widthOf) {
  std::vector<uint32_t> chars;
  for (size_t i = 0; i < para.size(); i += CharLen(para, i)) chars.push_back(CodePointAt(para, i));
  int32_t widest = 0, piece = 0, hanging = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (BreakAllowedAt(chars, i)) piece = hanging = 0;
    const int32_t w = widthOf(chars[i]);
    if (IsHangingBlank(chars[i]) && !JoinsWords(chars, i)) {
      hanging += w;
    } else {
      piece += hanging + w;
      hanging = 0;
    }
    widest = std::max(widest, piece);
  }
  return widest;
}

void TParagraphLines::Decode(std::string_view para) {
  FChars.clear();
  FOffsets.clear();
  for (size_t i = 0; i < para.size(); i += CharLen(para, i)) {
    FChars.push_back(CodePointAt(para, i));
    FOffsets.push_back(i);
  }
  FOffsets.push_back(para.size());
}

}  // namespace print_text
