// Where the print manager's folders come from the process: the manager the container makes
// reads the system folder and the personal work folder from the stores each time it needs
// them, and the catalogue asks the personal work folder here. The rest of the manager works
// from the folders it is given.
#include "PrintMan/service/PrintManager.h"

#include "base/core/files/FileHelpers.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "platform/files/FileLookup.h"

std::string PersonalWorkFolder() {
  std::string folder = RegSysIni().ReadString("SysPath", "PRIWORKDIR", "");
  if (folder.empty()) folder = SysDir().Work() + "个人环境/";
  return IncludeBackslash(platform::ToLocalPath(folder));
}

std::string PrivateReportFolder() { return PersonalWorkFolder() + "报表/"; }

TPrintManagerFolders PrintManagerFoldersFromStores() { return {SysDir().System(), PersonalWorkFolder()}; }

TPrintManager::TPrintManager() : TPrintManager(PrintManagerFoldersFromStores) {}
