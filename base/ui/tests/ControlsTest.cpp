#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QTest>

#include "base/ui/AppFocusWatch.h"
#include "base/ui/controls/ColorButton.h"
#include "base/ui/controls/MyComboBox.h"
#include "base/ui/controls/PageControl.h"
#include "base/ui/controls/SplitterEx.h"
#include "testsupport/QtTestApp.h"

// -- TColorButton ----------------------------------------------------------------------------

TEST(ColorButton, CreatedWordStyleWithItsParts) {
  EnsureQtApp();
  TColorButton button;
  EXPECT_EQ(button.size(), QSize(32, 22));
  EXPECT_TRUE(button.WordStyle());
  EXPECT_EQ(button.SelectedColor(), clDefault);
  EXPECT_EQ(button.GlyphType(), TGlyphType::gtText);
  EXPECT_EQ(button.MainButton()->geometry(), QRect(0, 0, 23, 22));
  EXPECT_EQ(button.ArrowButton()->geometry(), QRect(23, 0, 9, 22));
  EXPECT_EQ(button.CaptionAutoColor(), QStringLiteral("默认颜色"));
  EXPECT_EQ(button.CaptionOtherColor(), QStringLiteral("其它颜色..."));
  EXPECT_EQ(button.DropDownCaption(), QStringLiteral("Text Color Window"));
  EXPECT_TRUE(button.AutoButton()->isChecked());
  EXPECT_EQ(button.Swatch(9)->Color(), RGBColor(0xFF, 0x66, 0x00));
  EXPECT_EQ(button.Swatch(39)->Color(), clWhite);
  button.resize(10, 10);  // never below DropDownWidth + 23 by 22
  EXPECT_EQ(button.size(), QSize(32, 22));
}

TEST(ColorButton, LayoutValuesKeepTheirMinimaAndClearWordStyle) {
  EnsureQtApp();
  TColorButton button;
  button.SetColorSize(10);
  EXPECT_EQ(button.ColorSize(), 18);
  EXPECT_FALSE(button.WordStyle());
  button.SetColorSpace(2);
  button.SetHoriMargin(9);
  EXPECT_EQ(button.ColorSpace(), 2);
  button.SetWordStyle(true);
  EXPECT_EQ(button.ColorSpace(), 0);
  EXPECT_EQ(button.HoriMargin(), 7);
  EXPECT_TRUE(button.WordStyle());
  button.SetTopMargin(2);  // unchanged: nothing happens
  EXPECT_TRUE(button.WordStyle());
  button.SetDropDownWidth(3);
  EXPECT_EQ(button.DropDownWidth(), 9);
}

TEST(ColorButton, DropDownSizeAndButtonPlacesFollowTheFormula) {
  EnsureQtApp();
  TColorButton button;
  // 2 × 7 + 8 × 18 + 7 × 0 wide; 2 + 4 + 7 + 3 + 4 + 4 + 5 × 18 + 0 + 2 × 22 high.
  EXPECT_EQ(button.DropDownClientSize(true), QSize(158, 158));
  EXPECT_EQ(button.DropDownClientSize(false), QSize(158, 151));
  button.SetColorSpace(2);
  button.SetColorSize(20);
  EXPECT_EQ(button.DropDownClientSize(true), QSize(2 * 7 + 8 * 20 + 7 * 2, 2 + 4 + 7 + 3 + 4 + 4 + 100 + 8 + 44));

  button.move(100, 100);
  button.show();
  button.OpenDropDown();
  QWidget* drop = button.DropDown();
  ASSERT_TRUE(drop->isVisible());
  EXPECT_EQ(drop->size(), button.DropDownClientSize(true));
  EXPECT_EQ(button.DragBarRect(), QRect(QPoint(4, 2), QPoint(drop->width() - 4 - 1, 2 + 7 - 1)));
  EXPECT_EQ(button.AutoButton()->geometry(), QRect(7, 12, drop->width() - 14, 22));
  // Swatch 9: column 1, row 1.
  EXPECT_EQ(button.Swatch(9)->geometry(), QRect(7 + 22, 12 + 22 + 4 + 22, 20, 20));
  EXPECT_EQ(button.OtherButton()->y(), button.Swatch(39)->y() + 20 + 4);
  EXPECT_TRUE(button.ArrowButton()->isChecked());
  EXPECT_TRUE(RenderToPng(*drop, PngPath(QStringLiteral("ColorDropDown"))));
  drop->hide();
  EXPECT_FALSE(button.ArrowButton()->isChecked());  // hiding lets the arrow come up
}

TEST(ColorButton, DropDownStaysOnTheScreen) {
  const QRect screen(0, 0, 1024, 768);
  const QSize drop(158, 158);
  // Room below and to the right: under the control at its left.
  EXPECT_EQ(TColorButton::DropDownPosition(QRect(100, 100, 32, 22), drop, screen), QPoint(100, 122));
  // Near the right edge: flush with it.
  EXPECT_EQ(TColorButton::DropDownPosition(QRect(950, 100, 32, 22), drop, screen), QPoint(1024 - 158, 122));
  // Near the bottom: above the control.
  EXPECT_EQ(TColorButton::DropDownPosition(QRect(100, 700, 32, 22), drop, screen), QPoint(100, 700 - 158));
  // A screen that does not start at 0.
  EXPECT_EQ(TColorButton::DropDownPosition(QRect(2000, 100, 32, 22), drop, QRect(1024, 0, 1080, 900)),
            QPoint(2104 - 158, 122));
}

TEST(ColorButton, ColorSelectedOnlyOnAChange) {
  EnsureQtApp();
  TColorButton button;
  std::vector<TColor> selected;
  button.OnColorSelected = [&](TColorButton*, TColor color) { selected.push_back(color); };
  button.show();
  button.OpenDropDown();
  QTest::mouseClick(button.Swatch(16), Qt::LeftButton);  // red
  EXPECT_EQ(button.SelectedColor(), RGBColor(255, 0, 0));
  EXPECT_FALSE(button.DropDown()->isVisible());  // a docked drop-down closes on a choice
  EXPECT_TRUE(button.Swatch(16)->isChecked());
  EXPECT_FALSE(button.AutoButton()->isChecked());
  button.OpenDropDown();
  QTest::mouseClick(button.Swatch(16), Qt::LeftButton);  // the same colour again
  EXPECT_EQ(selected, std::vector<TColor>{RGBColor(255, 0, 0)});
  EXPECT_EQ(button.MainButton()->Color(), RGBColor(255, 0, 0));
  button.SetSelectedColor(RGBColor(1, 2, 3));  // no swatch of that colour: all up
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(button.Swatch(i)->isChecked()) << i;
  button.OpenDropDown();
  QTest::mouseClick(button.AutoButton(), Qt::LeftButton);
  EXPECT_EQ(button.SelectedColor(), clDefault);
  EXPECT_TRUE(button.AutoButton()->isChecked());
  EXPECT_EQ(selected.size(), 3u);
  int clicks = 0;
  button.OnClick = [&](TColorButton*) { ++clicks; };
  QTest::mouseClick(button.MainButton(), Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(RenderToPng(button, PngPath(QStringLiteral("ColorButton"))));
}

TEST(ColorButton, ATornOffDropDownStaysOpenAfterAChoice) {
  EnsureQtApp();
  TColorButton button;
  button.show();
  button.OpenDropDown();
  QWidget* drop = button.DropDown();
  const QPoint bar = button.DragBarRect().center();
  QTest::mousePress(drop, Qt::LeftButton, {}, bar);
  QMouseEvent move(QEvent::MouseMove, QPointF(bar + QPoint(30, 30)),
                   QPointF(drop->mapToGlobal(bar + QPoint(30, 30))), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(drop, &move);
  QTest::mouseRelease(drop, Qt::LeftButton, {}, bar + QPoint(30, 30));
  ASSERT_TRUE(button.TornOff());
  EXPECT_TRUE(drop->isVisible());
  EXPECT_EQ(drop->size(), button.DropDownClientSize(false));
  EXPECT_FALSE(button.ArrowButton()->isChecked());
  QTest::mouseClick(button.Swatch(0), Qt::LeftButton);
  EXPECT_TRUE(drop->isVisible());
  button.SetDropDownMove(false);  // closes a torn-off drop-down
  EXPECT_FALSE(drop->isVisible());
}

// -- TSplitterEx -----------------------------------------------------------------------------

TEST(SplitterEx, ButtonBoundsInBothOrientations) {
  EnsureQtApp();
  TSplitterEx splitter;
  EXPECT_EQ(splitter.BtnSize(), 30);
  EXPECT_EQ(splitter.Thickness(), 7);
  splitter.SetAlign(TAlign::alLeft);
  splitter.resize(7, 300);
  // (0, 150 - 30, 7, 150 + 30) with right and bottom excluded.
  EXPECT_EQ(splitter.BtnBound(), QRect(0, 120, 7, 60));
  splitter.SetAlign(TAlign::alBottom);
  splitter.resize(400, 7);
  EXPECT_EQ(splitter.BtnBound(), QRect(170, 0, 60, 7));
}

TEST(SplitterEx, BtnSizeTakesOnlyTwentyToFifty) {
  EnsureQtApp();
  TSplitterEx splitter;
  for (int size : {19, 51, 0, -5}) {
    splitter.SetBtnSize(size);
    EXPECT_EQ(splitter.BtnSize(), 30) << size;
  }
  splitter.SetBtnSize(20);
  EXPECT_EQ(splitter.BtnSize(), 20);
  splitter.SetBtnSize(50);
  EXPECT_EQ(splitter.BtnSize(), 50);
}

TEST(SplitterEx, HintTableByAlignmentAndStatus) {
  EnsureQtApp();
  TSplitterEx splitter;
  struct Case {
    TAlign Align;
    bool Status;
    const char* Hint;
  } cases[] = {
      {TAlign::alLeft, true, "展开窗口"},   {TAlign::alTop, true, "展开窗口"},
      {TAlign::alRight, true, "隐藏窗口"},  {TAlign::alBottom, true, "隐藏窗口"},
      {TAlign::alLeft, false, "隐藏窗口"},  {TAlign::alTop, false, "隐藏窗口"},
      {TAlign::alRight, false, "展开窗口"}, {TAlign::alBottom, false, "展开窗口"},
      {TAlign::alNone, false, "展开窗口"},
  };
  for (const Case& c : cases) {
    splitter.SetAlign(c.Align);
    splitter.BtnStatus = c.Status;
    EXPECT_EQ(splitter.ButtonHint(), QString::fromUtf8(c.Hint))
        << static_cast<int>(c.Align) << " " << c.Status;
  }
  // Moving over the button shows the hint.
  splitter.SetAlign(TAlign::alRight);
  splitter.BtnStatus = false;
  splitter.resize(7, 200);
  splitter.show();
  QTest::mouseMove(&splitter, QPoint(3, 100));
  EXPECT_EQ(splitter.toolTip(), QStringLiteral("展开窗口"));
  EXPECT_TRUE(splitter.MouseOverButton());
  QTest::mouseMove(&splitter, QPoint(3, 10));
  EXPECT_FALSE(splitter.MouseOverButton());
  EXPECT_EQ(splitter.cursor().shape(), Qt::SplitHCursor);
}

TEST(SplitterEx, OnlyALeftClickOnTheButtonFlipsIt) {
  EnsureQtApp();
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* pane = new QLabel(QStringLiteral("目录"));
  auto* splitter = new TSplitterEx;
  layout->addWidget(pane);
  layout->addWidget(splitter);
  layout->addWidget(new QLabel(QStringLiteral("内容")), 1);
  splitter->Control = pane;
  window.resize(400, 200);
  window.show();
  int clicks = 0;
  splitter->OnSizeBtnClick = [&](TSplitterEx* sender) {
    ++clicks;
    pane->setVisible(!sender->BtnStatus);
  };
  const QPoint middle(3, splitter->height() / 2);
  QTest::mouseClick(splitter, Qt::RightButton, {}, middle);
  EXPECT_FALSE(splitter->BtnStatus);
  EXPECT_EQ(clicks, 0);
  QTest::mouseClick(splitter, Qt::LeftButton, {}, middle);
  EXPECT_TRUE(splitter->BtnStatus);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(pane->isVisible());
  QTest::mouseClick(splitter, Qt::LeftButton, {}, QPoint(3, 2));  // off the button: a drag
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(RenderToPng(window, PngPath(QStringLiteral("SplitterEx"))));
}

TEST(SplitterEx, DraggingResizesThePaneButNotBelowMinSize) {
  EnsureQtApp();
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* pane = new QLabel(QStringLiteral("目录"));
  pane->setFixedWidth(120);
  auto* splitter = new TSplitterEx;
  layout->addWidget(pane);
  layout->addWidget(splitter);
  layout->addWidget(new QLabel(QStringLiteral("内容")), 1);
  splitter->Control = pane;
  window.resize(500, 300);
  window.show();
  QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(3, 5));
  QMouseEvent move(QEvent::MouseMove, QPointF(43, 5), splitter->mapToGlobal(QPointF(43, 5)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(splitter, &move);
  EXPECT_EQ(pane->width(), 160);
  QMouseEvent back(QEvent::MouseMove, QPointF(-500, 5), splitter->mapToGlobal(QPointF(-500, 5)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(splitter, &back);
  EXPECT_EQ(pane->width(), 30);
  QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(3, 5));
}

// -- TPageControl and TMyComboBox ------------------------------------------------------------

TEST(PageControl, ClientAreaAdjustmentByBevelEdges) {
  EnsureQtApp();
  TPageControl pages;
  EXPECT_EQ(pages.BorderColor(), 9800841);
  const QRect inner(10, 30, 100, 50);
  EXPECT_EQ(pages.AdjustClientRect(inner), QRect(QPoint(7, 27), QPoint(112, 82)));
  pages.SetBevelEdges(beTop);
  EXPECT_EQ(pages.AdjustClientRect(inner), QRect(QPoint(6, 27), QPoint(113, 83)));
  pages.SetBevelEdges(beLeft | beRight | beBottom);
  EXPECT_EQ(pages.AdjustClientRect(inner).top(), 30);
  pages.SetBevelEdges(beLeft | beTop | beRight | beBottom);
  pages.addTab(new QLabel(QStringLiteral("打印报表")), QStringLiteral("报表"));
  pages.addTab(new QLabel(QStringLiteral("输出设置")), QStringLiteral("设置"));
  pages.resize(300, 200);
  pages.show();
  EXPECT_TRUE(RenderToPng(pages, PngPath(QStringLiteral("PageControl"))));
}

TEST(MyComboBox, DropsDownAtLeastAsWideAsItsLongestItem) {
  EnsureQtApp();
  TMyComboBox combo;
  EXPECT_GT(combo.DropDownMinWidth(), 0);
  const int emptyWidth = combo.DropDownMinWidth();
  combo.addItem(QStringLiteral("A4"));
  const QString longest = QStringLiteral("自定义纸张大小 (297 × 420 毫米, 横向打印, 拼页输出)");
  combo.addItem(longest);
  combo.resize(80, 22);
  combo.show();
  combo.showPopup();
  const int textWidth = QFontMetrics(combo.font()).horizontalAdvance(longest);
  EXPECT_EQ(combo.DropDownMinWidth(), emptyWidth + 1 + textWidth);
  EXPECT_GE(combo.view()->width(), textWidth);
  combo.hidePopup();

  TMyComboBox narrow;  // short items: the list is as wide as the box
  narrow.addItem(QStringLiteral("A4"));
  narrow.resize(200, 22);
  narrow.show();
  narrow.showPopup();
  EXPECT_GE(narrow.view()->width(), 200 - 4);
  narrow.hidePopup();
}

// -- TAppFocusWatch ----------------------------------------------------------------------------

namespace {

// A panel whose slot notes every focus change it is handed after its own destructor has run.
class TFocusProbe : public QWidget {
public:
  explicit TFocusProbe(int* lateCalls) : FLateCalls(lateCalls), FEdit(new QLineEdit(this)) {
    FWatch.Start(this, &TFocusProbe::Changed);
  }
  ~TFocusProbe() override { FGone = true; }
  QLineEdit* Edit() const { return FEdit; }
  int Calls = 0;

private:
  void Changed(QWidget*, QWidget*) {
    ++Calls;
    if (FGone) ++*FLateCalls;
  }
  bool FGone = false;
  int* FLateCalls;
  QLineEdit* FEdit;
  TAppFocusWatch FWatch;
};

}  // namespace

// Deleting a panel that holds the focus moves the focus inside ~QWidget; the watch is cut
// before that, so the panel's slot never runs on what is left of it.
TEST(AppFocusWatch, FollowsFocusWhileAliveAndNeverAfterTheOwnersDestructor) {
  EnsureQtApp();
  QWidget other;
  auto* otherEdit = new QLineEdit(&other);
  other.show();
  int lateCalls = 0;
  auto* probe = new TFocusProbe(&lateCalls);
  probe->show();
  probe->activateWindow();
  probe->Edit()->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), probe->Edit());
  EXPECT_GT(probe->Calls, 0);

  int changesDuringDelete = 0;
  auto counter = QObject::connect(qApp, &QApplication::focusChanged, qApp, [&](QWidget*, QWidget*) {
    ++changesDuringDelete;
  });
  delete probe;
  QObject::disconnect(counter);
  EXPECT_GT(changesDuringDelete, 0);  // the situation arises: the focus moved while it was deleted
  EXPECT_EQ(lateCalls, 0);
  (void)otherEdit;
}
