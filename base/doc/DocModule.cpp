#include "base/doc/DocModule.h"

#include <mutex>

#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysIni.h"
#include "base/doc/PageList.h"

namespace {

std::string gCurrentUserName;

}  // namespace

void InitializeDataPages() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!WindsorContainer().HasService(IDataSaver::StaticInterface()))
      WindsorContainer().AddComponent(IDataSaver::StaticInterface(),
                                      TDataSaverMemory::StaticClass(), lsSingleton);
    gCurrentUserName = RegSysIni().ReadString("System", "UserName", "");
  });
}

const std::string& CurrentUserName() { return gCurrentUserName; }
