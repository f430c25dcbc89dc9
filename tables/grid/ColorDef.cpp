#include "tables/grid/ColorDef.h"

#include <cstdio>

#include "base/core/settings/SysIni.h"

namespace {
std::string SectionOf(const std::string& tableName) { return "ColorDef" + tableName; }

// The leading hexadecimal digits of `text` as a colour.
TColor LeadingHex(const std::string& text) {
  TColor value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else break;
    value = (value << 4) | TColor(digit);
  }
  return value;
}

// Closes the calling thread's accessor however the work ends.
struct TIniSession {
  explicit TIniSession(TSysIni& ini) : Ini(ini) { Ini.Open(); }
  ~TIniSession() { Ini.Close(); }
  TSysIni& Ini;
};
}  // namespace

void SaveColorDef(TSysIni& ini, const std::string& tableName, const TColorDefList& list) {
  TIniSession session(ini);
  const std::string section = SectionOf(tableName);
  ini.EraseSection(section);
  for (const TColorDefEntry& e : list) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(e.Color));
    ini.WriteString(section, e.Name, hex);
  }
}

void LoadColorDef(TSysIni& ini, const std::string& tableName, TColorDefList& list) {
  TIniSession session(ini);
  const std::string section = SectionOf(tableName);
  std::vector<std::string> keys;
  ini.ReadSection(section, keys);
  TColorDefList read;
  read.reserve(keys.size());
  for (const std::string& key : keys) read.push_back({key, LeadingHex(ini.ReadString(section, key, "00FFFFFF"))});
  if (read.empty()) read.push_back({"自动", 0xFFFFFF});
  list.swap(read);
}
