// The grid report in its view offscreen: the shape the report gives the grid, sizes dragged
// back into the report, the drawing of data cells (number formats, check and radio cells,
// wrapping, the selected row) and keys with and without an open editor.
#include <gtest/gtest.h>

#include <cctype>
#include <string_view>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include "PrintMan/reports/GenReportBase.h"
#include "PrintMan/reports/GenReportViewSlot.h"
#include "PrintMan/ui/GenReportView.h"
#include "platform/process/Bindings.h"
#include "tables/grid/CellDisplay.h"
#include "testsupport/QtTestApp.h"


namespace {

// A report of 20 x 10 cells in its own view inside a shown window.
struct HostedReport {
  struct TApp {
    TApp() { EnsureQtApp(); }
  } app;
  QWidget host;
  TGenReportBase report{nullptr};
  TGenReportView* view = nullptr;
  explicit HostedReport(QSize size = {900, 520}) {
    EnsureQtApp();
    host.resize(size);
    Bindings().Bind<BGenReportViewFactory>(TGenReportViewFactory(MakeGenReportView));
    std::unique_ptr<ITableView> made = report.CreateView(nullptr);
    view = dynamic_cast<TGenReportView*>(made.release());
    view->setParent(&host);
    view->setGeometry(0, 0, size.width(), size.height());
    report.SetView(view);
    host.show();
    QApplication::processEvents();
  }
  ~HostedReport() {
    report.SetView(nullptr);
    delete view;
  }
  IGridView& Grid() { return *view; }
  QPoint Center(int col, int row) {
    const TRect r = Grid().CellRect(col, row);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  QImage Grab() { return view->viewport()->grab().toImage(); }
};

// What DrawReportCell paints for one cell into a fresh image of `size`.
QImage DrawOne(TGenReportBase& report, int col, int row, QSize size = {160, 60}) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::white);
  TCanvas canvas(image);
  bool logged = false;
  printman::DrawReportCell(report, canvas, nullptr, col, row, TRect{0, 0, size.width() - 1, size.height() - 1}, 0,
                           logged);
  return image;
}

}  // namespace

TEST(GenReportView, ShapesTheGridFromTheStoredSizes) {
  HostedReport h;
  h.report.StoreColSize(2, 120);
  h.report.StoreRowSize(5, 35);
  h.report.StoreRowSize(6, 0);
  h.report.SetViewTitle();
  IGridView& g = h.Grid();
  EXPECT_EQ(g.RowCount(), 21);
  EXPECT_EQ(g.ColCount(), 11);
  EXPECT_EQ(g.FixedCols(), 1);
  EXPECT_EQ(g.FixedRows(), 1);
  EXPECT_EQ(g.ColWidths(0), 30);
  EXPECT_EQ(g.ColWidths(1), 80);
  EXPECT_EQ(g.ColWidths(2), 120);
  EXPECT_EQ(g.RowHeights(5), 35);
  EXPECT_EQ(g.RowHeights(6), 20);  // a stored 0 shows the default height
  EXPECT_EQ(h.report.GetDisplayData(0, 1), "A");
  EXPECT_EQ(h.report.GetDisplayData(0, 10), "J");
  EXPECT_EQ(h.report.GetDisplayData(20, 0), "20");
  h.report.SetCellValue(1, 1, "合计金额");
  h.report.SetCellValue(2, 2, "2.6");
  h.report.GetCell(2, 2)->SetFormat(".");
  h.report.SetCellValue(3, 3, "是,已完成");
  h.report.GetCell(3, 3)->SetFlag(printman::cfCheckBox, true);
  h.report.SetCellValue(4, 4, "1,甲|乙|丙");
  h.report.GetCell(4, 4)->SetFlag(printman::cfRadio, true);
  h.report.StoreRowSize(4, 60);
  h.report.GetCell(5, 6)->SetColor(0x00FF00);
  h.report.SetViewTitle();
  h.view->viewport()->update();
  QApplication::processEvents();
  EXPECT_TRUE(RenderToPng(h.host, PngPath("GenReportView")));
}

TEST(GenReportView, DraggedRowHeightIsStoredAndShownAgain) {
  HostedReport h;
  const TRect r3 = h.Grid().CellRect(0, 3);
  QWidget* vp = h.view->viewport();
  const QPoint border(r3.Left + 10, r3.Bottom + 1);
  QTest::mousePress(vp, Qt::LeftButton, {}, border);
  QTest::mouseMove(vp, border + QPoint(0, 20));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, border + QPoint(0, 20));
  EXPECT_EQ(h.report.StoredRowSize(3), 40);
  EXPECT_EQ(h.report.StoredRowSize(4), 20);
  h.Grid().SetRowHeights(3, 25);  // the report setting the view is not a user's change
  EXPECT_EQ(h.report.StoredRowSize(3), 40);
  h.report.SetViewTitle();
  EXPECT_EQ(h.Grid().RowHeights(3), 40);
}

TEST(GenReportView, DraggedColumnWidthIsStored) {
  HostedReport h;
  const TRect c2 = h.Grid().CellRect(2, 0);
  QWidget* vp = h.view->viewport();
  const QPoint border(c2.Right + 1, c2.Top + 5);
  QTest::mousePress(vp, Qt::LeftButton, {}, border);
  QTest::mouseMove(vp, border + QPoint(30, 0));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, border + QPoint(30, 0));
  EXPECT_EQ(h.report.StoredColSize(2), 110);
  EXPECT_EQ(h.report.StoredColSize(3), 80);
}

TEST(GenReportView, CheckAndRadioCellsSplitFlagAndCaptions) {
  EnsureQtApp();
  TGenReportBase report(nullptr);
  printman::TCell* check = report.GetCell(1, 1);
  check->SetFlag(printman::cfCheckBox, true);
  printman::TCell* radio = report.GetCell(2, 1);
  radio->SetFlag(printman::cfRadio, true);
  // What the grid table's own check and radio drawing makes of the parts.
  auto expected = [](auto draw) {
    QImage image(160, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    TCanvas canvas(image);
    canvas.FillRect(TRect{0, 0, 159, 59});
    draw(canvas, TRect{0, 0, 159, 59});
    return image;
  };
  report.SetCellValue(1, 1, "是,已完成");
  const QImage ticked = DrawOne(report, 1, 1);
  EXPECT_EQ(ticked, expected([](TCanvas& c, const TRect& r) { DrawCheckCell(c, r, tdaLeft, "是", "已完成"); }));
  report.SetCellValue(1, 1, "否,已完成");
  EXPECT_NE(DrawOne(report, 1, 1), ticked);
  report.SetCellValue(2, 1, "1,甲|乙|丙");
  const QImage second = DrawOne(report, 2, 1);
  EXPECT_EQ(second, expected([](TCanvas& c, const TRect& r) { DrawRadioCell(c, r, tdaLeft, "甲|乙|丙", "1"); }));
  report.SetCellValue(2, 1, "0,甲|乙|丙");
  EXPECT_NE(DrawOne(report, 2, 1), second);
  QImage both(320, 60, QImage::Format_ARGB32);
  QPainter p(&both);
  p.drawImage(0, 0, ticked);
  p.drawImage(160, 0, second);
  p.end();
  EXPECT_TRUE(both.save(PngPath("GenReportCheckRadio")));
}

TEST(GenReportView, NumberFormatsOfDisplayedValues) {
  TGenReportBase report(nullptr);
  struct TCase {
    const char* format;
    const char* value;
    const char* shown;
  } cases[] = {{".", "2.6", "3"}, {".##", "2", "2.00"}, {".##", "abc", "abc"}, {"", "2.6", "2.6"},
               {".#", "-1.25", "-1.3"}};
  for (const TCase& c : cases) {
    report.GetCell(1, 1)->SetFormat(c.format);
    report.SetCellValue(1, 1, c.value);
    EXPECT_EQ(report.GetDisplayData(1, 1), c.shown) << c.format << " " << c.value;
  }
}

TEST(GenReportView, CellBackgroundsAndTheSelectedRow) {
  HostedReport h;
  h.report.GetCell(2, 2)->SetColor(0x00FF00);
  h.view->viewport()->update();
  QApplication::processEvents();
  QImage image = h.Grab();
  QPoint p = h.Center(2, 2) + QPoint(30, 5);
  EXPECT_EQ(image.pixelColor(p), QColor(0, 255, 0));
  p = h.Center(3, 2) + QPoint(30, 5);
  EXPECT_EQ(image.pixelColor(p), QColor(255, 255, 255));

  QTest::mouseClick(h.view->viewport(), Qt::LeftButton, {}, h.Center(3, 7));
  QTest::mouseClick(h.view->viewport(), Qt::LeftButton, {}, h.Center(0, 4));
  QApplication::processEvents();
  EXPECT_EQ(h.report.SelRlType(), 1);
  EXPECT_EQ(h.report.CurRow(), 4);
  h.view->viewport()->repaint();
  image = h.Grab();
  for (int c : {1, 5, 10}) EXPECT_EQ(image.pixelColor(h.Center(c, 4) + QPoint(30, 5)), QColor(0, 160, 255)) << c;
  EXPECT_EQ(image.pixelColor(h.Center(5, 5) + QPoint(30, 5)), QColor(255, 255, 255));
  EXPECT_EQ(image.pixelColor(h.Center(5, 7) + QPoint(30, 5)), QColor(255, 255, 255));
  EXPECT_TRUE(RenderToPng(h.host, PngPath("GenReportSelectedRow")));

  // A column letter selects the column.
  QTest::mouseClick(h.view->viewport(), Qt::LeftButton, {}, h.Center(6, 0));
  h.view->viewport()->repaint();
  image = h.Grab();
  EXPECT_EQ(h.report.SelRlType(), 2);
  for (int r : {1, 9, 20}) EXPECT_EQ(image.pixelColor(h.Center(6, r) + QPoint(30, 5)), QColor(0, 160, 255)) << r;
}

TEST(GenReportView, DeleteErasesOnlyWithoutAnOpenEditor) {
  HostedReport h;
  h.report.SetCellValue(2, 3, "保留");
  h.Grid().SetCurrentCell(2, 3);
  h.report.SetMouseRange1({2, 3, 2, 3});
  h.Grid().SetOptions(h.Grid().Options() | goEditing);
  h.Grid().SetEditorMode(true);
  ASSERT_TRUE(h.Grid().EditorMode());
  uint16_t key = 0x2E;  // VK_DELETE
  h.report.OnKeyDown(key, 0);
  EXPECT_EQ(h.report.GetCellValue(2, 3), "保留");
  h.Grid().SetEditorMode(false);
  key = 0x2E;
  h.report.OnKeyDown(key, 0);
  EXPECT_EQ(h.report.GetCellValue(2, 3), "");
}

TEST(GenReportView, WrappingAndLines) {
  EnsureQtApp();
  QImage image(200, 100, QImage::Format_ARGB32);
  TCanvas canvas(image);
  const int ink = canvas.TextWidth("墨");
  // Narrower than the sample glyph: nothing wraps.
  EXPECT_EQ(printman::WrapReportCellText(canvas, "一二三四", ink), "一二三四");
  // Two glyphs per line; a line feed (or CR LF, kept as it was) starts counting again. A last
  // line of one glyph takes a second from a line before that keeps two, as printed cells do.
  EXPECT_EQ(printman::WrapReportCellText(canvas, "一二三四五", 2 * ink), "一二\n三四\n五");
  EXPECT_EQ(printman::WrapReportCellText(canvas, "一\n二三四", 2 * ink), "一\n二三\n四");
  EXPECT_EQ(printman::WrapReportCellText(canvas, "一二\r\n三四", 2 * ink), "一二\r\n三四");
  EXPECT_EQ(printman::WrapReportCellText(canvas, "一二三四", 3 * ink), "一二\n三四");
  EXPECT_EQ(printman::WrapReportCellText(canvas, "", 2 * ink), "");
}

// A cell of the designer never starts a line with closing punctuation («]», «）», «，», «。») nor
// ends one with an opening bracket, and breaks no number or code, as the printed cells break
// theirs: each text at the width where the character by character wrap put «]» (or the
// punctuation) at a line's start.
TEST(GenReportView, CellTextNeverBreaksBeforeClosingPunctuation) {
  EnsureQtApp();
  QImage image(200, 100, QImage::Format_ARGB32);
  TCanvas canvas(image);
  const struct {
    std::string Text, Before;  // the text, and what fills the first line just before the mark
  } cases[] = {
      {"[工程名称]", "[工程名称"},
      {"工程名称[项目编码]：", "工程名称[项目编码"},
      {"暂估价（含税）", "暂估价（含税"},
      {"合计，本页小计。", "合计"},
      {"合价12345.67元", "合价12345"},
  };
  for (const auto& c : cases) {
    const int width = canvas.TextWidth(c.Before);
    const std::string wrapped = printman::WrapReportCellText(canvas, c.Text, width);
    std::string joined;
    for (const char ch : wrapped)
      if (ch != '\n') joined += ch;
    EXPECT_EQ(joined, c.Text) << "nothing lost or added";
    EXPECT_NE(wrapped.find('\n'), std::string::npos) << c.Text << " is wider than the cell";
    for (size_t at = wrapped.find('\n'); at != std::string::npos; at = wrapped.find('\n', at + 1)) {
      const std::string_view line(wrapped.data(), at), next(wrapped.data() + at + 1, wrapped.size() - at - 1);
      for (const char* closing : {"]", "）", "，", "。", "："}) EXPECT_FALSE(next.starts_with(closing)) << wrapped;
      for (const char* opening : {"[", "（"}) EXPECT_FALSE(line.ends_with(opening)) << wrapped;
      EXPECT_FALSE(at > 0 && at + 1 < wrapped.size() && std::isdigit(static_cast<unsigned char>(wrapped[at - 1])) &&
                   std::isdigit(static_cast<unsigned char>(wrapped[at + 1])))
          << "a number broken: " << wrapped;
    }
  }
}

TEST(GenReportView, ACellThatRaisesLeavesTheOthersDrawn) {
  EnsureQtApp();
  TGenReportBase report(nullptr);
  int calls = 0;
  report.OnBeforeDrawCell = [&](IGridView*, printman::TCell*, int col, int, const TRect&, TGridDrawState, std::string&,
                                bool& defaultDraw) {
    ++calls;
    if (col == 1) throw Exception("坏单元");
    if (col == 3) defaultDraw = false;
  };
  report.SetCellValue(2, 1, "右");
  report.SetCellValue(3, 1, "不画");
  QImage image(160, 60, QImage::Format_ARGB32);
  image.fill(Qt::white);
  TCanvas canvas(image);
  bool logged = false;
  for (int c = 1; c <= 3; ++c)
    printman::DrawReportCell(report, canvas, nullptr, c, 1, TRect{0, 0, 159, 59}, 0, logged);
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(logged);
  // The handler of column 3 paints itself: the text of column 2 stays.
  EXPECT_NE(image, [] {
    QImage blank(160, 60, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    return blank;
  }());
}
