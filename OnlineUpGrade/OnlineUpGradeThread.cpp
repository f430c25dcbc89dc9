#include "OnlineUpGrade/OnlineUpGradeThread.h"

#include <cerrno>
#include <fcntl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "base/core/crypto/EnDataPacket.h"
#include "base/core/files/FileHelpers.h"
#include "base/core/services/LogServer.h"
#include "base/core/settings/SysIni.h"
#include "platform/ScopeExit.h"
#include "platform/Exception.h"
#include "platform/files/AppPaths.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileLookup.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Registry.h"
#include "platform/text/AsciiCase.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kMaxCheckInterval = 1800000;
constexpr int32_t kPollMs = 50;
constexpr int32_t kMaxPolls = 3001;

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The settings file `name` in the library folder `folder`, found ignoring case; empty when
// there is none.
std::string LibraryIni(std::string_view folder, std::string_view name) {
  if (folder.empty()) return {};
  std::error_code ec;
  fs::path dir = platform::ToLocalPath(folder);
  if (!fs::is_directory(dir, ec)) return {};
  auto found = platform::FindFileNoCase(dir, name);
  return found && fs::is_regular_file(*found, ec) ? found->string() : std::string();
}


// Whether the process `pid` runs the updater: its program or its script (the first two
// command-line entries) is named "Renvoly".
bool IsUpdaterProcess(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = 0;
  for (int entry = 0; entry < 2 && at < cmdline.size(); ++entry) {
    size_t end = cmdline.find('\0', at);
    std::string arg = cmdline.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (fs::path(arg).filename() == kUpdaterName) return true;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

// True while `pid` exists and is not a zombie.
bool ProcessAlive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

}  // namespace

// -- Settings and helpers -------------------------------------------------------------------

uint32_t CheckUpgradeInterval(int32_t value) {
  if (value <= 0 || static_cast<uint32_t>(value) > kMaxCheckInterval) return kMaxCheckInterval;
  return static_cast<uint32_t>(value);
}

int32_t UpdateDelayMs(int32_t value) {
  if (value <= 200) return 200;
  if (value > 4999) return 5000;
  return value;
}

bool IsPlainUpgradeFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::string GetFileMD5(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return {};
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

TUpgradeEnvironment DefaultUpgradeEnvironment() {
  TUpgradeEnvironment env;
  std::string program = platform::ProgramName();
  env.ProgramPath = platform::ProgramFilePath();
  env.FileVersion = GetFileVersionStr();
  env.ProgramVersion = SysIni().ReadString("System", "Ver", env.FileVersion);
  env.RegistryKey = "\\Software\\Velmoran\\" + program;
  env.UpgradeFolder = platform::XdgCacheHome() + "/Velmoran/" + program + "/UpgradeFile/";
  env.UserDataFolder = platform::XdgDataHome() + "/Velmoran/" + program + "/";
  env.ProgramFolder = platform::ProgramFolder();
  env.ServiceUrl = GetOnlineUpgradeUrl();
  env.CaFile = GetUpgradeCaFile();
  return env;
}

std::string UpdaterProgramPath(const TUpgradeEnvironment& env) {
  std::error_code ec;
  std::string user = WithSlash(env.UserDataFolder) + kUpdaterName;
  if (!env.UserDataFolder.empty() && fs::is_regular_file(user, ec)) return user;
  return WithSlash(env.ProgramFolder) + kUpdaterName;
}

std::string UpdaterProgramVersion(const TUpgradeEnvironment& env) {
  fs::path updater = UpdaterProgramPath(env);
  std::ifstream in(updater.parent_path() / kUpdaterVersionFile);
  std::string version;
  std::error_code ec;
  if (!fs::is_regular_file(updater, ec) || !std::getline(in, version)) return "0.0.0.0";
  while (!version.empty() && (version.back() == '\r' || version.back() == ' ')) version.pop_back();
  return version.empty() ? "0.0.0.0" : version;
}

void BuildUpgradeParaList(const TUpgradeEnvironment& env, TUpgradeFileParaList& list,
                          std::vector<std::string>& captions) {
  list.Clear();
  captions.clear();
  auto add = [&](std::string relative, std::string classify, std::string name,
                 std::string version) {
    auto para = std::make_unique<TUpgradeFilePara>();
    para->RelativePath = std::move(relative);
    para->SoftClassify = std::move(classify);
    para->SoftName = std::move(name);
    para->SoftVersion = std::move(version);
    list.AddItem(std::move(para));
  };
  add("", env.OemVersion, env.FileVersion, env.ProgramVersion);
  captions.push_back(env.OemVersion + "=系统文件");

  // Quota and bill-of-quantities libraries: one sub-key per installed library.
  struct TKind {
    const char* SubKey;
    const char* IniName;
    const char* KindValue;
  };
  for (const TKind& kind : {TKind{"Installed Library", "Dek.ini", "DEKLB"},
                            TKind{"Installed Library QD", "Qdk.ini", "QDKLB"}}) {
    platform::RegIniFile libraries(env.RegistryKey + "\\" + kind.SubKey);
    std::vector<std::string> sections;
    libraries.ReadSections(sections);
    for (const std::string& section : sections) {
      std::string ini = LibraryIni(libraries.ReadString(section, "path", ""), kind.IniName);
      if (ini.empty()) continue;
      platform::IniFile file(ini);
      std::string classify = file.ReadString("System", kind.KindValue, "");
      add("Dek", classify, section, file.ReadString("System", "Ver", "1.0.0.0"));
      captions.push_back(classify + "=" + section);
    }
  }

  platform::RegIniFile program(env.RegistryKey);
  std::string jgk = LibraryIni(program.ReadString("System", "CljgkDir", ""), "Jgk.ini");
  if (!jgk.empty()) {
    platform::IniFile file(jgk);
    add("Jgk", file.ReadString("System", "JGKLB", ""), file.ReadString("System", "JGKMC", ""),
        file.ReadString("System", "Ver", "1.0.0.0"));
  }
}

// -- TOnlineUpGradeThread -------------------------------------------------------------------

TOnlineUpGradeThread::TOnlineUpGradeThread(TUpgradeEnvironment env) : FEnv(std::move(env)) {
  platform::RegIniFile settings(FEnv.RegistryKey);
  SetInterval(CheckUpgradeInterval(
      settings.ReadInteger("System", "CheckUpgradeTimer", static_cast<int32_t>(kMaxCheckInterval))));
  FUpdateDelay = UpdateDelayMs(settings.ReadInteger("System", "UpdateDelay", 1000));
  if (FEnv.ServiceUrl.empty()) return;
  if (!platform::SameTextAscii(std::string_view(FEnv.ServiceUrl).substr(0, 8), "https://")) {
    TLogUtils::Warn("", "OnlineUpgrade", "refused upgrade address (not https): " + FEnv.ServiceUrl);
    return;
  }
  try {
    FClient = ComPtr<IUpgradeManageSvr>(new TUpgradeManageSvr(FEnv.ServiceUrl, FEnv.CaFile));
  } catch (const std::exception& e) {
    TLogUtils::Warn("", "OnlineUpgrade", e.what());
  }
}

// The check cycle runs this class's code on the thread: it ends before the members go (the
// base's destructor would wait only after they are gone). Then the downloads, which use them.
TOnlineUpGradeThread::~TOnlineUpGradeThread() {
  FCancel = true;
  TerminateAndWait();
  while (FRunning.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int32_t TOnlineUpGradeThread::AllDownLoadFileCount() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FDownList.Count();
}

int32_t TOnlineUpGradeThread::AllDownLoadFileProgress() const {
  std::lock_guard<std::mutex> lock(FLock);
  return static_cast<int32_t>(FDoneList.size());
}

std::string TOnlineUpGradeThread::HitMessage() const {
  std::lock_guard<std::mutex> lock(FLock);
  if (FDownList.Count() == 0) return {};
  std::string text = "总共需要更新的软件模块有 " + std::to_string(FDownList.Count()) + " 个";
  if (!FDoneList.empty())
    text += "\r已经下载完成的文件有 " + std::to_string(FDoneList.size()) + " 个";
  if (!FFailedList.empty())
    text += "\r下载失败的文件有 " + std::to_string(FFailedList.size()) + " 个";
  return text;
}

std::vector<std::string> TOnlineUpGradeThread::ModuleShowList() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FModuleShowList;
}

std::string TOnlineUpGradeThread::LastResult() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FLastResult;
}

void TOnlineUpGradeThread::ToForm(int32_t wParam, std::optional<std::string> text,
                                  int32_t lParam) {
  if (FForm) FForm->UpgradeStatus(wParam, std::move(text), lParam);
}

std::shared_ptr<const TDownLoadFileList> TOnlineUpGradeThread::ListCopy() const {
  auto copy = std::make_shared<TDownLoadFileList>();
  std::lock_guard<std::mutex> lock(FLock);
  copy->AssignFrom(&FDownList);
  return copy;
}

void TOnlineUpGradeThread::PostFileList(int32_t mode) {
  if (FForm) FForm->UpgradeFileList(ListCopy(), mode);
}

int32_t TOnlineUpGradeThread::DoExecute() {
  // A new cycle would empty the lists under running downloads: it waits for the next one.
  if (Terminated() || FRunning.load() > 0 || FEnv.ServiceUrl.empty()) return 0;
  ToForm(-2, std::nullopt, 0);
  CheckAndDownloadUpgrades();
  return 0;
}

void TOnlineUpGradeThread::CheckAndDownloadUpgrades() {
  if (!UpdateUpdaterProgram()) {
    if (FMain) FMain->UpgradeStatus(-1, std::nullopt, 0);
    ToForm(-1, std::string("更新升级程序失败，请重新运行！"), 0);
    return;
  }
  TUpgradeFileParaList modules;
  std::vector<std::string> captions;
  BuildUpgradeParaList(FEnv, modules, captions);
  {
    std::lock_guard<std::mutex> lock(FLock);
    FModuleShowList = captions;
  }
  ToForm(-1, std::string("正在获取升级内容…"), 0);
  TUpgradeFileList offered;
  try {
    if (!FClient) {
      // An address that is not https gets no client: the list fails.
      if (!FEnv.ServiceUrl.empty()) ToForm(5, std::nullopt, -3);
      return;
    }
    if (FClient->GetUpgradeListByParaList("", "", FEnv.UserKey, modules, offered) != 0) {
      ToForm(5, std::nullopt, -3);
      return;
    }
    ToForm(-1, std::string("正在检查升级列表…"), 0);
    if (offered.Count() == 0) {
      if (FMain) FMain->UpgradeStatus(-1, std::nullopt, -3);
      ToForm(2, std::nullopt, -3);
      return;
    }
  } catch (const std::exception& e) {
    TLogUtils::Warn("", "GetUpgradeListByParaList", e.what());
    ToForm(-1, std::string("升级列表获取出错…"), 0);
    return;
  }
  if (FMain) FMain->UpgradeStatus(0, std::nullopt, 0);
  {
    std::lock_guard<std::mutex> lock(FLock);
    FDownList.Clear();
    FDoneList.clear();
    FFailedList.clear();
  }
  StartDownloads(offered);
}

void TOnlineUpGradeThread::CloseUpdaterProgram() {
  std::ifstream in(WithSlash(FEnv.UserDataFolder) + kUpdaterPidFile);
  long long value = 0;
  if (!(in >> value) || value <= 1 || value > INT32_MAX) return;
  pid_t pid = static_cast<pid_t>(value);
  if (!ProcessAlive(pid) || !IsUpdaterProcess(pid)) return;
  ::kill(pid, SIGTERM);
  for (int32_t i = 0; i < kMaxPolls && ProcessAlive(pid) && !FCancel; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  for (int32_t i = 0; i < FUpdateDelay / kPollMs + 1 && !FCancel; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
}

bool TOnlineUpGradeThread::UpdateUpdaterProgram() {
  ToForm(-2, std::string("正在关闭升级程序"), 0);
  CloseUpdaterProgram();
  std::string version = UpdaterProgramVersion(FEnv);
  ToForm(-2, std::string("正在检查升级程序"), 0);
  TUpgradeFileList offered;
  if (FClient) {
    try {
      FClient->GetUpgradeList("", "", FEnv.UserKey, "", kUpdaterName, version, offered);
    } catch (...) {
      offered.Clear();
    }
    ToForm(-2, std::string("服务器链接成功……"), 0);
  }
  if (offered.Count() == 0) return true;

  ToForm(-2, std::string("正在升级“升级组件”……"), 0);
  const TUpgradeFileRec* file = offered.Item(0);
  bool placed = false;
  if (file && IsPlainUpgradeFileName(file->FileName) && file->FileSize > 0) {
    std::string downloaded = WithSlash(FEnv.UpgradeFolder) + file->FileName;
    TDownloadOutcome outcome = DownloadFileTo(*file, file->FileName, downloaded, false);
    if (outcome.Verified) {
      // Copied aside next to the user's copy, checked again, then renamed over it: the old
      // updater stays until the new one is whole.
      std::error_code ec;
      std::string folder = WithSlash(FEnv.UserDataFolder);
      platform::ForceDirectories(folder);
      std::string target = folder + kUpdaterName;
      std::string aside = target + ".new";
      fs::copy_file(downloaded, aside, fs::copy_options::overwrite_existing, ec);
      if (!ec && platform::SameTextAscii(GetFileMD5(aside), file->FileHash)) {
        fs::permissions(aside, fs::perms::owner_all, fs::perm_options::replace, ec);
        if (!ec) fs::rename(aside, target, ec);
        if (!ec) {
          // Written aside and renamed; a failure keeps the old record and is logged.
          if (!platform::WriteFileAtomic(folder + kUpdaterVersionFile, file->FileVersion + "\n"))
            TLogUtils::Warn("", "OnlineUpgrade", WithSystemReason("不能写入文件 " + folder + kUpdaterVersionFile, errno));
          fs::remove(downloaded, ec);
          placed = true;
        }
      }
      if (!placed) fs::remove(aside, ec);
    }
    ToForm(-2, std::string(outcome.Verified ? "“升级组件”升级成功" : "“升级组件”升级失败！"), 0);
  } else {
    ToForm(-2, std::string("“升级组件”升级失败！"), 0);
  }
  return placed;
}

TOnlineUpGradeThread::TDownloadOutcome TOnlineUpGradeThread::DownloadFileTo(
    const TUpgradeFileRec& file, std::string_view askName, const std::string& target,
    bool countProgress) {
  TDownloadOutcome outcome;
  std::error_code ec;
  fs::path folder = fs::path(target).parent_path();
  fs::create_directories(folder, ec);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);

  // A file verified earlier needs no new download.
  if (fs::is_regular_file(target, ec) && static_cast<int64_t>(fs::file_size(target, ec)) == file.FileSize &&
      platform::SameTextAscii(GetFileMD5(target), file.FileHash)) {
    if (countProgress) AddReceivedBytes(file.SoftClassify, file.FileSize);
    outcome.Verified = true;
    return outcome;
  }

  std::string part = target + ".part";
  int fd = ::open(part.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return outcome;
  auto closeFile = platform::ScopeExit([&] {
    if (fd >= 0) ::close(fd);
  });
  off_t have = ::lseek(fd, 0, SEEK_END);
  if (have < 0 || have > file.FileSize) {
    // A partial file longer than the offered one cannot be continued.
    if (::ftruncate(fd, 0) != 0) return outcome;
    have = ::lseek(fd, 0, SEEK_END);
  }
  int64_t position = have;
  if (countProgress && position > 0) AddReceivedBytes(file.SoftClassify, position);

  int32_t emptyPieces = 0;
  while (position < file.FileSize && !FCancel) {
    int32_t bytes = static_cast<int32_t>(std::min<int64_t>(kUpgradePieceSize, file.FileSize - position));
    std::string text, data;
    if (FClient && FClient->GetFileData("", "", "", file.SoftClassify, "", askName, position,
                                        bytes, text) != 0)
      text.clear();
    try {
      data = DeCodeDataStr("", text);
    } catch (const std::exception&) {
      data.clear();
    }
    if (data.size() > static_cast<size_t>(bytes)) break;  // more than asked: not this file
    if (data.empty()) {
      if (++emptyPieces >= kMaxEmptyPieces) break;
      continue;
    }
    emptyPieces = 0;
    if (::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) break;
    if (countProgress) {
      AddReceivedBytes(file.SoftClassify, static_cast<int64_t>(data.size()));
      PostFileList(1);
      if (FForm) FForm->UpgradeDownState(0);
    }
    position += static_cast<int64_t>(data.size());
  }
  ::close(fd);
  fd = -1;
  if (FCancel) return outcome;  // the partial file stays for the next start
  if (position == file.FileSize && platform::SameTextAscii(GetFileMD5(part), file.FileHash)) {
    fs::rename(part, target, ec);
    outcome.Verified = !ec;
    if (ec) fs::remove(part, ec);
    return outcome;
  }
  outcome.Error = position == file.FileSize ? " 失败, 校验错误。" : " 失败。";
  fs::remove(part, ec);
  return outcome;
}

void TOnlineUpGradeThread::StartDownloads(const TUpgradeFileList& files) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    for (int32_t i = 0; i < files.Count(); ++i) {
      const TUpgradeFileRec* file = files.Item(i);
      if (!file) continue;
      TDownLoadFileRec* found = nullptr;
      for (int32_t j = 0; j < FDownList.Count() && !found; ++j)
        if (FDownList.Item(j)->SoftClassify == file->SoftClassify) found = FDownList.Item(j);
      if (found) {
        found->FileSize += file->FileSize;
        if (CompareVersionStr(file->FileVersion, found->FileName) > 0)
          found->FileName = file->FileVersion;
      } else {
        auto rec = std::make_unique<TDownLoadFileRec>();
        rec->FileName = file->FileVersion;
        rec->FileSize = file->FileSize;
        rec->SoftClassify = file->SoftClassify;
        rec->ItemIndex = i;
        FDownList.AddItem(std::move(rec));
      }
    }
  }
  PostFileList(0);
  for (int32_t i = 0; i < files.Count(); ++i) {
    const TUpgradeFileRec* file = files.Item(i);
    if (!file) continue;
    std::shared_ptr<TDataPacket> copy = file->Clone();
    ++FRunning;
    auto work = [this, copy](TBackGroundThread*, TDataPacket*) -> int32_t {
      auto done = platform::ScopeExit([this] { --FRunning; });
      if (const auto* rec = ObjectAs<TUpgradeFileRec>(copy.get())) DownloadUpgradeFile(*rec);
      return 0;
    };
    auto* task = new TBackGroundThread(work, [](TObject*) {}, true, 2000, 1);
    task->Start(copy.get());
  }
}

void TOnlineUpGradeThread::DownloadUpgradeFile(const TUpgradeFileRec& file) {
  std::string caption = file.FileVersion.empty() ? file.FileName : file.FileVersion;
  if (file.FileName == "ExeUpData.zip") caption = "主程序";
  std::string error;
  bool verified = false;
  if (file.FileSize <= 0) {
    error = "下载文件 " + caption + " 失败";
  } else if (!IsPlainUpgradeFileName(file.FileName)) {
    TLogUtils::Warn("", "DownloadUpgradeFile", "refused file name: " + file.FileName);
    error = "下载文件 " + caption + " 失败。";
  } else {
    TDownloadOutcome outcome =
        DownloadFileTo(file, file.RelativePath, WithSlash(FEnv.UpgradeFolder) + file.FileName, true);
    if (FCancel) return;
    verified = outcome.Verified;
    if (!verified) error = "下载文件 " + caption + (outcome.Error.empty() ? " 失败。" : outcome.Error);
  }
  if (verified) {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FDoneList.push_back(caption);
    }
    if (platform::LowerCaseAscii(file.FileName) == "升级说明.chm" && FForm) FForm->UpgradeDownState(2);
  } else {
    SetDownloadError(file.SoftClassify, error);
  }
  PostFileList(1);
  ReportDownloadResult();
}

void TOnlineUpGradeThread::AddReceivedBytes(const std::string& softClassify, int64_t bytes) {
  std::lock_guard<std::mutex> lock(FLock);
  for (int32_t i = 0; i < FDownList.Count(); ++i) {
    TDownLoadFileRec* rec = FDownList.Item(i);
    if (platform::SameTextAscii(rec->SoftClassify, softClassify)) {
      rec->ReceiveSize += bytes;
      return;
    }
  }
}

void TOnlineUpGradeThread::SetDownloadError(const std::string& softClassify,
                                            const std::string& text) {
  std::lock_guard<std::mutex> lock(FLock);
  FFailedList.push_back(text);
  for (int32_t i = 0; i < FDownList.Count(); ++i) {
    TDownLoadFileRec* rec = FDownList.Item(i);
    if (platform::SameTextAscii(rec->SoftClassify, softClassify)) {
      rec->ErrorMsg = text;
      return;
    }
  }
}

bool TOnlineUpGradeThread::AllFilesDownloaded() const {
  std::lock_guard<std::mutex> lock(FLock);
  // A failed file may have counted all its bytes before its check failed: it is not done.
  if (!FFailedList.empty()) return false;
  for (int32_t i = 0; i < FDownList.Count(); ++i) {
    const TDownLoadFileRec* rec = FDownList.Item(i);
    if (rec->ReceiveSize < rec->FileSize) return false;
  }
  return true;
}

void TOnlineUpGradeThread::ReportDownloadResult() {
  bool all = AllFilesDownloaded();
  std::string text;
  if (all) {
    if (FForm) FForm->UpgradeDownState(1);
    text = "成功下载更新包" + std::to_string(AllDownLoadFileProgress()) + "个";
  } else {
    text = HitMessage();
  }
  {
    std::lock_guard<std::mutex> lock(FLock);
    FLastResult = text;
  }
  if (FMain) FMain->UpgradeResult(text, all);
}
