// The page-setup dialog "页面设置": margins, scale, orientation, line height, paper, page merging,
// header and footer, fonts, start page and spreadsheet rates of page setup PageType. The caller
// sets PageType and shows it modally; "确认" saves the setup to section "PRINTER" + PageType of
// the page-setup file, "放弃" closes without saving.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <string>

#include "base/ui/AppFocusWatch.h"
#include "print/devices/PageInfo.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QPushButton;
class TSpinEditEx;

// A number edit with a small up/down button beside it, as the dialog's margin, scale, line
// height and header position edits are.
struct TStepEdit {
  QLineEdit* Edit = nullptr;
  QToolButton* Up = nullptr;
  QToolButton* Down = nullptr;
};

// The value an edit's text stands for: leading blanks and control characters dropped, the
// first 10 characters kept, then the leading run of digits and "." read as a number (0 when
// there is none), so "1.5  cm" reads 1.5.
double ParsePageEditValue(std::string_view text);

class TSetPageDlg : public QDialog {
  Q_OBJECT
public:
  explicit TSetPageDlg(QWidget* parent = nullptr);
  ~TSetPageDlg() override;

  // The page-setup number; set before the dialog is shown.
  int PageType = 0;
  // The page-setup file; the one beside the program INI file unless set.
  std::string PageSetupFile;
  TPageInfo PageInfo;

  // The values behind the margin, scale and line-height edits.
  double vtop = 0, vBottom = 0, vLeft = 0, vRight = 0, vRate = 0, vHg = 0;

  // Loads page setup PageType and shows it (what activating the dialog does).
  void LoadAndShow();
  // Copies the controls back into PageInfo and saves it (the "确认" button).
  void Confirm();

  // Asks for a picture file for "图片"; a file dialog unless replaced (tests).
  std::function<std::string()> AskImageFile;

  // The controls, for the window's users and for tests.
  QTabWidget* Pages = nullptr;
  TStepEdit Top, Bottom, Left, Right, RateEdit, Bghg;
  QRadioButton* Portrait = nullptr;
  QRadioButton* Landscape = nullptr;
  QCheckBox* Bgmy = nullptr;
  QComboBox* TitleFont = nullptr;
  QComboBox* TableFont = nullptr;
  QComboBox* HeadFont = nullptr;
  TSpinEditEx* TitleRate = nullptr;
  TSpinEditEx* TableRate = nullptr;
  TSpinEditEx* HeadRate = nullptr;
  QComboBox* Paper = nullptr;
  QLabel* PaperLabel = nullptr;
  QLabel* PWidLabel = nullptr;
  QLabel* PHiLabel = nullptr;
  TSpinEditEx* PWid = nullptr;
  TSpinEditEx* PHi = nullptr;
  QCheckBox* UserPaper = nullptr;
  QCheckBox* MergePage = nullptr;
  QGroupBox* MergeGroup = nullptr;
  QRadioButton* MergeRowCol = nullptr;
  QRadioButton* MergeUserDef = nullptr;
  TSpinEditEx* ColCnt = nullptr;
  TSpinEditEx* RowCnt = nullptr;
  TSpinEditEx* VPWid = nullptr;
  TSpinEditEx* VPHi = nullptr;
  TSpinEditEx* MergeWid = nullptr;
  TSpinEditEx* StartPage = nullptr;
  TSpinEditEx* ExcelPageRate = nullptr;
  TSpinEditEx* ExcelXRate = nullptr;
  TSpinEditEx* ExcelYRate = nullptr;

  // One header or footer: line type, position and three sections with their fonts.
  struct THeadFootControls {
    QComboBox* LineType = nullptr;
    TStepEdit Pos;
    std::array<QPlainTextEdit*, 3> Memo{};
    std::array<QLabel*, 3> FontLabel{};
    std::array<TFontEx, 3> Font;
  };
  THeadFootControls Head, Foot;
  QPushButton* PageNumButton = nullptr;
  QPushButton* TotalPagesButton = nullptr;
  QPushButton* DateButton = nullptr;
  QPushButton* TimeButton = nullptr;
  QPushButton* ImageButton = nullptr;
  QPushButton* FontButton = nullptr;
  QPushButton* LabelButton = nullptr;
  QPushButton* MacroButton = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;

  // The section memo that has the focus, or none.
  QPlainTextEdit* ActiveMemo() const { return FActiveMemo; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  QWidget* BuildPageParams();
  QWidget* BuildPaper();
  QWidget* BuildHeadFoot();
  QWidget* BuildOther();
  QGroupBox* BuildHeadFootGroup(const QString& title, THeadFootControls& c);
  TStepEdit MakeStepEdit(QWidget* parent, std::function<void(int)> step);
  void StepMargin(double& value, TStepEdit& edit, int direction);
  void StepRate(int direction);
  void StepLineHeight(int direction);
  void StepPos(TStepEdit& edit, int direction);
  void ShowMargin(TStepEdit& edit, double value);
  void ShowLineHeight();
  void ShowHeadFoot(const TPageHeadFootBase& source, THeadFootControls& c);
  void TakeHeadFoot(THeadFootControls& c, TPageHeadFootBase& dest);
  void ShowFontLabel(THeadFootControls& c, int section);
  void InsertIntoMemo(const QString& text);
  void EditMemoFont();
  void UpdateVisibility();
  void SetFontCombo(QComboBox* combo, const std::string& name);

  QPlainTextEdit* FActiveMemo = nullptr;
  bool FLoaded = false;

private:
  TAppFocusWatch FFocusWatch;  // last: cut before the members and bases go
};
