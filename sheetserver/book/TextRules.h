// Text rules of the spreadsheet object: the number format a text asks for, line breaks,
// the "%" wildcard match, case folding on code points, numbers as text, and the names a
// workbook accepts for sheets and defined names.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/CodePage.h"
#include "platform/text/UnicodeCase.h"
#include "sheetserver/book/Workbook.h"

namespace sheetserver {

// The number format a text asks for: "" when it is no number, "@" when it must stay a text
// (a leading zero without decimals, a lone sign), else "0_ " or "0.0..._ " with as many
// decimals (at most 13) as the text has. The text is scanned from its end: digits, at most
// one point, a sign only as the first character.
std::string NumberFormatOfText(std::string_view text);

// The real a number text stands for ("." as decimal point); raises ESheetError
// "'<text>' is not a valid floating point value" when it is none.
double TextToDouble(std::string_view text);

// The text with every CR LF, lone CR and lone LF replaced by LF (`crlf` false) or CR LF.
std::string AdjustLineBreaks(std::string_view text, bool crlf);

// True when `text` matches `pattern`, in which "%" stands for any run of characters (also
// none) and every other character for itself; compared exactly, character by character.
bool MatchWildcard(std::string_view text, std::string_view pattern);

// Case folding, code points and UTF-16 lengths as the rest of the program has them.
using platform::AppendUtf8;
using platform::SameTextIgnoreCase;
using platform::UpperText;
using platform::Utf16UnitCount;

// A number as the Cells get shows it: the general form with 15 significant digits.
std::string NumberToText(double value);

// Why `name` cannot name a sheet (empty, longer than 31 characters, holding one of
// : \ / ? * [ ] or a control character), or "" when it can. Clashes with other sheets are the
// caller's check.
std::string SheetNameFault(std::string_view name);

// Why `name` cannot name a defined name, or "" when it can: it must start with a letter, "_"
// or "\", hold only letters, digits, "_", "." and "\", be at most 255 characters long and not
// read as a cell reference (A1, R1C1, R, C).
std::string DefinedNameFault(std::string_view name);

// The kind of hyperlink an address makes: beginning (ignoring case) with "http://", "https://",
// "www.", "ftp://" or "mailto:" a URL; with two backslashes a UNC path; reading as a sheet name in single
// quotes, "!" and a cell address a place in the workbook; anything else a file.
THyperlinkKind HyperlinkKindOfAddress(std::string_view address);

// The text in single quotes as a sheet name in a formula ("'a''b'" for a'b).
std::string QuotedSheetName(std::string_view name);

}  // namespace sheetserver
