// Loading and saving a project through the document window core against the floor of the
// project's own load and save of the same file, in the same run. The project's unit document
// holds a bill of quantities of 10^5 rows; the window loads it (the unit document on demand),
// marks it changed and saves it under another name; the floor loads the project with its
// documents from the container and writes it into a new container. After the benchmarks the
// ratio is printed (goal: at most 1.2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/core/services/WindsorContainer.h"
#include "biddata/BidModule.h"
#include "biddata/model/BidClassIDs.h"
#include "biddata/tables/QdXmmxb.h"
#include "doc/DocModule.h"
#include "doc/model/ObjManager.h"
#include "doc/model/StorageManager.h"
#include "shell/ChildBaseForm.h"
#include "testsupport/RatioReporter.h"

namespace {

constexpr int kRows = 100000;

std::string Folder() {
  static const std::string folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("child-form-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path.string() + "/";
  }();
  return folder;
}

void InitOnce() {
  static bool done = [] {
    InitializeDataPages();
    InitBidDataModule(GlobalObjManager());
    return true;
  }();
  (void)done;
}

// The project file: "工程" with the unit document "单位" holding the bill, saved by a window.
const std::string& ProjectFile() {
  static const std::string file = [] {
    InitOnce();
    TMDIChildBaseForm form;
    form.AfterConstruction();
    TSjDoc& set = *form.SjDoc();
    set.DocByIndex(0)->Head.Name = "工程";
    auto unitDoc = std::make_unique<TDoc>(&set);
    unitDoc->Head.Name = "单位";
    unitDoc->Level = 2;
    TDoc* unit = set.AddDoc(std::move(unitDoc));
    auto bill = std::make_unique<TQdXmmxb>(unit);
    bill->SetTableName("QDMX");
    for (int i = 0; i < kRows; ++i) {
      auto rec = std::make_unique<TQdbRec>();
      const int k = i % 9;
      rec->QdType = k == 0 ? 2 : (k == 1 || k == 5) ? 3 : 4;
      rec->deep = rec->QdType - 1;
      rec->Xmbm = "Q" + std::to_string(i);
      rec->Xmmc = "项目" + std::to_string(i);
      rec->Dw = "m3";
      rec->Gcl = std::to_string(i % 977) + ".5";
      rec->Zhdj = std::to_string(i % 1000 + 1);
      rec->Zhhj = std::to_string((i % 977) * (i % 1000 + 1));
      bill->recs()->Add(std::move(rec));
    }
    unit->AddTable(std::move(bill));
    const std::string path = Folder() + "project.PDT";
    form.SaveFile(path);
    return path;
  }();
  return file;
}


void BM_WindowLoadSave(benchmark::State& state) {
  const std::string source = ProjectFile();
  const std::string target = Folder() + "window.PDT";
  for (auto _ : state) {
    TMDIChildBaseForm form;
    form.AfterConstruction();
    form.LoadFromFile(source, false, "", false);
    TDoc* unit = form.SjDoc()->DocByIndex(1);
    if (unit->TableCount() != 1) state.SkipWithError("the unit document did not load");
    unit->SetChanged(true);
    form.SaveFile(target);
  }
}

void BM_FloorLoadSave(benchmark::State& state) {
  const std::string source = ProjectFile();
  const std::string target = Folder() + "floor.PDT";
  for (auto _ : state) {
    TSjDoc project;
    project.SetUseStorage(true);
    project.SetIncludeTables(false);
    if (!LoadSjDocFile(project, source, "", true, "")) state.SkipWithError("the project did not load");
    ComPtr<IDocumentStorage> storage;
    OpenDocumentStorage(target, kOpenReadWrite, 0, storage);
    project.SaveToStgFile(*storage);
    project.SaveDocsToStorage(*storage, true);
    std::string message;
    if (storage->SaveFile(message, {}) != 0) state.SkipWithError(message.c_str());
    storage->Close();
  }
}

BENCHMARK(BM_FloorLoadSave)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_WindowLoadSave)->Unit(benchmark::kMillisecond)->MinTime(3);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter("Window", "window", 1.2);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  std::filesystem::remove_all(Folder());
  return 0;
}
