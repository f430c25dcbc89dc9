#include "PrintMan/preview/PreviewReport.h"

#include <cstdlib>
#include <filesystem>

#include "PrintMan/preview/PreviewLaunch.h"
#include "PrintMan/reports/UserDefFit.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "PrintMan/reports/UserDefReport.h"
#include "base/core/services/LogServer.h"
#include "base/core/text/TextHelpers.h"
#include "platform/Exception.h"
#include "platform/files/AppPaths.h"
#include "platform/text/AsciiCase.h"

namespace printman {

TPreviewReportHost::TPreviewReportHost() = default;
TPreviewReportHost::~TPreviewReportHost() = default;

void TPreviewReportHost::SetReport(const std::string& templateFile, const TPrintDataNode& data, TDoc* doc) {
  FRptFileName = templateFile;
  FDataNode = data;
  FDoc = doc;
}

std::unique_ptr<TUserDefReportBase> TPreviewReportHost::Report() const {
  std::unique_ptr<TUserDefReportBase> report = Lookup ? Lookup(FRptFileName) : nullptr;
  if (!report) TLogUtils::Warn("", kPreviewLogAction, "模板目录中没有报表: " + FRptFileName);
  return report;
}

bool TPreviewReportHost::ShowTableOption(TOptionTbl& options) {
  std::unique_ptr<TUserDefReportBase> report = Report();
  if (!report || (!options.DesignMode() && report->AttribItems.Count() == 0)) return false;
  options.LoadData(report->AttribItems);
  return true;
}

void TPreviewReportHost::RebuildReportTable() {
  FOwnedTable.reset();
  std::unique_ptr<TUserDefReportBase> report = Report();
  if (report && FDataNode) {
    FOwnedTable = TUserDefPrintTable::CreateTbl(FDoc, FRptFileName, FDataNode.Node, Env());
    FOwnedTable->PageTypeNum = report->PageNum();
    FOwnedTable->TitleLabel = std::filesystem::path(FRptFileName).stem().string();
  }
  if (OnRebuilt) OnRebuilt(FOwnedTable.get());
}

void TPreviewReportHost::ReloadReportData() {
  if (TPrintDataNode fresh; FetchData && FetchData(FRptFileName, FDoc, fresh)) FDataNode = fresh;
  RebuildReportTable();
}

namespace {

// The columns' logical width.
int64_t ColumnsWidth(TUserDefReportBase& report) {
  int64_t width = 0;
  for (int c = 1; c <= report.GetColCount(); ++c) width += GetLogicSize(report.ColWidth(c));
  return width;
}

}  // namespace

bool TPreviewReportHost::PageSetup(const TPageDialog& runDialog) {
  std::unique_ptr<TUserDefReportBase> report = Report();
  if (!report) return false;
  const int32_t before = report->Paper.PrintableWidth();
  if (!runDialog(report->Paper, *report)) return false;
  // A table fitted to the old paper (its columns fill the printable width, up to the screen
  // pixels they are kept in) is fitted to the new one, as is a table the new paper is too
  // narrow for.
  const int32_t after = report->Paper.PrintableWidth();
  const int64_t width = ColumnsWidth(*report);
  if (after != before && (std::abs(width - before) <= 2 * int64_t{report->GetColCount()} + 2 || width > after)) {
    if (const TFitOutcome fit = FitToPaper(*report, FDataNode.Node); !fit.Fits)
      TellUser(TableTooWideText(fit) + "超出纸张的列打印不全，请选用较宽的纸张或横向打印。");
  }
  SaveTemplate(*report);
  RebuildReportTable();
  return true;
}

bool TPreviewReportHost::FitPage() {
  std::unique_ptr<TUserDefReportBase> report = Report();
  if (!report) return false;
  if (const TFitOutcome fit = FitToPaper(*report, FDataNode.Node); !fit.Fits) {
    TellUser(TableTooWideText(fit) + "表格的列宽没有改变，请选用较宽的纸张或横向打印。");
    return false;
  }
  const std::string saved = SaveTemplate(*report);
  if (saved.empty()) return false;
  RebuildReportTable();
  // A shipped report now reads from the user's copy: said, as the other saves say where the file
  // went, since a fitted cover or a table that already fitted shows no change.
  const std::string text = (saved != FRptFileName ? kMsgFitSavedAsUserCopy : kMsgFitSaved) + saved;
  TLogUtils::Info("", kPreviewLogAction, text);
  if (Saved) Saved(text);
  return true;
}

void TPreviewReportHost::TellUser(const std::string& text) const {
  TLogUtils::Warn("", kPreviewLogAction, text);
  if (Tell) Tell(text);
}

void TPreviewReportHost::StoreReportOptions(const TAttribItems& options) {
  std::unique_ptr<TUserDefReportBase> report = Report();
  if (!report) return;
  report->AttribItems.AssignFrom(&options);
  for (int32_t i = 0; i < options.Count(); ++i) {
    const TOptionTblRec* option = options.Option(i);
    if (!option) continue;
    if (platform::SameTextAscii(option->VarName, "IsTotal2")) {
      report->SetOptionBit(uoIsTotal2, StrToBoolEx(option->Values));
    } else if (platform::SameTextAscii(option->VarName, "BottomType")) {
      const auto& items = option->PickItems;
      const auto at = std::find(items.begin(), items.end(), option->Values);
      report->BottomType = at == items.end() ? -1 : static_cast<int32_t>(at - items.begin());
    }
  }
  SaveTemplate(*report);
  ReloadReportData();
  if (Forward) Forward->StoreReportOptions(options);
}

// A shipped template is saved as the user's copy (UserCopyOf), never over the installed file;
// the copy is what the template is read from afterwards. A failure is logged; the save tells the
// user the file and why ("表格保存失败: <file>（<reason>）"), also when the copy's folder cannot
// be made.
std::string TPreviewReportHost::SaveTemplate(const TUserDefReportBase& report) const {
  const std::string file = UserCopyOf ? UserCopyOf(FRptFileName) : std::string();
  if (!file.empty()) {
    if (const int error = platform::MakeFolder(std::filesystem::path(file).parent_path().string())) {
      TellUser(WithSystemReason("表格保存失败: " + file, error));
      return {};
    }
    if (report.SaveReportToFile(file)) return file;
  }
  TLogUtils::Error("", kPreviewLogAction, "报表模板保存失败: " + file);
  return {};
}

void TPreviewReportHost::ReportOptionsChanged(bool changed) {
  if (OnChanged) OnChanged(changed);
  if (Forward) Forward->ReportOptionsChanged(changed);
}

}  // namespace printman
