// The designer view on the fixture template: the millimetre ruler drawn through its scaled
// drawing surface with the position marker as an overlay, the fixed cells the template paints,
// the size label while a border is dragged, the pick list's colours, the images of the tool bar
// and of the template's menu, and the data-binding button that follows the template's rule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "../../tests/UserDefFixture.h"
#include "PrintMan/PrintManModule.h"
#include "PrintMan/reports/UserDefReportEdit.h"
#include "PrintMan/ui/UDefRptTblView.h"
#include "doc/model/ObjManager.h"
#include "doc/ui/PopupMenu.h"
#include "tables/ui/HistFileBox.h"
#include "tables/ui/PickListBox.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestFolders.h"

namespace printman {
using namespace testing_support;

namespace {

bool IsColour(QRgb p, TColor c) {
  return qRed(p) == GetRValue(c) && qGreen(p) == GetGValue(c) && qBlue(p) == GetBValue(c);
}
bool IsDark(QRgb p) { return qGray(p) < 80; }

class UDefRptTblViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    userdef_fixture::Build(t);
    t.Paper.PaperWidth = 21;
    t.Paper.PaperHeight = 29.7;
    t.Paper.Left = 1.5;
    t.Paper.Right = 1;
    t.Paper.Top = 2;
    t.Paper.Bottom = 2.5;
    view = std::make_unique<TUDefRptTblView>();
    view->resize(1500, 500);
    view->SetTable(&t);
    view->show();
    QApplication::processEvents();
  }
  void TearDown() override { view->SetTable(nullptr); }
  // The ruler as painted into an image of the paint box's size.
  QImage Ruler() {
    QImage image(view->PBTitle->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TCanvas canvas(painter);
    view->PBTitlePaint(canvas, image.width(), image.height());
    return image;
  }
  int DarkInColumn(const QImage& image, int x, int y0, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y) n += IsDark(image.pixel(x, y));
    return n;
  }

  TempUserFolders folders;
  TUserDefReport t{nullptr};
  std::unique_ptr<TUDefRptTblView> view;  // made once the application exists
};

TEST_F(UDefRptTblViewTest, RulerMeasuresMillimetresFromTheFirstColumnAndMarksThePrintableWidth) {
  const struct {
    bool portrait;
    int32_t printable;  // 0.1 mm: the oriented paper less the left and right margins
  } cases[] = {{true, 2100 - 150 - 100}, {false, 2970 - 150 - 100}};
  for (const auto& c : cases) {
    t.Paper.IsPortrait = c.portrait;
    const QImage image = Ruler();
    const int h = image.height();
    TOut& out = *view->TitleWin();
    // Logical units across from the left edge of column 1, pixels down.
    EXPECT_NEAR(out.ToSysX(0), view->Grid()->ColWidths(0) + 1, 1);
    EXPECT_NEAR(out.ToSysX(1000) - out.ToSysX(0), GetScreenSize(1000), 1);
    EXPECT_EQ(out.ToSysY(h - 1), h - 1);
    // The red triangle's tip stands on the printable width; none 12 mm further.
    const int tip = out.ToSysX(c.printable);
    ASSERT_LT(tip + 10, image.width());
    // (the tick at the tip is drawn over it)
    EXPECT_TRUE(IsColour(image.pixel(tip - 1, h - 5), clRed)) << c.portrait;
    EXPECT_TRUE(IsColour(image.pixel(tip + 1, h - 5), clRed)) << c.portrait;
    EXPECT_FALSE(IsColour(image.pixel(out.ToSysX(c.printable + 120), h - 5), clRed)) << c.portrait;
    // Centimetre ticks from a third of the height, half-centimetre ticks from half of it, the
    // base line along the bottom.
    const int cm = out.ToSysX(500), half = out.ToSysX(550), between = out.ToSysX(575);
    EXPECT_GE(DarkInColumn(image, cm, h / 3 + 1, h - 1), h - h / 3 - 2);
    EXPECT_GE(DarkInColumn(image, half, h / 2 + 1, h - 1), h - h / 2 - 2);
    EXPECT_EQ(DarkInColumn(image, half, h / 3 + 1, h / 2 - 2), 0);
    EXPECT_TRUE(IsDark(image.pixel(between, h - 1)));
    if (c.portrait) image.save(PngPath("designer-ruler"));
  }
}

TEST_F(UDefRptTblViewTest, PositionMarkerIsAnOverlayThatLeavesNothingBehind) {
  Ruler();  // scales the surface
  std::vector<TRect> invalidated;
  auto keep = view->AixeCursor()->OnInvalidate;
  view->AixeCursor()->OnInvalidate = [&](const TRect& r) {
    invalidated.push_back(r);
    keep(r);
  };
  const int x = view->TitleWin()->ToSysX(160);  // between the centimetre numbers
  const int top = view->PBTitle->height() / 3 - 1;
  EXPECT_EQ(DarkInColumn(Ruler(), x, 0, top), 0);

  view->ShowAixeCursor(x);
  ASSERT_TRUE(view->AixeCursor()->Display());
  ASSERT_EQ(invalidated.size(), 1u);
  EXPECT_LE(invalidated[0].Left, x);
  EXPECT_GT(invalidated[0].Right, x);
  const QImage shown = Ruler();
  const int dots = DarkInColumn(shown, x, 0, top);
  EXPECT_GT(dots, 0);
  EXPECT_LT(dots, top + 1);  // dotted, not solid
  shown.copy(std::max(0, x - 60), 0, 120, shown.height()).scaled(480, shown.height() * 4).save(PngPath("designer-ruler-marker"));

  // Moving it repaints the old place and the new one; the old line is simply not drawn again.
  view->ShowAixeCursor(x + 30);
  ASSERT_EQ(invalidated.size(), 3u);
  const QImage moved = Ruler();
  EXPECT_EQ(DarkInColumn(moved, x, 0, top), 0);
  EXPECT_GT(DarkInColumn(moved, x + 30, 0, top), 0);
  view->AixeCursor()->hide();
  EXPECT_EQ(DarkInColumn(Ruler(), x + 30, 0, top), 0);
  view->AixeCursor()->OnInvalidate = keep;
}

TEST_F(UDefRptTblViewTest, FixedCellsShowPageTypesBordersAndTheCurrentRow) {
  TUDefRptGrid& g = *view->Grid();
  t.GetCell(1, 3)->Style().BLeft = grid::btSingle;  // 小计 starts with a drawn border
  t.SetIdCurFixedCell(true);
  g.SetCurrentCell(2, 6);
  g.viewport()->update();
  QApplication::processEvents();
  const QImage image = g.viewport()->grab().toImage();
  image.save(PngPath("designer-fixed-cells"));
  auto nameInk = [&](int row) {
    const TRect r = g.CellRect(0, row);
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Right - 70; x < r.Right; ++x) n += IsColour(image.pixel(x, y), TUserDefReport::kPageTypeNameColor);
    return n;
  };
  // Page-type names where the type changes: 表头 合计 小计 表格体 … 脚注 满页.
  for (int row : {1, 2, 3, 4, 7, 8}) EXPECT_GT(nameInk(row), 5) << row;
  for (int row : {5, 6}) EXPECT_EQ(nameInk(row), 0) << row;
  // A black line along the right edge where the template cell beside starts with a border.
  auto rightEdge = [&](int row) {
    const TRect r = g.CellRect(0, row);
    return DarkInColumn(image, r.Right, r.Top + 2, r.Bottom - 3);
  };
  const int edgeHeight = g.CellRect(0, 3).Height() - 4;
  EXPECT_EQ(rightEdge(3), edgeHeight);
  EXPECT_LT(rightEdge(2), edgeHeight);
  // A gradient ending in the fixed colour; the current row's ends in 0x6FC0FF.
  const TRect plain = g.CellRect(0, 2), current = g.CellRect(0, 6);
  const QRgb plainTop = image.pixel(plain.Left + 3, plain.Top + 2), plainBottom = image.pixel(plain.Left + 3, plain.Bottom - 1);
  EXPECT_GT(qGray(plainTop), qGray(plainBottom));
  auto near = [](QRgb p, TColor c) {
    return std::abs(qRed(p) - GetRValue(c)) < 8 && std::abs(qGreen(p) - GetGValue(c)) < 8 &&
           std::abs(qBlue(p) - GetBValue(c)) < 8;
  };
  EXPECT_TRUE(near(image.pixel(current.Left + 3, current.Bottom - 2), 0x6FC0FF));
  EXPECT_FALSE(near(image.pixel(plain.Left + 3, plain.Bottom - 2), 0x6FC0FF));
  EXPECT_GT(qGray(image.pixel(current.Left + 3, current.Bottom - 2)), qGray(image.pixel(current.Left + 3, current.Top + 2)));
}

TEST_F(UDefRptTblViewTest, DraggingABorderShowsTheSizeUntilTheButtonIsReleased) {
  TUDefRptGrid& g = *view->Grid();
  t.SetChanged(false);
  const int oldWidth = g.ColWidths(2);
  const TRect header = g.CellRect(2, 0);
  const QPoint grab(header.Right, header.Top + header.Height() / 2);
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, g.viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(g.viewport(), &e);
  };
  send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
  ASSERT_EQ(g.GridState(), gsColSizing);
  EXPECT_EQ(g.SizeLabel(), nullptr);
  const QPoint to = grab + QPoint(30, 0);
  send(QEvent::MouseMove, to, Qt::LeftButton);
  ASSERT_NE(g.SizeLabel(), nullptr);
  const int size = oldWidth + 30;
  EXPECT_EQ(g.SizeLabel()->text(), QString::asprintf(" %d像素, %.1f毫米 ", size, GetLogicSize(size) / 10.0));
  EXPECT_EQ(g.SizeLabel()->height(), 20);
  EXPECT_EQ(g.SizeLabel()->y(), 10);
  EXPECT_EQ(g.SizeLabel()->x(), g.viewport()->mapTo(&g, to).x() + 10);
  EXPECT_TRUE(t.Changed());
  g.grab().save(PngPath("designer-size-label"));
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
  EXPECT_EQ(g.SizeLabel(), nullptr);
  EXPECT_EQ(g.ColWidths(2), size);
}

TEST_F(UDefRptTblViewTest, PickListsTakeTheTemplateColoursAndItemHeight) {
  TUDefRptGrid& g = *view->Grid();
  g.SetCurrentCell(2, 4);
  std::unique_ptr<IGridPickWindow> window = t.CreatePickWin(g);
  auto* pick = dynamic_cast<TGridPickList*>(window.get());
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(pick->ItemHeight(), 18);
  ASSERT_EQ(pick->Count(), 3);
  EXPECT_EQ(pick->Item(0), "名称");
  // Whole items only: the list is as high as its lines.
  EXPECT_EQ(pick->Bounds().Height(), 3 * (18 + 1) + 2);
  THistFileBox& box = *pick->Box();
  EXPECT_EQ(box.HotBorderColor(), TColor(0x53C4EA));
  EXPECT_EQ(box.HotStartColor(), TColor(0xA7F1FD));
  EXPECT_EQ(box.HotEndColor(), TColor(0x90E7FD));
  EXPECT_EQ(box.SelectBorderColor(), TColor(0x2F89C1));
  EXPECT_EQ(box.SelectStartColor(), TColor(0x7BEFFE));
  EXPECT_EQ(box.SelectEndColor(), TColor(0x6EDBFF));
  pick->SetItemIndex(1);
  box.resize(160, pick->Bounds().Height());
  RenderToPng(box, PngPath("designer-pick-list"));
}

TEST_F(UDefRptTblViewTest, ToolBarAndTemplateMenuShowTheirImages) {
  for (QToolButton* b : {view->BtnFontBold, view->BtnTextLeft, view->BtnTextBottom, view->BtnCombine, view->BtnWrap,
                         view->AddDecBtn, view->BtnEnModify, view->BtnPickList, view->BtnMacro, view->BtnColRange})
    EXPECT_FALSE(b->icon().isNull()) << b->toolTip().toStdString();
  // A border item gives the button its tag and image.
  QAction* thickBox = nullptr;
  for (QAction* a : view->PopupMenu1->actions())
    if (a->text() == "粗匣框线&") thickBox = a;
  ASSERT_NE(thickBox, nullptr);
  ASSERT_FALSE(thickBox->icon().isNull());
  thickBox->trigger();
  EXPECT_EQ(view->BtnBoundLine->property("tag").toInt(), 7);
  EXPECT_EQ(view->BtnBoundLine->icon().pixmap(16).toImage(), thickBox->icon().pixmap(16).toImage());

  // The template's menu: images where the menu has an image index, none elsewhere.
  t.ShowHightBtn = true;
  std::unique_ptr<TTablePopupMenu> source = t.CreatePopMenu();
  QMenu menu;
  BuildQtPopupMenu(*source, menu, view->Grid()->MenuImages);
  int withImage = 0;
  for (QAction* a : menu.actions()) {
    const std::string caption = a->text().toStdString();
    if (caption == "插入行" || caption == "自适应列宽" || caption == "另存报表" || caption == "设置列区域数据源...") {
      EXPECT_FALSE(a->icon().isNull()) << caption;
      ++withImage;
    }
    if (caption == "修改表格行数" || caption == "列宽..." || caption == "保存页面数据文件") {
      EXPECT_TRUE(a->icon().isNull()) << caption;
    }
  }
  EXPECT_EQ(withImage, 4);
  menu.resize(menu.sizeHint());
  RenderToPng(menu, PngPath("designer-menu"));
}

TEST_F(UDefRptTblViewTest, DataBindingButtonFollowsTheTemplateRule) {
  TUDefRptGrid& g = *view->Grid();
  const struct {
    int col, row;
    bool enabled;
  } cells[] = {{2, 4, true}, {1, 2, false}, {1, 4, true}};
  for (const auto& c : cells) {
    g.SetCurrentCell(c.col, c.row);
    t.SetMouseRange1({c.col, c.row, c.col, c.row});
    view->OnUpdateCellStatus(t.GetCell(c.col, c.row));
    EXPECT_EQ(view->BtnEnModify->isEnabled(), c.enabled) << c.col << "," << c.row;
  }
  // On the text 合计 a click (say, from a stale state) changes nothing.
  t.SetMouseRange1({1, 2, 1, 2});
  view->BtnEnModify->setEnabled(true);
  const bool shown = view->BtnEnModify->isChecked();
  view->BtnEnModify->click();
  EXPECT_FALSE(t.GetCell(1, 2)->IsDataBind());
  EXPECT_EQ(view->BtnEnModify->isChecked(), shown);
  // On the single variable [单价] it binds the cell.
  t.SetMouseRange1({2, 4, 2, 4});
  view->BtnEnModify->click();
  EXPECT_TRUE(t.GetCell(2, 4)->IsDataBind());
}

}  // namespace

}  // namespace printman
