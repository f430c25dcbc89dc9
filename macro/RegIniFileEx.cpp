#include "macro/RegIniFileEx.h"

#include <string>
#include <utility>

namespace {

// Runs an action when the scope ends, also when it is left by an exception.
template <class F>
class TAtExit {
public:
  explicit TAtExit(F action) : FAction(std::move(action)) {}
  ~TAtExit() { FAction(); }
  TAtExit(const TAtExit&) = delete;
  TAtExit& operator=(const TAtExit&) = delete;

private:
  F FAction;
};

}  // namespace

TRegIniFileEx::TRegIniFileEx(std::string_view keyPath) : RegIniFile(keyPath, platform::RegHive::CurrentUser) {}

TRegIniFileEx::TRegIniFileEx(platform::RegHive hive) : RegIniFile("", hive) { CloseKey(); }

int32_t TRegIniFileEx::ReadInt(std::string_view section, std::string_view name, int32_t def) {
  std::string key = FullPath(section);
  TAtExit restore([this, path = CurrentPath(), hadKey = HasCurrentKey()] {
    if (hadKey) SetCurrentPath(path);
    else CloseKey();
  });
  if (!OpenKeyReadOnly("\\" + key)) return def;
  if (GetDataType(name) != platform::RegDataType::DWord) return def;
  return ReadInteger(name);
}

void TRegIniFileEx::WriteInt(std::string_view section, std::string_view name, int32_t value) {
  std::string key = FullPath(section);
  TAtExit restore([this, path = CurrentPath(), hadKey = HasCurrentKey()] {
    if (hadKey) SetCurrentPath(path);
    else CloseKey();
  });
  if (!OpenKey("\\" + key, true))
    throw platform::ERegistryException("Failed to set data for '" + std::string(name) + "'");
  WriteInteger(name, value);
}
