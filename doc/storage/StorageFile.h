// Element containers: one storage place holding named elements, each a byte stream. Three
// kinds exist (compound file, zip archive, folder on the remote file service); callers hold
// IStorageFile and get containers from the container manager by path and mode.
//
// Element names compare without regard to ASCII letter case. The names the system defines
// begin with the character U+0005. Element streams hold their element in memory and store it
// back through their container when committed; a stream's destructor commits too, but only
// logs a failure: callers that must know call Commit. Containers close themselves when their
// last reference goes (again logging a failure); Close and Commit raise.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/streams/MemoryStreams.h"
#include "doc/storage/UserAuther.h"
#include "platform/objects/Interface.h"
#include "platform/text/DateTime.h"

// -- Element names --------------------------------------------------------------------------
inline const std::string kIndexFileElement = "\x05VQ_IndexFile";
inline const std::string kSummerInfoElement = "\x05VQ_SummerInfo";
inline const std::string kDefaultDocumentElement = "\x05VQ_DefaultDocument";
inline const std::string kDefaultMemoManIndexElement = "\x05VQ_DefaultMemoManIndex";
inline const std::string kDefaultAttribManIndexElement = "\x05VQ_DefaultAttribManIndex";
inline const std::string kDefaultModifyManIndexElement = "\x05VQ_DefaultModifyManIndex";
// U+0005 "MainDoc" + 8 upper-case hexadecimal digits of the document ID.
std::string MainDocElementName(uint32_t docId);
// U+0005 "File" + 8 upper-case hexadecimal digits of the element number.
std::string IndexedElementName(uint32_t id);

// -- Open modes -----------------------------------------------------------------------------
inline constexpr int32_t kOpenRead = 0;
inline constexpr int32_t kOpenReadWrite = 2;
inline constexpr int32_t kOpenCreate = 4;
// The raw compound-file element modes.
inline constexpr int32_t kOpenStgRead = 16;
inline constexpr int32_t kOpenStgReadWrite = 18;

// -- Container kinds ------------------------------------------------------------------------
inline constexpr int32_t kStorageTypeStruct = 1;
inline constexpr int32_t kStorageTypeZip = 2;
inline constexpr int32_t kStorageTypeDocument = 3;
inline constexpr int32_t kStorageTypeRemote = 4;

// -- Messages -------------------------------------------------------------------------------
inline constexpr const char* kMsgClosedDocument = "不能在关闭的文档上操作";
inline constexpr const char* kMsgClosedFile = "不能在关闭文件上操作";
inline constexpr const char* kMsgReadOnlyWrite = "Can't write in readonly mode.";

// What the remote file service keeps about an element (only remote containers fill it).
struct TFileInformation {
  int32_t DataVer = 0;
  int32_t DataTag = 0;
  std::string LastModi;
  std::string LastLock;
  TDateTime ModiDate = 0;
  int32_t RightMask = 0;
  int32_t Size = 0;
  std::string HashCode;
};

// The content of the summary element.
struct TSummerInfo {
  std::string UserName;
  std::string Auther;
  std::string SN;
  std::string Summer;
  std::string Modifier;
  TDateTime CreateDate = 0;
  TDateTime ModifyDate = 0;
  std::string IDESN;
  std::string EcSN;
  std::string EcUName;
  std::string EcIdeSN;
  uint8_t Mac[6] = {};
  uint8_t CPU[16] = {};
  std::string SoftName;
  std::string SoftType;
  std::string SoftBuild;
  std::string DataVer;
  std::string TemplateId;
  std::string ModifyVer;
};
// The stream form: version 1, the fields in order; fields 3 and 8 to 13 written empty or zero.
void SaveSummerInfo(TStream& stream, const TSummerInfo& info);
// Reads the stream form into `info`: fields 14 to 17 are optional (all four empty when they
// are missing or unreadable), 18 and 19 are read only when bytes remain after field 17. A
// failure in fields 0 to 13 raises; `info` is then unchanged.
void LoadSummerInfo(TStream& stream, TSummerInfo& info);

// One entry of an element index.
class TIndexRec {
public:
  uint32_t FID = 0;
  std::string FName;
  std::string FMemo;
  // uint32 ID, counted text Name, counted text Memo.
  void SaveToStream(TStream& stream) const;
  void LoadFromStream(TStream& stream);
};

class IStorageFile;

// The stream of one element, held in memory. Writing a read-only stream raises
// "Can't write in readonly mode.". Commit stores a changed, writable stream through its
// container (which must outlive it) and raises when that fails.
class TElementStream : public TMyMemoryStream {
public:
  TElementStream(std::string name, int32_t mode);
  // Commits; a failure is logged, not raised.
  ~TElementStream() override;

  size_t Write(const void* buffer, size_t count) override;
  void SetSize(int64_t newSize) override;
  // Stores the element when it is writable and changed, keeping the position; the changed
  // flag is cleared only when the store succeeded.
  void Commit();

  // Appends bytes while the stream is filled from its element (not a change).
  void AppendContent(const void* data, size_t size);

  const std::string& FileName() const noexcept { return FFileName; }
  bool Changed() const noexcept { return FChanged; }
  bool ReadOnly() const noexcept { return FReadOnly; }

protected:
  // Stores the whole stream (position 0) in the container; false or an exception when it
  // could not. Each container kind implements it.
  virtual bool StoreElement() = 0;
  // Subclasses call this at the end of their destructor (StoreElement is theirs).
  void CommitQuietly() noexcept;

  bool FChanged = false;
  bool FReadOnly = false;
  std::string FFileName;
  bool FCommitted = false;
};

// A container of named elements.
class IStorageFile : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IStorageFile, IInterface, "{950C4829-8B32-4289-81DE-BE8C6BCC4119}")

  // 1 compound file, 2 zip archive, 4 remote.
  virtual int32_t TypeId() = 0;
  // Opens the container at `uri` with mode 0, 2 or 4.
  virtual bool Open(const std::string& uri, int32_t mode) = 0;
  // Stores what is pending and closes; raises when storing fails (the container is closed
  // all the same).
  virtual bool Close() = 0;
  // The element stream (owned by the caller, to be freed before the container closes).
  virtual std::unique_ptr<TElementStream> OpenStream(const std::string& name, int32_t mode) = 0;
  // A new empty element (an existing one is emptied).
  virtual std::unique_ptr<TElementStream> CreateStream(const std::string& name) = 0;
  virtual bool DeleteElement(const std::string& name) = 0;
  virtual bool ElementExists(const std::string& name) = 0;
  virtual bool GetFileInfo(const std::string& name, TFileInformation& info) = 0;
  virtual void RenameElement(const std::string& oldName, const std::string& newName) = 0;
  // Fills `list` with the element names.
  virtual void EnumElements(std::vector<std::string>& list) = 0;
  // Copies every element into the open container `dest`.
  virtual void CopyTo(IStorageFile* dest) = 0;
  virtual void CopyToFile(const std::string& path) = 0;
  // 0 when the element is locked (unlocked) for the user.
  virtual int32_t Lock(const std::string& name) = 0;
  virtual int32_t UnLock(const std::string& name) = 0;
  // Stores what is pending; raises when that fails.
  virtual void Commit() = 0;
  virtual void SetSummaryInfo(const TSummerInfo& info) = 0;
  virtual void GetSummaryInfo(TSummerInfo& info) = 0;
  virtual std::string GetUri() = 0;
  virtual bool GetActive() = 0;
};

// A container that works in a user's name (the remote container).
class IStorageFileAuther : public virtual IStorageFile {
public:
  LUMTREX_INTERFACE(IStorageFileAuther, IStorageFile, "{AEE73B99-4B6A-4E79-B30E-203CA1965F34}")
  virtual void SetAuther(ComPtr<IUserAuther> identity) = 0;
  virtual ComPtr<IUserAuther> GetAuther() = 0;
};

// Hands out containers by path (StorageManager.h).
class IStorageFileManager : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IStorageFileManager, IInterface, "{559E66A5-D728-4726-A60D-C2A42435C61F}")
  // Opens a container for `path`; type 0 lets the manager choose by path.
  virtual void Open(const std::string& path, int32_t mode, ComPtr<IStorageFile>& container,
                    ComPtr<IUserAuther> identity, int32_t type) = 0;
  // The type of the first implementation that accepts the path; -1 when none does.
  virtual int32_t TypeOf(const std::string& path) = 0;
};

// The base of every container kind, with the default behaviour of the operations that are
// not the kind's own.
class TStorageFileBase : public TInterfacedObject, public virtual IStorageFile {
  LUMTREX_CLASS(TStorageFileBase, TInterfacedObject, IStorageFile)
public:
  // Enumerates the elements and compares ignoring ASCII case.
  bool ElementExists(const std::string& name) override;
  // No information exists: false, `info` untouched.
  bool GetFileInfo(const std::string& name, TFileInformation& info) override;
  // Both must be active ("不能在关闭文件上操作"); commits this container, copies every
  // element CanCopyElement accepts (in EnumElements order), then commits `dest`.
  void CopyTo(IStorageFile* dest) override;
  int32_t Lock(const std::string& name) override;
  int32_t UnLock(const std::string& name) override;
  // Write / read the summary element ("不能在关闭的文档上操作" on a closed container).
  void SetSummaryInfo(const TSummerInfo& info) override;
  void GetSummaryInfo(TSummerInfo& info) override;
  // True: CopyTo copies every element.
  virtual bool CanCopyElement(const std::string& name);

protected:
  void RequireActive(const char* message);
  // For destructors: closes, logging a failure instead of raising.
  void CloseQuietly() noexcept;
};

// The stream of one element of a container given by path: opens the container through the
// manager, holds it, and passes reads and writes to the element stream.
class TStorageStream : public TStream {
public:
  // The project element U+0005 "VQ_DefaultDocument".
  TStorageStream(const std::string& stgFileName, int32_t mode);
  // The element `name`. Raises EStreamError "Can't Open File <path>" when the container
  // cannot be opened, "Can't Open Stream File <name>" when the element cannot.
  TStorageStream(const std::string& stgFileName, int32_t mode, const std::string& name);
  // Frees the element stream (which stores it, logging a failure), then the container.
  ~TStorageStream() override;

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FStream->Size(); }
  void SetSize(int64_t newSize) override { FStream->SetSize(newSize); }
  // Stores the element now; raises when that fails.
  void Commit() { FStream->Commit(); }

  const std::string& Name() const noexcept { return FName; }
  const std::string& StgFileName() const noexcept { return FStgFileName; }
  const ComPtr<IStorageFile>& StorageFile() const noexcept { return FStorageFile; }

private:
  std::unique_ptr<TElementStream> FStream;
  ComPtr<IStorageFile> FStorageFile;
  std::string FStgFileName;
  std::string FName;
};

// -- Free functions -------------------------------------------------------------------------
// True when the path begins with "http://" or "https://" (ASCII case ignored).
bool IsHttpUri(std::string_view path);
// True when the container manager gives the path a type of 0 or more.
bool IsStorageFileUri(const std::string& path);
// Opens a container through the IStorageFileManager service; without an identity the current
// one of IAutherFactory is used. Raises Exception "存储服务未找到!" without a manager.
void OpenStorageFile(const std::string& path, int32_t mode, ComPtr<IStorageFile>& container,
                     ComPtr<IUserAuther> identity = {}, int32_t type = 0);
// Replaces the summary element ("不能在关闭的文档上操作" on a closed container).
void WriteSummaryInfo(IStorageFile& container, const TSummerInfo& info);
// False (record untouched) when the summary element is missing.
bool ReadSummaryInfo(IStorageFile& container, TSummerInfo& info);
// False when no container kind takes the path; else reads the summary of the container.
bool ReadSummaryInfoFromFile(const std::string& path, TSummerInfo& info);
// True for a file beginning with "PK", a compound file, or an http(s) path.
bool IsDocFilePath(const std::string& path);
// The project element of the container at `path` when `inContainer`, else a plain file
// stream on `path` with the same mode value.
std::unique_ptr<TStream> CreateDocFileStream(const std::string& path, uint16_t mode, bool inContainer);
std::unique_ptr<TStream> OpenDocFileStream(const std::string& path, uint16_t mode);
// Log line for failures that cannot be raised (destructors).
void LogStorageFailure(std::string_view action, std::string_view message) noexcept;
