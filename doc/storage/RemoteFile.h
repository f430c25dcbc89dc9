// The remote container (kind 4): its elements are the files of one folder on the remote file
// service. The path is the service's address, a "/" (or "\") and the folder name. The
// container keeps a cached listing of the folder, reads an element whole when it is opened
// and stores it whole when its stream is committed. Every request carries the current user's
// security ID; locks record the user's lock-owner text.
#pragma once

#include <memory>
#include <string>

#include "doc/storage/RFSService.h"
#include "doc/storage/RemoteFileRecs.h"
#include "doc/storage/StorageFile.h"

class TRemoteFileBase;

// One element, held in memory. A store the service refuses raises from Commit and leaves the
// stream changed, so it is never taken as saved.
class TRFSBufferStream : public TElementStream {
public:
  // Mode 4 starts empty; other modes read the element (VqNetSrvException "读文件数据错：
  // <folder>\<name>" when that fails).
  TRFSBufferStream(TRemoteFileBase& owner, int32_t mode, const std::string& name);
  ~TRFSBufferStream() override { CommitQuietly(); }

protected:
  bool StoreElement() override;

private:
  TRemoteFileBase& FOwner;
};

class TRemoteFileBase : public TStorageFileBase, public IStorageFileAuther {
  LUMTREX_CLASS(TRemoteFileBase, TStorageFileBase, IStorageFileAuther)
public:
  TRemoteFileBase() = default;
  explicit TRemoteFileBase(ComPtr<IUserAuther> identity) : FAuther(std::move(identity)) {}
  ~TRemoteFileBase() override;

  static bool IsStorageFile(const std::string& path) { return IsHttpUri(path); }

  // Connects to the service and reads the folder listing. Mode 0: true when the folder exists
  // (its DataVer is above 0). Other modes: true when the folder is new (DataVer below 1) or
  // the user may write (bit 1 of RightMask).
  bool Open(const std::string& uri, int32_t mode) override;
  bool Close() override;
  std::unique_ptr<TElementStream> OpenStream(const std::string& name, int32_t mode) override;
  std::unique_ptr<TElementStream> CreateStream(const std::string& name) override;
  bool ElementExists(const std::string& name) override;
  void EnumElements(std::vector<std::string>& list) override;
  bool GetFileInfo(const std::string& name, TFileInformation& info) override;
  void CopyToFile(const std::string& path) override;
  int32_t Lock(const std::string& name) override;
  int32_t UnLock(const std::string& name) override;
  // Elements are stored when their streams commit: nothing to do.
  void Commit() override {}
  std::string GetUri() override { return FSouUri; }
  bool GetActive() override { return FRFS != nullptr; }

  // -- Own virtual operations ---------------------------------------------------------------
  // A new, closed container of the same class and identity.
  virtual ComPtr<IStorageFile> CreateSibling() = 0;
  virtual TFileRecList& RefreshDirs();
  // Called after a lock changed an entry.
  virtual void FileRecChanged(TFileRec* entry);
  void SetAuther(ComPtr<IUserAuther> identity) override { FAuther = std::move(identity); }
  ComPtr<IUserAuther> GetAuther() override { return FAuther; }
  virtual bool ReadToStream(const std::string& name, TStream& stream) = 0;
  virtual bool SaveFromStream(const std::string& name, TStream& stream) = 0;

  // Folder name + "\" + name: the element's path on the service ("Proj\X").
  std::string GetRFSFileName(const std::string& name) const { return FUri + "\\" + name; }
  // The service path without its leading folder name and separator.
  std::string GetLocalFileName(const std::string& servicePath) const;
  std::string GetUserSID() const;
  // Updates `list` from the service: rights and lock always, entries when newer.
  void GetRemoteFileList(TFileRecList& list);

  const std::string& StorageFileName() const noexcept { return FUri; }
  bool Active() const noexcept { return FRFS != nullptr; }
  bool ReadOnly() const noexcept { return FReadOnly; }
  TFileRecList& Dirs() noexcept { return FDirs; }

protected:
  void RequireOpenForElements() const;
  ComPtr<IUserAuther> FAuther;
  std::string FUri;      // folder name
  std::string FSouUri;   // the path given to Open
  ComPtr<IRFSService> FRFS;
  bool FReadOnly = false;
  TFileRecList FDirs;
};

class TRemoteFile : public TRemoteFileBase {
  LUMTREX_CLASS(TRemoteFile, TRemoteFileBase)
public:
  using TRemoteFileBase::TRemoteFileBase;
  ~TRemoteFile() override;

  static int32_t ClassTypeId() { return kStorageTypeRemote; }
  int32_t TypeId() override { return kStorageTypeRemote; }

  bool DeleteElement(const std::string& name) override;
  void RenameElement(const std::string& oldName, const std::string& newName) override;
  ComPtr<IStorageFile> CreateSibling() override;
  bool ReadToStream(const std::string& name, TStream& stream) override;
  bool SaveFromStream(const std::string& name, TStream& stream) override;
};
