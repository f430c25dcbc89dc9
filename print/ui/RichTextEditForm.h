// TRichTextEditForm, the editor window "文本编辑" of a rich-text page: a formatting tool bar
// (font, size, style, alignment, bullets, first-line indent, line spacing, colour, page setup,
// search and replace), a clipboard and undo tool bar, a ruler in 0.1 mm, the text control at
// the real width of the page's paper with the paper margins as its margins, and a status bar
// with the caret position and the modified mark.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include <QToolBar>

#include "doc/app/BaseTable.h"
#include "platform/gfx/GdiTypes.h"
#include "print/devices/Out.h"
#include "print/tables/RichEditTable.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QGridLayout;
class QScrollArea;
class QStatusBar;
class QToolButton;
class TColorButton;
class TPageInfo;
class TRichEdit;

// A tool bar the page can dock elsewhere (the formatting bar goes to the main window's).
class TRichToolBar : public QToolBar, public ITableView {
  Q_OBJECT
public:
  using QToolBar::QToolBar;
  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return isVisible(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override;
};

class TRichTextEditForm : public QWidget, public IRichTextEditView {
  Q_OBJECT
public:
  explicit TRichTextEditForm(QWidget* parent = nullptr);
  ~TRichTextEditForm() override;

  // Pixels to 0.1 mm: round(n / 12 × 32 + 0.5); 0.1 mm to pixels: round(n / 32 × 12 + 0.5)
  // (halves to even).
  static int32_t GetLogicSize(int32_t n);
  static int32_t GetScreenSize(int32_t n);

  // The page setup the window lays the text out by and the page-setup button edits (not
  // owned; none: no layout). Lays the window out again.
  void SetPaper(TPageInfo* paper);
  TPageInfo* Paper() const noexcept { return FPaper; }
  // A read-only page: the formatting controls and replace are disabled and the text cannot
  // be changed.
  void SetReadOnly(bool readOnly);
  bool ReadOnly() const noexcept { return FReadOnly; }

  // The enabled and down states of the buttons, the font boxes and the status bar from the
  // selection (every selection change runs it).
  void ChangeBtnStatus();
  // The paper's width and margins onto the text column and the control's margins.
  void DoLayout();
  // The width of the text in 0.1 mm: (paper − left − right margin) × 100 on oriented paper.
  int32_t TextWidth() const;
  // The ruler's red line in paint-box pixels (the right edge of the text).
  int RulerTextEdgeX() const;
  // Paints the ruler on `painter` over a paint box of `size`.
  void PaintRuler(class QPainter& painter, const QSize& size);
  // The failed-search message: "找不到字符串:'" + text + "'".
  void ShowTextNotFound(const QString& text);

  // ITableView
  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return isVisible(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override;
  bool IsForm() const override { return true; }
  // IRichTextEditView
  IRichEditControl* RichEdit() override;
  bool TextChanged() const override { return FTextChanged; }
  void SetTextChanged(bool value) override { FTextChanged = value; }
  // Remembers the page, lays the window out by its page setup and enables the formatting
  // controls unless the page is read-only.
  void SetTable(TRichEditTable* table) override;
  TRichEditTable* Table() const noexcept { return FTable; }
  ITableView* FontTooBar() override { return FFontTooBar; }
  void SetDockToolBarVisible(bool visible) override;
  void SimpleToolBar(int32_t level) override;

  // The control's text changed since it was loaded or taken.
  bool FTextChanged = false;
  // Called when the text or the page setup changed (the page is marked changed), and after
  // each status update (the page's reset-cell event).
  std::function<void()> OnChanged;
  std::function<void()> OnResetCell;
  // Runs the reduced page-setup dialog; the default is TPageForm::Run.
  std::function<bool(TPageInfo&)> RunPageSetup;

  QWidget* DockToolBar = nullptr;
  TRichToolBar* FFontTooBar = nullptr;  // the formatting bar (FontTooBar)
  QToolButton* btnReplace = nullptr;
  QToolButton* btnSearchPrev = nullptr;
  QToolButton* btnSearchNext = nullptr;
  QToolButton* btnSearch = nullptr;
  QComboBox* CBFontName = nullptr;
  QComboBox* CBFontSize = nullptr;
  QToolButton* BtnFontBold = nullptr;
  QToolButton* BtnFontItalic = nullptr;
  QToolButton* BtnFontUnder = nullptr;
  QToolButton* BtnTextLeft = nullptr;
  QToolButton* BtnTextMid = nullptr;
  QToolButton* BtnTextRight = nullptr;
  QToolButton* btnXmbh = nullptr;
  QToolButton* BtnAddDot = nullptr;
  QToolButton* BtnDecLeft = nullptr;
  QToolButton* BtnAddLeft = nullptr;
  QToolButton* BtnLS1 = nullptr;
  QToolButton* BtnLS1_5 = nullptr;
  QToolButton* BtnLS2 = nullptr;
  TColorButton* btnColor = nullptr;
  QToolButton* PageBtn = nullptr;
  QToolBar* Toolbar971 = nullptr;
  QToolButton* CutBtn = nullptr;
  QToolButton* CopyBtn = nullptr;
  QToolButton* PasteBtn = nullptr;
  QToolButton* BtnUndo = nullptr;
  QToolButton* BtnRedo = nullptr;
  QWidget* GridPanel1 = nullptr;
  QWidget* Panel1 = nullptr;
  QWidget* PBTitle = nullptr;  // the ruler's paint box
  QWidget* ScroPanel = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  TRichEdit* FRichEdit = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* StatusCaret = nullptr;     // panel 0
  QLabel* StatusModified = nullptr;  // panel 1
  QMenu* PopupMenu1 = nullptr;
  QAction* UndoItem = nullptr;
  QAction* RedoItem = nullptr;
  QAction* CutItem = nullptr;
  QAction* CopyItem = nullptr;
  QAction* PasteItem = nullptr;
  QAction* PasteSelectItem = nullptr;
  QAction* DeleteItem = nullptr;
  QAction* SelectAllItem = nullptr;

  // The popup menu's enabled states, as when it opens.
  void PopupMenuPopup();

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void BuildToolBars();
  void BuildPopupMenu();
  void ArrangeToolBars();
  QToolButton* AddButton(QToolBar* bar, const QString& text, const QString& hint, bool checkable);
  // Runs a formatting handler unless the status update is setting the buttons or the page is
  // read-only.
  template <class F>
  void Format(F&& body);
  void AlignClick(QToolButton* pressed);
  void ColorClick(TColor color);
  void DoTextChanged();
  void PageSetupClick();

  TRichEditTable* FTable = nullptr;
  TPageInfo* FPaper = nullptr;
  bool FReadOnly = false;
  bool FInChangeBtnStatus = false;
  bool NeedSetWin = true;
  QGridLayout* FGrid = nullptr;
  QGridLayout* FDock = nullptr;
  bool FDockOneRow = false;
  // The ruler's drawing and its axis cursor (hidden before every paint).
  std::unique_ptr<TOut> FTitleWin;
  std::unique_ptr<TAixeCursor> FAixeCursor;  // goes before the TOut it draws on
};
