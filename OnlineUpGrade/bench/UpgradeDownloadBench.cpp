// Downloading a 50 MB module in pieces of 131072 bytes over loopback HTTPS (decode, write
// aside, MD5, rename), against fetching the same bytes with one HTTPS request through the
// same client.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "OnlineUpGrade/tests/FakeUpgradeService.h"
#include "OnlineUpGrade/OnlineUpGradeThread.h"
#include "OnlineUpGrade/tests/UpgradeTestSupport.h"

namespace {

constexpr size_t kModuleBytes = size_t{50} << 20;

struct TBenchSetup {
  TFakeUpgradeService Service;
  TUpgradeFixtureEnv Fx{Service.Url(), TFakeUpgradeService::CaFile()};
  TFakeUpgradeService::TFile File = OfferedFile("module.zip", "2.0.0.0", "SC15", PatternBytes(kModuleBytes));
  TBenchSetup() {
    Service.SetCompress(false);
    Service.SetRecord(false);
    Service.OfferModule(File);
  }
};

TBenchSetup& Setup() {
  static TBenchSetup* setup = new TBenchSetup;
  return *setup;
}

void BM_DownloadModuleInPieces(benchmark::State& state) {
  TBenchSetup& s = Setup();
  TUpgradeFileRec rec;
  rec.FileName = s.File.FileName;
  rec.FileVersion = s.File.FileVersion;
  rec.FileSize = s.File.FileSize;
  rec.FileHash = s.File.FileHash;
  rec.RelativePath = s.File.RelativePath;
  rec.SoftClassify = s.File.SoftClassify;
  TOnlineUpGradeThread thread(s.Fx.Env);
  for (auto _ : state) {
    std::filesystem::remove(s.Fx.Env.UpgradeFolder + rec.FileName);
    thread.DownloadUpgradeFile(rec);
    if (thread.AllDownLoadFileProgress() == 0 && !std::filesystem::exists(s.Fx.Env.UpgradeFolder + rec.FileName))
      state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kModuleBytes));
}

void BM_FetchSameBytesInOneRequest(benchmark::State& state) {
  TBenchSetup& s = Setup();
  TUpgradeManageSvr client(s.Service.Url(), TFakeUpgradeService::CaFile());
  for (auto _ : state) {
    std::string text;
    if (client.GetFileData("", "", "", "SC15", "", "module.zip", 0, static_cast<int32_t>(kModuleBytes), text) != 0)
      state.SkipWithError("request failed");
    std::string bytes = DeCodeDataStr("", text);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kModuleBytes));
}

}  // namespace

BENCHMARK(BM_DownloadModuleInPieces)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FetchSameBytesInOneRequest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
