// The compound-file container (kind 1): elements are the streams of an OLE compound file,
// read and written through libgsf.
//
// libgsf cannot change a compound file in place. TStructuredStorage therefore keeps the
// file's tree of storages and streams, reads stream content from the open file on demand,
// holds replaced content in memory, and writes the whole tree at Commit into a new file beside
// the old one, renamed over it when complete (a failed commit leaves the old file).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "doc/storage/ElementIndex.h"
#include "doc/storage/StorageFile.h"

// Result codes of the storage calls, kept in TStructuredStorage::hr.
inline constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
inline constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005u);
inline constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001Du);
inline constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = static_cast<HRESULT>(0x80030050u);
inline constexpr HRESULT STG_E_INVALIDNAME = static_cast<HRESULT>(0x800300FCu);
inline constexpr HRESULT STG_E_INVALIDHEADER = static_cast<HRESULT>(0x800300FBu);

// Storage open flags.
inline constexpr int32_t STGM_READ = 0x00;
inline constexpr int32_t STGM_READWRITE = 0x02;
inline constexpr int32_t STGM_SHARE_EXCLUSIVE = 0x10;
inline constexpr int32_t STGM_SHARE_DENY_WRITE = 0x20;
inline constexpr int32_t STGM_CREATE = 0x1000;

// The largest stream read into memory.
inline constexpr uint64_t kMaxStorageStreamBytes = uint64_t{512} << 20;

class TStructuredStorage {
public:
  // A storage or stream of the open file (owned by the tree).
  struct TStgNode;
  struct TStatElement {
    std::string Name;
    bool IsStorage = false;
  };

  TStructuredStorage();
  ~TStructuredStorage();
  TStructuredStorage(const TStructuredStorage&) = delete;
  TStructuredStorage& operator=(const TStructuredStorage&) = delete;

  // The result of the last call.
  HRESULT hr = 0;
  // The root storage; none while no file is open.
  TStgNode* StorageFile() const noexcept { return FRoot.get(); }
  bool Active() const noexcept { return FRoot != nullptr; }
  // True when the file was opened for writing.
  bool Writable() const noexcept { return FWritable; }

  // True when the file exists and carries the compound-file signature.
  static bool IsStorageFile(const std::string& path);
  // Creates a new empty compound file at once (replacing any existing one).
  bool CreateStorageFile(const std::string& path, int32_t flags);
  // Opens an existing compound file; false without opening when it is none.
  bool OpenStorageFile(const std::string& path, int32_t flags);
  bool CreateSubStorage(const std::string& name, int32_t flags, TStgNode*& sub, TStgNode* parent);
  bool OpenSubStorage(const std::string& name, int32_t flags, TStgNode*& sub, TStgNode* parent);
  void DoneStorage(TStgNode*& storage) noexcept { storage = nullptr; }
  void DoneStream(TStgNode*& stream) noexcept { stream = nullptr; }
  bool CreateStream(TStgNode* parent, const std::string& name, TStgNode*& stream, int32_t flags);
  bool OpenStream(TStgNode* parent, const std::string& name, TStgNode*& stream, int32_t flags);
  // Opens, or creates when missing, with the same flags.
  bool OpenCreateStream(TStgNode* parent, const std::string& name, TStgNode*& stream, int32_t flags);
  bool CloseStorage();
  bool DestroyElement(TStgNode* parent, const std::string& name);
  // Nothing when either name is empty or both are equal; a failure raises.
  void RenameElement(TStgNode* parent, const std::string& oldName, const std::string& newName);
  // The elements of `parent`; a failure raises.
  void EnumElements(TStgNode* parent, std::vector<TStatElement>& list);

  // -- Stream content -----------------------------------------------------------------------
  uint64_t StreamSize(TStgNode* stream) const;
  // The stream's bytes piece by piece; raises EStreamError when the file cannot be read or
  // the stream is longer than `maxBytes`.
  void ReadStream(TStgNode* stream, const std::function<void(const char*, size_t)>& sink,
                  uint64_t maxBytes = kMaxStorageStreamBytes) const;
  // Replaces the stream's content (written to the file at Commit).
  void WriteStream(TStgNode* stream, std::string data);
  // True when the tree differs from the file.
  bool Dirty() const noexcept { return FDirty; }
  // Writes the tree to the file (aside, then renamed) and reads it back; raises EStreamError
  // "不能保存文件 <path>: <reason>" and leaves the old file when that fails.
  void Commit();
  // Writes the tree as a new compound file at `path`; false when that fails.
  bool CopyTo(const std::string& path);
  // Why the last CopyTo failed (the file and the system's reason); empty after a success.
  const std::string& CopyError() const noexcept { return FCopyError; }

private:
  struct TGsf;
  bool Load(const std::string& path);
  void WriteTree(const std::string& path);
  TStgNode* Find(TStgNode* parent, const std::string& name) const;
  bool AddNode(TStgNode* parent, const std::string& name, int32_t flags, bool isStorage, TStgNode*& added);
  bool OpenNode(TStgNode* parent, const std::string& name, int32_t flags, bool isStorage, TStgNode*& found);
  bool Fail(HRESULT code) {
    hr = code;
    return false;
  }

  std::unique_ptr<TGsf> FGsf;
  std::unique_ptr<TStgNode> FRoot;
  std::string FPath;
  std::string FCopyError;
  bool FWritable = false;
  bool FDirty = false;
};

class TStorageFile;

// One element of a compound-file container, held in memory.
class TOleStreamEx : public TElementStream {
public:
  TOleStreamEx(TStorageFile& owner, const std::string& name, bool writable);
  ~TOleStreamEx() override { CommitQuietly(); }

protected:
  bool StoreElement() override;

private:
  TStorageFile& FOwner;
};

class TStorageFile : public TStorageFileBase, public TNumberedElements<TStorageFile> {
  LUMTREX_CLASS(TStorageFile, TStorageFileBase)
public:
  TStorageFile() : FIndex(*this) {}
  ~TStorageFile() override;

  static int32_t ClassTypeId() { return kStorageTypeStruct; }
  static bool IsStorageFile(const std::string& path) { return TStructuredStorage::IsStorageFile(path); }

  int32_t TypeId() override { return kStorageTypeStruct; }
  // A missing file, or mode 4, creates a new compound file holding an empty index element at
  // once (also with mode 0). Raises EStreamError "Can't Open StorageFile <uri>".
  bool Open(const std::string& uri, int32_t mode) override;
  // Writes index and elements when writable, then releases the file.
  bool Close() override;
  // Element modes: 0 and 16 read; 2, 4 and 18 read and write; others raise "错误的OpenMode".
  std::unique_ptr<TElementStream> OpenStream(const std::string& name, int32_t mode) override;
  std::unique_ptr<TElementStream> CreateStream(const std::string& name) override;
  std::unique_ptr<TElementStream> OpenCreateStream(const std::string& name, int32_t mode);
  bool DeleteElement(const std::string& name) override;
  void RenameElement(const std::string& oldName, const std::string& newName) override;
  void EnumElements(std::vector<std::string>& list) override;
  void CopyToFile(const std::string& path) override;
  void Commit() override;
  std::string GetUri() override { return FFileName; }
  bool GetActive() override { return FStorage.Active(); }

  bool ReadToStream(const std::string& name, TStream& target);
  bool SaveFromStream(const std::string& name, TStream& source);

  const std::string& StorageFileName() const noexcept { return FFileName; }
  TStructuredStorage& StorageFile() noexcept { return FStorage; }
  TStructuredStorage::TStgNode* Storage() noexcept { return FStorage.StorageFile(); }
  bool Compressed() const noexcept { return FIndex.FCompressed; }
  void SetCompressed(bool value) noexcept { FIndex.FCompressed = value; }
  TElementIndex& Index() noexcept { return FIndex; }
  const std::vector<std::unique_ptr<TIndexRec>>& IndexList() const noexcept { return FIndex.FIndexList; }

  using TNumberedElements::CreateStream;
  using TNumberedElements::OpenCreateStream;
  using TNumberedElements::OpenStream;
  using TNumberedElements::ReadToStream;
  using TNumberedElements::SaveFromStream;

private:
  friend class TOleStreamEx;
  void RequireOpen() const;
  void WriteIndex();
  void StoreElement(const std::string& name, std::string data);

  std::string FFileName;
  TStructuredStorage FStorage;
  TElementIndex FIndex;
  bool FReadOnly = true;
};
