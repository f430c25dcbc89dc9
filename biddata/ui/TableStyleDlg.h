// The table style dialog "表格样式定义": the columns of a grid table (labels, alignment, value
// types, decimals, visibility, through the column settings table), its option switches (status
// names and status-set bits), its row colours, the report template or predefined report number
// that prints it and, in developer mode, its macro text. Colour and macro edits are made on a
// working copy of the table; everything is written to the table only on "确认".
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <string_view>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/Bindings.h"

class QColorDialog;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class ITableStyleDialog;
class TBaseTable;
class TDoc;
class TGridTable;
class TGridTableView;
class TSearchFile;
class TTableSetup;

// What the dialog asks of other parts of the program, bound by them:
// the table name (RefTable) of a report template file's catalogue entry, none when the
// catalogue has no entry for it; nothing bound: no template is offered.
struct BStyleTemplateCatalogue {
  using Type = std::function<std::optional<std::string>(const std::string& fileName)>;
  static constexpr std::string_view Name = "StyleTemplateCatalogue";
  static Type Default() { return {}; }
};
// Edits macro lines in place, true when the user confirmed; nothing bound: "宏定义" opens a plain
// text editor.
struct BStyleMacroTextEditor {
  using Type = std::function<bool(std::vector<std::string>& lines)>;
  static constexpr std::string_view Name = "StyleMacroTextEditor";
  static Type Default() { return {}; }
};

class TTableStyleDlg : public QDialog {
  Q_OBJECT
public:
  explicit TTableStyleDlg(QWidget* parent = nullptr);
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

  BStyleTemplateCatalogue::Type FRefTableOf;
  BStyleMacroTextEditor::Type FEditMacroText;
  std::string FReportDir;
  uint32_t FSampleColor = 0xFFFFFF;
  std::array<std::string, 16> FCustomColors;  // "Color" + A..P of section "USERCOLOR"
  bool FDestroyed = false;
};

// The modal dialog for the table; true when it was closed with "确认".
bool ShowTableStyleDlg(TGridTable& table);

// The bid tables' style service over this dialog (what InstallBidDataUi binds).
ITableStyleDialog& TableStyleDialogService();
// The style command of any table ("设置表格风格", what InstallBidDataUi binds): the dialog, and
// when it was confirmed document message 11006 to the table; true when confirmed.
bool StyleTableCommand(TBaseTable* page);
