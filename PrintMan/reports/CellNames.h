// How cells of the grid report are named and how their texts enter expressions: column letters
// (A..Z, AA, AB, ... base 26 without a zero digit), cell names read from script names, and the
// rule that decides whether a cell text is a number for the expression engine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/objects/Variant.h"

namespace printman {

// The letters of column `col` (1 is "A", 26 "Z", 27 "AA", 255 "IU"); empty for col < 1.
std::string ColumnLetters(int col);
// The cell name: column letters and row number ("B3").
std::string CellName(int col, int row);

// A cell position read from a name.
struct TCellPos {
  int Col = 0;  // 0 when the name starts with no letter "A".."Z"
  int Row = 0;  // 0 when no digit follows the letters
};

// Reads a name from its start: upper-case letters "A".."Z" as the column, then digits as the
// row; reading stops at any other character or at a letter after a digit, so "B2X" reads B2
// and "b1" reads nothing. Values that would not fit an int read as 0.
TCellPos ReadCellName(std::string_view name);

// Calls `f`(word) for every run of letters "A".."Z" and digits "0".."9" in `text`: the words
// the dependency test of a formula compares with cell names.
template <class F>
void ForEachFormulaWord(std::string_view text, F&& f) {
  auto isWord = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  for (size_t i = 0; i < text.size();) {
    if (!isWord(text[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && isWord(text[end])) ++end;
    f(text.substr(i, end - i));
    i = end;
  }
}

// The reference a name stands for when it is exactly column letters followed by a row number
// without leading zero ("AB12"); false for anything else ("A01", "B1X", "SUM").
bool ParseExactCellName(std::string_view name, TCellPos& pos);

// A cell text as the expression engine sees it: a real number when the text has the form of a
// number (first "+", "-", "." or a digit, then digits and "." only, optionally "E" with a sign
// or digit and digits), read tolerantly (a lone sign or "." gives 0); any other text, the
// empty one included, stays a text.
Variant CellTextValue(const std::string& text);

}  // namespace printman
