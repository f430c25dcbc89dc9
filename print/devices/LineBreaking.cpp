#include "print/devices/LineBreaking.h"

#include <algorithm>
#include <string_view>

#include "print/devices/Utf8Char.h"

namespace print_text {

namespace {

// Punctuation that never starts a line, and brackets that never end one.
constexpr std::u32string_view kNoLineStart = U"!),.:;?]}%、。，．：；！？）】』」〉》〕］｝〗”’…％‰℃°";
constexpr std::u32string_view kNoLineEnd = U"([{（【『「〈《〔［｛〖“‘";

bool IsHangingBlank(uint32_t c) noexcept { return c == ' ' || c == '\t' || c == 0x3000; }
bool IsNoLineStart(uint32_t c) noexcept {
  return kNoLineStart.find(static_cast<char32_t>(c)) != std::u32string_view::npos;
}
bool IsNoLineEnd(uint32_t c) noexcept { return kNoLineEnd.find(static_cast<char32_t>(c)) != std::u32string_view::npos; }
// Letters, digits and signs of words, numbers and codes (240×115, C15, 0.94, HRB400).
bool IsWordChar(uint32_t c) noexcept { return (c > 0x20 && c < 0x7F) || c == 0xD7; }

// A break between phrases: after a blank or closing punctuation, before an opening bracket,
// or where a word meets Chinese text.
bool IsPhraseBreak(uint32_t before, uint32_t after) noexcept {
  return IsHangingBlank(before) || IsNoLineStart(before) || IsNoLineEnd(after) ||
         IsWordChar(before) != IsWordChar(after);
}

// Greedy filling: each line takes characters while they fit and breaks at the last place
// allowed before the first that does not (with `phrases`, at the last break between phrases
// when the line has one). A blank may hang beyond the limit; a piece without any allowed
// place is broken by character.
void FillLines(std::span<const uint32_t> chars, std::span<const int32_t> widths, int64_t limit, bool phrases,
          std::vector<size_t>& starts) {
  starts.clear();
  const size_t n = chars.size();
  size_t lineStart = 0, lastBreak = 0, lastPhrase = 0;  // 0 or lineStart: none in this line
  int64_t lineWidth = 0, beforeBreak = 0, beforePhrase = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i > lineStart && BreakAllowed(chars[i - 1], chars[i])) {
      lastBreak = i;
      beforeBreak = lineWidth;
      if (IsPhraseBreak(chars[i - 1], chars[i])) {
        lastPhrase = i;
        beforePhrase = lineWidth;
      }
    }
    if (i > lineStart && lineWidth + widths[i] > limit && !IsHangingBlank(chars[i])) {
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

}  // namespace

size_t HardBreakAt(std::string_view text, size_t i) noexcept {
  const char c = text[i];
  if (c == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  return c == '\n' || c == '$' ? 1 : 0;
}

bool BreakAllowed(uint32_t before, uint32_t after) noexcept {
  if (IsHangingBlank(after)) return false;
  if (IsHangingBlank(before)) return true;
  if (IsNoLineStart(after) || IsNoLineEnd(before)) return false;
  return !(IsWordChar(before) && IsWordChar(after));
}

// Balanced lines: when the lines can all break between phrases, they do; otherwise the
// narrowest width that keeps the line count is searched, which evens the lines out.
void BreakParagraph(std::span<const uint32_t> chars, std::span<const int32_t> widths, int32_t limit, bool balanced,
                    std::vector<size_t>& starts) {
  FillLines(chars, widths, limit, false, starts);
  if (!balanced || starts.empty()) return;
  const size_t count = starts.size();
  std::vector<size_t> trial;
  FillLines(chars, widths, limit, true, trial);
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
    FillLines(chars, widths, mid, false, trial);
    if (trial.size() <= count) hi = mid;
    else lo = mid + 1;
  }
  FillLines(chars, widths, hi, false, trial);
  if (trial.size() == count) starts.swap(trial);
}

uint32_t CodePointAt(std::string_view text, size_t i) noexcept {
  const size_t len = CharLen(text, i);
  const auto b0 = static_cast<unsigned char>(text[i]);
  uint32_t cp = len == 1 ? b0 : b0 & (0x7Fu >> len);
  for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
  return cp;
}

int32_t WidestUnbreakable(std::string_view para, const std::function<int32_t(uint32_t codePoint)>& widthOf) {
  int32_t widest = 0, piece = 0, hanging = 0;
  uint32_t before = 0;
  for (size_t i = 0; i < para.size(); i += CharLen(para, i)) {
    const uint32_t cp = CodePointAt(para, i);
    if (i > 0 && BreakAllowed(before, cp)) piece = hanging = 0;
    const int32_t w = widthOf(cp);
    if (IsHangingBlank(cp)) {
      hanging += w;
    } else {
      piece += hanging + w;
      hanging = 0;
    }
    widest = std::max(widest, piece);
    before = cp;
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
