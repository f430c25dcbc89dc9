// What the print preview does for a user-defined report, without its window: it owns the
// report table it rebuilds, stores option lists from the option table into the report's
// template, saves the template and lays the report out again, runs the page setup of the
// template. A shipped template is saved as the user's copy (UserReportFile), which is read
// from then on; the installation is never written. The template comes from the template
// catalogue (BDsgReportLookup); a report the catalogue no longer holds is left alone (logged).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "PrintMan/reports/OptionTbl.h"
#include "PrintMan/reports/PrintIntf.h"

class TDoc;
class TPageInfo;
class TPrintTableBase;

namespace printman {

class TUserDefPrintTable;
class TUserDefReportBase;

class TPreviewReportHost : public IReportOptionOwner {
public:
  TPreviewReportHost();
  ~TPreviewReportHost() override;

  // The report previewed: its template file, print data and document. The table given to the
  // preview first is the caller's; tables rebuilt here are owned here.
  void SetReport(const std::string& templateFile, const TPrintDataNode& data, TDoc* doc);
  const std::string& RptFileName() const noexcept { return FRptFileName; }
  const TPrintDataNode& DataNode() const noexcept { return FDataNode; }

  // The catalogue's template of the report as it stands on disk (the caller owns the copy), or
  // none (logged).
  std::unique_ptr<TUserDefReportBase> Report() const;
  // Loads the report's options into the option table: in design mode always, otherwise only a
  // non-empty list. Answers whether they were loaded (the option panel shows exactly then).
  bool ShowTableOption(TOptionTbl& options);
  // A new table of the template over the print data (none without data): page setup number and
  // title label from the template, the template's paper saved under that number. The previous
  // rebuilt table is freed first; OnRebuilt gets the new one (or none).
  void RebuildReportTable();
  // Fetches fresh print data through the print service (when one is registered), then rebuilds.
  void ReloadReportData();
  // Runs the page setup of the template (`runDialog` edits the paper and the watermark); on
  // OK saves the template and its paper and rebuilds. Answers whether anything changed.
  using TPageDialog = std::function<bool(TPageInfo& paper, TUserDefReportBase& report)>;
  bool PageSetup(const TPageDialog& runDialog);
  // "自适应宽度": the template's columns fitted to the printable width (the designer's command),
  // the template saved and the report laid out again. False when the catalogue cannot give it.
  bool FitPage();

  // IReportOptionOwner: stores the options into the template (IsTotal2 and BottomType
  // included), saves it, reloads and passes the options on to Forward; OnChanged and Forward
  // get the changed flag.
  void StoreReportOptions(const TAttribItems& options) override;
  void ReportOptionsChanged(bool changed) override;

  TUserDefPrintTable* OwnedTable() const noexcept { return FOwnedTable.get(); }
  std::function<void(TPrintTableBase* table)> OnRebuilt;
  std::function<void(bool changed)> OnChanged;
  // The window the options go on to (the batch dialog's); may be none.
  IReportOptionOwner* Forward = nullptr;

private:
  bool SaveTemplate(const TUserDefReportBase& report) const;
  std::string FRptFileName;
  TPrintDataNode FDataNode;
  TDoc* FDoc = nullptr;
  std::unique_ptr<TUserDefPrintTable> FOwnedTable;
};

// The log action of the report commands.
inline constexpr const char* kPreviewLogAction = "打印预览";

}  // namespace printman
