// The online upgrade thread: it checks in the background whether the upgrade service offers
// newer files for the program or its installed libraries, refreshes the updater "Renvoly"
// first, and downloads every offered file into the upgrade folder, each on a background task
// of its own, in pieces of 131072 bytes with resume. A piece goes to "<name>.part"; only an
// MD5 equal to the offered FileHash lets the file take its name. The updater is replaced only
// by renaming a verified download over the user's copy.
//
// It reports through IUpgradeSink (one for the upgrade window, one for the main window): the
// calls carry copies and never wait for the receiver; a GUI sink queues them to its thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OnlineUpGrade/UpgradeManageSvr.h"
#include "OnlineUpGrade/UpgradeRecords.h"
#include "base/core/threads/ThreadEx.h"

// The window messages of the upgrade, kept as numbers for the receivers.
inline constexpr uint32_t WM_UPGRADE_FILELIST = 0x82A;
inline constexpr uint32_t WM_UPGRADE_RESULT = 0x82B;
inline constexpr uint32_t WM_UPGRADE_STATUS = 0x82C;
inline constexpr uint32_t WM_UPGRADE_DOWNSTATE = 0x82F;

// Receiver of the upgrade's notifications; every call may come from any thread, carries
// copies and must not block. Empty defaults: a receiver overrides what it handles.
class IUpgradeSink {
public:
  virtual ~IUpgradeSink() = default;
  // WM_UPGRADE_FILELIST: a copy of the download list; `mode` 0 replace, 1 update.
  virtual void UpgradeFileList(std::shared_ptr<const TDownLoadFileList> list, int32_t mode) {
    (void)list, (void)mode;
  }
  // WM_UPGRADE_STATUS: `wParam` -2 progress text, -1 list text, or a state 0..5 (then `text`
  // is none, the message's -3); to the main window -1 nothing offered / updater failed, 0
  // files offered (then `lParam` carries -3 or 0).
  virtual void UpgradeStatus(int32_t wParam, std::optional<std::string> text, int32_t lParam) {
    (void)wParam, (void)text, (void)lParam;
  }
  // WM_UPGRADE_DOWNSTATE: 0 downloading, 1 all files done, 2 the notes file is ready.
  virtual void UpgradeDownState(int32_t state) { (void)state; }
  // WM_UPGRADE_RESULT: the result text; `allDone` when every file arrived.
  virtual void UpgradeResult(std::string text, bool allDone) { (void)text, (void)allDone; }
};

// Where the upgrade reads and writes, and what it reports of the program. Tests point the
// folders and the registry key elsewhere.
struct TUpgradeEnvironment {
  std::string ProgramPath;      // the program's full path
  std::string OemVersion;       // the program's OEM version text (module identifier)
  std::string FileVersion;      // the program file's version text
  std::string ProgramVersion;   // "Ver" of the program's INI file, default FileVersion
  std::string UserKey;          // user key text sent to the service and to the updater
  std::string RegistryKey;      // the program's registry key ("\Software\Velmoran\<program>")
  std::string UpgradeFolder;    // "UpgradeFile/" below the user's cache folder
  std::string UserDataFolder;   // the user's data folder: the updater's user copy lives here
  std::string ProgramFolder;    // the program's folder (read-only): the shipped updater
  std::string ServiceUrl;       // GetOnlineUpgradeUrl()
  std::string CaFile;           // GetUpgradeCaFile()
};

// The environment of the running program (OemVersion and UserKey empty: the caller sets them).
TUpgradeEnvironment DefaultUpgradeEnvironment();

// The updater's name, its version sidecar and its pid file.
inline constexpr const char* kUpdaterName = "Renvoly";
inline constexpr const char* kUpdaterVersionFile = "Renvoly.ver";
inline constexpr const char* kUpdaterPidFile = "Renvoly.pid";
inline constexpr int32_t kUpgradePieceSize = 131072;
// Pieces in a row that bring no data before the file fails.
inline constexpr int32_t kMaxEmptyPieces = 3;

// The updater to run: the user's copy in the user data folder, else the program folder's.
std::string UpdaterProgramPath(const TUpgradeEnvironment& env);
// The version of the updater in use ("Renvoly.ver" beside it), "0.0.0.0" when none.
std::string UpdaterProgramVersion(const TUpgradeEnvironment& env);

// "CheckUpgradeTimer": 1800000 for a value of 0 or less, or above 1800000.
uint32_t CheckUpgradeInterval(int32_t value);
// "UpdateDelay": at most 200 becomes 200, above 4999 becomes 5000.
int32_t UpdateDelayMs(int32_t value);
// True when `name` is a plain file name: not empty, no "/" or "\", not "." or "..".
bool IsPlainUpgradeFileName(std::string_view name);
// The MD5 of the file's bytes as lower-case hex; empty when it cannot be read.
std::string GetFileMD5(const std::string& path);

// The modules of the installation (program, quota and bill libraries, price library) and the
// caption lines ("identifier=caption") of the upgrade window.
void BuildUpgradeParaList(const TUpgradeEnvironment& env, TUpgradeFileParaList& list,
                          std::vector<std::string>& captions);

class TOnlineUpGradeThread : public TThreadEx {
  LUMTREX_CLASS(TOnlineUpGradeThread, TThreadEx)
public:
  // Suspended; Interval from "CheckUpgradeTimer"; a client for env.ServiceUrl unless that is
  // empty or not https (then none, and every check ends in state 5 with the address logged).
  explicit TOnlineUpGradeThread(TUpgradeEnvironment env);
  // Waits for the running downloads, then stops the thread.
  ~TOnlineUpGradeThread() override;

  // The receivers; set before the thread runs.
  void SetUpgradeForm(std::shared_ptr<IUpgradeSink> sink) { FForm = std::move(sink); }
  void SetMainWindow(std::shared_ptr<IUpgradeSink> sink) { FMain = std::move(sink); }
  // Uses another client (tests, or a client made elsewhere).
  void SetClient(ComPtr<IUpgradeManageSvr> client) { FClient = std::move(client); }
  bool HasClient() const { return static_cast<bool>(FClient); }

  // Records in the download list.
  int32_t AllDownLoadFileCount() const;
  // Files downloaded and verified.
  int32_t AllDownLoadFileProgress() const;
  // Summary text of the downloads; empty while nothing is downloaded.
  std::string HitMessage() const;
  // The module caption lines (identifier=caption) of the last check.
  std::vector<std::string> ModuleShowList() const;
  // The text last sent with the result.
  // Whether an upgrade service address is set (a refused one counts: its checks fail).
  bool ServiceConfigured() const noexcept { return !FEnv.ServiceUrl.empty(); }
  std::string LastResult() const;
  // Downloads running now.
  int32_t RunningDownloads() const noexcept { return FRunning.load(); }
  const TUpgradeEnvironment& Environment() const noexcept { return FEnv; }

  // One check: updater refresh, module list, service list, downloads started.
  void CheckAndDownloadUpgrades();
  // Brings the updater up to date; true when nothing was offered or the new one is in place.
  bool UpdateUpdaterProgram();
  // Stops a running updater named by its pid file (SIGTERM, then polling every 50 ms).
  void CloseUpdaterProgram();
  // Downloads one offered file into the upgrade folder and verifies it (on the calling thread).
  void DownloadUpgradeFile(const TUpgradeFileRec& file);

protected:
  int32_t DoExecute() override;

private:
  struct TDownloadOutcome {
    bool Verified = false;
    std::string Error;
  };
  // Fetches `file` into `target` (resuming "<target>.part"), verifies, then renames.
  TDownloadOutcome DownloadFileTo(const TUpgradeFileRec& file, std::string_view askName,
                                  const std::string& target, bool countProgress);
  void StartDownloads(const TUpgradeFileList& files);
  void AddReceivedBytes(const std::string& softClassify, int64_t bytes);
  void SetDownloadError(const std::string& caption, const std::string& text);
  void ReportDownloadResult();
  bool AllFilesDownloaded() const;
  std::shared_ptr<const TDownLoadFileList> ListCopy() const;
  void ToForm(int32_t wParam, std::optional<std::string> text, int32_t lParam);
  void PostFileList(int32_t mode);

  TUpgradeEnvironment FEnv;
  ComPtr<IUpgradeManageSvr> FClient;
  std::shared_ptr<IUpgradeSink> FForm;
  std::shared_ptr<IUpgradeSink> FMain;
  mutable std::mutex FLock;  // guards the lists and the result text
  TDownLoadFileList FDownList;
  std::vector<std::string> FDoneList;
  std::vector<std::string> FFailedList;
  std::vector<std::string> FModuleShowList;
  std::string FLastResult;
  std::atomic<int32_t> FRunning{0};
  std::atomic<bool> FCancel{false};  // set at destruction: downloads stop, parts stay
  int32_t FUpdateDelay = 1000;
};
