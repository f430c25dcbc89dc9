// Pieces of XML text for the package writer: escaped texts and attributes, numbers in their
// shortest exact form, and A1 cell references.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sheetserver {

// Appends `text` escaped for element content (`attribute` false) or a double-quoted attribute.
// Characters XML cannot hold (controls other than tab, LF and CR) become "_xHHHH_", a "_" that
// would read as such an escape becomes "_x005F_", and bytes that are no UTF-8 become U+FFFD.
void AppendEscaped(std::string& out, std::string_view text, bool attribute = false);

// Appends `text` with every "_xHHHH_" escape turned back into its character (a UTF-16 unit; a
// pair of them for a character beyond the first plane); the inverse of AppendEscaped's escapes.
void AppendUnescaped(std::string& out, std::string_view text);

// Appends a real in the shortest form that reads back as the same value.
void AppendNumber(std::string& out, double value);

// Appends a decimal integer.
void AppendInt(std::string& out, int64_t value);

// Appends the column letters of a 0-based column (0 is "A", 26 is "AA").
void AppendColumnName(std::string& out, int32_t col);

// Appends the A1 reference of a 0-based cell.
void AppendCellRef(std::string& out, int32_t row, int32_t col);

// Reads an A1 reference ("$" signs allowed) into a 0-based cell; false when the text is none or
// names a cell beyond the largest sheet.
bool ParseCellRef(std::string_view text, int32_t& row, int32_t& col) noexcept;

// True when the text needs xml:space="preserve" (blanks at its ends, tabs or line breaks).
bool NeedsPreserve(std::string_view text);

}  // namespace sheetserver
