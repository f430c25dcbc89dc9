#include "doc/storage/ZipStorage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/ScopeExit.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileLookup.h"
#include "platform/files/ZipArchive.h"

using platform::ZipArchive;

namespace {

// Compound-file element modes read as their zip equivalents.
int32_t ZipElementMode(int32_t mode) {
  if (mode == kOpenStgRead) return kOpenRead;
  if (mode == kOpenStgReadWrite) return kOpenReadWrite;
  return mode;
}

}  // namespace

// -- TBufferStream ----------------------------------------------------------------------------

TBufferStream::TBufferStream(TZipFile& container, int32_t mode, const std::string& name)
    : TElementStream(name, mode), FZipFile(container) {
  if (mode != kOpenCreate) {
    container.WithArchive([&](ZipArchive& zip) {
      if (auto index = zip.Find(name)) {
        SetCapacity(static_cast<int64_t>(zip.CheckedSize(*index)));
        zip.Read(*index, [this](const char* data, size_t size) { AppendContent(data, size); });
      } else if (mode == kOpenRead) {
        throw EStreamError("文件不存在: " + name);
      }
    });
    SetPosition(0);
  }
}

bool TBufferStream::StoreElement() {
  FZipFile.WithArchive([this](ZipArchive& zip) { zip.Add(FFileName, std::string(View())); });
  return true;
}

// -- TZipFile ---------------------------------------------------------------------------------

TZipFile::TZipFile() = default;

TZipFile::~TZipFile() { CloseQuietly(); }

bool TZipFile::IsStorageFile(const std::string& path) { return ZipArchive::HasZipSignature(path); }

bool TZipFile::Open(const std::string& uri, int32_t mode) {
  Close();
  FReadOnly = mode == kOpenRead;
  platform::ZipOpenMode zipMode = FReadOnly           ? platform::ZipOpenMode::ReadOnly
                                  : mode == kOpenCreate ? platform::ZipOpenMode::Create
                                                        : platform::ZipOpenMode::ReadWrite;
  auto archive = std::make_unique<ZipArchive>(platform::ToLocalPath(uri), zipMode);
  {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FStorage = std::move(archive);
  }
  FFileName = uri;
  AfterOpen();
  return true;
}

bool TZipFile::Close() {
  std::unique_ptr<ZipArchive> archive;  // let go of outside the lock
  auto release = platform::ScopeExit([&] {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    archive = std::move(FStorage);
  });
  BeforeClose();
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (FStorage && !FReadOnly) FStorage->Commit();
  return true;
}

void TZipFile::Commit() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (FStorage && !FReadOnly) FStorage->Commit();
}

void TZipFile::AfterOpen() {}
void TZipFile::BeforeClose() {}

void TZipFile::RequireOpen() const {
  if (!FStorage) throw EStreamError("Can't Option on Close StorageFile " + FFileName);
}

std::unique_ptr<TElementStream> TZipFile::OpenStream(const std::string& name, int32_t mode) {
  RequireOpen();
  return std::make_unique<TBufferStream>(*this, ZipElementMode(mode), name);
}

std::unique_ptr<TElementStream> TZipFile::OpenCreateStream(const std::string& name, int32_t mode) {
  RequireOpen();
  mode = ZipElementMode(mode);
  return std::make_unique<TBufferStream>(*this, ElementExists(name) ? mode : kOpenCreate, name);
}

std::unique_ptr<TElementStream> TZipFile::CreateStream(const std::string& name) {
  auto stream = OpenCreateStream(name, kOpenCreate);
  if (!stream)
    throw EStreamError("Can't Create Stream File " + name + " On StorageFile " + FFileName);
  stream->SetSize(0);
  return stream;
}

bool TZipFile::ReadToStream(const std::string& name, TStream& target) {
  ReadElementTo(*this, name, target);
  return true;
}

bool TZipFile::SaveFromStream(const std::string& name, TStream& source) {
  SaveElementFrom(*this, name, source);
  return true;
}

bool TZipFile::DeleteElement(const std::string& name) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (!FStorage) return false;
  auto index = FStorage->Find(name);
  if (!index) return false;
  FStorage->Delete(*index);
  return true;
}

bool TZipFile::ElementExists(const std::string& name) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return FStorage && FStorage->Find(name).has_value();
}

void TZipFile::RenameElement(const std::string& oldName, const std::string& newName) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (!FStorage) return;
  if (auto index = FStorage->Find(oldName)) FStorage->Rename(*index, newName);
}

void TZipFile::EnumElements(std::vector<std::string>& list) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (!FStorage) return;
  list.clear();
  list.reserve(FStorage->Count());
  for (size_t i = 0; i < FStorage->Count(); ++i) list.push_back(FStorage->Name(i));
}

void TZipFile::CopyToFile(const std::string& path) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (!FStorage) throw Exception(kMsgClosedFile);
  if (!FReadOnly) FStorage->Commit();
  std::string target = platform::ToLocalPath(path);
  std::string copy = target + ".copying";
  // Copied aside and renamed, so an existing target is replaced only by a complete copy.
  bool ok = platform::CopyWholeFile(FStorage->Path(), copy) && ::rename(copy.c_str(), target.c_str()) == 0;
  if (!ok) {
    // The system's reason (no space, no permission) goes with the message.
    const std::string reason = SystemReason(errno ? errno : EIO);
    std::error_code ec;
    std::filesystem::remove(copy, ec);
    throw Exception("复制 " + FFileName + " 到文件 " + path + " 失败: " + reason);
  }
}

// -- TZipStorageFile --------------------------------------------------------------------------

TZipStorageFile::~TZipStorageFile() { CloseQuietly(); }

void TZipStorageFile::AfterOpen() {
  try {
    if (!ElementExists(kIndexFileElement)) return;
    auto stream = TZipFile::OpenStream(kIndexFileElement, kOpenRead);
    if (stream->Size() > 0) FIndex.Load(*stream);
  } catch (const std::exception&) {
    FIndex.Clear();
  }
}

void TZipStorageFile::WriteIndex() {
  std::string bytes = FIndex.Bytes();
  // An unchanged index leaves the archive as it is, so a commit without changes writes nothing.
  bool same = WithArchive([&](ZipArchive& zip) {
    auto index = zip.Find(kIndexFileElement);
    return index && zip.Info(*index).Size == bytes.size() && zip.Read(*index) == bytes;
  });
  if (same) return;
  auto stream = TZipFile::CreateStream(kIndexFileElement);
  stream->WriteBuffer(bytes.data(), bytes.size());
  stream->Commit();
}

void TZipStorageFile::BeforeClose() {
  auto clear = platform::ScopeExit([this] { FIndex.Clear(); });
  if (Active() && !FReadOnly) {
    WriteIndex();
    TZipFile::Commit();
  }
}

void TZipStorageFile::Commit() {
  if (Active() && !FReadOnly) WriteIndex();
  TZipFile::Commit();
}
