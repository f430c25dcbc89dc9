// The print preview window "打印预览" (TPreViewForm) and what surrounds it: the output-range
// dialogs of the exports, the table object TPreviewTbl whose view the window is when the batch
// dialog embeds it, and the two entry functions the preview launchers call. The window draws
// what the headless preview model (PrintMan/preview/PreviewModel.h) lays out.
#pragma once

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrintMan/preview/PreviewDefs.h"
#include "PrintMan/preview/PreviewModel.h"
#include "PrintMan/preview/PreviewReport.h"
#include "PrintMan/service/PrintDefs.h"
#include "doc/app/BaseTable.h"

class QCheckBox;
class QPrintDialog;
class QPrinter;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QToolBar;
class QToolButton;
class TSplitterEx;
class TViewSite;

namespace printman {

// The output-range dialog of both exports (caption set by the caller).
class TPrintToPDFDlg : public QDialog {
  Q_OBJECT
public:
  explicit TPrintToPDFDlg(const QString& caption, QWidget* parent = nullptr);
  // The answer of the OK button; writes "OutExcelNumString" for a spreadsheet caption.
  TOutputRange Result();

  QRadioButton* RBAll = nullptr;
  QRadioButton* RBRange = nullptr;
  QLineEdit* EdStart = nullptr;
  QLineEdit* EdEnd = nullptr;
  QCheckBox* CBNoPage = nullptr;
  QCheckBox* OutExcelNum = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
};

// The cell-level spreadsheet output dialog: its OK button sets the table's no-page-break and
// writes the pages.
class TPrintToExcelDlg : public QDialog {
  Q_OBJECT
public:
  explicit TPrintToExcelDlg(TPrintTableBase& table, QWidget* parent = nullptr);
  void Confirm();

  QRadioButton* RBAll = nullptr;
  QRadioButton* RBRange = nullptr;
  QLineEdit* EdStart = nullptr;
  QLineEdit* EdEnd = nullptr;
  QCheckBox* CBNoPage = nullptr;
  QPushButton* OkBtn = nullptr;

private:
  TPrintTableBase& FTable;
};

// Reads the range a dialog's controls give: from EdStart (default 1), to EdEnd (default 1000000).
TOutputRange ReadOutputRange(QRadioButton* all, QLineEdit* start, QLineEdit* end, QCheckBox* noPage);

class TPreviewTbl;

// One page box: shows the image the model drew for it.
class TPageBox : public QWidget {
  Q_OBJECT
public:
  TPageBox(QWidget* parent, std::function<QImage(TPageBox&)> render);
  int Tag = 0;
  std::function<void()> OnClick, OnDblClick;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  std::function<QImage(TPageBox&)> FRender;
};

// Said when an export of the previewed report has written its file (the file follows).
inline constexpr const char* kMsgPreviewExportDone = "报表导出完成：\r\n";
// «保存表格»: the folder the user last saved a table in (registry "User\DialogPath"), and what
// refuses a place inside the program's installation (the folder follows).
inline constexpr const char* kSaveTablePathKey = "SAVETABLEPATH";
inline constexpr const char* kMsgNotIntoInstallation = "表格不能保存在程序的安装目录中, 请另选文件夹:\r\n";
// Said when a print into a file (the print dialog's «打印到文件») is complete (the file follows).
inline constexpr const char* kMsgPrintedToFile = "报表已打印到文件：\r\n";

// The help topic of the preview (and of the batch dialog's help button, which is the preview's).
inline constexpr int32_t kPreviewHelpContext = 990;

// What the page button says for a user-defined report whose template the template catalogue
// does not hold (the report's template file name in place of %s).
inline constexpr const char* kMsgNoPageTemplate = "报表模板目录中没有“%s”，不能设置它的页面。";

class TPreViewForm : public QDialog, public ITableView {
  Q_OBJECT
public:
  explicit TPreViewForm(QWidget* parent = nullptr);
  ~TPreViewForm() override;

  // ITableView: the window docks into the batch dialog as a child widget.
  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return isVisible(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override;
  bool IsForm() const override { return true; }
  void RemoveBorder() override;

  // Binds a table (not owned), loads its saved definition and its print definitions, lays out.
  void SetTable(TPrintTableBase* table);
  void SetPreviewTable(TPreviewTbl* table) { FTable = table; }
  // The report of a user-defined report table: template file, print data and document.
  void SetReport(const std::string& templateFile, const TPrintDataNode& data, TDoc* doc);
  // A word on the report (why it shows no data) in the status line, beside the page count, and
  // on the empty page when there is no table: where it covers nothing of a page or of the
  // dialog; the next table has none.
  void SetNote(const std::string& note);
  // Shows the option panel of a user-defined report; whether shown.
  bool ShowTableOption();
  // Lays out again (keeping the table's layout unless it must be redone).
  void ReCalSize();
  void SetPageBtn(int32_t page);
  // While no table is previewed: `text` in place of the empty pages and in the status line,
  // saying why nothing is shown; the next table previewed takes its place. "" shows the empty
  // pages again.
  void ShowNote(const std::string& text);
  const std::string& Note() const noexcept { return FNote; }

  // -- Commands (the buttons) -----------------------------------------------------------------
  void CBRateClick();
  void ZoomBtnClick();
  void BtnFullClick();
  // The zoom at which a whole page shows in the page area, applied (no focus change).
  void FitPageToPane();
  void FirstPageClick();
  void PrvPageClick();
  void NextPageClick();
  void LastPageClick();
  void PrintBtnClick();
  void SetupBtnClick();
  void SaveExcelClick();
  void BtnSavePDFClick();
  void DesignExBtnClick();
  void BtnFitPageClick();
  void SaveDefBtnClick();
  void BtnDebugClick();
  void BtnSaveOptionClick();
  void BtnDefaultClick();
  void CBPrnDefClick();
  void BtnPrnDefClick();
  void DelPrnDefClick();
  void SplitterEx1SizeBtnClick();
  // Exports to a file (kind 1 PDF, 2 workbook); failures are shown.
  void ExportToFile(const std::string& fileName, TExportKind kind);

  // Dialog hooks: replaced by tests (a save file name, the range answer, the print dialog).
  std::function<std::string(TExportKind kind, const std::string& defaultName, const std::string& folder)> AskExportFile;
  TPreviewModel::TRangeAsk AskRange;
  // The print dialog's answer: range, from, to, copies; none when cancelled.
  struct TPrintChoice {
    bool Range = false;
    int From = 1, To = 255;
    int Copies = 1;
    std::string PrinterName;  // the printer chosen
    std::string OutputFile;   // the PDF file of "print to file", else empty
  };
  std::function<std::optional<TPrintChoice>()> AskPrint;
  // The print dialog of the print button: page numbers allowed, up to 255.
  std::unique_ptr<QPrintDialog> MakePrintDialog(QPrinter& printer);

  // -- State ------------------------------------------------------------------------------------
  TPreviewModel& Model() noexcept { return FModel; }
  TPreviewReportHost& ReportHost() noexcept { return FReport; }
  TOptionTbl* OptionTbl() const noexcept { return FOptionTbl.get(); }
  TPrintTableBase* PrintTbl() const noexcept { return FModel.Table(); }
  bool SimpleView = false;
  IReportOptionOwner* FOwnerHandle = nullptr;
  TDataPageBase* FOwnerTable = nullptr;
  std::string FMbFile;
  std::vector<TPrnDefEntry> FPrnDefs;
  // The print definition currently loaded (what «修改报表» edits).
  TPrnDefRec& PrnDef() const noexcept { return *FPrnDef; }
  int OpPanelWid = 0;
  // The folders of the print definitions: the print manager's resource folder of owner type 1
  // (system) or 2 (the user's own).
  static std::string DefFolder(int32_t ownerType);
  static std::string PersonalDefFolder() { return DefFolder(2); }

  // -- Controls -------------------------------------------------------------------------------
  QToolBar* ToolBar1 = nullptr;
  QComboBox* CBRate = nullptr;
  QLabel* Status = nullptr;
  QLabel* NoteLabel = nullptr;  // the note in place of the empty pages
  QToolButton *FirstPage = nullptr, *PrvPage = nullptr, *NextPage = nullptr, *LastPage = nullptr;
  QToolButton *BtnFull = nullptr, *ZoomBtn = nullptr;
  QToolButton *FirstPage1 = nullptr, *PrvPage1 = nullptr, *NextPage1 = nullptr, *LastPage1 = nullptr;
  QToolButton *PrintBtn = nullptr, *SetupBtn = nullptr, *SaveExcel = nullptr, *BtnSavePDF = nullptr;
  QToolButton *DesignExBtn = nullptr, *BtnFitPage = nullptr, *SaveDefBtn = nullptr, *QuitBtn = nullptr;
  QToolButton *HelpBtn = nullptr, *BtnDebug = nullptr;
  QWidget* TBPrnDef = nullptr;
  QPushButton* BtnPrnDef = nullptr;
  QPushButton* DelPrnDef = nullptr;
  QComboBox* CBPrnDef = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  QWidget* PaintPanel = nullptr;
  TPageBox* PaintBox1 = nullptr;
  std::vector<TPageBox*> FPaintList;
  QWidget* OptionPanel = nullptr;
  QPushButton* BtnSaveOption = nullptr;
  QPushButton* BtnDefault = nullptr;
  TSplitterEx* SplitterEx1 = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void BuildControls();
  void FillPrnDefList();
  // Loads FPrnDef from a definition file (XML), or from the macro file's define block for "".
  void LoadPrnDef(const std::string& defFile);
  // Puts FPrnDef into the table: its generated macro compiled and attached.
  void ApplyPrnDef();
  // The .pdef file of the chosen definition (the personal one for "(缺省)").
  std::string ChosenDefFile() const;
  void ClearPaintList();
  void ScrollBox1Resize();
  void UpdateButtons();
  void ShowError(const std::string& text);
  void ExportClick(TExportKind kind);
  void TableRebuilt(TPrintTableBase* table);
  // «保存选项» enabled, red and bold while the options have changes to save; plain otherwise.
  void ShowOptionsChanged(bool changed);
  void LoadTableDef();
  void SaveTableDef();
  int ScreenDpi() const;

  TPreviewModel FModel;
  TPreviewReportHost FReport;
  std::unique_ptr<TPrnDefRec> FPrnDef;
  std::unique_ptr<TOptionTbl> FOptionTbl;
  TViewSite* FOptionSite = nullptr;
  TPreviewTbl* FTable = nullptr;
  bool FLaidOut = false;
  std::string FNote;
};

// A table with no data whose view is a preview window (the batch dialog embeds it).
class TPreviewTbl : public TBaseTable {
  LUMTREX_CLASS(TPreviewTbl, TBaseTable)
public:
  explicit TPreviewTbl(TDoc* doc);
  ~TPreviewTbl() override;
  static TObject* CreateInstance(TObject* owner);
  std::unique_ptr<ITableView> CreateView(ITableView* owner) override;
  // The inherited binding; a preview view learns its table and reports options to the owner.
  void SetView(ITableView* view) override;
  TPreViewForm* Form() const;
  // Previews `table` in the view (not owned).
  void SetTable(TPrintTableBase* table);
  bool ShowTableOption();

  TDataPageBase* FOwnerTable = nullptr;
  IReportOptionOwner* FOwnerHandle = nullptr;
  std::string Zoom = "100";
};

// The entry functions the preview launchers call: without a default printer the virtual printer
// is offered, and declined, the warning kNoDefaultPrinterHint shows instead of the window
// (EnsureDefaultPrinter).
void PreviewPrintTable(TPrintTableBase* table, bool simpleView);
void PreviewReport(TPrintTableBase* table, const TPrintDataNode& dataNode, const std::string& templateFile);
// The option table's "调入其他报表选项": an open dialog for a report file (folder remembered under
// "LoadReport"), that report's options from the template catalogue; none when cancelled or
// not in the catalogue.
std::unique_ptr<TAttribItems> PickReportOptions();
// Installs the two launchers and the option picker.
void InstallPreviewLaunchers(TBindings& bindings);

}  // namespace printman
