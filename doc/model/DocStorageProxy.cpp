#include "doc/model/DocStorageProxy.h"

#include "base/core/services/WindsorContainer.h"
#include "doc/model/DocumentStorageFile.h"
#include "doc/model/StorageManager.h"

namespace {

ComPtr<IDocStorageManager> Manager() {
  ComPtr<IDocStorageManager> manager = WindsorContainer().Resolve<IDocStorageManager>();
  if (!manager) throw Exception("存储服务未找到!");
  return manager;
}

}  // namespace

TDocStorageFileProxy::TDocStorageFileProxy(const std::string& uri, int32_t mode) { Open(uri, mode); }

TDocStorageFileProxy::~TDocStorageFileProxy() { FDocStorage = nullptr; }

IDocumentStorage& TDocStorageFileProxy::Inner() {
  if (!FDocStorage) throw Exception(kMsgNoDataFile);
  return *FDocStorage;
}

bool TDocStorageFileProxy::Open(const std::string& uri, int32_t mode) {
  ComPtr<IDocumentStorage> storage;
  Manager()->CreateStorage(uri, 0, storage);
  if (storage) storage->Open(uri, mode);
  FDocStorage = storage;
  FMode = mode;
  return static_cast<bool>(FDocStorage);
}

bool TDocStorageFileProxy::Close() {
  FDocStorage = nullptr;
  return true;
}

bool TDocStorageFileProxy::GetActive() { return FDocStorage && FDocStorage->GetActive(); }

void TDocStorageFileProxy::SetFileName(const std::string& uri) {
  if (FMode == kOpenRead) throw Exception(kMsgReadOnlyUri);
  IDocumentStorage& inner = Inner();
  ComPtr<IDocumentStorage> fresh;
  Manager()->CreateStorage(uri, 0, fresh);
  if (fresh->TypeId() == inner.TypeId()) {
    inner.SetFileName(uri);
    return;
  }
  fresh->Open(uri, FMode);
  inner.CopyTo(fresh.Get());
  FDocStorage = fresh;
}

int32_t TDocStorageFileProxy::TypeId() { return Inner().TypeId(); }
std::unique_ptr<TElementStream> TDocStorageFileProxy::OpenStream(const std::string& name, int32_t mode) {
  return Inner().OpenStream(name, mode);
}
std::unique_ptr<TElementStream> TDocStorageFileProxy::CreateStream(const std::string& name) {
  return Inner().CreateStream(name);
}
bool TDocStorageFileProxy::DeleteElement(const std::string& name) { return Inner().DeleteElement(name); }
bool TDocStorageFileProxy::ElementExists(const std::string& name) { return Inner().ElementExists(name); }
bool TDocStorageFileProxy::GetFileInfo(const std::string& name, TFileInformation& info) {
  return Inner().GetFileInfo(name, info);
}
void TDocStorageFileProxy::RenameElement(const std::string& oldName, const std::string& newName) {
  Inner().RenameElement(oldName, newName);
}
void TDocStorageFileProxy::EnumElements(std::vector<std::string>& list) { Inner().EnumElements(list); }
void TDocStorageFileProxy::CopyTo(IStorageFile* dest) { Inner().CopyTo(dest); }
void TDocStorageFileProxy::CopyToFile(const std::string& path) { Inner().CopyToFile(path); }
int32_t TDocStorageFileProxy::Lock(const std::string& name) { return Inner().Lock(name); }
int32_t TDocStorageFileProxy::UnLock(const std::string& name) { return Inner().UnLock(name); }
void TDocStorageFileProxy::Commit() { Inner().Commit(); }
void TDocStorageFileProxy::SetSummaryInfo(const TSummerInfo& info) { Inner().SetSummaryInfo(info); }
void TDocStorageFileProxy::GetSummaryInfo(TSummerInfo& info) { Inner().GetSummaryInfo(info); }
std::string TDocStorageFileProxy::GetUri() { return Inner().GetUri(); }

bool TDocStorageFileProxy::AttachStorage(ComPtr<IStorageFile> container) {
  return Inner().AttachStorage(std::move(container));
}
void TDocStorageFileProxy::LoadDoc(TDoc& doc) { Inner().LoadDoc(doc); }
void TDocStorageFileProxy::SaveDoc(TDoc& doc) { Inner().SaveDoc(doc); }
bool TDocStorageFileProxy::DeleteDoc(TDoc& doc) { return Inner().DeleteDoc(doc); }
void TDocStorageFileProxy::LoadAllDoc(TAllDoc& project) { Inner().LoadAllDoc(project); }
void TDocStorageFileProxy::SaveAllDoc(TAllDoc& project) { Inner().SaveAllDoc(project); }
void TDocStorageFileProxy::LoadAllDoc(TAllDoc& project, std::string& name) { Inner().LoadAllDoc(project, name); }
void TDocStorageFileProxy::SaveAllDoc(TAllDoc& project, const std::string& name) {
  Inner().SaveAllDoc(project, name);
}
bool TDocStorageFileProxy::LockDoc(TDoc& doc) { return Inner().LockDoc(doc); }
bool TDocStorageFileProxy::UnLockDoc(TDoc& doc) { return Inner().UnLockDoc(doc); }
int32_t TDocStorageFileProxy::SaveFile(std::string& message, const TStorageCheckCallback& check) {
  return Inner().SaveFile(message, check);
}
int32_t TDocStorageFileProxy::SaveAsFile(const std::string& path, std::string& message,
                                         const TStorageCheckCallback& check) {
  return Inner().SaveAsFile(path, message, check);
}
uint8_t TDocStorageFileProxy::StorageLevel() { return Inner().StorageLevel(); }
