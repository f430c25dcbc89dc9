// The batch print dialog "打印" (TPrintSelect): the project's documents on the left, the
// selection tree (one report group at a time) or the whole view in the middle, the preview of
// the current report on the right. It prints the ticked reports, exports them to one PDF or to
// workbooks through the batch run, keeps the selection of the project and the user's named
// selections (TPrintSelectModel), and opens the small batch dialogs.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "PrintMan/batch/BatchRequest.h"
#include "PrintMan/reports/OptionTbl.h"
#include "PrintMan/reports/PrintIntf.h"
#include "PrintMan/tree/PrintSelectModel.h"
#include "print/devices/PrintDevice.h"
#include "doc/model/Data.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QMenu;
class QPrinter;
class QSplitter;
class QTabWidget;
class QToolButton;
class TBindings;
class TPrintTableBase;
class TViewSite;

namespace printman {

class TPreviewTbl;
class TGroupListAdapter;

inline constexpr int32_t kMsgReportsChanged = 2102;
inline constexpr int32_t kMsgReportOption = 2234;
// Said when an export has written every ticked report (the file or folder follows).
inline constexpr const char* kMsgExportDone = "报表导出完成：\r\n";
// Asked after the reports left out when damaged user's copies are among them («是» renames each
// to "<copy>.损坏").
inline constexpr const char* kOfferPutCopiesAside = "\n\n是否现在把损坏的副本改名为“原名.损坏”, 恢复使用系统报表?";
// The user's files that could not be read when the dialog was set up: a report folder's order
// the user changed (its copy is passed over for the shipped order), and the ticks of last time.
// The close keeps each aside ("<file>.损坏") before it saves this time's.
inline constexpr const char* kMsgDamagedUserFiles = "下列用户文件不能读取:";
inline constexpr const char* kDamagedOrderLabel = "报表顺序: 用户副本 ";
inline constexpr const char* kDamagedSelectionLabel = "报表选择: ";
inline constexpr const char* kDamagedOrderShipped = "报表已按系统报表的顺序列出";
inline constexpr const char* kDamagedSelectionLost = "上次的勾选没有恢复";
inline constexpr const char* kDamagedFilesKept = "关闭窗口时损坏的文件改名为“原名.损坏”保留, 再保存";
// A report whose template cannot be read, met in the preview (the template file and the reason
// follow).
inline constexpr const char* kMsgPreviewUnreadable = "报表的模板不能读取, 不能预览:\n";
// A report whose data function the data-source library cannot serve, in the preview's status
// line (the library and the reason follow).
inline constexpr const char* kMsgPreviewNoData = "报表没有数据，数据源库不能读取：";

class TPrintSelect : public QDialog, public IDocView, public IReportOptionOwner {
  Q_OBJECT
public:
  explicit TPrintSelect(QWidget* parent = nullptr);
  ~TPrintSelect() override;

  void SetDefs(TDoc* doc, std::vector<std::string>& printTables, std::vector<std::string>& printDefs);
  // Widens the document list's pane of the shown dialog to its longest project name (its
  // level's indent and the tick box included), up to a third of the dialog, so that the names
  // read whole; the preview pane gives the room. Runs when the dialog shows.
  void FitDocListPane();
  // Gives the preview pane of the shown dialog at least about half the width, taken from the
  // report tree (which keeps enough to read its names), so a page shows at a readable size.
  // Runs when the dialog shows, after FitDocListPane.
  void WidenPreviewPane();
  TPrintSelectModel& Model() noexcept { return *FModel; }

  // IDocView: 2048, 2049, 2068 (posted by the trees), 2102, 2234.
  void OnDocMessage(int32_t msg, intptr_t wParam, intptr_t lParam) override;
  // The rows of the whole view in order.
  std::vector<TBatchRow> WholeViewRows();
  // The ticked report rows of the selection tree.
  std::vector<TBatchRow> TickedReportRows();
  // The request of a batch run for `path`, `target` and `mode`: the whole view (rebuilt first
  // unless the dialog shows it) with its contents index, the ticked reports, the header and
  // footer texts of the definition in use (for the default definition the dialog's current
  // settings are written into it first), the options, the printer, the print service and what
  // the process provides (ProcessBatchRequest).
  TBatchRequest BatchRequest(const std::string& path, int32_t target, int32_t mode);
  // IReportOptionOwner: the previewed report's options were stored (its table rebuilt) or
  // changed; the buttons follow the table the preview shows now.
  void StoreReportOptions(const TAttribItems& options) override;
  void ReportOptionsChanged(bool changed) override;

  // -- Commands -------------------------------------------------------------------------------
  void PageControl1Change();
  void PreviewCurrent();
  void RefreshButtons();
  void RefreshPageButtons(int32_t page);
  void PrintSelBtnClick();
  void ExportExcelChecked();
  void ExportPdfChecked();
  void PrintAllOptionClick();
  void UndoClick();
  void SynDwGcPrnClick();
  void ApplyUserDefClick();
  void SaveUserDefClick();
  void DelUserDefClick();
  void SaveSelectRptClick();
  void FillQuickSelMenu(QMenu* menu);
  void ListBox1Click(int index);
  // Runs the batch with the dialog disabled; errors are shown. Answers whether it completed.
  bool RunBatch(const std::string& path, int32_t target, int32_t mode);

  // The printer of the print dialog: it keeps the dialog's settings between runs.
  QPrinter& PrintDialogPrinter();
  // The print service of the runs and the preview; empty: the service container's.
  std::function<ComPtr<IPrint>()> PrintService;
  // The dialog's printer device (a new one from BPrinterDevice): the print dialog sets its
  // printer, the runs print on it. The embedded preview has a printer device of its own.
  ComPtr<IPrintDevice> Printer;
  // The base name of the exported files (main window's active document window caption).
  std::string BaseName;

  TBatchOptions Options;
  int32_t FOutExcelType = 3;
  // The table the preview shows: the report's table, or the one the preview rebuilt from it
  // (options saved, page set up, fitted, designed); none without a preview.
  TPrintTableBase* PrintTbl() const;
  TPreviewTbl* Preview() const noexcept { return FMyPreViewTbl; }

  // -- Controls -------------------------------------------------------------------------------
  QWidget* LeftPanel = nullptr;
  QSplitter* Splitter1 = nullptr;
  QListWidget* ListBox1 = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QToolButton *FirstPage = nullptr, *PrvPage = nullptr, *NextPage = nullptr, *LastPage = nullptr;
  QToolButton *BtnFull = nullptr, *ZoomBtn = nullptr, *PrintSelBtn = nullptr, *PrintBtn = nullptr;
  QToolButton *SaveExcel = nullptr, *btnSavePDF = nullptr, *BtnPrintAllOption = nullptr, *SetupBtn = nullptr;
  QToolButton *SaveDefBtn = nullptr, *DesignBtn = nullptr, *BtnFitPage = nullptr, *QuitBtn = nullptr;
  QToolButton *HelpBtnM = nullptr, *Btn_FastSelect = nullptr, *FastSelRpt = nullptr, *BtnSaveSelectRpt = nullptr;
  QToolButton *BtnMoveUp1 = nullptr, *BtnMoveDown1 = nullptr, *BtnMoveUp = nullptr, *BtnMoveDown = nullptr;
  QComboBox* CBUserDef = nullptr;
  QToolButton *btnApply = nullptr, *btnDel = nullptr, *SaveUserDefBtn = nullptr;
  QToolButton *btnUndo = nullptr, *btnSynDwGcPrn = nullptr;
  QCheckBox* ckSynDragDrop = nullptr;
  QAction *ActCurExcel = nullptr, *ActCurPdf = nullptr;

  // Every way of closing (退出, the window's close button, Escape) ends here: the selection and
  // the definitions are saved first.
  void done(int result) override;

protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void BuildControls();
  void BuildFastSelectMenu();
  bool HasTicks();
  TPrintTreeTblRec* CurrentReportRow();
  // Saves the selection and the definitions once, however the dialog closes.
  void SaveOnClose();
  // BatchRequest without the header and footer texts (the definition in use is left as it is).
  TBatchRequest ViewRequest(const std::string& path, int32_t target, int32_t mode);
  // Tells the user's files the set-up could not read, each once a dialog (kMsgDamagedUserFiles).
  void TellDamagedUserFiles();
  // Tells once why the report of `row` cannot be previewed when its template cannot be read;
  // answers whether a damaged user's copy was put aside on the user's word (the shipped
  // report can be previewed now).
  bool TellUnreadableTemplate(const TBatchRow& row);
  // Why the row's report gets no data from the data-source library (kMsgPreviewNoData, the
  // library and the reason); "" when it does or takes none from there.
  static std::string DataSourceNote(const TBatchRow& row);

  std::unique_ptr<TPrintSelectModel> FModel;
  std::unique_ptr<TGroupListAdapter> FGroups;
  TPreviewTbl* FMyPreViewTbl = nullptr;
  std::unique_ptr<TPrintTableBase, void (*)(TPrintTableBase*)> FPrintTbl;
  TViewSite *FDocSite = nullptr, *FTreeSite = nullptr, *FZtSite = nullptr, *FPreviewSite = nullptr;
  TViewHandle FHandle = 0;
  std::unique_ptr<TPrintRptsTbl> FRefSelDocs;
  std::unique_ptr<QPrinter> FPrintDialogPrinter;
  bool FDelUserDef = false;
  bool FSaved = false;
  std::set<std::string> FTold;  // the damaged files told: templates the preview met, the user's files of the set-up
};

// The base of the output files the dialog proposes: the name, without folder and extension, of
// the bid file the user opened, else of the main window's document window.
std::string ReportBaseName();
// Opens the dialog (without a default printer first offering the virtual one; declined, only
// the warning kNoDefaultPrinterHint shows) and tells the main window
// that reports changed afterwards.
void ShowPrintSelect(TDoc* doc, std::vector<std::string>& printTables, std::vector<std::string>& printDefs,
                     const std::string& selectFile);
// Binds the dialog as BPrintSelectLauncher and the progress window as BDblProgressFactory.
void InstallPrintSelect(TBindings& bindings);

}  // namespace printman
