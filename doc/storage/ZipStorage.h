// The zip container (kind 2, the default for new project files): every element is one entry
// at the archive's top level. TZipFile is the plain container, also used elsewhere as a
// read-only zip reader; TZipStorageFile adds the element index and elements kept by number.
//
// Element streams change the archive's pending entries; the archive file itself changes only
// at the container's Commit or Close, written aside and renamed over the old file. Element
// modes 16 and 18 (compound-file modes) read as 0 and 2.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "doc/storage/ElementIndex.h"
#include "doc/storage/StorageFile.h"

namespace platform {
class ZipArchive;
}

class TZipFile;

// One element of a zip container, held in memory.
class TBufferStream : public TElementStream {
public:
  // Mode 4 starts empty; other modes read the entry. Raises EStreamError "文件不存在: <name>"
  // for a missing element opened with mode 0; a damaged entry raises platform::EZipError.
  TBufferStream(TZipFile& container, int32_t mode, const std::string& name);
  ~TBufferStream() override { CommitQuietly(); }

protected:
  bool StoreElement() override;

private:
  TZipFile& FZipFile;
};

class TZipFile : public TStorageFileBase {
  LUMTREX_CLASS(TZipFile, TStorageFileBase)
public:
  TZipFile();
  ~TZipFile() override;

  static int32_t ClassTypeId() { return kStorageTypeZip; }
  // The file exists and begins with "PK".
  static bool IsStorageFile(const std::string& path);

  int32_t TypeId() override { return kStorageTypeZip; }
  // Mode 0 reads an existing archive (a missing or damaged one raises platform::EZipError);
  // mode 2 opens or starts an archive; mode 4 starts an empty one.
  bool Open(const std::string& uri, int32_t mode) override;
  bool Open(const std::string& uri, bool readOnly) { return Open(uri, readOnly ? kOpenRead : kOpenReadWrite); }
  bool Close() override;
  std::unique_ptr<TElementStream> OpenStream(const std::string& name, int32_t mode) override;
  std::unique_ptr<TElementStream> CreateStream(const std::string& name) override;
  std::unique_ptr<TElementStream> OpenCreateStream(const std::string& name, int32_t mode);
  bool DeleteElement(const std::string& name) override;
  bool ElementExists(const std::string& name) override;
  void RenameElement(const std::string& oldName, const std::string& newName) override;
  void EnumElements(std::vector<std::string>& list) override;
  void CopyToFile(const std::string& path) override;
  void Commit() override;
  std::string GetUri() override { return FFileName; }
  bool GetActive() override { return FStorage != nullptr; }

  bool ReadToStream(const std::string& name, TStream& target);
  bool SaveFromStream(const std::string& name, TStream& source);
  bool FileExists(const std::string& name) { return ElementExists(name); }

  const std::string& StorageFileName() const noexcept { return FFileName; }
  bool Active() const noexcept { return FStorage != nullptr; }
  bool ReadOnly() const noexcept { return FReadOnly; }

  // Runs `procedure` with the archive under the container's lock (element streams of one
  // container may be used from different threads).
  template <class F>
  decltype(auto) WithArchive(F&& procedure) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return procedure(*FStorage);
  }

protected:
  // Called at the end of every successful Open / at the start of every Close.
  virtual void AfterOpen();
  virtual void BeforeClose();
  void RequireOpen() const;

  std::string FFileName;
  std::unique_ptr<platform::ZipArchive> FStorage;
  bool FReadOnly = true;
  std::recursive_mutex FLock;
};

class TZipStorageFile : public TZipFile, public TNumberedElements<TZipStorageFile> {
  LUMTREX_CLASS(TZipStorageFile, TZipFile)
public:
  TZipStorageFile() : FIndex(*this) {}
  ~TZipStorageFile() override;

  // Writes the index element when writable, then the pending changes.
  void Commit() override;

  TElementIndex& Index() noexcept { return FIndex; }
  const std::vector<std::unique_ptr<TIndexRec>>& IndexList() const noexcept { return FIndex.FIndexList; }

    using TNumberedElements::CreateStream;
  using TNumberedElements::OpenCreateStream;
  using TNumberedElements::OpenStream;
  using TNumberedElements::ReadToStream;
  using TNumberedElements::SaveFromStream;
  using TZipFile::CreateStream;
  using TZipFile::OpenCreateStream;
  using TZipFile::OpenStream;
  using TZipFile::ReadToStream;
  using TZipFile::SaveFromStream;

protected:
  void AfterOpen() override;
  void BeforeClose() override;

private:
  void WriteIndex();
  TElementIndex FIndex;
};
