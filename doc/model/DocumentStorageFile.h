// The project storages behind IDocumentStorage: a container seen as a project. The local one
// works on a private working copy of the project file and replaces the file only when saved,
// keeping rotating backups; the net one works on the remote container in place.
//
// Files go where a Linux user may write: working copies under the user's cache folder (created
// with O_EXCL, mode 0600), backups under the user's data folder unless "BACKUPDIR" says
// otherwise. Backups and working copies never follow a symbolic link and never leave their
// folder: their names are built from the project's bare file name.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "doc/storage/DocumentStorage.h"
#include "platform/process/Bindings.h"

class IWindsorContainer;

// The project element's header tag, shared with the template files.
inline constexpr const char* kProjectHeaderTag = "GCMB100";

// -- Messages --------------------------------------------------------------------------------
inline constexpr const char* kMsgReadOnlyUri = "只读模式不能改变Uri.";
inline constexpr const char* kMsgFileMissing = "文件 %s 不存在!";
inline constexpr const char* kMsgNoTempName = "不能生成临时文件名";
inline constexpr const char* kMsgDocTypeWrong = "调入文档类型错";
inline constexpr const char* kMsgAllDocTypeWrong = "AllDoc数据类型错！";
inline constexpr const char* kMsgSaveFile = "保存文件, ";
inline constexpr const char* kMsgCreateBackup = "创建备份文件, ";
inline constexpr const char* kSaveAction = "StorageFile SaveToFile";

// The clock the backups compare dates with (tests bind one); by default the real one.
struct BBackupClock {
  using Type = std::function<std::time_t()>;
  static constexpr std::string_view Name = "BackupClock";
  static Type Default() { return [] { return std::time(nullptr); }; }
};
// Told each step of a project save as it ends: "copy" (the new file set aside beside the
// project), "backup" (the old one kept), "rename" (the new one in place). Nothing by default;
// tests interrupt a save at a chosen step.
struct BSaveStepProbe {
  using Type = std::function<void(std::string_view step)>;
  static constexpr std::string_view Name = "SaveStepProbe";
  static Type Default() { return {}; }
};
// The working-copy folder: $XDG_CACHE_HOME/Velmoran/<program>/.
std::string WorkingCopyFolder();
// The backup folder "BACKUPDIR" names, with a trailing "/": a relative value lies below the
// user's data folder of the program, an empty value is its "backup" sub-folder.
std::string BackupFolder();

class TDocumentStorageFileBase : public TInterfacedObject, public virtual IDocumentStorage {
  LUMTREX_CLASS(TDocumentStorageFileBase, TInterfacedObject, IDocumentStorage, IStorageFile)
public:
  TDocumentStorageFileBase() = default;
  ~TDocumentStorageFileBase() override;

  // U+0005 "MainDoc" + the ID as 8 upper-case hexadecimal digits.
  static std::string IdToFileName(int32_t id);

  // -- Container operations ------------------------------------------------------------------
  bool Open(const std::string& path, int32_t mode) override;
  // Releases the container, clears the file name, not read only; true.
  bool Close() override;
  std::string GetUri() override { return FFileName; }
  bool GetActive() override { return FStorageFile && FStorageFile->GetActive(); }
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

  // -- Project operations --------------------------------------------------------------------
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
  // Raises "只读模式不能改变Uri." when read only.
  void SetFileName(const std::string& path) override;
  // Commits and asks the check callback; failures are logged and answer -1 with the message.
  int32_t SaveFile(std::string& message, const TStorageCheckCallback& check) override;
  // SaveFile under the new name; the old name comes back when the save does not succeed.
  int32_t SaveAsFile(const std::string& path, std::string& message,
                     const TStorageCheckCallback& check) override;
  uint8_t StorageLevel() override { return 2; }

  bool ReadOnlyMode() const noexcept { return FReadOnly; }
  IStorageFile* Container() const noexcept { return FStorageFile.Get(); }

protected:
  // The path the container opens: the project path itself here.
  virtual std::string GetWorkFileName(const std::string& path, int32_t mode);
  IStorageFile& Inner();

  ComPtr<IStorageFile> FStorageFile;
  std::string FFileName;
  bool FReadOnly = false;
};

// A project file on the local disk, edited through a working copy.
class TDocumentStorageFile : public TDocumentStorageFileBase {
  LUMTREX_CLASS(TDocumentStorageFile, TDocumentStorageFileBase, IDocumentStorage, IStorageFile)
public:
  TDocumentStorageFile() = default;
  ~TDocumentStorageFile() override;
  static int32_t ClassTypeId() { return kStorageTypeDocument; }
  static bool IsStorageFile(const std::string& path) { return !IsHttpUri(path); }
  int32_t TypeId() override { return kStorageTypeDocument; }

  // The base close, then the working copy is deleted.
  bool Close() override;
  // Writes the project aside, lets the callback check it, rotates the backups and puts the
  // new file in place with one rename.
  int32_t SaveFile(std::string& message, const TStorageCheckCallback& check) override;
  const std::string& WorkingCopy() const noexcept { return FTmpFileName; }

protected:
  // Mode 0: the project path (it must exist). Otherwise a new private working copy holding
  // the project file (none copied with mode 4).
  std::string GetWorkFileName(const std::string& path, int32_t mode) override;

private:
  std::string FTmpFileName;
};

// A project on the remote file service, read and written in place.
class TDocumentStorageNetFile : public TDocumentStorageFileBase {
  LUMTREX_CLASS(TDocumentStorageNetFile, TDocumentStorageFileBase, IDocumentStorage, IStorageFile)
public:
  // Takes the current identity from the identity factory when it is registered.
  TDocumentStorageNetFile();
  explicit TDocumentStorageNetFile(ComPtr<IUserAuther> identity);
  static int32_t ClassTypeId() { return kStorageTypeRemote; }
  static bool IsStorageFile(const std::string& path) { return IsHttpUri(path); }
  int32_t TypeId() override { return kStorageTypeRemote; }
  const ComPtr<IUserAuther>& Auther() const noexcept { return FAuther; }

private:
  ComPtr<IUserAuther> FAuther;
};
