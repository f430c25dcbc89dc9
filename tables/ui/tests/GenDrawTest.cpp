// How the general row table marks its cells: the red bar of a row whose packet status bit 0 is
// set, the red underline of a compared cell with a difference, and the drop marks of a drag.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/gfx/Canvas.h"
#include "tables/gen/GenStrtbl.h"
#include "tables/tests/GenTestSupport.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingGridView.h"

namespace {

constexpr TRect kCell{10, 10, 110, 40};
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kChildMark = 0xFF000000 | (12415783 & 0xFF) << 16 | (12415783 & 0xFF00) | (12415783 >> 16);

struct TDrawn {
  QImage image{130, 50, QImage::Format_RGB32};
  int Count(QRgb color, int y0 = 0, int y1 = 50) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == color;
    return n;
  }
};

TDrawn Draw(TGenStrtbl& t, int col, int row) {
  TDrawn d;
  d.image.fill(Qt::white);
  TCanvas canvas(d.image);
  canvas.Brush() = TBrush{clWhite, bsSolid};
  canvas.FillRect(kCell);
  t.OnDrawCell(canvas, col, row, kCell, 0);
  return d;
}

TEST(GenDraw, BarsUnderlinesAndDropMarks) {
  EnsureQtApp();
  gen_test::TPair pair;
  TGenStrtbl& t = pair.audited;
  gen_test::AddRows(t, {{1, "甲"}, {2, "乙"}});
  gen_test::AddRows(pair.submitted, {{1, "甲"}, {2, "乙"}});
  pair.submitted.ReSetLineNum();
  t.ReSetLineNum();
  TRecordingGridView view;
  view.SetRowCount(40);
  t.SetView(&view);
  TGenStrRec* first = t.GenRec(0);
  const int row = t.GetRecRow(first);
  const int col0 = t.GetDisplayNum(0);
  const int colName = t.GetDisplayNum(kGenColXmmc1);
  ASSERT_EQ(t.GenRowRec(row), first) << row << " " << t.TitleRows();
  EXPECT_EQ(Draw(t, col0, row).Count(kRed), 0);
  first->SetStatusFlag(0, true);
  TDrawn bar = Draw(t, col0, row);
  EXPECT_EQ(bar.Count(kRed), 6 * 30);
  EXPECT_EQ(bar.image.pixel(kCell.Right - 3, 20), kRed);
  EXPECT_NE(bar.image.pixel(kCell.Right - 8, 20), kRed);
  // A difference in the first item text underlines that column only.
  first->CmpRslt() = {1};
  EXPECT_GE(Draw(t, colName, row).Count(kRed, kCell.Bottom - 1, kCell.Bottom), 90);
  EXPECT_EQ(Draw(t, t.GetDisplayNum(kGenColXmmc2), row).Count(kRed), 0);
  first->CmpRslt().clear();
  // Drop marks.
  t.SetDropMark(first, MoveAdd);
  TDrawn add = Draw(t, colName, row);
  EXPECT_GE(add.Count(kRed, kCell.Bottom - 2, kCell.Bottom), 150);
  EXPECT_EQ(add.Count(kRed, kCell.Top, kCell.Top + 3), 0);
  t.SetDropMark(first, MoveInsert);
  TDrawn insert = Draw(t, colName, row);
  EXPECT_GE(insert.Count(kRed, kCell.Top, kCell.Top + 3), 150);
  EXPECT_EQ(insert.Count(kRed, kCell.Bottom - 2, kCell.Bottom), 0);
  t.SetDropMark(first, MoveAddChild);
  TDrawn child = Draw(t, colName, row);
  EXPECT_GE(child.Count(kChildMark, kCell.Top, kCell.Top + 3), 150);
  EXPECT_GE(child.Count(kChildMark, kCell.Bottom - 2, kCell.Bottom), 150);
  child.image.save(PngPath("GenDropMarkChild"));
  t.OnEndDrag();
  EXPECT_EQ(Draw(t, colName, row).Count(kChildMark), 0);
}

}  // namespace
