// What the style-drawn tables put on the canvas, probed pixel by pixel on offscreen images: the
// tree column's plus and minus boxes and dotted lines, check-box columns, the tint of the
// selected range, gradient titles, break columns whose rows grow up to FMaxRowHeight, and the
// themed parts through the application's style. Each probe also writes its image as a PNG
// (PngPath) for a look.
#include <gtest/gtest.h>

#include <QImage>
#include <QWheelEvent>
#include <map>

#include "tables/records/AdvStrTbl.h"
#include "tables/records/AdvStrTblNStyled.h"
#include "tables/records/StyleStrTable.h"
#include "tables/tests/TestGridTable.h"
#include "tables/ui/GridTableView.h"
#include "tables/ui/TableTheme.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingGridView.h"

namespace {

// A tree row whose columns store and show given texts (shown falls back to stored).
class TValueRec : public TAdvStrRec {
  LUMTREX_CLASS(TValueRec, TAdvStrRec)
public:
  std::map<int32_t, std::string> Stored, Shown;
  std::string GetValue(int32_t col) const override {
    auto it = Stored.find(col);
    return it == Stored.end() ? std::string() : it->second;
  }
  std::string GetDspValue(int32_t col) const override {
    auto it = Shown.find(col);
    return it == Shown.end() ? GetValue(col) : it->second;
  }
};

struct RowDef {
  int deep;
  std::string text;                      // column 0
  std::string check = {};                // stored value of column 1
  std::string checkShown = {};           // shown value of column 1 (empty: the stored one)
};

template <class T>
void AddRows(T& table, std::initializer_list<RowDef> rows) {
  for (const RowDef& r : rows) {
    auto rec = std::make_unique<TValueRec>();
    rec->deep = r.deep;
    rec->Stored[0] = r.text;
    rec->Stored[1] = r.check;
    if (!r.checkShown.empty()) rec->Shown[1] = r.checkShown;
    table.recs()->Add(std::move(rec));
  }
}

class TStyledTree : public TAdvStrTblN {
public:
  TStyledTree() : TAdvStrTblN(nullptr) { InnerRecs()->SetNewRecordClass<TValueRec>(); }
  void SetRange(int left, int top, int right, int bottom) {
    FRangeCol1 = left, FRangeRow1 = top, FRangeCol2 = right, FRangeRow2 = bottom;
  }
};

// Column 1 of this record table breaks its text into lines.
class TBreakTable : public TStyleStrTable {
public:
  TBreakTable() : TStyleStrTable(nullptr) {}
  bool IsBreakCol(int col) override { return col == 1; }
};

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kGrey = 0xFF808080;

class StyleDrawTest : public ::testing::Test {
protected:
  void SetUp() override { EnsureQtApp(); }

  // A second-generation styled tree on a view: column 0 the tree, column 1 a check-box column.
  void MakeTree(std::initializer_list<RowDef> rows) {
    tree.AddField(20, "Name", "名称", tdaLeft);
    TTableField* check = tree.AddField(10, "Done", "完成", tdaLeft);
    check->DisplayType = dstCheck;
    tree.SetExpandCol(0);
    view.SetRowCount(40);
    tree.SetView(&view);
    tree.SetViewTitle();
    AddRows(tree, rows);
    tree.ReSetLineNum();
  }
  // Draws a cell into a fresh white image at `rect`, as the grid would (its font and colours).
  template <class T>
  void Draw(T& table, int col, int row, const TRect& rect, TGridDrawState state = 0) {
    image = QImage(240, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(image);
    canvas.Font().Color = clBlack;
    canvas.Brush() = TBrush{clWhite, bsSolid};
    table.OnDrawCell(canvas, col, row, rect, state);
  }
  QRgb At(int x, int y) const { return image.pixel(x, y); }
  int CountIn(const TRect& r, QRgb color) const {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += image.pixel(x, y) == color;
    return n;
  }
  void Save(const char* name) { EXPECT_TRUE(image.save(PngPath(name), "PNG")); }

  TRecordingGridView view;
  TStyledTree tree;
  QImage image;
};

// A cell at (10, 10), 17 pixels high: level column 1 spans x 10..27 with its centre line at x 18
// and its middle at y 18; the glyph box is x 14..22, y 14..22.
constexpr TRect kStyleCell{10, 10, 210, 27};
constexpr int kCx = 18, kCy = 18;

TEST_F(StyleDrawTest, CollapsedGroupsShowAPlusExpandedOnesAMinus) {
  MakeTree({{1, "总计"}, {2, "甲"}, {2, "乙"}, {1, "合计"}});
  TStrRec* group = tree.RecByIndex(0);
  ASSERT_EQ(group->rtype, dtTotal);
  ASSERT_EQ(group->status, dsExpand);
  Draw(tree, 0, 1, kStyleCell);
  Save("tree_group_expanded");
  for (int x = 16; x <= 20; ++x) EXPECT_EQ(At(x, kCy), kBlack) << x;  // the minus stroke
  for (int y = 16; y <= 20; ++y) {
    if (y == kCy) continue;
    EXPECT_NE(At(kCx, y), kBlack) << y;  // no vertical stroke
  }
  EXPECT_EQ(At(14, 14), kGrey);  // the box's corners
  EXPECT_EQ(At(22, 22), kGrey);
  EXPECT_EQ(At(kCx, 11), kWhite);  // the first visible group draws no line above its box

  tree.TogExpandStatus(group);
  tree.FormView();
  ASSERT_EQ(group->status, dsClose);
  Draw(tree, 0, 1, kStyleCell);
  Save("tree_group_collapsed");
  for (int y = 16; y <= 20; ++y) EXPECT_EQ(At(kCx, y), kBlack) << y;  // the plus's upright
  for (int x = 16; x <= 20; ++x) EXPECT_EQ(At(x, kCy), kBlack) << x;

  // A data row has no box.
  tree.TogExpandStatus(group);
  tree.FormView();
  Draw(tree, 0, 2, kStyleCell);
  EXPECT_EQ(CountIn(TRect{28, 10, 46, 27}, kBlack), 0);
}

TEST_F(StyleDrawTest, TreeLinesAreDottedEverySecondPixel) {
  MakeTree({{1, "总计"}, {2, "甲"}, {2, "乙"}, {1, "合计"}});
  Draw(tree, 0, 2, kStyleCell);  // 甲: level 1's line goes on to 合计, its own column has a sibling below
  Save("tree_dotted_lines");
  // Level column 1 has a line through: from y 9, pixels at offsets 1, 3, ..., 17.
  for (int y = 10; y <= 26; ++y) EXPECT_EQ(At(kCx, y), (y - 10) % 2 == 0 ? kGrey : kWhite) << y;
  // Level column 2 (x 28..45, centre 36): the line down from its middle and the stub to the right.
  EXPECT_EQ(At(36, 10), kGrey);
  EXPECT_EQ(At(36, 11), kWhite);
  for (int x = 36; x < 46; ++x) EXPECT_EQ(At(x, kCy), (x - 35) % 2 == 1 ? kGrey : kWhite) << x;

  // The last sibling draws only the upper half of its line.
  Draw(tree, 0, 3, kStyleCell);
  EXPECT_EQ(At(36, 10), kGrey);
  EXPECT_EQ(At(36, 16), kGrey);
  for (int y = kCy + 1; y < 27; ++y) EXPECT_EQ(At(36, y), kWhite) << y;

  // With VirtualLine off only group boxes remain.
  tree.SetVirtualLine(false);
  Draw(tree, 0, 2, kStyleCell);
  EXPECT_EQ(CountIn(TRect{10, 10, 46, 27}, kGrey), 0);
}

TEST_F(StyleDrawTest, TheCheckBoxesOfTheTreeColumnAndTheTextAfterThem) {
  MakeTree({{1, "甲"}, {1, "乙"}});
  tree.SetHasCheckBox(true);
  static_cast<TAdvStrRec*>(tree.RecByIndex(0))->CheckBox = true;
  Draw(tree, 0, 1, kStyleCell);
  Save("tree_check_ticked");
  // Slot x 28..45: a grey frame over x 30..40, y 13..23, a black tick inside.
  EXPECT_EQ(At(30, 13), kGrey);
  EXPECT_EQ(At(40, 23), kGrey);
  const TRect inside{31, 14, 40, 23};
  EXPECT_GT(CountIn(inside, kBlack), 6);
  Draw(tree, 0, 2, kStyleCell);
  EXPECT_EQ(At(30, 13), kGrey);
  EXPECT_EQ(CountIn(inside, kBlack), 0);
  // The text begins after the slot: nothing dark left of x 46 but the frame.
  int firstInk = 1000;
  for (int x = 46; x < 210 && firstInk == 1000; ++x)
    for (int y = 10; y < 27; ++y)
      if (qGray(At(x, y)) < 128) firstInk = x;
  EXPECT_GE(firstInk, 46);
  EXPECT_LT(firstInk, 80);
}

TEST_F(StyleDrawTest, CheckBoxColumnsDrawTrueAndFalseAsBoxes) {
  MakeTree({{1, "甲", "TRUE", "TRUE,完成"}, {1, "乙", "FALSE"}, {1, "丙", "X"}});
  // Column 1 cell at kCell: the box of edge 13 starts at x 12, y 12 (left alignment).
  const TRect box{12, 12, 25, 25};
  const TRect inside{13, 13, 24, 24};
  Draw(tree, 1, 1, kStyleCell);
  Save("check_column_true");
  EXPECT_EQ(At(12, 12), kGrey);
  EXPECT_EQ(At(24, 24), kGrey);
  EXPECT_GT(CountIn(inside, kBlack), 8);
  int captionInk = 0;
  for (int y = 10; y < 27; ++y)
    for (int x = 27; x < 80; ++x) captionInk += qGray(At(x, y)) < 128;
  EXPECT_GT(captionInk, 10) << "the caption 完成 follows the box";

  Draw(tree, 1, 2, kStyleCell);
  Save("check_column_false");
  EXPECT_EQ(At(12, 12), kGrey);
  EXPECT_EQ(CountIn(inside, kBlack), 0);

  // Another stored value is no styled box.
  Draw(tree, 1, 3, kStyleCell);
  EXPECT_NE(At(box.Left, box.Top), kGrey);

  // The title of a check-box column whose text is "TRUE" is drawn empty.
  tree.SetFieldLabel(1, "TRUE");
  Draw(tree, 1, 0, kStyleCell, gdFixed);
  int ink = 0;
  for (int y = 10; y < 27; ++y)
    for (int x = 10; x < 210; ++x) ink += qGray(At(x, y)) < 100;
  EXPECT_EQ(ink, 0);
}

TEST_F(StyleDrawTest, TheSelectedRangeTintsWhiteInto0xFFDBB7) {
  MakeTree({{1, "甲"}, {1, "乙"}, {1, "丙"}});
  for (int i = 0; i < 3; ++i) tree.RecByIndex(i)->rtype = dtTotal;
  tree.ColorDef() = {{"合计", clWhite}};
  tree.SetEnabledRangeEdit(true);
  tree.SetRange(0, 1, 1, 2);
  const QRgb tinted = qRgb(0xB7, 0xDB, 0xFF);  // TColor 0xFFDBB7 is blue FF, green DB, red B7
  struct Case {
    int col, row;
    QRgb back;
  } cases[] = {{1, 2, tinted}, {0, 2, tinted}, {1, 1, tinted}, {0, 1, kWhite}, {1, 3, kWhite}};
  for (const Case& c : cases) {
    Draw(tree, c.col, c.row, kStyleCell);
    EXPECT_EQ(At(kStyleCell.Right - 2, kStyleCell.Bottom - 2), c.back) << c.col << "," << c.row;
  }
  Draw(tree, 1, 2, kStyleCell);
  Save("range_tint");
}

TEST_F(StyleDrawTest, TitlesAreGradientsHighlightedOnTheCurrentColumn) {
  MakeTree({{1, "甲"}, {1, "乙"}});
  Draw(tree, 1, 0, kStyleCell, gdFixed);
  Save("gradient_title");
  const QColor top = QColor(At(100, kStyleCell.Top)), bottom = QColor(At(100, kStyleCell.Bottom - 1));
  EXPECT_GT(top.lightness(), bottom.lightness());
  EXPECT_EQ(At(kStyleCell.Left - 1, kStyleCell.Top - 1), qRgb(0xC0, 0xC0, 0xC0));  // the silver frame
  const QRgb plain = At(100, kStyleCell.Bottom - 1);
  // The current cell on a data row in column 1: the title of column 1 takes the highlight.
  view.SetCurrentCell(1, 2);
  Draw(tree, 1, 0, kStyleCell, gdFixed);
  EXPECT_EQ(At(100, kStyleCell.Bottom - 1), qRgb(0xFF, 0xC0, 0x6F));  // TColor 0x6FC0FF at the bottom
  EXPECT_NE(At(100, kStyleCell.Bottom - 1), plain);
  // Not with IdCurFixedCell off.
  tree.SetIdCurFixedCell(false);
  Draw(tree, 1, 0, kStyleCell, gdFixed);
  EXPECT_EQ(At(100, kStyleCell.Bottom - 1), plain);
}

TEST_F(StyleDrawTest, BreakColumnRowsGrowUpToFMaxRowHeight) {
  TBreakTable table;
  table.AddField(10, "No", "序号", tdaLeft);
  table.AddField(30, "Text", "内容", tdaLeft);
  view.SetRowCount(20);
  table.SetView(&view);
  table.SetViewTitle();
  std::string thirty, three;
  for (int i = 0; i < 30; ++i) thirty += i ? "\nABC" : "ABC";
  three = "ABC\nABC\nABC";
  AddRows(table, {{1, "1"}, {1, "2"}, {1, "3"}});
  static_cast<TValueRec*>(table.RecByIndex(0))->Stored[1] = thirty;
  static_cast<TValueRec*>(table.RecByIndex(1))->Stored[1] = three;
  static_cast<TValueRec*>(table.RecByIndex(2))->Stored[1] = "ABC";
  table.FormView();

  QImage probe(10, 10, QImage::Format_RGB32);
  int lineHeight = 0;
  {
    TCanvas canvas(probe);
    canvas.SetFont(view.Font());
    lineHeight = canvas.TextHeight("ABC");
  }
  ASSERT_GT(lineHeight, 0);
  EXPECT_EQ(table.MaxRowHeight(), 20 * lineHeight + table.OffsetV());
  EXPECT_EQ(view.DefaultRowHeight(), kStyledRowHeight);

  Draw(table, 1, 1, TRect{0, 0, 200, 17});
  EXPECT_EQ(view.RowHeights(1), table.MaxRowHeight());  // 30 lines are capped
  EXPECT_EQ(table.CacheRow(), 1);
  Draw(table, 1, 2, TRect{0, 0, 200, 17});
  EXPECT_GE(view.RowHeights(2), 3 * lineHeight + 2 * table.OffsetV());
  EXPECT_LT(view.RowHeights(2), 4 * lineHeight + 2 * table.OffsetV());
  Draw(table, 0, 3, TRect{0, 0, 200, 17});
  EXPECT_EQ(view.RowHeights(3), kStyledRowHeight);  // one line needs no more

  // Never more than the grid's client height - 20.
  view.Core().SetClientSize(800, 200);
  Draw(table, 1, 1, TRect{0, 0, 200, 17});  // row 1 again after row 3: measured afresh
  EXPECT_EQ(view.RowHeights(1), 180);

  // The break cell's text is drawn inside the cell, word-wrapped and centred.
  image = QImage(220, 120, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    TCanvas canvas(image);
    canvas.Font() = view.Font();
    canvas.Font().Color = clBlack;
    table.OnDrawCell(canvas, 1, 2, TRect{10, 10, 210, 110}, 0);
  }
  Save("break_column");
  int topInk = 200, bottomInk = -1;
  for (int y = 10; y < 110; ++y)
    for (int x = 10; x < 210; ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        topInk = std::min(topInk, y);
        bottomInk = std::max(bottomInk, y);
      }
  ASSERT_GE(bottomInk, 0);
  EXPECT_NEAR((topInk - 10) - (110 - 1 - bottomInk), 0, lineHeight);  // vertically centred
  EXPECT_GT(bottomInk - topInk, 2 * lineHeight - 4);                  // three lines
}

TEST_F(StyleDrawTest, ThemedPartsComeFromTheApplicationStyle) {
  MakeTree({{1, "总计", "TRUE"}, {2, "甲", "FALSE"}, {1, "合计"}});
  Draw(tree, 1, 1, kStyleCell);
  const QImage plain = image;
  Bindings().Bind<BTableTheme>(std::make_shared<TQStyleTableTheme>());
  ASSERT_NE(TableTheme(), nullptr);
  Draw(tree, 1, 1, kStyleCell);
  Save("themed_check_true");
  EXPECT_NE(image, plain);
  const QImage themedTrue = image;
  Draw(tree, 1, 2, kStyleCell);
  EXPECT_NE(image, themedTrue);  // the style's ticked and empty boxes differ

  // The themed tree cell: the style's branch glyph for a group, the check box after the glyph.
  // The fill of the themed cell covers the plain glyph of the record's level column, so what
  // differs there comes from the style.
  tree.SetUseTreeTheme(true);
  tree.SetHasCheckBox(true);
  const QRect column(10, 10, 18, 17);
  Draw(tree, 0, 1, kStyleCell);
  Save("themed_tree_expanded");
  const QImage expanded = image.copy(column);
  tree.TogExpandStatus(tree.RecByIndex(0));
  tree.FormView();
  Draw(tree, 0, 1, kStyleCell);
  Save("themed_tree_collapsed");
  EXPECT_NE(image.copy(column), expanded);
  EXPECT_EQ(CountIn(TRect{14, 14, 23, 23}, kGrey), 0) << "no plain box under the themed glyph";
}

// The text edge DrawExpandCell returns and where it puts image and check box, for both
// generations: a level-2 data row (or space row) in a cell at x 10.
TEST_F(StyleDrawTest, ImagesAndCheckBoxesBeforeTheTextByGeneration) {
  TTreeImageList images;
  images.Width = images.Height = 16;
  QImage red(16, 16, QImage::Format_RGB32);
  red.fill(Qt::red);
  for (int i = 0; i < 4; ++i) images.Add(red);
  struct Case {
    bool second;
    bool withImages;
    bool withCheck;
    TDataType kind;
    int edge;
    int imageAt;  // left edge of the drawn picture, -1 for none
    int boxAt;    // left edge of the check box frame, -1 for none
  } cases[] = {
      {false, false, false, dtData, 46, -1, -1},  {false, true, false, dtData, 62, 46, -1},
      {false, true, true, dtData, 80, 46, 64},    {false, true, true, dtSpace, 46, -1, -1},
      {true, false, false, dtData, 46, -1, -1},   {true, false, true, dtData, 64, -1, 48},
      {true, true, true, dtData, 80, 64, 48},     {true, true, true, dtSpace, 80, 64, -1},
  };
  for (const Case& c : cases) {
    TAdvStrtbl first(nullptr);
    TStyledTree second;
    auto run = [&](auto& table) {
      table.AddField(20, "Name", "名称", tdaLeft);
      table.SetExpandCol(0);
      table.SetImageList(c.withImages ? &images : nullptr);
      table.SetHasCheckBox(c.withCheck);
      table.SetNoChildIndexs(1, 2);
      for (int deep : {1, 2}) {
        auto rec = std::make_unique<TValueRec>();
        rec->deep = deep;
        table.recs()->Add(std::move(rec));
      }
      table.ReSetLineNum();
      table.RecByIndex(1)->rtype = c.kind;
      table.RowsChanged();
      image = QImage(240, 60, QImage::Format_RGB32);
      image.fill(Qt::white);
      TCanvas canvas(image);
      return table.DrawExpandCell(canvas, kStyleCell, table.RecByIndex(1), 2, 0);
    };
    const int edge = c.second ? run(second) : run(first);
    const std::string what = std::string(c.second ? "second" : "first") + (c.withImages ? " images" : "") +
                             (c.withCheck ? " check" : "") + (c.kind == dtSpace ? " space" : "");
    EXPECT_EQ(edge, c.edge) << what;
    const int reds = CountIn(TRect{10, 10, 210, 27}, qRgb(255, 0, 0));
    EXPECT_EQ(reds, c.imageAt < 0 ? 0 : 16 * 16) << what;
    if (c.imageAt >= 0) {
      EXPECT_EQ(At(c.imageAt, 11), qRgb(255, 0, 0)) << what;
      EXPECT_EQ(At(c.imageAt + 15, 26), qRgb(255, 0, 0)) << what;
    }
    if (c.boxAt >= 0) EXPECT_EQ(At(c.boxAt + 2, 13), kGrey) << what;
    else EXPECT_EQ(CountIn(TRect{46, 10, 90, 27}, kGrey), 0) << what;
  }
  // Without a record the first generation leaves the edge, the second passes one level and the
  // check box.
  TAdvStrtbl first(nullptr);
  TStyledTree second;
  second.SetHasCheckBox(true);
  image = QImage(240, 60, QImage::Format_RGB32);
  TCanvas canvas(image);
  EXPECT_EQ(first.DrawExpandCell(canvas, kStyleCell, nullptr, 2, 0), 10);
  EXPECT_EQ(second.DrawExpandCell(canvas, kStyleCell, nullptr, 2, 0), 10 + 18 + 18);
}

TEST_F(StyleDrawTest, APaintedScreenOfATreeTable) {
  MakeTree({{1, "一、土石方工程"},
            {2, "挖一般土方", "TRUE", "TRUE,已核"},
            {2, "回填方", "FALSE"},
            {1, "二、砌筑工程"},
            {2, "砖基础", "TRUE"},
            {3, "M5水泥砂浆"},
            {2, "实心砖墙", "FALSE"},
            {1, "三、措施项目"}});
  tree.SetHasCheckBox(true);
  tree.TogExpandStatus(tree.RecByIndex(4));  // 砖基础 collapsed: a plus
  tree.FormView();
  image = QImage(320, 18 * 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    TCanvas canvas(image);
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 2; ++col) {
        const TRect cell{col == 0 ? 1 : 201, 18 * row + 1, col == 0 ? 200 : 319, 18 * row + 18};
        canvas.Font() = view.Font();
        canvas.Font().Color = clBlack;
        canvas.Brush() = TBrush{clWhite, bsSolid};
        tree.OnDrawCell(canvas, col, row, cell, row == 0 ? gdFixed : 0);
      }
    }
  }
  Save("tree_screen");
  // Row 2 (挖一般土方) hangs below the first group: its level-1 column carries the group's line.
  EXPECT_EQ(image.pixel(1 + 8, 18 * 2 + 1), kGrey);
}

// On the Qt grid: the wheel scrolls a styled table by one line per step while the grid has the
// focus (unhandled, the view scrolls by the desktop's lines), and a tree table moves the focus rectangle (the grid's event is hooked only for it).
TEST_F(StyleDrawTest, TheQtGridHandsWheelAndFocusRectangleToTheTable) {
  MakeTree({});
  for (int i = 0; i < 60; ++i) AddRows(tree, {{1, "行" + std::to_string(i)}});
  tree.ReSetLineNum();
  TGridTableView grid;
  grid.resize(400, 200);
  tree.SetView(&grid);
  tree.SetViewTitle();
  grid.SetRowCount(61);
  grid.show();
  grid.activateWindow();
  grid.setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(grid.OnGetFocusRect != nullptr);
  TRect focus{0, 0, 100, 17};
  grid.OnGetFocusRect(&grid, 0, 3, focus);
  EXPECT_EQ(focus.Left, 18);
  auto wheel = [&](int steps) {
    QWheelEvent event(QPointF(50, 50), grid.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120 * steps),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &event);
  };
  if (!grid.Focused()) GTEST_SKIP() << "the offscreen platform gave the grid no focus";
  const int top = grid.TopRow(), row = grid.Row();
  wheel(-2);
  EXPECT_EQ(grid.TopRow(), top + 2);
  EXPECT_EQ(grid.Row(), row);  // the current row stays
  tree.SetEnMouseWheelCurRow(false);
  const int scrolled = grid.TopRow();
  wheel(-1);
  EXPECT_EQ(grid.Row(), row);  // unhandled: the grid scrolls its view, the current row stays
  EXPECT_EQ(grid.TopRow(), scrolled + QApplication::wheelScrollLines());
  tree.SetView(nullptr);

  TTestGridTable plain(nullptr, 3);
  TGridTableView plainGrid;
  plain.SetView(&plainGrid);
  EXPECT_TRUE(plainGrid.OnGetFocusRect == nullptr);
  plain.SetView(nullptr);
}

}  // namespace
