#include "doc/model/TableSettings.h"

#include <mutex>

#include "base/core/services/UiServices.h"
#include "base/core/settings/SysIni.h"
#include "doc/model/Doc.h"
#include "platform/process/ProcessReads.h"

TTableSwitches ProcessTableSwitches() {
  platform::NoteProcessRead("the table switches");
  // The switches count as the program started: read once, a later change reaches the next run.
  static std::once_flag once;
  static TTableSwitches read;
  std::call_once(once, [] {
    read.AutoSplitCell = RegSysIni().ReadBoolean("System", "AutoSplitCell", false);
    read.AutoRowHeight = RegSysIni().ReadBoolean("System", "AutoRowHeight", false);
  });
  return read;
}

TTableSettings ProcessTableSettings() {
  return {&SysIni(), &RegSysIni(), ProcessTableSwitches(), MessageBoxService(), ResolveXmlManager()};
}

TTableSettings TableSettingsOf(const TDoc* doc) {
  if (const TTableSettings* handed = doc ? doc->TableSettings() : nullptr) return *handed;
  return ProcessTableSettings();
}

TTableSwitches TableSwitchesOf(const TDoc* doc) {
  if (const TTableSettings* handed = doc ? doc->TableSettings() : nullptr) return handed->Switches;
  return ProcessTableSwitches();
}

std::shared_ptr<IMessageBoxService> BoxIn(const TTableSettings* settings) {
  if (settings && settings->Box) return settings->Box;
  return MessageBoxService();
}

std::shared_ptr<IMessageBoxService> BoxOf(const TDoc* doc) { return BoxIn(doc ? doc->TableSettings() : nullptr); }

ComPtr<IXmlManager> XmlCacheOf(const TDoc* doc) {
  const TTableSettings* settings = doc ? doc->TableSettings() : nullptr;
  return settings ? settings->Xml : ComPtr<IXmlManager>();
}
