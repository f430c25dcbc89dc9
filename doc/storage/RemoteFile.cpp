#include "doc/storage/RemoteFile.h"

#include "base/core/net/ResultCodes.h"
#include "base/core/threads/RunLocked.h"
#include "platform/ScopeExit.h"

// -- TRFSBufferStream -------------------------------------------------------------------------

TRFSBufferStream::TRFSBufferStream(TRemoteFileBase& owner, int32_t mode, const std::string& name)
    : TElementStream(name, mode), FOwner(owner) {
  if (mode != kOpenCreate) {
    TMemoryStream content;
    if (!owner.ReadToStream(name, content))
      throw VqNetSrvException("读文件数据错：" + owner.StorageFileName() + "\\" + name);
    AppendContent(content.Memory(), static_cast<size_t>(content.Size()));
    SetPosition(0);
  }
}

bool TRFSBufferStream::StoreElement() {
  if (!FOwner.SaveFromStream(FFileName, *this))
    throw VqNetSrvException("写文件数据错：" + FOwner.StorageFileName() + "\\" + FFileName);
  return true;
}

// -- TRemoteFileBase --------------------------------------------------------------------------

TRemoteFileBase::~TRemoteFileBase() { CloseQuietly(); }

std::string TRemoteFileBase::GetLocalFileName(const std::string& servicePath) const {
  if (servicePath.size() > FUri.size() && servicePath.compare(0, FUri.size(), FUri) == 0 &&
      (servicePath[FUri.size()] == '\\' || servicePath[FUri.size()] == '/'))
    return servicePath.substr(FUri.size() + 1);
  return servicePath;
}

std::string TRemoteFileBase::GetUserSID() const { return FAuther ? FAuther->GetSecurityId() : std::string(); }

void TRemoteFileBase::GetRemoteFileList(TFileRecList& list) {
  auto answer = FRFS->GetFileList(GetUserSID(), GetRFSFileName(""), list.DataVer, 0);
  if (!answer) return;
  RunLocked(list.Monitor(), [&] {
    list.RightMask = answer->RightMask;
    list.LastLock = answer->LastLock;
    if (list.DataVer < answer->DataVer) {
      // Entries held by a store in progress stay (freeing them would pull them from under
      // their holder); the answer's entries of the same name wait for the next refresh.
      for (int32_t i = list.Count() - 1; i >= 0; --i) {
        TFileRec* entry = list.Item(i);
        if (!entry->Monitor().try_lock()) continue;
        entry->Monitor().unlock();
        list.Delete(i);
      }
      std::vector<std::unique_ptr<TDataPacket>> incoming;
      for (int32_t i = answer->Count() - 1; i >= 0; --i) incoming.push_back(answer->Extract(answer->GetItem(i)));
      for (auto it = incoming.rbegin(); it != incoming.rend(); ++it) {
        auto* rec = static_cast<TFileRec*>(it->get());
        if (!list.Find(rec->Name)) list.AddItem(std::move(*it));
      }
      list.DataVer = answer->DataVer;
    }
  });
}

TFileRecList& TRemoteFileBase::RefreshDirs() {
  GetRemoteFileList(FDirs);
  return FDirs;
}

void TRemoteFileBase::FileRecChanged(TFileRec*) {}

bool TRemoteFileBase::Open(const std::string& uri, int32_t mode) {
  Close();
  FSouUri = uri;
  size_t cut = uri.find_last_of("/\\");
  std::string base = cut == std::string::npos ? std::string() : uri.substr(0, cut);
  FUri = cut == std::string::npos ? uri : uri.substr(cut + 1);
  FRFS = ComPtr<IRFSService>(new TRFSServiceClient(base));
  FReadOnly = mode == kOpenRead;
  RefreshDirs();
  std::lock_guard<std::recursive_mutex> guard(FDirs.Monitor());
  if (mode != kOpenRead) return FDirs.DataVer < 1 || (FDirs.RightMask & 2) != 0;
  return FDirs.DataVer > 0;
}

bool TRemoteFileBase::Close() {
  Commit();
  FRFS.Reset();
  FDirs.Clear();
  return true;
}

void TRemoteFileBase::RequireOpenForElements() const {
  if (!FRFS) throw EStreamError("Can't Option on Close StorageFile " + FUri);
}

std::unique_ptr<TElementStream> TRemoteFileBase::OpenStream(const std::string& name, int32_t mode) {
  RequireOpenForElements();
  if (ElementExists(name)) return std::make_unique<TRFSBufferStream>(*this, mode, name);
  if (mode != kOpenRead) return std::make_unique<TRFSBufferStream>(*this, kOpenCreate, name);
  throw EStreamError("文件不存在: " + FUri + "/" + name);
}

std::unique_ptr<TElementStream> TRemoteFileBase::CreateStream(const std::string& name) {
  RequireOpenForElements();
  return std::make_unique<TRFSBufferStream>(*this, kOpenCreate, name);
}

bool TRemoteFileBase::ElementExists(const std::string& name) {
  RequireActive(kMsgClosedDocument);
  if (FDirs.Find(name)) return true;
  RefreshDirs();
  return FDirs.Find(name);
}

void TRemoteFileBase::EnumElements(std::vector<std::string>& list) {
  RequireActive(kMsgClosedDocument);
  RefreshDirs().GetFileList(list);
}

bool TRemoteFileBase::GetFileInfo(const std::string& name, TFileInformation& info) {
  if (!ElementExists(name)) return false;
  TFileRec* entry = FDirs.LockFile(name);
  info.DataVer = entry->DataVer;
  info.DataTag = entry->DataTag;
  info.LastModi = entry->LastModi;
  info.LastLock = entry->LastLock;
  info.ModiDate = entry->ModiDate;
  info.RightMask = entry->RightMask;
  info.Size = entry->Size;
  info.HashCode = entry->HashCode;
  FDirs.UnlockFile(entry);
  return true;
}

void TRemoteFileBase::CopyToFile(const std::string& path) {
  RequireActive(kMsgClosedDocument);
  ComPtr<IStorageFile> sibling = CreateSibling();
  sibling->Open(path, kOpenCreate);
  CopyTo(sibling.Get());
}

int32_t TRemoteFileBase::Lock(const std::string& name) {
  RequireActive(kMsgClosedDocument);
  int32_t result = FRFS->LockFile(GetUserSID(), GetRFSFileName(name));
  if (result == 0) {
    TFileRec* entry = FDirs.LockFile(name);
    entry->LastLock = FAuther ? FAuther->GetLockOwner() : std::string();
    FileRecChanged(entry);
    FDirs.UnlockFile(entry);
  }
  return result;
}

int32_t TRemoteFileBase::UnLock(const std::string& name) {
  RequireActive(kMsgClosedDocument);
  int32_t result = FRFS->UnLockFile(GetUserSID(), GetRFSFileName(name));
  if (result == 0) {
    TFileRec* entry = FDirs.LockFile(name);
    entry->LastLock.clear();
    FDirs.UnlockFile(entry);
  }
  return result;
}

// -- TRemoteFile ------------------------------------------------------------------------------

TRemoteFile::~TRemoteFile() { CloseQuietly(); }

ComPtr<IStorageFile> TRemoteFile::CreateSibling() { return ComPtr<IStorageFile>(new TRemoteFile(FAuther)); }

bool TRemoteFile::ReadToStream(const std::string& name, TStream& stream) {
  auto data = FRFS->GetFile(GetUserSID(), GetRFSFileName(name), 0, -1, 0);
  if (!data) return false;
  if (!data->Data.empty()) stream.WriteBuffer(data->Data.data(), data->Data.size());
  return true;
}

bool TRemoteFile::SaveFromStream(const std::string& name, TStream& stream) {
  TFileRec* entry = FDirs.LockFile(name);
  auto unlock = platform::ScopeExit([this, entry] { FDirs.UnlockFile(entry); });
  TBytes data(static_cast<size_t>(stream.Size()));
  stream.SetPosition(0);
  if (!data.empty()) stream.ReadBuffer(data.data(), data.size());
  auto answer = FRFS->PutFile(GetUserSID(), GetRFSFileName(name), 0, true, data);
  if (!answer || answer->Code != 0) return false;
  entry->DataVer = answer->DataVer;
  entry->LastModi = platform::DateTimeToStr(platform::Now());
  return true;
}

bool TRemoteFile::DeleteElement(const std::string& name) {
  RequireActive(kMsgClosedDocument);
  if (FRFS->DeleteFile(GetUserSID(), GetRFSFileName(name)) != 0) return false;
  FDirs.DeleteElement(name);
  return true;
}

void TRemoteFile::RenameElement(const std::string& oldName, const std::string& newName) {
  RequireActive(kMsgClosedDocument);
  if (FRFS->RenameFile(GetUserSID(), GetRFSFileName(oldName), GetRFSFileName(newName)) == 0)
    FDirs.RenameElement(oldName, newName);
}
