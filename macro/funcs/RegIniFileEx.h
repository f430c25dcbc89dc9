// The registry store of the advanced macro functions: the registry seen as an INI file
// (platform::RegIniFile: a section is a sub-key of the open key, a name is a value), plus
// integers kept as DWord values (the INI view keeps integers as text).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/settings/Registry.h"

class TRegIniFileEx : public platform::RegIniFile {
public:
  // Opens `keyPath` under the current user, creating it when missing.
  explicit TRegIniFileEx(std::string_view keyPath);
  // A store at the root of `hive` with no key open: every section is taken from the root.
  explicit TRegIniFileEx(platform::RegHive hive);

  // The DWord value `name` of the section key (relative to the open key, or from the root when
  // no key is open or the section starts with "\"); `def` when the key or value is missing or
  // the value is of another type. The open key stays as it was.
  int32_t ReadInt(std::string_view section, std::string_view name, int32_t def);
  // Writes `value` as a DWord into the section key, creating it when missing; raises
  // platform::ERegistryException when the store cannot be written. The open key stays.
  void WriteInt(std::string_view section, std::string_view name, int32_t value);
};
