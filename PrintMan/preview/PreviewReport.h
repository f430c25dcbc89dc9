// What the print preview does for a user-defined report, without its window: it owns the
// report table it rebuilds, stores option lists from the option table into the report's
// template, saves the template and lays the report out again, runs the page setup of the
// template. A shipped template is saved as the user's copy (UserCopyOf), which is read from
// then on; the installation is never written. The template comes from the template catalogue
// (Lookup); a report the catalogue no longer holds is left alone (logged). The catalogue, the
// print environment, the print service's data and the user's copies are handed in by the
// window that makes the host; nothing here reads the process.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "PrintMan/preview/PreviewLaunch.h"
#include "PrintMan/reports/OptionTbl.h"
#include "PrintMan/reports/PrintIntf.h"
#include "print/devices/PrintEnv.h"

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
  // Fetches fresh print data through FetchData (kept when it gives none), then rebuilds.
  void ReloadReportData();
  // Runs the page setup of the template (`runDialog` edits the paper and the watermark); on
  // OK saves the template and its paper and rebuilds. A table that filled the printable width
  // of the paper before, or is wider than the new paper's, is fitted to the new paper (as
  // FitPage); when it does not fit there, the user is told (Tell). Answers whether anything
  // changed.
  using TPageDialog = std::function<bool(TPageInfo& paper, TUserDefReportBase& report)>;
  bool PageSetup(const TPageDialog& runDialog);
  // "适应宽度": the template's columns fitted to the printable width over the report's print
  // data, numbers and codes kept whole on their lines (FitToPaper of UserDefFit.h); the
  // template saved and the report laid out again, and the user told where it was saved
  // (Saved): a shipped report as the user's copy, which is read in its place from then on. A
  // table that does not fit its paper is left as it was and the user is told why (Tell). False
  // when the catalogue cannot give the template or the table does not fit.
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

  // What the host works from, given by the window that makes it.
  // The catalogue's template of a template file; none: no report is found.
  TDsgReportLookup Lookup;
  // The print environment as it stands now: of a rebuilt table, and the page-setup file a
  // template's paper is saved to. None: the built-in defaults.
  std::function<std::shared_ptr<const TPrintEnv>()> PrintEnvNow;
  // Fresh print data of a template for a document from the print service; false when there is
  // no print service (the data is kept then). None: the data is kept.
  std::function<bool(const std::string& templateFile, TDoc* doc, TPrintDataNode& data)> FetchData;
  // The user's copy a template is saved as (UserReportFile of SysDir.h). None: no template is
  // saved (logged as a failed save).
  std::function<std::string(const std::string& templateFile)> UserCopyOf;
  // Tells the user what a command could not do (a table wider than its paper). None: logged.
  std::function<void(const std::string& text)> Tell;
  // Tells the user where a command saved the template (kMsgFitSavedAsUserCopy and the copy, or
  // kMsgFitSaved and the user's own template). None: logged.
  std::function<void(const std::string& text)> Saved;

private:
  std::shared_ptr<const TPrintEnv> Env() const { return PrintEnvNow ? PrintEnvNow() : DefaultPrintEnv(); }
  // The file the template was saved to, "" when it was not (told and logged).
  std::string SaveTemplate(const TUserDefReportBase& report) const;
  void TellUser(const std::string& text) const;
  std::string FRptFileName;
  TPrintDataNode FDataNode;
  TDoc* FDoc = nullptr;
  std::unique_ptr<TUserDefPrintTable> FOwnedTable;
};

// The log action of the report commands.
inline constexpr const char* kPreviewLogAction = "打印预览";
// What «适应宽度» says once it has saved the fitted template (the file follows): a shipped
// report's as the user's copy, a user's own report in its file.
inline constexpr const char* kMsgFitSavedAsUserCopy = "报表已适应纸张宽度, 修改保存为用户副本：\r\n";
inline constexpr const char* kMsgFitSaved = "报表已适应纸张宽度, 修改已保存：\r\n";

}  // namespace printman
