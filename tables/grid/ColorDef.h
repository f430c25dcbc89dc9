// The row-colour list of a table: named colours descendants use to colour rows, kept in the
// settings file in the section "ColorDef" + the table's name, one key per entry with the colour
// as 8 upper-case hexadecimal digits.
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/GdiTypes.h"

class TSysIni;

struct TColorDefEntry {
  std::string Name;
  TColor Color = 0;
  friend bool operator==(const TColorDefEntry&, const TColorDefEntry&) = default;
};
using TColorDefList = std::vector<TColorDefEntry>;

// Replaces the table's section by the list.
void SaveColorDef(TSysIni& ini, const std::string& tableName, const TColorDefList& list);
// The section's entries in file order (a value without leading hexadecimal digits reads 0, a
// missing one white); a table without entries gets the single entry "自动" in white.
void LoadColorDef(TSysIni& ini, const std::string& tableName, TColorDefList& list);
