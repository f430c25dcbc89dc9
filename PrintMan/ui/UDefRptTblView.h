// The designer view of a user-defined report template ("报表视图"): a tool bar over the template
// grid, a ruler in millimetres above the grid, and on the right an option panel with the
// template's properties (the system part only in developer mode), collapsible by the splitter's
// button. The grid paints the template's own marks over the report cells: the page-type names
// in the data-source column and the corners of column ranges.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "PrintMan/ui/GenReportView.h"
#include "print/devices/Out.h"

class QAction;
class QCheckBox;
class QLabel;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;
class TColorButton;
class TSplitterEx;

namespace printman {
class TCell;
class TUserDefReport;
}

// The template grid: a report grid whose fixed column shows the page-type names where they
// change and whose column ranges carry red corner marks and the range's last label part.
class TUDefRptGrid : public TGenReportView {
  Q_OBJECT
public:
  explicit TUDefRptGrid(QWidget* parent = nullptr);
  ~TUDefRptGrid() override;
  void BindTable(TGridTable* table) override;
  // A fixed cell as the template paints it: framed gradient (highlighted on the current row or
  // column), black lines toward drawn template borders and the data cells, the text word-wrapped
  // and centred vertically, and in column 0 the page-type name where it changes.
  void DrawFixedCell(TCanvas& canvas, int c, int r, const TRect& rect);
  // Called with the pointer's x over the grid (the ruler's position marker follows it).
  std::function<void(int x)> OnPointerX;

  // Pick lists in the template's hot-tracking and selection colours.
  std::unique_ptr<IGridPickList> CreatePickList() override;
  // The label shown while a border is dragged, none otherwise.
  QLabel* SizeLabel() const noexcept { return FSizeLabel; }

protected:
  void paintEvent(QPaintEvent* event) override;
  // Dragging a border shows the new size in pixels and millimetres beside the pointer.
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void ShowSizeLabel(int x);
  printman::TUserDefReport* FTemplate = nullptr;
  QLabel* FSizeLabel = nullptr;  // a child of the grid
};

class TUDefRptTblView : public QWidget {
  Q_OBJECT
public:
  explicit TUDefRptTblView(QWidget* parent = nullptr);
  ~TUDefRptTblView() override;

  // Binds the view to a template (not owned): the grid, the cell-status feedback and the
  // option panel, filled without marking the template changed.
  void SetTable(printman::TUserDefReport* Table);
  void SetShowHightTool(bool Show);
  // An option control changed (ignored while the panel is being filled).
  void edTitleChange(QWidget* sender);
  // The current cell's font, alignment, format and flags on the tool bar.
  void OnUpdateCellStatus(printman::TCell* Cell);
  void BtnPreViewClick();
  void PageBtnClick();
  void BtnMacroClick();
  void BtnPickListClick();
  void SplitterSizeBtnClick();
  // Draws the ruler onto `canvas` of the paint box's size through the ruler's drawing surface
  // (logical units of 0.1 mm across, pixels down), the position marker last.
  void PBTitlePaint(TCanvas& canvas, int width, int height);
  // The position marker follows a pointer at x pixels of the ruler.
  void ShowAixeCursor(int x);
  TOut* TitleWin() const noexcept { return FTitleWin.get(); }
  TAixeCursor* AixeCursor() const noexcept { return FAixeCursor.get(); }
  printman::TUserDefReport* Table() const noexcept { return FTable; }
  TUDefRptGrid* Grid() const noexcept { return FGrid; }

  // -- Controls (names as in the form) --------------------------------------------------------
  QToolBar* FontTooBar = nullptr;
  QComboBox* CBFontName = nullptr;
  QComboBox* CBFontSize = nullptr;
  QToolButton *BtnFontBold = nullptr, *BtnFontItalic = nullptr, *BtnFontUnder = nullptr;
  TColorButton *BtnBrushColor = nullptr, *btnColor = nullptr;
  QToolButton *BtnTextLeft = nullptr, *BtnTextMid = nullptr, *BtnTextRight = nullptr;
  QToolButton *BtnTextTop = nullptr, *BtnTextCenter = nullptr, *BtnTextBottom = nullptr;
  QToolButton *BtnBoundLine = nullptr, *BtnCombine = nullptr, *BtnWrap = nullptr;
  QToolButton *AddDecBtn = nullptr, *DecDecBtn = nullptr;
  QComboBox* CBFormat = nullptr;
  QToolButton *BtnHead = nullptr, *BtnBody = nullptr, *BtnFoot = nullptr, *BtnPageBottom = nullptr;
  QToolButton *BtnAutoSplit = nullptr, *BtnNewPage = nullptr, *BtnPageTotal = nullptr, *BtnTotal = nullptr;
  QToolButton *BtnNoTotal = nullptr, *PageBtn = nullptr, *BtnPreView = nullptr, *BtnEnModify = nullptr;
  QToolButton *BtnPickList = nullptr, *BtnPageMy = nullptr, *BtnMacro = nullptr, *BtnColRange = nullptr;
  QToolButton *BtnRowExt = nullptr, *BtnDisRowExt = nullptr;
  QAction *Spt2 = nullptr, *Spt3 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QWidget* PBTitle = nullptr;
  TSplitterEx* SplitterEx1 = nullptr;
  QWidget* ClientPanel = nullptr;
  QWidget* OptionPanel = nullptr;
  QWidget* UserPanel = nullptr;
  QWidget* SystemPanel = nullptr;
  QCheckBox* CbTotal2 = nullptr;
  QComboBox* cbBomType = nullptr;
  QCheckBox* ChShowToolHi = nullptr;
  QCheckBox* CbColor = nullptr;
  QLineEdit* cbXgTable = nullptr;
  QCheckBox* HzTable = nullptr;
  QLineEdit* edFunName = nullptr;
  QCheckBox* SysSource = nullptr;
  QCheckBox* IsFxTab = nullptr;
  QLineEdit* edPrintDef = nullptr;
  QCheckBox* SubHzTable = nullptr;
  QCheckBox* cbTotalFmt = nullptr;
  QComboBox* cbFL = nullptr;
  QLineEdit* edTitle = nullptr;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void BuildToolBar();
  void BuildOptionPanel();
  QToolButton* AddButton(const QString& text, const QString& hint, bool checkable, std::function<void()> click);
  void ForEachAdvanced(const std::function<void(QObject*)>& body);

  TUDefRptGrid* FGrid = nullptr;                // owned by the form
  printman::TUserDefReport* FTable = nullptr;   // not owned
  std::unique_ptr<TOut> FTitleWin;           // the ruler's drawing surface
  std::unique_ptr<TAixeCursor> FAixeCursor;  // on FTitleWin
  bool NeedSetWin = true;
  int32_t OpPanelWid = 0;
  bool InUpdateForm = false;
};
