// The table style dialog "表格样式定义": the columns of a grid table (labels, alignment, value
// types, decimals, visibility, through the column settings table), its option switches (status
// names and status-set bits), its row colours, the report template or predefined report number
// that prints it and, in developer mode, its macro text. Colour and macro edits are made on a
// working copy of the table; everything is written to the table only on "确认".
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QColorDialog;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TDoc;
class TGridTable;
class TGridTableView;
class TSearchFile;
class TTableSetup;

// What the dialog asks of other parts of the program.
struct TTableStyleServices {
  // The table name (RefTable) of the report template file's catalogue entry; none when the
  // catalogue has no entry for it. Without it no template is offered.
  std::function<std::optional<std::string>(const std::string& fileName)> RefTableOf;
  // Edits macro lines in place; true when the user confirmed. Without it "宏定义" uses a plain
  // text editor.
  std::function<bool(std::vector<std::string>& lines)> EditMacroText;
};

class TTableStyleDlg : public QDialog {
  Q_OBJECT
public:
  explicit TTableStyleDlg(TTableStyleServices services = {}, QWidget* parent = nullptr);
  // Writes the custom colours and the search history (FormDestroy).
  ~TTableStyleDlg() override;

  // Fills the dialog from a table (not owned; it must outlive the dialog).
  void SetTable(TGridTable& table);

  // The event handlers, callable by tests as the controls call them.
  void OKBtnClick();
  void CancelBtnClick();
  void SpeedButton1Click();
  void CBColorChange();
  void CBPrintFileChange();
  void cbSearchChange();
  void cbSearchExit();
  void cbSearchKeyUp(int key);
  void SearchBtnClick();
  void SetMacroBtnClick();

  // Controls.
  QLabel* Label1 = nullptr;           // "显示字段"
  QFrame* Panel1 = nullptr;           // holds the view of the column settings
  TGridTableView* SetupView = nullptr;
  QLabel* Label3 = nullptr;           // "颜色定义"
  QComboBox* CBColor = nullptr;
  QFrame* ColorLB = nullptr;          // the colour sample
  QToolButton* SpeedButton1 = nullptr;
  QColorDialog* ColorDialog1 = nullptr;
  QLabel* LBXH = nullptr;             // "选项设定"
  QListWidget* CBXH = nullptr;
  QLabel* Label2 = nullptr;           // "打印定义"
  QComboBox* CBPrintFile = nullptr;
  QLabel* Label4 = nullptr;           // "预定义号"
  QLineEdit* PrintNum = nullptr;
  QComboBox* cbSearch = nullptr;
  QPushButton* SearchBtn = nullptr;   // "搜索" / "下一个"
  QPushButton* SetMacroBtn = nullptr; // "宏定义"
  QPushButton* OKBtn = nullptr;       // "确认"
  QPushButton* CancelBtn = nullptr;   // "放弃"
  QPushButton* HelpBtn = nullptr;     // "帮助"

  // State.
  TGridTable* FTable = nullptr;
  std::unique_ptr<TTableSetup> FTableSetup;
  std::unique_ptr<TDoc> TmpDoc;
  std::unique_ptr<TGridTable> NewTable;
  bool NeedAddField = false;
  std::unique_ptr<TSearchFile> SearchFile1;

  // The colour sample's colour (0x00BBGGRR).
  uint32_t SampleColor() const noexcept { return FSampleColor; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FormCreate();
  void FormDestroy();
  void StartTemplateSearch();
  void SearchFile1FindFile(const std::string& fileName);
  void SearchFile1EndSearch();
  void SetSampleColor(uint32_t color);

  TTableStyleServices FServices;
  std::string FReportDir;
  uint32_t FSampleColor = 0xFFFFFF;
  std::array<std::string, 16> FCustomColors;  // "Color" + A..P of section "USERCOLOR"
  bool FDestroyed = false;
};

// The modal dialog for the table; true when it was closed with "确认".
bool ShowTableStyleDlg(TGridTable& table, const TTableStyleServices& services = {});

// Makes this dialog the one behind the bid tables' style service and the style command of
// every table ("设置表格风格"): confirmed, the table gets document message 11006.
void InstallTableStyleDialog(TTableStyleServices services = {});
