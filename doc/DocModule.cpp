#include "doc/DocModule.h"

#include <mutex>

#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "doc/MemoRecords.h"
#include "doc/ObjManager.h"
#include "doc/PageList.h"
#include "doc/PageScript.h"
#include "doc/Project.h"
#include "doc/SjDoc.h"

namespace {

std::string gCurrentUserName;

}  // namespace

void InitializeDataPages() {
  static std::once_flag once;
  std::call_once(once, [] {
    TObjManager& objects = GlobalObjManager();
    objects.RegisterObj<TDoc>(5000);
    objects.RegisterObj<TDoc>(kDocClassID);
    objects.RegisterObj<TAllDoc>(kProjectClassID);
    objects.RegisterObj<TAllDoc>(12000);
    RegisterProjectDocSet();
    RegisterMemoRecords();
    if (!WindsorContainer().HasService(IDataSaver::StaticInterface()))
      WindsorContainer().AddComponent(IDataSaver::StaticInterface(),
                                      TDataSaverMemory::StaticClass(), lsSingleton);
    gCurrentUserName = RegSysIni().ReadString("System", "UserName", "");
    // The pages' shared function library; a missing one is tolerated.
    LoadFuncLib(SysDir().System());
  });
}

const std::string& CurrentUserName() { return gCurrentUserName; }
