// Where the lines of a printed text break, shared by the layout, which estimates widths from
// the base font size, and the devices, which measure the font: both must break a text at the
// same places, or a cell gets more lines when it is drawn than its rows were laid out for.
//
// A hard break is CR LF, a CR or a LF alone (the bid files separate features with a bare CR),
// or the cell mark "$". Inside a paragraph a line may break between any two characters except
// inside a run of ASCII letters, digits and signs (a word, a number, a code, with ² ³ ± × Φ ～
// and the unit signs ㎡ ㎥ …), inside a standard's designation («GB 50500-2013») or a number
// with its unit («120 mm»), before closing punctuation and after opening brackets, as Chinese
// typesetting breaks; a blank may hang at the end of a line, and a last line of one character
// is avoided where the line before can give it company. A piece without such a place that is
// wider than the line is broken by character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace print_text {

// The length of the hard break at text[i] (2 for CR LF, 1 for CR, LF or "$"), 0 for none.
size_t HardBreakAt(std::string_view text, size_t i) noexcept;

// Whether a line may break between the characters `before` and `after` (code points).
bool BreakAllowed(uint32_t before, uint32_t after) noexcept;

// Whether a line may break before chars[i] (0 < i < size): BreakAllowed, and not at the blank
// inside a standard's designation («GB 50500-2013», «GB/T 50353») or between a number and its
// unit («120 mm»), which stay on one line.
bool BreakAllowedAt(std::span<const uint32_t> chars, size_t i) noexcept;

// The code point of the UTF-8 character that starts at text[i] (CharLen bytes long).
uint32_t CodePointAt(std::string_view text, size_t i) noexcept;

// The width of the widest piece of the paragraph `para` (no hard breaks) inside which no line
// may break (a word, a number or a code, with the brackets and punctuation it holds on to);
// blanks hanging at a piece's end do not count. `widthOf` measures one character.
int32_t WidestUnbreakable(std::string_view para, const std::function<int32_t(uint32_t codePoint)>& widthOf);

// Breaks one paragraph (no hard breaks) into lines: fills `starts` with the character indexes
// where lines 2, 3, ... begin. `chars` are its code points, `widths` their widths; no line is
// wider than `limit` (the first line than `firstLineLimit` when that is given: a hanging
// indent) unless one character is. With `balanced` the lines are made as even as their count
// allows (centred headings: «计量 / 单位», not «计量单 / 位»). A last line of one character
// takes more from the line before where that fits («专业工程暂 / 估价», not «专业工程暂估 / 价»).
void BreakParagraph(std::span<const uint32_t> chars, std::span<const int32_t> widths, int32_t limit,
                    bool balanced, std::vector<size_t>& starts, int32_t firstLineLimit = 0);

// A paragraph's characters with their byte offsets and widths, and where its lines start:
// the scratch of the callers, kept between paragraphs so that breaking allocates only when a
// paragraph is longer than any before.
class TParagraphLines {
public:
  // Breaks `para` into lines no wider than `limit`, measuring each character with
  // `widthOf(codePoint, utf8)`. Answers the byte offsets where lines 2, 3, ... begin.
  template <class TWidthOf>
  const std::vector<size_t>& Break(std::string_view para, int32_t limit, bool balanced, TWidthOf&& widthOf) {
    Decode(para);
    FWidths.clear();
    for (size_t k = 0; k < FChars.size(); ++k)
      FWidths.push_back(widthOf(FChars[k], para.substr(FOffsets[k], FOffsets[k + 1] - FOffsets[k])));
    BreakParagraph(FChars, FWidths, limit, balanced, FStarts);
    for (size_t& s : FStarts) s = FOffsets[s];
    return FStarts;
  }

private:
  void Decode(std::string_view para);
  std::vector<uint32_t> FChars;
  std::vector<size_t> FOffsets;  // one more than the characters: the paragraph's end
  std::vector<int32_t> FWidths;
  std::vector<size_t> FStarts;
};

}  // namespace print_text
