// What the file writers and readers share besides cells: the merged areas and page breaks the
// writers write, the print scale they write, the number formats every spreadsheet program knows
// by number, the names and codes of alignments and border lines in both formats, and the
// lengths that place pictures.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "sheetserver/book/Workbook.h"

namespace sheetserver {

// A sheet takes at most this many manual page breaks.
inline constexpr size_t kMaxPageBreaks = 1026;

// The merged areas to write: each with its corners ordered; an area that repeats or overlaps
// an earlier one, or covers a single cell, is left out and logged.
std::vector<TCellArea> MergesToWrite(const TSheet& sheet);

// The page breaks to write, ordered by row: a break before the first row or a repeated one is
// left out, and only the first kMaxPageBreaks are kept (logged).
std::vector<TPageBreak> BreaksToWrite(const TSheet& sheet);

// The print scale to write: the sheet's, bounded to 10..400 percent (logged when changed).
int32_t PrintScaleToWrite(const TSheet& sheet);

// The number of a number format text every spreadsheet program knows ("" and "General" 0,
// "0.00" 2, "@" 49 ...), or -1 for a text that needs a format record of its own.
int BuiltinNumFmtId(std::string_view text) noexcept;

// The text of a built-in number format ("" for 0, the default); false for a number that is
// none (other numbers are the files' own formats).
bool BuiltinNumFmtText(int id, std::string& text);

// The names of alignments in the Excel 2007 format ("centerContinuous"); the binary format's
// codes are the enums' values.
std::string_view HorzAlignName(THorzAlign a) noexcept;
std::string_view VertAlignName(TVertAlign a) noexcept;
// The alignment a name stands for; `fallback` for an unknown name.
THorzAlign HorzAlignOfName(std::string_view name, THorzAlign fallback) noexcept;
TVertAlign VertAlignOfName(std::string_view name, TVertAlign fallback) noexcept;

// A border line in the binary format (its style code) and the Excel 2007 format (its name),
// and back: every drawn line other than a double one reads as thin.
uint8_t BorderLineCode(TBorderLine line) noexcept;
TBorderLine BorderLineOfCode(uint32_t code) noexcept;
std::string_view BorderLineName(TBorderLine line) noexcept;
TBorderLine BorderLineOfName(std::string_view name) noexcept;

// Lengths in EMU (1/914400 inch) of a column and a row of a sheet, as drawings place pictures
// by them: a column's width in pixels of the default font's digits, a row's height in twips.
int64_t ColumnEmu(const TSheet& sheet, int32_t col);
int64_t RowEmu(const TSheet& sheet, int32_t row);

}  // namespace sheetserver
