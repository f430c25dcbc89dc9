#include "doc/DocModule.h"

#include <cstdint>
#include <mutex>
#include <string_view>

#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "doc/app/BaseTable.h"
#include "doc/app/ClipperBoard.h"
#include "doc/model/DocumentStorageFile.h"
#include "doc/model/MemoRecords.h"
#include "doc/model/ObjManager.h"
#include "doc/model/PageList.h"
#include "doc/model/PageScript.h"
#include "doc/model/Project.h"
#include "doc/model/SjDoc.h"
#include "doc/storage/RFSService.h"
#include "doc/storage/RemoteFile.h"
#include "doc/model/StorageManager.h"
#include "doc/storage/StructStorage.h"
#include "doc/storage/UserAuther.h"
#include "doc/storage/ZipStorage.h"

namespace {

std::string gCurrentUserName;

void RegisterDocClasses(TObjManager& objects) {
  objects.RegisterObj<TDoc>(5000);
  objects.RegisterObj<TDoc>(kDocClassID);
  objects.RegisterObj<TAllDoc>(kProjectClassID);
  objects.RegisterObj<TAllDoc>(12000);
  objects.RegisterObj<TSjDoc>(kSjDocClassID);
  objects.RegisterObj<TStdMemoField>(kStdMemoFieldClassID);
  objects.RegisterObj<TModifyRecList>(kModifyRecListClassID);
}

void RegisterStorages(IWindsorContainer& container) {
  RegisterStorageClass<TZipFile>();
  RegisterStorageClass<TStorageFile>();
  RegisterStorageClass<TRemoteFile>();
  RegisterStorageClass<TDocumentStorageFile>();
  RegisterStorageClass<TDocumentStorageNetFile>();
  auto add = [&](std::string_view key, const TInterfaceInfo& service, const TClassInfo& cls,
                 TLifeStyle style) {
    if (!container.HasService(key)) container.AddComponent(key, service, cls, style);
  };
  add("ZipStorageFile", IStorageFile::StaticInterface(), TZipStorageFile::StaticClass(), lsTransient);
  add("StructStorageFile", IStorageFile::StaticInterface(), TStorageFile::StaticClass(), lsTransient);
  add("RemoteFile", IStorageFile::StaticInterface(), TRemoteFile::StaticClass(), lsTransient);
  add("StorageFileManager", IStorageFileManager::StaticInterface(), TStorageFileManager::StaticClass(), lsSingleton);
  add("DocStorageManager", IDocStorageManager::StaticInterface(), TDocStorageManager::StaticClass(), lsSingleton);
  add("DocumentStorageFile", IDocumentStorage::StaticInterface(), TDocumentStorageFile::StaticClass(), lsTransient);
  add("DocumentStorageNetFile", IDocumentStorage::StaticInterface(), TDocumentStorageNetFile::StaticClass(),
      lsTransient);
  if (!container.HasService(IAutherFactory::StaticInterface().Name()))
    container.AddComponent(IAutherFactory::StaticInterface(), TUserAutherHost::StaticClass(), lsSingleton);
  if (!container.HasService(IDataSaver::StaticInterface()))
    container.AddComponent(IDataSaver::StaticInterface(), TDataSaverMemory::StaticClass(), lsSingleton);
  // The remote file service's parameter packets are created by class name.
  for (const TClassInfo* cls : RFSParamPacketClasses()) GlobalClassManager().RegisterClass(*cls);
}

}  // namespace

void BindDocServices(TBindings& bindings) {
  bindings.Bind<BUserAuther>(SystemUserAuther());
  bindings.Bind<BTableClipboardCount>([] { return ClipperBoard().GetObjCount(uint16_t{0}); });
}

void InitializeDataPages() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterDocClasses(GlobalObjManager());
    RegisterStorages(WindsorContainer());
    gCurrentUserName = RegSysIni().ReadString("System", "UserName", "");
    // The pages' shared function library; a missing one is tolerated.
    LoadFuncLib(SysDir().System());
  });
}

const std::string& CurrentUserName() { return gCurrentUserName; }
