#include "PrintMan/preview/PreviewReport.h"

#include <filesystem>

#include "PrintMan/preview/PreviewLaunch.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "PrintMan/reports/UserDefReport.h"
#include "PrintMan/reports/UserDefReportEdit.h"
#include "base/core/services/LogServer.h"
#include "base/core/text/TextHelpers.h"
#include "platform/AsciiCase.h"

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

bool TPreviewReportHost::PageSetup(const TPageDialog& runDialog) {
  std::unique_ptr<TUserDefReportBase> report = Report();
  if (!report || !runDialog(report->Paper, *report)) return false;
  SaveTemplate(*report);
  RebuildReportTable();
  return true;
}

bool TPreviewReportHost::FitPage() {
  std::unique_ptr<TUserDefReportBase> report = Report();
  if (!report) return false;
  // The designer's "自适应列宽" on an editable copy of the template.
  TUserDefReport editable(nullptr);
  editable.AssignFrom(report.get());
  editable.FitColsClick();
  if (!SaveTemplate(editable)) return false;
  RebuildReportTable();
  return true;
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
// the copy is what the template is read from afterwards. A failure is logged.
bool TPreviewReportHost::SaveTemplate(const TUserDefReportBase& report) const {
  const std::string file = UserCopyOf ? UserCopyOf(FRptFileName) : std::string();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  if (!file.empty() && report.SaveReportToFile(file)) return true;
  TLogUtils::Error("", kPreviewLogAction, "报表模板保存失败: " + file);
  return false;
}

void TPreviewReportHost::ReportOptionsChanged(bool changed) {
  if (OnChanged) OnChanged(changed);
  if (Forward) Forward->ReportOptionsChanged(changed);
}

}  // namespace printman
