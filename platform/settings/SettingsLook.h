// While a SettingsLookOnce lives on a thread, the settings stores that thread reads (INI files,
// the registry's stores) look at each of their files once: the first read compares the file's
// stamp with the version read before and reads it again when it changed; later reads answer
// from what was read, without a call to the file system. Writes always look at the file, and
// what this process writes is seen at once. A load that makes many tables, each reading its
// settings as it is made, opens one around the whole load: a change made between loads (in the
// program or in the files) is seen by the next load; one another process makes during a load
// reaches the next load. Scopes nest; the outermost one counts.
//
//   platform::SettingsLookOnce looks;   // for the rest of this block
#pragma once

#include <cstdint>

namespace platform {

class SettingsLookOnce {
public:
  SettingsLookOnce() noexcept;
  ~SettingsLookOnce();
  SettingsLookOnce(const SettingsLookOnce&) = delete;
  SettingsLookOnce& operator=(const SettingsLookOnce&) = delete;

  // The number of the outermost scope alive on the calling thread, never used twice in the
  // process; 0 outside every scope.
  static uint64_t Current() noexcept;

private:
  bool FOuter;
};

}  // namespace platform
