/*
 * Registers the document classes and memo records and keeps the current user's name for the
 * process. InitializeDataPages does its work once, however many threads call it, and
 * CurrentUserName returns an empty string until then.
 */
#include "base/doc/DocModule.h"

#include <mutex>

#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysIni.h"
#include "base/doc/MemoRecords.h"
#include "base/doc/ObjManager.h"
#include "base/doc/PageList.h"
#include "base/doc/Project.h"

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
    RegisterMemoRecords();
    // A saver registered earlier is kept; the in-memory one only fills the gap.
    if (!WindsorContainer().HasService(IDataSaver::StaticInterface()))
      WindsorContainer().AddComponent(IDataSaver::StaticInterface(),
                                      TDataSaverMemory::StaticClass(), lsSingleton);
    gCurrentUserName = RegSysIni().ReadString("System", "UserName", "");
  });
}

const std::string& CurrentUserName() { return gCurrentUserName; }
