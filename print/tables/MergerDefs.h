// Two small services of report scripts. Title merge directives reshape the head of a cell
// report table all at once: a script collects them in the table's TitleMList and applies them
// with ApplyMergerDefs. The feature-text filter rewrites texts whose lines each hold a name, a
// ":" and a value (the feature descriptions of bill items).
//
// Directives, one line each, fields separated by "|":
//   "MT|" caption "|" cell numbers separated by "," [ "|" height factor ]  joins head cells
//   "FD|" field index "," alignment letter [ "," width ]                  changes a field
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TPrintTable;

// Applies every directive of the table's TitleMList in order; kinds other than "MT" and "FD"
// (letter case ignored) are passed over.
void ApplyMergerDefs(TPrintTable& table);
// Joins the head cells listed in `rest` (the directive after "MT|") under its caption, with a
// height of 8 quarters times the factor (kept between 0.5 and 5). A directive naming a cell the
// head does not have is skipped and logged.
void ApplyMergerDefMT(TPrintTable& table, std::string_view rest);
// Changes alignment and width of the field named in `rest` (the directive after "FD|").
void ApplyMergerDefFD(TPrintTable& table, std::string_view rest);
// Field `index`'s alignment before the change as "L", "M" or "R"; "L"/"M"/"R" (either case)
// set it, other letters leave it. Empty (nothing changed) for an index outside the fields.
std::string ChangeFieldAlign(TPrintTable& table, int32_t index, std::string_view letter);
// Field `index`'s width before the change; 0 (nothing changed) for an index outside the
// fields or a width below 1.
int32_t ChangeFieldWidth(TPrintTable& table, int32_t index, int32_t width);

// Flags of FilterColonLines.
enum TColonLineFlag : int32_t {
  clfJoin = 1,       // lines run together (else each is preceded by CR LF)
  clfNeedValue = 2,  // lines without ":" or without a value after it are dropped
  clfValueOnly = 4,  // lines with ":" keep only their value
  clfValuesOnly = 8, // as clfValueOnly, and lines without ":" are dropped
};
// The lines of `text` (CR LF or LF separated) filtered by `flags`; empty lines are dropped.
// Only the ASCII ":" separates a name from its value.
std::string FilterColonLines(std::string_view text, int32_t flags);
