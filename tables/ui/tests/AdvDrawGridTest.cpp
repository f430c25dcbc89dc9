#include "tables/ui/AdvDrawGrid.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <map>

#include "platform/Keys.h"
#include "testsupport/QtTestApp.h"

namespace {

// A grid whose owner answers styles from a map: a block with origin (2, 3) over columns 2..3
// and rows 3..5, every other cell of it pointing back to the origin.
class AdvDrawGridTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    grid = std::make_unique<TAdvDrawGrid>();
    grid->SetBorderStyle(bsNone);
    grid->resize(480, 300);
    grid->SetColCount(6);
    grid->SetRowCount(8);
    grid->SetDefaultColWidth(60);
    grid->SetDefaultRowHeight(24);
    grid->OnGetCellStyle = [this](TObject*, int c, int r, TCellStyle& s) {
      ++styleCalls;
      auto it = styles.find({c, r});
      if (it != styles.end()) s = it->second;
    };
    Merge(2, 3, 1, 2);
    grid->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    grid->OnGetCellStyle = nullptr;
    grid.reset();
  }

  void Merge(int col, int row, int extCols, int extRows) {
    for (int c = col; c <= col + extCols; ++c) {
      for (int r = row; r <= row + extRows; ++r) {
        TCellStyle& s = styles[{c, r}];
        s.OftLeft = col - c;
        s.OftTop = row - r;
      }
    }
    styles[{col, row}].ExtCols = extCols;
    styles[{col, row}].ExtRows = extRows;
  }

  QImage Render() {
    QImage image(grid->viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    grid->viewport()->render(&image);
    return image;
  }

  std::unique_ptr<TAdvDrawGrid> grid;
  std::map<std::pair<int, int>, TCellStyle> styles;
  int styleCalls = 0;
};

TEST_F(AdvDrawGridTest, HitsInsideABlockSelectTheOrigin) {
  const TRect covered = grid->CellRect(3, 5);
  const TGridCoord hit = grid->MouseCoord((covered.Left + covered.Right) / 2, (covered.Top + covered.Bottom) / 2);
  EXPECT_EQ(hit, (TGridCoord{2, 3}));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(covered.Left + 5, covered.Top + 5));
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 3);
  // A plain cell maps to itself.
  const TRect plain = grid->CellRect(4, 5);
  EXPECT_EQ(grid->MouseCoord(plain.Left + 3, plain.Top + 3), (TGridCoord{4, 5}));
}

TEST_F(AdvDrawGridTest, OriginRectangleSpansTheBlock) {
  const TRect origin = grid->CellRect(2, 3);
  const TRect above = grid->CellRect(2, 2);   // plain, same column
  const TRect lastCell = grid->CellRect(3, 5);  // covered, own rectangle
  EXPECT_EQ(origin.Left, above.Left);
  EXPECT_EQ(origin.Top, above.Bottom + 1);
  EXPECT_EQ(origin.Right, lastCell.Right);
  EXPECT_EQ(origin.Bottom, lastCell.Bottom);
  EXPECT_EQ(origin.Width(), 60 * 2 + 1);
  EXPECT_EQ(origin.Height(), 24 * 3 + 2);
}

TEST_F(AdvDrawGridTest, ArrowKeysStepOverBlocks) {
  grid->FocusCell(1, 4, true);
  ASSERT_EQ(grid->Col(), 1);
  grid->KeyDown(VK_RIGHT, 0);
  EXPECT_EQ(grid->Col(), 4);
  EXPECT_EQ(grid->Row(), 3);
  // Down from (2, 2) into the block and beyond it, snapping to the origin column.
  grid->FocusCell(3, 2, true);
  grid->KeyDown(VK_DOWN, 0);
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 6);
  // A block reaching the last column: the move is ignored.
  styles.clear();
  Merge(2, 3, 3, 2);
  grid->FocusCell(1, 4, true);
  grid->KeyDown(VK_RIGHT, 0);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 4);
}

TEST_F(AdvDrawGridTest, EditorTakesTheBlockFontAndAlignment) {
  styles[{2, 3}].Horz = halRight;
  styles[{2, 3}].Vert = valTop;
  grid->OnGetCellFont = [](TObject*, int c, int r, TFont& f) {
    if (c == 2 && r == 3) f.Height = -20;
  };
  grid->SetOptions(grid->Options() | goEditing | goAlwaysShowEditor);
  grid->FocusCell(2, 3, true);
  grid->SetEditorMode(true);
  QApplication::processEvents();
  auto* editor = dynamic_cast<TNewInplaceEdit*>(grid->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  const TRect block = grid->CellRect(2, 3);
  EXPECT_EQ(editor->geometry(), QRect(block.Left, block.Top, block.Width(), block.Height()));
  EXPECT_EQ(editor->HorzAlign(), halRight);
  EXPECT_EQ(editor->CellFont().Height, -20);
  EXPECT_EQ(editor->font().pixelSize(), 20);
  EXPECT_TRUE(editor->document()->defaultTextOption().alignment() & Qt::AlignRight);
  grid->OnGetCellFont = nullptr;
}

TEST_F(AdvDrawGridTest, EditorTopFollowsTheVerticalAlignment) {
  TNewInplaceEdit editor(grid.get());
  TFont font;
  font.Height = -12;
  editor.SetCellFont(font);
  struct Case {
    TVertAlign align;
    int top;
  } cases[] = {{valTop, 100}, {valCenter, 110}, {valBottom, 140 - 12 - 7}};
  for (const Case& c : cases) {
    editor.SetVertAlign(c.align);
    editor.Move({10, 100, 70, 140});
    EXPECT_EQ(editor.geometry().top(), c.top) << int(c.align);
    EXPECT_EQ(editor.geometry().bottom() + 1, 140);
  }
}

TEST_F(AdvDrawGridTest, PaintsBordersByKindAndBlocksWhole) {
  // A double line between (4, 1) and (4, 2), a hidden line right of (1, 6), and text per cell.
  styles[{4, 1}].BBottom = grid::btDouble;
  styles[{4, 2}].BTop = grid::btDouble;
  styles[{1, 6}].BRight = grid::btNone;
  styles[{2, 6}].BLeft = grid::btNone;
  std::map<std::pair<int, int>, int> drawnAt;
  grid->OnDrawCell = [&](TObject*, int c, int r, const TRect& rect, TGridDrawState) {
    ++drawnAt[{c, r}];
    TRect box = rect.Inflate(-2, 0);
    grid->Canvas()->Brush().Style = bsClear;
    grid->Canvas()->DrawText(c == 2 && r == 3 ? "合并单元格" : std::to_string(c) + "," + std::to_string(r),
                             box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  };
  QImage image = Render();
  image.save(PngPath("AdvDrawGrid"));
  // The block is drawn once, at its origin, with no call for its covered cells.
  EXPECT_EQ(drawnAt[std::make_pair(2, 3)], 1);
  EXPECT_EQ(drawnAt.count({3, 4}), 0u);
  EXPECT_EQ(drawnAt.count({2, 5}), 0u);

  auto isBlack = [&](int x, int y) { return image.pixel(x, y) == qRgb(0, 0, 0); };
  // The double line: exactly two black rows where the cells meet.
  const TRect upper = grid->CellRect(4, 1);
  const int x = (upper.Left + upper.Right) / 2;
  int blackRows = 0;
  for (int y = upper.Bottom - 3; y <= upper.Bottom + 3; ++y) blackRows += isBlack(x, y);
  EXPECT_EQ(blackRows, 2);
  // Plain body lines are silver, one pixel.
  const TRect plain = grid->CellRect(1, 2);
  EXPECT_EQ(image.pixel((plain.Left + plain.Right) / 2, plain.Bottom), qRgb(0xC0, 0xC0, 0xC0));
  // Fixed-area lines are black.
  const TRect header = grid->CellRect(3, 0);
  EXPECT_TRUE(isBlack((header.Left + header.Right) / 2, header.Bottom));
  EXPECT_TRUE(isBlack(header.Right, (header.Top + header.Bottom) / 2));
  // btNone is white; no grid line runs through the inside of the block.
  const TRect hidden = grid->CellRect(1, 6);
  EXPECT_EQ(image.pixel(hidden.Right, (hidden.Top + hidden.Bottom) / 2), qRgb(255, 255, 255));
  const TRect inner = grid->CellRect(2, 4);
  EXPECT_EQ(image.pixel((inner.Left + inner.Right) / 2 + 10, inner.Bottom), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(inner.Right, inner.Top + 5), qRgb(255, 255, 255));
  grid->OnDrawCell = nullptr;
}

TEST_F(AdvDrawGridTest, ScrolledOutOriginShowsOnlyWithMergeDisplay) {
  grid->SetRowCount(60);
  grid->SetTopRow(4);  // rows 4 and 5 of the block are visible, its origin row 3 is not
  int originDraws = 0;
  grid->OnDrawCell = [&](TObject*, int c, int r, const TRect&, TGridDrawState) {
    if (c == 2 && r == 3) ++originDraws;
  };
  Render();
  EXPECT_EQ(originDraws, 0);
  grid->EnabledMergeDisp = true;
  QImage image = Render();
  EXPECT_GT(originDraws, 0);
  // Clipped to the body: the header row keeps its black lines.
  const TRect header = grid->CellRect(2, 0);
  EXPECT_EQ(image.pixel((header.Left + header.Right) / 2, header.Bottom), qRgb(0, 0, 0));
  grid->OnDrawCell = nullptr;
}

TEST_F(AdvDrawGridTest, FirstColumnWithoutFirstHorzLineShowsNoRowLines) {
  styles.clear();
  grid->SetFirstHorzLine(false);
  grid->SetFixedCols(0);
  QImage image = Render();
  const TRect first = grid->CellRect(0, 2), second = grid->CellRect(1, 2);
  EXPECT_EQ(image.pixel((first.Left + first.Right) / 2, first.Bottom), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel((second.Left + second.Right) / 2, second.Bottom), qRgb(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(image.pixel((first.Left + first.Right) / 2, first.Top - 1), qRgb(255, 255, 255));

  // Painted as a fixed cell, the same column's row lines are black.
  grid->SetFixedCols(1);
  grid->SetShowGrayCols(1);
  ASSERT_TRUE(grid->ShowFixedCols());
  image = Render();
  const TRect fixed = grid->CellRect(0, 2);
  EXPECT_EQ(image.pixel((fixed.Left + fixed.Right) / 2, fixed.Bottom), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel((fixed.Left + fixed.Right) / 2, fixed.Top - 1), qRgb(0, 0, 0));
}

TEST_F(AdvDrawGridTest, PaintAsksOnlyForVisibleCells) {
  styles.clear();
  grid->SetRowCount(100000);
  styleCalls = 0;
  Render();
  EXPECT_GT(styleCalls, 0);
  EXPECT_LT(styleCalls, 6 * 20);
}

}  // namespace
