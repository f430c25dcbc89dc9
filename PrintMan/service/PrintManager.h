// The print resource manager: where report resources live for the system (owner 1: the files
// that come with the product) and for the user (owner 2: private files in the personal work
// folder), and an in-memory register of local resource files (report definitions,
// print-definition files, saved selections), each a TLclFileRec identified by its GUID text.
// As IUsefPrintDefManager it also answers where the private copy of a named print definition
// is. One instance serves the program (service "IPrintManager1", singleton). GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/settings/SettingsRecords.h"
#include "base/core/streams/ObjList.h"
#include "doc/storage/UserAuther.h"
#include "platform/objects/Interface.h"
#include "print/tables/PrintTable.h"  // IUsefPrintDefManager

// Integer results: 0 success, -1 failure unless stated.
class IPrintManager : public IUsefPrintDefManager {
public:
  LUMTREX_INTERFACE(IPrintManager, IUsefPrintDefManager, "{93E5B637-ADAC-4789-B7C0-A17C176E89E3}")
  // Owner 1 the system folder, owner 2 the private report folder, else empty.
  virtual std::string GetCmdCfgDirectory(int32_t ownerType) = 0;
  virtual std::string GetSoftIDWork() = 0;
  virtual void SetSoftIDWork(const std::string& value) = 0;
  // Drops the register record with that GUID text and deletes its file; -1 when none has it.
  virtual int32_t DeleteFileRes(const std::string& resGuid) = 0;
  // The record with the same FileName and LocalPath (ignoring case), added when missing,
  // becomes a clone of `fileRec` (GUID included).
  virtual int32_t UpdateFileRes(const TLclFileRec& fileRec) = 0;
  // Writes the record's attached data to its file (folders made as needed); 0 without data.
  virtual int32_t ReUpdownFileRes(const std::string& resGuid) = 0;
  virtual std::string GetSoftID() = 0;
  virtual void SetSoftID(const std::string& value) = 0;
  // Rebuilds the register from the folders unless both values are those stored.
  virtual void PrepareFiles(const std::string& softWorkDir, const std::string& softId) = 0;
  // `files` emptied, then clones of the records with extension `ext` (ignoring case) of the
  // owner (0: any owner). The clones belong to `files`.
  virtual int32_t GetFileLists(const std::string& ext, int32_t ownerType, TObjList& files) = 0;
  // Owner 1 SoftIDWork + "Sys", otherwise the private report folder.
  virtual std::string GetFileResPath(const std::string& ownerName, int32_t ownerType) = 0;
  // The full path of the last record of that owner whose file name equals `fileName`
  // (ignoring case); empty when none.
  virtual std::string GetFullFileName(const std::string& fileName, int32_t ownerType) = 0;
  // The private report folder.
  virtual std::string GetPriFileResPath() = 0;
  // Always none: print resources carry no identity.
  virtual ComPtr<IUserAuther> GetAuther() = 0;
  // "报表/" + SoftID + "/" (relative).
  virtual std::string GetResPath() = 0;
};

// The folders the print manager works in.
struct TPrintManagerFolders {
  std::string SystemDir;     // the system folder: owner 1's command folder
  std::string PersonalWork;  // the personal work folder, ending with "/"; the private reports are in "报表/" of it
};
// Gives the folders as they are when the manager asks: the start-up writes the personal work
// folder, which may come after the manager is made.
using TPrintManagerFoldersSource = std::function<TPrintManagerFolders()>;

// The personal work folder: registry "SysPath"/"PRIWORKDIR" as the start-up wrote it, else the
// work folder + "个人环境/"; ends with "/". Read from the stores (PrintManagerStores.cpp).
std::string PersonalWorkFolder();
// The private report folder: PersonalWorkFolder() + "报表/".
std::string PrivateReportFolder();
// The folders of the stores now: the system folder and PersonalWorkFolder().
TPrintManagerFolders PrintManagerFoldersFromStores();
// The part of a path after its last "/" or "\".
std::string PathFileName(std::string_view path);

// GetMacRealPath (of IUsefPrintDefManager): the real path of a macro or print-definition file
// into `realPath`, the name unchanged when the private report folder holds no copy of that
// name; 0, or -1 after a failure (`realPath` then empty). It reads its folders from the source
// it is given, nothing of the process.
class TPrintManager : public TInterfacedObject, public IPrintManager {
  LUMTREX_CLASS(TPrintManager, TInterfacedObject, IPrintManager, IUsefPrintDefManager)
public:
  // As the container makes it: the folders of the stores at each use (PrintManagerStores.cpp).
  TPrintManager();
  // Over the folders `folders` gives (none: empty folders).
  explicit TPrintManager(TPrintManagerFoldersSource folders);
  ~TPrintManager() override;

  int32_t GetMacRealPath(const std::string& fileName, std::string& realPath) override;
  std::string GetCmdCfgDirectory(int32_t ownerType) override;
  std::string GetSoftIDWork() override { return FSoftIDWork; }
  void SetSoftIDWork(const std::string& value) override { FSoftIDWork = value; }
  int32_t DeleteFileRes(const std::string& resGuid) override;
  int32_t UpdateFileRes(const TLclFileRec& fileRec) override;
  int32_t ReUpdownFileRes(const std::string& resGuid) override;
  std::string GetSoftID() override { return FSoftID; }
  void SetSoftID(const std::string& value) override { FSoftID = value; }
  void PrepareFiles(const std::string& softWorkDir, const std::string& softId) override;
  int32_t GetFileLists(const std::string& ext, int32_t ownerType, TObjList& files) override;
  std::string GetFileResPath(const std::string& ownerName, int32_t ownerType) override;
  std::string GetFullFileName(const std::string& fileName, int32_t ownerType) override;
  std::string GetPriFileResPath() override;
  ComPtr<IUserAuther> GetAuther() override { return {}; }
  std::string GetResPath() override;

  // The register, in order (owned).
  const std::vector<std::unique_ptr<TLclFileRec>>& FileResRecs() const noexcept { return FFileResRecs; }

private:
  // Lists the normal files matching folder + mask (a "*.*" mask lists every file, another one
  // the file of that name found ignoring case) into FTmpFileRecs, then appends them.
  void ListOwnerFiles(const std::string& folder, const std::string& mask, int32_t ownerType,
                      const std::string& ownerName);
  TLclFileRec* FindByGuid(const std::string& guidText);
  TPrintManagerFolders Folders() const { return FFolders ? FFolders() : TPrintManagerFolders(); }
  // The private report folder: the personal work folder + "报表/".
  std::string PrivateReportFolder() const;

  TPrintManagerFoldersSource FFolders;
  std::string FSoftIDWork;
  std::string FSoftID;
  std::vector<std::unique_ptr<TLclFileRec>> FFileResRecs;
  std::vector<std::unique_ptr<TLclFileRec>> FTmpFileRecs;
};

// The service key of the one print resource manager (singleton).
inline constexpr const char* kPrintManagerServiceKey = "IPrintManager1";
