// What the batch-run tests share: a project of documents with a source table each, print
// tables of a fixed page count that log how they are printed, a print service that makes
// them, a scripted whole view and a recording progress window.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PrintMan/batch/BatchRunner.h"
#include "PrintMan/batch/HeaderFooter.h"
#include "PrintMan/reports/PrintIntf.h"
#include "PrintMan/tests/PrintStub.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "doc/model/Doc.h"
#include "doc/model/Project.h"
#include "platform/Exception.h"
#include "platform/gfx/Canvas.h"
#include "print/tables/PrintTableBase.h"

namespace batch_test {

// How the print service makes the table of one print definition.
struct TTableRecipe {
  std::string Name;      // drawn on every page
  int32_t Pages = 1;     // logical pages
  int32_t Sheets = 1;    // sheets down per page (a merged page prints as this many sheets)
  bool FailPrint = false;
  int32_t Rows = 0;      // numbered text rows under the page's line, 70 dots each
};

// Everything printed, one line a table: name, page-number base, total, "连续总页数".
struct TPrintLog {
  std::vector<std::string> Lines;
  std::vector<std::string> Calls;  // print-service calls
  std::vector<std::string> Heads;  // footer centre | top line left of each printed table
};

class TPagesTable : public TPrintTableBase {
public:
  TPagesTable(TDoc* doc, TTableRecipe recipe, TPrintLog& log) : TPrintTableBase(doc), FRecipe(std::move(recipe)), FLog(log) {
    title = FRecipe.Name;
  }
  int32_t ScanTable() override {
    SetRowCnt(FRecipe.Sheets);
    PageCount = FRecipe.Pages;
    return FRecipe.Pages;
  }
  void PrintOnDevice(IPrintDevice* device, bool printRange, int32_t fromPage, int32_t toPage, bool quiet) override {
    std::string total;
    for (const std::string& pair : TransTable())
      if (pair.rfind("连续总页数=", 0) == 0) total = pair.substr(std::string("连续总页数=").size());
    FLog.Lines.push_back(FRecipe.Name + " base=" + std::to_string(DefaultStartPage()) +
                         " total=" + std::to_string(DefaultTotalPage()) + " 连续总页数=" + total);
    FLog.Heads.push_back(FooterDef2() + "|" + TopDef1());
    TPrintTableBase::PrintOnDevice(device, printRange, fromPage, toPage, quiet);
  }
  void PrintPage(int32_t, int32_t page, int32_t subPage) override {
    if (FRecipe.FailPrint) throw Exception("打印失败: " + FRecipe.Name);
    GetDevice()->SetFont("", 0, -60);
    const std::string text = FRecipe.Name + " 第" + std::to_string(page) + "页" +
                             (FRecipe.Sheets > 1 ? "-" + std::to_string(subPage) : std::string());
    DrawTextRect(*GetDevice(), text, 200, 200, 3000, 300, ftLeft, ftTop, false);
    DevMoveTo(200, 520);
    DevLineTo(3200, 520);
    for (int32_t r = 0; r < FRecipe.Rows; ++r)
      DrawTextRect(*GetDevice(), std::to_string(r + 1), 200, 600 + 70 * r, 3000, 70, ftLeft, ftTop, false);
  }

private:
  TTableRecipe FRecipe;
  TPrintLog& FLog;
};

// The print service of the tests: CreatePrintTable makes the table of a recipe found by the
// definition text; template reports come from `DsgReport` when set.
class TFakePrint : public TPrintStub {
public:
  TFakePrint(std::map<std::string, TTableRecipe> recipes, TPrintLog& log) : FRecipes(std::move(recipes)), FLog(log) {}
  std::function<TOwnedPtr<printman::TUserDefPrintTable>(const std::string&, TDoc*)> DsgReport;

  TOwnedPtr<TPrintTableBase> CreatePrintTable(const std::string& def, TDataPageBase* page, TPrnPageAllRec* pageAll) override {
    FLog.Calls.push_back("CreatePrintTable " + def + (pageAll ? " pageAll" : ""));
    auto it = FRecipes.find(def);
    if (it == FRecipes.end()) return NoOwned<TPrintTableBase>();
    return MakeOwned<TPrintTableBase>(std::make_unique<TPagesTable>(page->ParentDoc(), it->second, FLog));
  }
  TOwnedPtr<TUserDefPrintTable> CreateDsgReportTable(const std::string& file, TPrintDataNode&, TDoc* doc,
                                                     TPrnPageAllRec*) override {
    FLog.Calls.push_back("CreateDsgReportTable " + file);
    return DsgReport ? DsgReport(file, doc) : NoOwned<TUserDefPrintTable>();
  }

protected:
  void Unused(const char* operation) override { ADD_FAILURE() << "a batch run does not call " << operation; }

private:
  std::map<std::string, TTableRecipe> FRecipes;
  TPrintLog& FLog;
};

// The whole view of the tests and the attribute lines of the definition in use, as the dialog
// would hand them to a run.
struct TFakeSelection {
  std::vector<TBatchRow> Rows;
  std::vector<std::string> Attribs;
};

// A runner driven as the batch dialog drives it: every RunBatch builds the request from the
// process (ProcessBatchRequest), the scripted whole view and the fields below.
class TTestRunner {
public:
  explicit TTestRunner(const TFakeSelection& selection) : FSelection(selection) {}
  TBatchRequest Request(const std::string& path, int32_t target, int32_t mode) const {
    TBatchRequest request = ProcessBatchRequest(path, target, mode);
    request.Print = Print;
    request.Printer = Printer;
    request.Options = Options;
    request.Texts = ReadHeaderFooters(FSelection.Attribs);
    SetWholeView(request, FSelection.Rows);
    return request;
  }
  bool RunBatch(const std::string& path, int32_t target, int32_t mode) {
    return Runner.RunBatch(Request(path, target, mode));
  }
  bool Running() const noexcept { return Runner.Running(); }

  TBatchOptions Options;
  ComPtr<IPrintDevice> Printer;
  ComPtr<IPrint> Print;
  TBatchRunner Runner;

private:
  const TFakeSelection& FSelection;
};

// Records the progress window; asks to stop from the `StopAfter`-th stop check on.
class TRecordingProgress : public IDblProgress {
public:
  struct TState {
    TDblProgressShow Shown;
    std::vector<std::string> Texts;
    int StopChecks = 0;
    int StopAfter = -1;
    bool Closed = false;
    std::function<void()> OnMaster;
  };
  explicit TRecordingProgress(std::shared_ptr<TState> state) : FState(std::move(state)) {}
  void Show(const TDblProgressShow& show) override { FState->Shown = show; }
  void SetText(std::string_view text) override { FState->Texts.emplace_back(text); }
  void SetMaster(int32_t) override {
    if (FState->OnMaster) FState->OnMaster();
  }
  void SetDetail(int32_t) override {}
  void SetDetailMax(int32_t) override {}
  bool CanStop() override { return FState->StopAfter >= 0 && ++FState->StopChecks > FState->StopAfter; }
  void Close() override { FState->Closed = true; }

private:
  std::shared_ptr<TState> FState;
};

// A printer stand-in: a canvas device of A4 at 600 dpi drawing into a small image, recording
// orientation changes and new pages.
class TRecordingPrinter : public TPrintDeviceBase {
public:
  TRecordingPrinter() : FImage(64, 64, QImage::Format_RGB32), FCanvas(static_cast<QPaintDevice&>(FImage)) {}
  TCanvas* GetCanvas() override { return &FCanvas; }
  int32_t GetPageWidth() override { return 4960; }
  int32_t GetPageHeight() override { return 7016; }
  void SetOrientation(int32_t orientation) override { Orientations.push_back(orientation); }
  void NewPage() override { ++NewPages; }
  void BeginDoc() override {
    ++Docs;
    if (Depth++ == 0) ++Jobs;
  }
  void EndDoc() override { --Depth; }
  std::vector<int32_t> Orientations;
  int NewPages = 0;
  int Docs = 0;   // documents begun, nested ones too
  int Jobs = 0;   // documents begun outside one another
  int Depth = 0;  // documents begun and not ended

private:
  QImage FImage;
  TCanvas FCanvas;
};

// A project whose documents each hold the source table "QDB".
class TProject {
public:
  TDoc* Add(const std::string& name, int32_t level) {
    auto doc = std::make_unique<TDoc>(&Project);
    doc->Head.Name = name;
    doc->Level = level;
    auto page = std::make_unique<TDataPageBase>(doc.get());
    page->SetTableName("QDB");
    doc->AddTable(std::move(page));
    return Project.AddDoc(std::move(doc));
  }
  TAllDoc Project;
};

// A ticked report row of `doc` with the print definition `def`.
inline TBatchRow ReportRow(const void* rec, TDoc* doc, const std::string& name, const std::string& def,
                           int32_t level = 2) {
  TBatchRow row;
  row.Rec = rec;
  row.RowKind = kRowKindData;
  row.Level = level;
  row.Checked = true;
  row.ReportName = name;
  row.PrintDef = def;
  row.RefTable = "QDB";
  row.Doc = doc;
  return row;
}

inline TBatchRow HeadingRow(TDoc* doc, int32_t level = 1) {
  TBatchRow row;
  row.RowKind = kRowKindTotal;
  row.Level = level;
  row.ReportName = doc ? doc->Head.Name : std::string();
  row.Doc = doc;
  return row;
}

}  // namespace batch_test
