// How a grid table draws one cell: the colours it chooses (row colours, selection, bottom
// line, the unfocused selected cell, the current row and column in the fixed area, amended
// cells) and what it draws by display type, on an image canvas as the grid hands it over.
#include <gtest/gtest.h>

#include <QImage>

#include "tables/tests/TestGridTable.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingGridView.h"

namespace {

class TMemoTable : public TTestGridTable {
public:
  using TTestGridTable::TTestGridTable;
  std::set<std::pair<int, int>> Remarks, Amended;
  bool HasRemark(int row, int ID) override { return Remarks.count({row, ID}) > 0; }
  int AmendmentCount(int row, int ID) override { return Amended.count({row, ID}) ? 2 : 0; }
};

class GridTableDrawTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    view.SetRowCount(40);
    table.Rows = 39;
    table.SetView(&view);
    image = QImage(200, 60, QImage::Format_RGB32);
  }
  // Draws cell (col, row) into a 100 x 40 rectangle at (10, 10) as the grid would: the grid's
  // font and window colour first.
  void Draw(int col, int row, TGridDrawState state = 0) {
    image.fill(Qt::white);
    TCanvas canvas(image);
    canvas.Font().Color = clBlack;
    canvas.Brush() = TBrush{clWhite, bsSolid};
    canvas.FillRect(kCell);
    table.OnDrawCell(canvas, col, row, kCell, state);
  }
  QColor Back() const { return image.pixelColor(kCell.Left + 2, kCell.Bottom - 2); }
  int Count(QRgb color) const {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == color;
    return n;
  }
  static constexpr TRect kCell{10, 10, 110, 50};
  TRecordingGridView view;
  TMemoTable table;
  QImage image;
};

TEST_F(GridTableDrawTest, BackgroundComesFromRowSelectionAndBottomLine) {
  table.SetCell(3, 1, "x");
  table.RowColors[3] = RGB(0x10, 0x80, 0xF0);
  Draw(1, 3);
  EXPECT_EQ(Back(), QColor(0x10, 0x80, 0xF0));
  table.Selected.insert(3);
  Draw(1, 3);
  EXPECT_EQ(Back(), QColor(0, 0, 0xFF));
  table.SetEnabledBottomLine(true);
  Draw(1, view.TopRow() + view.VisibleRowCount() - 1);
  EXPECT_EQ(Back(), QColor(0xC0, 0xFF, 0xFF));
  // Title row 0 keeps the grid's colours.
  table.RowColors[0] = clRed;
  Draw(1, 0);
  EXPECT_EQ(Back(), QColor(Qt::white));
}

TEST_F(GridTableDrawTest, CurrentCellColoursDependOnFocus) {
  table.SetUnFocusedColor(RGB(0xDD, 0xEE, 0xFF));
  Draw(2, 5, gdSelected);
  EXPECT_EQ(Back(), QColor(0xDD, 0xEE, 0xFF));  // the grid has no focus
  view.SetFocus();
  Draw(2, 5, gdSelected);
  EXPECT_EQ(Back(), QColor(Qt::white));
  // The title cell over the current column is highlighted while the grid has the focus.
  view.SetCurrentCell(2, 5);
  Draw(2, 0, gdFixed);
  EXPECT_EQ(Back(), QColor(0xFF, 0xC0, 0x6F));
  Draw(3, 0, gdFixed);
  EXPECT_EQ(Back(), QColor(Qt::white));
  table.SetIdCurFixedCell(false);
  Draw(2, 0, gdFixed);
  EXPECT_EQ(Back(), QColor(Qt::white));
}

TEST_F(GridTableDrawTest, AmendedCellsAreRedAndRemarksMarked) {
  table.SetCell(4, 1, "修改过");
  table.Amended.insert({4, 1});
  Draw(1, 4);
  EXPECT_EQ(Count(qRgb(255, 0, 0)), 0);  // amendments shown only while recorded
  table.SetInAmendment(true);
  Draw(1, 4);
  EXPECT_GT(Count(qRgb(255, 0, 0)), 10);

  table.SetInAmendment(false);
  table.Remarks.insert({4, 1});
  Draw(1, 4);
  EXPECT_EQ(image.pixel(kCell.Right - 1, kCell.Top), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(kCell.Right - 20, kCell.Top + 20), qRgb(255, 255, 255));
}

TEST_F(GridTableDrawTest, CheckColumnsDrawBoxesAndCaptions) {
  table.Fields().Items(2)->DisplayType = dstCheck;
  struct Case {
    const char* text;
    bool box, caption;
  } cases[] = {{"T", true, false}, {"T,已审核", true, true}, {"", false, false}, {"F", true, false}};
  for (const Case& c : cases) {
    table.SetCell(6, 2, c.text);
    Draw(2, 6);
    const int grey = Count(qRgb(0x80, 0x80, 0x80)), black = Count(qRgb(0, 0, 0));
    EXPECT_EQ(grey > 0, c.box) << c.text;
    if (!c.box) EXPECT_EQ(black, 0) << c.text;
  }
  // With a caption the box sits at the left, without one in the middle.
  table.SetCell(6, 2, "T,已审核");
  Draw(2, 6);
  int firstGrey = image.width();
  for (int x = 0; x < image.width(); ++x)
    if (image.pixel(x, 30) == qRgb(0x80, 0x80, 0x80)) firstGrey = std::min(firstGrey, x);
  EXPECT_LT(firstGrey, kCell.Left + 10);
}

TEST_F(GridTableDrawTest, SplitTextOnlyWithAutoSplit) {
  table.SetCell(7, 1, "甲\r\n乙");
  table.SetAutoSplitCell(false);
  Draw(1, 7);
  auto inkRows = [&] {
    int top = image.height(), bottom = -1;
    for (int y = kCell.Top; y < kCell.Bottom; ++y)
      for (int x = kCell.Left; x < kCell.Right; ++x)
        if (qGray(image.pixel(x, y)) < 128) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    return bottom - top;
  };
  const int oneLine = inkRows();
  table.SetAutoSplitCell(true);
  Draw(1, 7);
  EXPECT_GT(inkRows(), oneLine + 8);
}

}  // namespace
