// The project storage a document window gives its project for the project's whole life: it
// forwards every operation to the storage it currently holds, so opening a file, saving it
// elsewhere or moving it to another kind of container only changes what it forwards to.
#pragma once

#include <cstdint>
#include <string>

#include "doc/storage/DocumentStorage.h"

inline constexpr const char* kMsgNoDataFile = "未打开数据文件！";

class TDocStorageFileProxy : public TInterfacedObject, public virtual IDocumentStorage {
  LUMTREX_CLASS(TDocStorageFileProxy, TInterfacedObject, IDocumentStorage, IStorageFile)
public:
  TDocStorageFileProxy() = default;
  // Opens `uri` with `mode` at once.
  TDocStorageFileProxy(const std::string& uri, int32_t mode);
  ~TDocStorageFileProxy() override;

  const ComPtr<IDocumentStorage>& Storage() const noexcept { return FDocStorage; }
  int32_t Mode() const noexcept { return FMode; }

  // Gets a storage for the uri from the document-storage manager and opens it.
  bool Open(const std::string& uri, int32_t mode) override;
  bool Close() override;
  bool GetActive() override;
  // Renames in place when the new uri has the same storage type; else copies the content
  // into a new storage of the other type, which then takes the old one's place.
  void SetFileName(const std::string& uri) override;

  int32_t TypeId() override;
  std::unique_ptr<TElementStream> OpenStream(const std::string& name, int32_t mode) override;
  std::unique_ptr<TElementStream> CreateStream(const std::string& name) override;
  bool DeleteElement(const std::string& name) override;
  bool ElementExists(const std::string& name) override;
  bool GetFileInfo(const std::string& name, TFileInformation& info) override;
  void RenameElement(const std::string& oldName, const std::string& newName) override;
  void EnumElements(std::vector<std::string>& list) override;
  void CopyTo(IStorageFile* dest) override;
  void CopyToFile(const std::string& path) override;
  int32_t Lock(const std::string& name) override;
  int32_t UnLock(const std::string& name) override;
  void Commit() override;
  void SetSummaryInfo(const TSummerInfo& info) override;
  void GetSummaryInfo(TSummerInfo& info) override;
  std::string GetUri() override;

  bool AttachStorage(ComPtr<IStorageFile> container) override;
  void LoadDoc(TDoc& doc) override;
  void SaveDoc(TDoc& doc) override;
  bool DeleteDoc(TDoc& doc) override;
  void LoadAllDoc(TAllDoc& project) override;
  void SaveAllDoc(TAllDoc& project) override;
  void LoadAllDoc(TAllDoc& project, std::string& name) override;
  void SaveAllDoc(TAllDoc& project, const std::string& name) override;
  bool LockDoc(TDoc& doc) override;
  bool UnLockDoc(TDoc& doc) override;
  int32_t SaveFile(std::string& message, const TStorageCheckCallback& check) override;
  int32_t SaveAsFile(const std::string& path, std::string& message,
                     const TStorageCheckCallback& check) override;
  uint8_t StorageLevel() override;

private:
  IDocumentStorage& Inner();
  ComPtr<IDocumentStorage> FDocStorage;
  int32_t FMode = 0;
};
