/*
 * Builds a rich-text editor window: tool bars, popup menu, ruler, a paper-wide text control and a
 * status bar. Formatting commands pass through Format and go to the attached page object where it
 * has its own operation, else straight to the control. Signals of the control come back through
 * ChangeBtnStatus, which refreshes buttons and status, and DoTextChanged, which marks the page
 * changed. SetTable hands over page and paper; DoLayout turns the paper's size and margins into
 * pixels, and NeedSetWin tells the next PaintRuler to rebuild the ruler's coordinates.
 */
#include "print/ui/RichTextEditForm.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/core/services/UiServices.h"
#include "base/ui/controls/ColorButton.h"
#include "platform/gfx/QtColor.h"
#include "platform/ScopeExit.h"
#include "print/devices/PageInfo.h"
#include "print/devices/PrintUnits.h"
#include "print/ui/PageForm.h"
#include "print/ui/RichEditEx.h"
#include "tables/ui/ViewDocking.h"
#include "base/ui/kit/GuardedSlot.h"

// The paint box of the ruler; the window paints it.
class TRulerBox : public QWidget {
public:
  // The height is fixed, so only the width of the ruler follows the paper column.
  TRulerBox(TRichTextEditForm* form, QWidget* parent) : QWidget(parent), FForm(form) {
    setFixedHeight(22);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    FForm->PaintRuler(painter, size());
  }

private:
  TRichTextEditForm* FForm;
};

namespace {

// Points per click of the indent buttons, which keep the result within 0 and kIndentMax.
constexpr int kIndentStep = 10;
constexpr int kIndentMax = 1000;
// Suggestions only: the size box is editable and takes other numbers too.
const QStringList kFontSizes = {"8", "9", "10", "11", "12", "14", "15", "18", "22", "26", "32", "40", "50"};

// Centimetres to the 0.1 mm units of the ruler: 21.0 cm gives 2100.
int32_t Hundredths(double cm) { return static_cast<int32_t>(print_units::Round(cm * 100)); }

}  // namespace

int32_t TRichTextEditForm::GetLogicSize(int32_t n) {
  return static_cast<int32_t>(print_units::Round(n / 12.0 * 32 + 0.5));
}

int32_t TRichTextEditForm::GetScreenSize(int32_t n) {
  return static_cast<int32_t>(print_units::Round(n / 32.0 * 12 + 0.5));
}

TRichTextEditForm::TRichTextEditForm(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("文本编辑"));
  // Kept in a member so that the page dialog can be replaced. It edits the paper in place and
  // returns whether to go on; PageSetupClick does nothing when the member is empty.
  RunPageSetup = [](TPageInfo& paper) { return TPageForm::Run(paper); };
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // Has to exist before BuildToolBars and BuildPopupMenu, since both copy this pointer into their
  // handlers.
  FRichEdit = new TRichEdit(this);
  BuildToolBars();
  outer->addWidget(DockToolBar);

  GridPanel1 = new QWidget(this);
  FGrid = new QGridLayout(GridPanel1);
  FGrid->setContentsMargins(0, 0, 0, 0);
  FGrid->setSpacing(0);
  ScroPanel = new QWidget(GridPanel1);
  auto* column = new QVBoxLayout(ScroPanel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  Panel1 = new QWidget(ScroPanel);
  auto* rulerLayout = new QVBoxLayout(Panel1);
  rulerLayout->setContentsMargins(0, 0, 0, 0);
  PBTitle = new TRulerBox(this, Panel1);
  rulerLayout->addWidget(PBTitle);
  column->addWidget(Panel1);
  ScrollBox1 = new QScrollArea(ScroPanel);
  // The control fills the scroll area instead of growing with its text, so long text scrolls by
  // the control's own bar; that is the bar DoLayout looks at.
  ScrollBox1->setWidgetResizable(true);
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setWidget(FRichEdit);
  column->addWidget(ScrollBox1, 1);
  FGrid->addWidget(ScroPanel, 0, 1);
  // The empty columns 0 and 2 share the spare width equally, which keeps the paper column centred.
  FGrid->setColumnStretch(0, 1);
  FGrid->setColumnStretch(2, 1);
  GridPanel1->setAutoFillBackground(true);
  QPalette grey = GridPanel1->palette();
  grey.setColor(QPalette::Window, QColor(0xAB, 0xAB, 0xAB));
  GridPanel1->setPalette(grey);
  outer->addWidget(GridPanel1, 1);

  // The text control looks like paper: its margins are white too.
  QPalette paper = FRichEdit->palette();
  paper.setColor(QPalette::Window, paper.color(QPalette::Base));
  FRichEdit->setPalette(paper);
  FRichEdit->setAutoFillBackground(true);
  FRichEdit->setFrameShape(QFrame::NoFrame);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  StatusCaret = new QLabel(StatusBar1);
  StatusCaret->setMinimumWidth(120);
  StatusModified = new QLabel(StatusBar1);
  StatusModified->setMinimumWidth(80);
  StatusBar1->addWidget(StatusCaret);
  StatusBar1->addWidget(StatusModified);
  outer->addWidget(StatusBar1);

  BuildPopupMenu();
  ArrangeToolBars();
  // The size given here is provisional, as nothing is laid out yet; PaintRuler sets the real range
  // when NeedSetWin is on. The cursor object below is built on this window, so it comes second.
  FTitleWin = std::make_unique<TOut>(nullptr, 0, 0, PBTitle->width(), PBTitle->height());
  FTitleWin->SetLockXyRate(false);
  FTitleWin->SetScreenAixe(true);
  FAixeCursor = std::make_unique<TAixeCursor>(FTitleWin.get());
  // The handlers are connected last because ChangeBtnStatus writes to the tool buttons and status
  // labels, which must all exist by the first signal.
  connect(FRichEdit, &QTextEdit::textChanged, this, Guarded(this, &TRichTextEditForm::DoTextChanged));
  connect(FRichEdit, &QTextEdit::cursorPositionChanged, this, Guarded(this, &TRichTextEditForm::ChangeBtnStatus));
  connect(FRichEdit, &QTextEdit::selectionChanged, this, Guarded(this, &TRichTextEditForm::ChangeBtnStatus));
  connect(FRichEdit, &TRichEditEx::FindTextNotFound, this, Guarded(this, &TRichTextEditForm::ShowTextNotFound));
  connect(FRichEdit->document(), &QTextDocument::modificationChanged, this, Guarded(this, &TRichTextEditForm::ChangeBtnStatus));
  // A new range can show or hide the scroll bar, whose width DoLayout adds to the paper column.
  connect(FRichEdit->verticalScrollBar(), &QScrollBar::rangeChanged, this, Guarded([this] { DoLayout(); }));
}

TRichTextEditForm::~TRichTextEditForm() = default;

QToolButton* TRichTextEditForm::AddButton(QToolBar* bar, const QString& text, const QString& hint,
                                          bool checkable) {
  auto* button = new QToolButton(bar);
  button->setText(text);
  button->setToolTip(hint);
  button->setCheckable(checkable);
  button->setAutoRaise(true);
  bar->addWidget(button);
  return button;
}

// Creates both bars and wires their widgets. The handlers read FTable when they run, not when they
// are connected, so a page attached later by SetTable is picked up without connecting again.
void TRichTextEditForm::BuildToolBars() {
  DockToolBar = new QWidget(this);
  FDock = new QGridLayout(DockToolBar);
  FDock->setContentsMargins(0, 0, 0, 0);
  FDock->setSpacing(0);
  FFontTooBar = new TRichToolBar(DockToolBar);
  Toolbar971 = new QToolBar(DockToolBar);

  btnReplace = AddButton(FFontTooBar, QStringLiteral("替换"), QStringLiteral("替换"), false);
  btnSearchPrev = AddButton(FFontTooBar, QStringLiteral("↑"), QStringLiteral("向上查找"), false);
  btnSearchNext = AddButton(FFontTooBar, QStringLiteral("↓"), QStringLiteral("向下查找"), false);
  btnSearch = AddButton(FFontTooBar, QStringLiteral("查找"), QStringLiteral("查找"), false);
  FFontTooBar->addSeparator();
  CBFontName = new QComboBox(FFontTooBar);
  CBFontName->setEditable(true);
  CBFontName->addItems(QFontDatabase::families());
  CBFontName->setEditText(QStringLiteral("宋体"));
  CBFontName->setMinimumContentsLength(8);
  FFontTooBar->addWidget(CBFontName);
  CBFontSize = new QComboBox(FFontTooBar);
  CBFontSize->setEditable(true);
  CBFontSize->addItems(kFontSizes);
  CBFontSize->setToolTip(QStringLiteral("字号大小"));
  CBFontSize->setMinimumContentsLength(3);
  FFontTooBar->addWidget(CBFontSize);
  BtnFontBold = AddButton(FFontTooBar, QStringLiteral("B"), QStringLiteral("加粗"), true);
  BtnFontItalic = AddButton(FFontTooBar, QStringLiteral("I"), QStringLiteral("倾斜"), true);
  BtnFontUnder = AddButton(FFontTooBar, QStringLiteral("U"), QStringLiteral("下划线"), true);
  // One font serves all three buttons: each style is switched off before the next is switched on,
  // so that every button shows just its own.
  QFont f = BtnFontBold->font();
  f.setBold(true);
  BtnFontBold->setFont(f);
  f.setBold(false);
  f.setItalic(true);
  BtnFontItalic->setFont(f);
  f.setItalic(false);
  f.setUnderline(true);
  BtnFontUnder->setFont(f);
  FFontTooBar->addSeparator();
  BtnTextLeft = AddButton(FFontTooBar, QStringLiteral("左"), QStringLiteral("居左"), true);
  BtnTextMid = AddButton(FFontTooBar, QStringLiteral("中"), QStringLiteral("居中"), true);
  BtnTextRight = AddButton(FFontTooBar, QStringLiteral("右"), QStringLiteral("居右"), true);
  FFontTooBar->addSeparator();
  btnXmbh = AddButton(FFontTooBar, QStringLiteral("1."), QStringLiteral("项目编号"), false);
  BtnAddDot = AddButton(FFontTooBar, QStringLiteral("•"), QStringLiteral("项目符号"), true);
  BtnDecLeft = AddButton(FFontTooBar, QStringLiteral("⇤"), QStringLiteral("减少缩进"), false);
  BtnAddLeft = AddButton(FFontTooBar, QStringLiteral("⇥"), QStringLiteral("增加缩进"), false);
  FFontTooBar->addSeparator();
  BtnLS1 = AddButton(FFontTooBar, QStringLiteral("1"), QStringLiteral("单倍行距"), false);
  BtnLS1_5 = AddButton(FFontTooBar, QStringLiteral("1.5"), QStringLiteral("1.5倍行距"), false);
  BtnLS2 = AddButton(FFontTooBar, QStringLiteral("2"), QStringLiteral("2倍行距"), false);
  btnColor = new TColorButton(FFontTooBar);
  btnColor->SetCaptionAutoColor(QStringLiteral("默认颜色"));
  btnColor->SetCaptionOtherColor(QStringLiteral("其它颜色..."));
  btnColor->SetDropDownCaption(QStringLiteral("文本颜色"));
  FFontTooBar->addWidget(btnColor);
  PageBtn = AddButton(FFontTooBar, QStringLiteral("页面"), QStringLiteral("页面设置"), false);

  CutBtn = AddButton(Toolbar971, QStringLiteral("剪切"), QStringLiteral("剪切|"), false);
  CopyBtn = AddButton(Toolbar971, QStringLiteral("复制"), QStringLiteral("复制"), false);
  PasteBtn = AddButton(Toolbar971, QStringLiteral("粘贴"), QStringLiteral("粘贴"), false);
  BtnUndo = AddButton(Toolbar971, QStringLiteral("撤消"), QStringLiteral("撤消上一步操作"), false);
  BtnRedo = AddButton(Toolbar971, QStringLiteral("重做"), QStringLiteral("重做上一步操作"), false);

  TRichEdit* edit = FRichEdit;
  // textActivated, like clicked on the buttons below, comes from the user and not from setEditText
  // or setChecked, so the refresh in ChangeBtnStatus does not format the text again.
  connect(CBFontName, &QComboBox::textActivated, this,
          Guarded([this, edit](const QString& name) { Format([&] {
      if (FTable) FTable->FontNameChange(name.toStdString());
      else edit->SetSelFontName(name);
    }); }));
  // Typed text that is not a number is ignored; a fraction is rounded to whole points, so 10.6
  // sets 11.
  connect(CBFontSize, &QComboBox::textActivated, this, Guarded([this, edit](const QString& text) {
    bool ok = false;
    const double size = text.toDouble(&ok);
    const int points = static_cast<int>(print_units::Round(size));
    if (ok) Format([&] {
      if (FTable) FTable->FontSizeChange(points);
      else edit->SetSelFontSize(points);
    });
  }));
  // The style buttons: the page's operation, or the control's without a page.
  const struct {
    QToolButton* Button;
    void (TRichEditTable::*Page)(bool);
    void (TRichEditEx::*Control)(bool);
  } styles[] = {{BtnFontBold, &TRichEditTable::FontBoldClick, &TRichEditEx::SetSelBold},
                {BtnFontItalic, &TRichEditTable::FontItalicClick, &TRichEditEx::SetSelItalic},
                {BtnFontUnder, &TRichEditTable::FontUnderClick, &TRichEditEx::SetSelUnderline}};
  // Each lambda copies its table row, because the table is local and gone when a click arrives.
  // The flag passed on is the button's new checked state.
  for (const auto& style : styles)
    connect(style.Button, &QToolButton::clicked, this, Guarded([this, edit, style](bool down) {
      Format([&] {
        if (FTable) (FTable->*style.Page)(down);
        else (edit->*style.Control)(down);
      });
    }));
  for (QToolButton* b : {BtnTextLeft, BtnTextMid, BtnTextRight})
    connect(b, &QToolButton::clicked, this, Guarded([this, b] { AlignClick(b); }));
  connect(BtnAddDot, &QToolButton::clicked, this,
          Guarded([this, edit](bool down) { Format([&] { edit->SetParaBullet(down); }); }));
  // The numbering button sets the bullets as the bullets button shows them.
  connect(btnXmbh, &QToolButton::clicked, this,
          Guarded([this, edit] { Format([&] { edit->SetParaBullet(BtnAddDot->isChecked()); }); }));
  // The upper limit cuts the last step short: 995 goes to 1000, not 1005. Indents go to the
  // control whether or not a page is attached.
  connect(BtnAddLeft, &QToolButton::clicked, this, Guarded([this, edit] {
    Format([&] { edit->SetParaFirstIndent(std::min(edit->ParaFirstIndent() + kIndentStep, kIndentMax)); });
  }));
  // The same at the lower end: an indent of 5 goes to 0, not −5.
  connect(BtnDecLeft, &QToolButton::clicked, this, Guarded([this, edit] {
    Format([&] { edit->SetParaFirstIndent(std::max(edit->ParaFirstIndent() - kIndentStep, 0)); });
  }));
  const std::pair<QToolButton*, double> spacings[] = {{BtnLS1, 1.0}, {BtnLS1_5, 1.5}, {BtnLS2, 2.0}};
  // The factor is copied under a new name because a C++17 lambda cannot capture a structured
  // binding.
  for (const auto& [button, factor] : spacings)
    connect(button, &QToolButton::clicked, this,
            Guarded([this, edit, f = factor] { Format([&] { edit->SetLineSpacing(f); }); }));
  // Two ways to one result: a colour just chosen arrives as an argument, while a click on the
  // button itself applies the colour it already holds.
  btnColor->OnColorSelected = [this](TColorButton*, TColor color) { Format([&] { ColorClick(color); }); };
  btnColor->OnClick = [this](TColorButton* sender) { Format([&] { ColorClick(sender->SelectedColor()); }); };
  connect(PageBtn, &QToolButton::clicked, this, Guarded(this, &TRichTextEditForm::PageSetupClick));

  // Cut and paste use the control's own methods rather than those of QTextEdit, so that the kinds
  // of its undo steps stay right. Copy changes nothing and can use the plain slot.
  connect(CutBtn, &QToolButton::clicked, edit, Guarded(edit, &TRichEditEx::CutSel));
  connect(CopyBtn, &QToolButton::clicked, edit, &QTextEdit::copy);
  connect(PasteBtn, &QToolButton::clicked, edit, Guarded(edit, &TRichEditEx::PasteSel));
  connect(BtnUndo, &QToolButton::clicked, edit, Guarded(edit, &TRichEditEx::Undo));
  connect(BtnRedo, &QToolButton::clicked, edit, Guarded(edit, &TRichEditEx::Redo));
  connect(btnSearch, &QToolButton::clicked, this, Guarded([edit] { edit->FindDialog(); }));
  connect(btnReplace, &QToolButton::clicked, this, Guarded([edit] { edit->ReplaceDialog(); }));
  connect(btnSearchNext, &QToolButton::clicked, edit, Guarded(edit, &TRichEditEx::FindNext));
}

void TRichTextEditForm::BuildPopupMenu() {
  PopupMenu1 = new QMenu(this);
  TRichEdit* edit = FRichEdit;
  UndoItem = PopupMenu1->addAction(QStringLiteral("撤消(&U)"), edit, &TRichEditEx::Undo);
  RedoItem = PopupMenu1->addAction(QStringLiteral("重做(&R)"), edit, &TRichEditEx::Redo);
  PopupMenu1->addSeparator();
  CutItem = PopupMenu1->addAction(QStringLiteral("剪切(&T)"), edit, &TRichEditEx::CutSel);
  CopyItem = PopupMenu1->addAction(QStringLiteral("复制(&C)"), edit, &QTextEdit::copy);
  PasteItem = PopupMenu1->addAction(QStringLiteral("粘贴(&P)"), edit, &TRichEditEx::PasteSel);
  PasteSelectItem = PopupMenu1->addAction(QStringLiteral("选择性粘贴(&W)"), edit,
                                          Guarded([edit] { (void)edit->PasteSpecialDialog(); }));
  DeleteItem = PopupMenu1->addAction(QStringLiteral("删除(&D)"), edit, &TRichEditEx::DeleteSel);
  PopupMenu1->addSeparator();
  SelectAllItem = PopupMenu1->addAction(QStringLiteral("全部选定(&A)"), edit, &QTextEdit::selectAll);
  // The items are brought up to date just before the menu opens, so they need no upkeep while it
  // is closed.
  connect(PopupMenu1, &QMenu::aboutToShow, this, Guarded(this, &TRichTextEditForm::PopupMenuPopup));
  // Switches off the standard menu of QTextEdit and makes the control send the signal used below.
  edit->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area reports this position in viewport coordinates. Mapping it from the control
  // itself would shift the menu by the paper margins.
  connect(edit, &QWidget::customContextMenuRequested, this,
          Guarded([this, edit](const QPoint& at) { PopupMenu1->popup(edit->viewport()->mapToGlobal(at)); }));
}

void TRichTextEditForm::PopupMenuPopup() {
  const bool selected = FRichEdit->textCursor().hasSelection();
  UndoItem->setEnabled(FRichEdit->CanUndo());
  RedoItem->setEnabled(FRichEdit->CanRedo());
  CutItem->setEnabled(selected);
  CopyItem->setEnabled(selected);
  DeleteItem->setEnabled(selected);
  PasteItem->setEnabled(FRichEdit->CanPaste());
  PasteSelectItem->setEnabled(PasteItem->isEnabled());
  // A tool bar button, not a menu item: its state is refreshed here along with the menu.
  btnSearchNext->setEnabled(FRichEdit->CanFindNext());
}

// The gate for formatting commands: it drops them while ChangeBtnStatus is writing to the buttons
// and while the text is read-only. The colour button stays enabled in read-only mode and is
// stopped here. Afterwards the focus returns to the text, so that typing can go on.
template <class F>
void TRichTextEditForm::Format(F&& body) {
  if (FInChangeBtnStatus || FReadOnly) return;
  body();
  FRichEdit->setFocus();
}

// The default colour takes the runs' own colour away; the page sets plain colours.
void TRichTextEditForm::ColorClick(TColor color) {
  // clNone takes the same route as clDefault, and without a page every colour goes to the control.
  if (FTable && color != clDefault && color != clNone)
    FTable->TextColorClick(color);
  else
    FRichEdit->SetSelColor(color);
}

void TRichTextEditForm::AlignClick(QToolButton* pressed) {
  Format([&] {
    if (FTable) {
      if (pressed == BtnTextLeft) FTable->TextLeftClick();
      else if (pressed == BtnTextMid) FTable->TextMidClick();
      else FTable->TextRightClick();
    } else {
      FRichEdit->SetParaAlignment(pressed == BtnTextLeft  ? TParaAlign::Left
                                  : pressed == BtnTextMid ? TParaAlign::Center
                                                          : TParaAlign::Right);
    }
  });
  // The three buttons are not an exclusive group, so Qt merely toggles the one clicked: a click on
  // the alignment already in force would leave it unchecked. This sets all three to match the
  // click.
  for (QToolButton* b : {BtnTextLeft, BtnTextMid, BtnTextRight}) b->setChecked(b == pressed);
}

// Keeps the pointer and does not own the paper, which therefore has to live until the next
// SetPaper. Null leaves the current layout as it is and makes TextWidth 0. NeedSetWin is set here
// because DoLayout sets it only when the margins differ.
void TRichTextEditForm::SetPaper(TPageInfo* paper) {
  FPaper = paper;
  NeedSetWin = true;
  DoLayout();
  PBTitle->update();
}

void TRichTextEditForm::SetReadOnly(bool readOnly) {
  FReadOnly = readOnly;
  FRichEdit->setReadOnly(readOnly);
  // The list's type is spelled out because the pointers are of different classes and no common
  // type would be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{
           CBFontName, CBFontSize, BtnFontBold, BtnFontItalic, BtnFontUnder, BtnTextLeft, BtnTextMid,
           BtnTextRight, btnXmbh, BtnAddDot, BtnDecLeft, BtnAddLeft, BtnLS1, BtnLS1_5, BtnLS2, btnReplace})
    w->setEnabled(!readOnly);
}

// Copies the state at the caret into the buttons, boxes and status bar. It runs on cursor,
// selection and modification signals and when the window is shown, so one user action can call it
// more than once.
void TRichTextEditForm::ChangeBtnStatus() {
  // Makes Format ignore whatever the writes below might set off. It is cleared before the
  // callbacks at the end, so these may format the text.
  FInChangeBtnStatus = true;
  TRichEdit* e = FRichEdit;
  const bool selected = e->textCursor().hasSelection();
  BtnUndo->setEnabled(e->CanUndo());
  BtnRedo->setEnabled(e->CanRedo());
  CutBtn->setEnabled(selected);
  CopyBtn->setEnabled(selected);
  PasteBtn->setEnabled(e->CanPaste());
  BtnFontBold->setChecked(e->SelBold());
  BtnFontItalic->setChecked(e->SelItalic());
  BtnFontUnder->setChecked(e->SelUnderline());
  CBFontName->setEditText(e->SelFontName());
  CBFontSize->setEditText(QString::number(e->SelFontSize()));
  const TParaAlign align = e->ParaAlignment();
  BtnTextLeft->setChecked(align == TParaAlign::Left);
  BtnTextRight->setChecked(align == TParaAlign::Right);
  BtnTextMid->setChecked(align == TParaAlign::Center);
  const QPoint caret = e->CaretPos();
  // Shows y, then x, both counted from 0: the start of the text reads 0:0.
  StatusCaret->setText(QStringLiteral("%1:%2").arg(caret.y()).arg(caret.x()));
  StatusModified->setText(e->document()->isModified() ? QStringLiteral("已更改") : QString());
  BtnAddDot->setChecked(e->ParaBullet());
  FInChangeBtnStatus = false;
  if (FTable && FTable->OnResetCell) FTable->OnResetCell(FTable);
  if (OnResetCell) OnResetCell();
}

// QTextEdit sends textChanged for formatting as well as for typing, so both mark the page as
// changed.
void TRichTextEditForm::DoTextChanged() {
  FTextChanged = true;
  if (FTable) FTable->SetChanged(true);
  if (OnChanged) OnChanged();
}

void TRichTextEditForm::PageSetupClick() {
  // Without a paper there is nothing to set up, and a dialog that returns false marks nothing as
  // changed.
  if (!FPaper || !RunPageSetup || !RunPageSetup(*FPaper)) return;
  if (FTable) FTable->SetChanged(true);
  if (OnChanged) OnChanged();
  NeedSetWin = true;
  DoLayout();
  PBTitle->update();
}

// Fits the paper column and the text margins to FPaper. It can be called at any time and
// repeatedly: values that already match are not set again, which keeps the resizes and scroll
// range changes it causes from going round in circles.
void TRichTextEditForm::DoLayout() {
  if (!FPaper) return;
  // Margins belong to the oriented page: a landscape page keeps its left and right margins
  // across the paper's height.
  int column = GetScreenSize(Hundredths(FPaper->OrientedPaperWidth()));
  // The bar takes its room from inside the control, so the column grows by that much and the text
  // keeps its wrapping width.
  if (FRichEdit->verticalScrollBar()->isVisible())
    column += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FRichEdit);
  // The minimum is tested too, because the width may match by chance before it has been fixed.
  if (ScroPanel->width() != column || ScroPanel->minimumWidth() != column) ScroPanel->setFixedWidth(column);
  // A margin of 2.5 cm is 250 units, or 93.75 + 0.5 = 94.25, rounded to 94 pixels.
  const int left = GetScreenSize(Hundredths(FPaper->Left)), right = GetScreenSize(Hundredths(FPaper->Right));
  const QMargins margins(left, 0, right, 0);
  if (FRichEdit->TextMargins() != margins) {
    FRichEdit->SetTextMargins(margins);
    // The zero point of the ruler lies at the left margin, so its window has to be rebuilt.
    NeedSetWin = true;
  }
}

int32_t TRichTextEditForm::TextWidth() const { return FPaper ? FPaper->PrintableWidth() : 0; }

// The ruler works in 0.1 mm with x = 0 at the left edge of the text: its window runs from
// minus the left margin over the paint box's width (y in pixels, downwards).
int TRichTextEditForm::RulerTextEdgeX() const { return FTitleWin->ToSysX(TextWidth()); }

void TRichTextEditForm::PaintRuler(QPainter& painter, const QSize& size) {
  TCanvas canvas(painter);
  FTitleWin->SetCanvas(&canvas);
  // The canvas lives on this stack frame while FTitleWin lives on, so the pointer is taken back on
  // every way out, an exception included.
  const auto release = platform::ScopeExit([this] { FTitleWin->SetCanvas(nullptr); });
  if (NeedSetWin) {
    // Read back from the control in pixels, so the ruler's zero matches the margin really in use:
    // 94 pixels give 251 units, and the window starts at −251.
    const int32_t left = GetLogicSize(FRichEdit->TextMargins().left());
    // At least 1, so that a paint box without width does not give an empty window.
    const int32_t width = std::max(GetLogicSize(size.width()), 1);
    FTitleWin->SetCanvasRange(0, 0, size.width(), size.height());
    FTitleWin->SetWindow(-left, 0, width, size.height());
    FTitleWin->SetWindowMax(-left, 0, width, size.height());
    NeedSetWin = false;
  }
  FAixeCursor->hide();
  FTitleWin->Clear(clWindow);
  const int32_t text = TextWidth();
  TFont font = canvas.Font();
  font.SetSize(7);
  font.Color = clBlack;
  canvas.SetFont(font);
  DrawRulerTicks(*FTitleWin, size.height());
  // The right edge of the text: with 0 at its left edge, this is simply the text width. Drawn
  // after the ticks, the line lies on top of them.
  FTitleWin->SetColor(clRed);
  FTitleWin->MoveTo(text, 0);
  FTitleWin->LineTo(text, size.height());
}

void TRichTextEditForm::ShowTextNotFound(const QString& text) {
  ShowTipBox("找不到字符串:'" + text.toStdString() + "'");
}

void TRichTextEditForm::DockInto(ITableView* site) { DockWidgetInto(this, site); }
void TRichToolBar::DockInto(ITableView* site) { DockWidgetInto(this, site); }

IRichEditControl* TRichTextEditForm::RichEdit() { return FRichEdit; }

// Null detaches the page: the text becomes editable and the paper is dropped. Otherwise FPaper
// points into the page object, so page setup changes the page's own paper, and the page has to
// outlive its use here.
void TRichTextEditForm::SetTable(TRichEditTable* table) {
  FTable = table;
  SetReadOnly(table && table->ReadOnly());
  SetPaper(table ? &table->Paper() : nullptr);
}

void TRichTextEditForm::SetDockToolBarVisible(bool visible) { DockToolBar->setVisible(visible); }

void TRichTextEditForm::SimpleToolBar(int32_t level) {
  for (QToolButton* b : {BtnUndo, BtnRedo, btnReplace, btnSearchPrev, btnSearchNext, btnSearch})
    b->setVisible(level > 1);
  // Hidden at every level, together with the undo and redo buttons it holds.
  Toolbar971->setVisible(false);
  QMargins m = FFontTooBar->contentsMargins();
  // Level 0 drops this margin and the status bar; from level 1 both are present.
  m.setLeft(level > 0 ? 10 : 0);
  FFontTooBar->setContentsMargins(m);
  StatusBar1->setVisible(level > 0);
}

void TRichTextEditForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The work is repeated at show time because only now is the width real, and a scroll bar counts
  // as visible only once its window is.
  ArrangeToolBars();
  ChangeBtnStatus();
  DoLayout();
  if (FRichEdit->focusPolicy() != Qt::NoFocus) FRichEdit->setFocus();
}

void TRichTextEditForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ArrangeToolBars();
  DoLayout();
}

// The two tool bars share a row when it is wide enough, as the bands of a cool bar do, else
// the clipboard bar wraps below the formatting bar.
void TRichTextEditForm::ArrangeToolBars() {
  constexpr int kBandGap = 24;  // room for the bands' handles and spacing
  // Example: bars of 900 and 250 pixels need 1174 with the gap and share a row from exactly that
  // width on.
  const bool oneRow = FFontTooBar->sizeHint().width() + Toolbar971->sizeHint().width() + kBandGap <= width();
  // Avoids placing the bars anew on every resize. The count makes the first call go through, when
  // the grid is still empty and the flag may already match.
  if (FDockOneRow == oneRow && FDock->count() == 2) return;
  FDockOneRow = oneRow;
  FDock->removeWidget(FFontTooBar);
  FDock->removeWidget(Toolbar971);
  FDock->addWidget(FFontTooBar, 0, 0, Qt::AlignLeft);
  FDock->addWidget(Toolbar971, oneRow ? 0 : 1, oneRow ? 1 : 0, Qt::AlignLeft);
  // The stretch belongs to the empty column right of the bars: 2 for one row, 1 for two. Column 1
  // is reset to 0 for one row, since it keeps a stretch of 1 from a two-row layout and would push
  // the bars apart.
  FDock->setColumnStretch(oneRow ? 1 : 0, 0);
  FDock->setColumnStretch(oneRow ? 2 : 1, 1);
}
