#include "newsservice/VqNewsSvrfrmMain.h"

#include <filesystem>

#include "base/core/services/LogServer.h"
#include "newsservice/VqNewsManager.h"
#include "newsservice/VqNewsManagerThread.h"
#include "newsservice/VqNewsService.h"
#include "newsservice/VqNewsSettings.h"

namespace {

// Loads the cache file; a damaged one is kept aside for inspection and the cache starts empty.
void LoadCache(TVqNewsManager& cache) {
  try {
    cache.LoadData();
  } catch (const std::exception& e) {
    std::string file = cache.DefFile();
    TLogUtils::Error("", "LoadData", file + ": " + e.what());
    std::error_code ec;
    std::filesystem::copy_file(file, file + ".bad",
                               std::filesystem::copy_options::overwrite_existing, ec);
    cache.Clear();
  }
}

}  // namespace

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
  TNetServerOptions options = ReadVqNewsServerOptions(port);
  auto cache = std::make_unique<TVqNewsManager>();
  if (!CacheFile.empty()) cache->SetDefFile(CacheFile);
  LoadCache(*cache);
  auto thread = std::make_unique<TVqNewsManagerThread>(*cache);
  FCache = std::move(cache);
  SetVqNewsManager(FCache.get());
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
      if (VqNewsManager() == Cache) SetVqNewsManager(nullptr);
    }
  } release{cache.get()};
  cache->SaveData();
}

int32_t TVqNewsSvrfrmMain::ListenPort() const { return FSvr ? FSvr->BoundPort() : 0; }

std::string TVqNewsSvrfrmMain::StartError() const {
  if (!FSvr) return "The service has not been created";
  std::string error = FSvr->LastError();
  return FListenAddress + ":" + std::to_string(FSvr->GetPort()) + ": " + error;
}
