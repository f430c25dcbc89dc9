// What both file writers take from a sheet besides its cells: the merged areas and page breaks
// they write, the print scale they write, and the number formats every spreadsheet program
// knows by number.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "sheetserver/Workbook.h"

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

}  // namespace sheetserver
