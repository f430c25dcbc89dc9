#include "doc/TableSettings.h"

#include <mutex>

#include "base/core/settings/SysIni.h"
#include "doc/Doc.h"

TTableSettings ProcessTableSettings() {
  TTableSettings settings;
  settings.Ini = &SysIni();
  settings.Reg = &RegSysIni();
  // The switches count as the program started: read once, a later change reaches the next run.
  static std::once_flag once;
  static bool autoSplitCell = false, autoRowHeight = false;
  std::call_once(once, [&] {
    autoSplitCell = settings.Reg->ReadBoolean("System", "AutoSplitCell", false);
    autoRowHeight = settings.Reg->ReadBoolean("System", "AutoRowHeight", false);
  });
  settings.AutoSplitCell = autoSplitCell;
  settings.AutoRowHeight = autoRowHeight;
  return settings;
}

TTableSettings TableSettingsOf(const TDoc* doc) {
  if (const TTableSettings* handed = doc ? doc->TableSettings() : nullptr) return *handed;
  return ProcessTableSettings();
}
