#include "macro/funcs/RegIniFileEx.h"

#include <string>
#include <utility>

#include "platform/ScopeExit.h"

TRegIniFileEx::TRegIniFileEx(std::string_view keyPath) : RegIniFile(keyPath, platform::RegHive::CurrentUser) {}

TRegIniFileEx::TRegIniFileEx(platform::RegHive hive) : RegIniFile("", hive) { CloseKey(); }

int32_t TRegIniFileEx::ReadInt(std::string_view section, std::string_view name, int32_t def) {
  std::string key = FullPath(section);
  auto restore = platform::ScopeExit([this, path = CurrentPath(), hadKey = HasCurrentKey()] {
    if (hadKey) SetCurrentPath(path);
    else CloseKey();
  });
  if (!OpenKeyReadOnly("\\" + key)) return def;
  if (GetDataType(name) != platform::RegDataType::DWord) return def;
  return ReadInteger(name);
}

void TRegIniFileEx::WriteInt(std::string_view section, std::string_view name, int32_t value) {
  std::string key = FullPath(section);
  auto restore = platform::ScopeExit([this, path = CurrentPath(), hadKey = HasCurrentKey()] {
    if (hadKey) SetCurrentPath(path);
    else CloseKey();
  });
  if (!OpenKey("\\" + key, true))
    throw platform::ERegistryException("Failed to set data for '" + std::string(name) + "'");
  WriteInteger(name, value);
}
