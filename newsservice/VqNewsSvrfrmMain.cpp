#include "newsservice/VqNewsSvrfrmMain.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/files/FileLookup.h"
#include "base/core/streams/FileStream.h"

#include "base/core/services/LogServer.h"
#include "newsservice/VqNewsManager.h"
#include "newsservice/VqNewsManagerThread.h"
#include "newsservice/VqNewsService.h"
#include "newsservice/VqNewsSettings.h"

namespace {

// The first of "<file>.bad", "<file>.bad.2", "<file>.bad.3", ... that names nothing, so an
// earlier damaged file kept aside is never replaced.
std::string FreeAsideName(const std::string& file) {
  std::string name = file + ".bad";
  struct stat st{};
  for (int n = 2; ::lstat(name.c_str(), &st) == 0; ++n) name = file + ".bad." + std::to_string(n);
  return name;
}

// Loads the cache file. One that cannot be read or is damaged is moved aside whole (renamed,
// so its bytes need not be readable) and the cache starts empty; when it cannot be moved, it
// stays as it is and the cache refuses every save, so nothing is written over it.
void LoadCache(TVqNewsManager& cache) {
  std::string file = cache.DefFile();
  try {
    cache.LoadData();
    return;
  } catch (const std::exception& e) {
    TLogUtils::Error("", "LoadData", file + ": " + e.what());
  }
  cache.Clear();
  std::string local = platform::ToLocalPath(file);
  std::string aside = FreeAsideName(local);
  if (::rename(local.c_str(), aside.c_str()) == 0) {
    TLogUtils::Error("", "LoadData", file + " was moved aside as " + aside +
                                         "; the cache starts empty");
    return;
  }
  std::string reason = file + " could not be loaded nor moved aside as " + aside + " (" +
                       SystemReason(errno) + "); it is kept as it is and not saved over";
  TLogUtils::Error("", "LoadData", reason);
  cache.RefuseSaves(reason);
}

}  // namespace

// An exclusive lock (flock) on "VqNewsMgrSvr.lock" in the cache folder, held for the module's
// life; the file names the process that holds it. The system drops the lock when the process
// ends, however it ends.
class TVqNewsSvrfrmMain::TFolderLock {
public:
  explicit TFolderLock(const std::string& cacheFile) {
    std::filesystem::path folder =
        std::filesystem::path(platform::ToLocalPath(cacheFile)).parent_path();
    if (folder.empty()) folder = ".";
    // The work folder may not exist yet (the per-user one of an installed program).
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
      throw EFOpenError("Cannot create folder \"" + folder.string() + "\". " + SystemReason(ec));
    std::string path = (folder / "VqNewsMgrSvr.lock").string();
    FFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (FFd < 0)
      throw EFOpenError("Cannot create file \"" + path + "\". " + SystemReason(errno));
    if (::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
      char holder[32] = {};
      ssize_t n = ::pread(FFd, holder, sizeof holder - 1, 0);
      std::string pid = n > 0 ? std::string(holder, static_cast<size_t>(n)) : "";
      while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
      ::close(FFd);
      throw EServiceFolderLocked("The work folder " + folder.string() +
                                 " is in use by another news service" +
                                 (pid.empty() ? "" : " (process " + pid + ")") + " (" + path +
                                 " is locked)");
    }
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(FFd, 0) == 0) (void)!::pwrite(FFd, pid.data(), pid.size(), 0);
  }
  ~TFolderLock() { ::close(FFd); }

private:
  int FFd = -1;
};

TVqNewsSvrfrmMain::TVqNewsSvrfrmMain() = default;

TVqNewsSvrfrmMain::~TVqNewsSvrfrmMain() {
  try {
    ServiceDestroy();
  } catch (const std::exception& e) {
    TLogUtils::Error("", "ServiceDestroy", e.what());
  }
}

void TVqNewsSvrfrmMain::ServiceCreate() {
  int32_t port = 0;
  FSettingsProblems.clear();
  TNetServerOptions options = ReadVqNewsServerOptions(port, &FSettingsProblems);
  auto cache = std::make_unique<TVqNewsManager>();
  if (!CacheFile.empty()) cache->SetDefFile(CacheFile);
  auto folderLock = std::make_unique<TFolderLock>(cache->DefFile());
  if (int32_t removed = cache->RemoveStaleTempFiles())
    TLogUtils::Info("", "LoadData",
                    std::to_string(removed) + " unfinished save(s) of " + cache->DefFile() +
                        " removed");
  LoadCache(*cache);
  FFolderLock = std::move(folderLock);
  auto thread = std::make_unique<TVqNewsManagerThread>(*cache);
  FCache = std::move(cache);
  Bindings().Bind<BVqNewsManager>(FCache.get());
  FVqNewsManagerThread = std::move(thread);
  FVqNewsManagerThread->Resume();
  RegisterVqNewsService();
  FSvr = ComPtr<TNetServerBase>(new TNetServerBase(port, kVqNewsServiceName));
  FSvr->SetOptions(options);
  FListenAddress = options.BindAddress;
}

bool TVqNewsSvrfrmMain::ServiceStart() {
  if (!FSvr) return false;
  FSvr->SetActive(true);
  return FSvr->GetActive();
}

void TVqNewsSvrfrmMain::ServiceStop() {
  if (FSvr) FSvr->SetActive(false);
}

void TVqNewsSvrfrmMain::ServiceDestroy() {
  FSvr.Reset();  // switches off first
  FVqNewsManagerThread.reset();
  if (!FCache) return;
  std::unique_ptr<TVqNewsManager> cache = std::move(FCache);
  struct TRelease {
    TVqNewsManager* Cache;
    ~TRelease() {
      if (VqNewsManager() == Cache) Bindings().Unbind<BVqNewsManager>();
    }
  } release{cache.get()};
  struct TUnlock {
    std::unique_ptr<TFolderLock>& Lock;
    ~TUnlock() { Lock.reset(); }
  } unlock{FFolderLock};
  // A cache file that could not be loaded was kept; it was reported then and is left alone.
  if (!cache->SavesRefused().empty()) return;
  cache->SaveData();
}

int32_t TVqNewsSvrfrmMain::ListenPort() const { return FSvr ? FSvr->BoundPort() : 0; }

std::string TVqNewsSvrfrmMain::StartError() const {
  if (!FSvr) return "The service has not been created";
  std::string error = FSvr->LastError();
  return FListenAddress + ":" + std::to_string(FSvr->GetPort()) + ": " + error;
}
