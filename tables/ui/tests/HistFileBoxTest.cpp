#include "tables/ui/HistFileBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>

#include "testsupport/QtTestApp.h"

namespace {

TFileItem MakeRecord(const std::string& hint, const std::string& time, const std::string& size,
                     int image = 0) {
  auto* record = new PFileItem;
  record->HintText = hint;
  record->ModifyTime = time;
  record->FileSize = size;
  record->ImageIndex = image;
  return record;
}

void MoveMouse(THistFileBox& box, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), box.viewport()->mapToGlobal(QPointF(at)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(box.viewport(), &move);
}

}  // namespace

TEST(HistFileBox, SplitColumnsAreTheWidestPiecePlusSix) {
  EnsureQtApp();
  THistFileBox box;
  box.SplitCol = true;
  const QString sep = box.SplitColWord;
  box.AddItemEx(QStringLiteral("01") + sep + QStringLiteral("土方开挖") + sep + QStringLiteral("m3"), nullptr);
  box.AddItemEx(QStringLiteral("0102") + sep + QStringLiteral("砌筑"), nullptr);
  box.AddItemEx(QStringLiteral("9") + sep + sep + QStringLiteral("个") + sep + QStringLiteral("备注"), nullptr);
  const QFontMetrics m(box.font());
  const int width = box.GetBoxWidth();
  ASSERT_EQ(box.ColumnWidths().size(), 4u);  // as many columns as the longest caption has
  const std::vector<int> expected = {
      std::max({m.horizontalAdvance("01"), m.horizontalAdvance("0102"), m.horizontalAdvance("9")}) + 6,
      std::max(m.horizontalAdvance(QStringLiteral("土方开挖")), m.horizontalAdvance(QStringLiteral("砌筑"))) + 6,
      std::max(m.horizontalAdvance("m3"), m.horizontalAdvance(QStringLiteral("个"))) + 6,
      m.horizontalAdvance(QStringLiteral("备注")) + 6,
  };
  EXPECT_EQ(box.ColumnWidths(), expected);
  EXPECT_EQ(width, expected[0] + expected[1] + expected[2] + expected[3]);
  EXPECT_EQ(box.SplitCaption(QStringLiteral("a") + sep + sep + QStringLiteral("b")),
            (QStringList{"a", "", "b"}));
  EXPECT_EQ(box.SplitCaption(QStringLiteral("single")), QStringList{"single"});
  box.Clear();
  EXPECT_EQ(box.GetBoxWidth(), box.width());  // nothing to measure: the list's own width
}

TEST(HistFileBox, AutoWidthFitsTheContentOnceAndKeepsAnEmptyList) {
  EnsureQtApp();
  THistFileBox box;
  box.AutoWidth = true;
  box.resize(60, 100);
  box.show();
  for (int i = 0; i < 3; ++i) {
    box.viewport()->repaint();
    QApplication::processEvents();
  }
  EXPECT_EQ(box.width(), 60);  // an empty list is not widened
  box.AddItemEx(QStringLiteral("工程量清单计价表（招标控制价）"), nullptr);
  box.setMaximumWidth(1000);
  for (int i = 0; i < 3; ++i) {
    box.viewport()->repaint();
    QApplication::processEvents();
  }
  const int fitted = box.width();
  EXPECT_GT(fitted, QFontMetrics(box.font()).horizontalAdvance(QStringLiteral("工程量清单计价表（招标控制价）")));
  box.viewport()->repaint();
  QApplication::processEvents();
  EXPECT_EQ(box.width(), fitted);  // repeated paints keep it
  box.setMaximumWidth(100);
  box.SetBoxWidth(box.GetBoxWidth());
  EXPECT_EQ(box.width(), 100);
}

TEST(HistFileBox, HotTrackingAndTheCaptionUnderTheMouse) {
  EnsureQtApp();
  THistFileBox box;
  box.ItemHeight = 40;
  box.UseHotCaption = true;
  box.AddItemEx(QStringLiteral("导出到Excel"), MakeRecord("把报表输出为电子表格", "", ""));
  box.AddItemEx(QStringLiteral("打印"), nullptr);
  box.resize(400, 200);
  box.show();
  QApplication::processEvents();
  box.setCurrentRow(1);
  const QRect first = box.visualRect(box.model()->index(0, 0));
  // Over the caption of the first item (upper half, from x 4).
  MoveMouse(box, QPoint(first.left() + 6, first.top() + first.height() / 2 - 4));
  EXPECT_TRUE(box.MouseSelected());
  EXPECT_EQ(box.HotIndex(), 0);
  EXPECT_TRUE(box.MousePositionCaption());
  EXPECT_EQ(box.viewport()->cursor().shape(), Qt::PointingHandCursor);
  // Over its descriptive line: no hand.
  MoveMouse(box, QPoint(first.left() + 6, first.bottom() - 3));
  EXPECT_FALSE(box.MousePositionCaption());
  EXPECT_EQ(box.viewport()->cursor().shape(), Qt::ArrowCursor);
  // Free space right of the caption.
  MoveMouse(box, QPoint(first.right() - 5, first.top() + 5));
  EXPECT_FALSE(box.MousePositionCaption());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&box, &leave);
  EXPECT_FALSE(box.MouseSelected());
  EXPECT_EQ(box.HotIndex(), -1);
}

TEST(HistFileBox, ItemsWithRecordsDrawHintAndFileData) {
  EnsureQtApp();
  THistFileBox box;
  box.ItemHeight = 44;
  QPixmap image(32, 32);
  image.fill(QColor(80, 140, 220));
  box.ImageList = {image, image};
  box.SetUseSplitLine(true);
  box.AddItemEx(QStringLiteral("招标文件.ZWQX"),
                MakeRecord("某某学校教学楼工程施工招标", "2026-3-5 10:20:00", "1.2 MB", 1));
  box.AddItemEx(QStringLiteral("无记录的项目"), nullptr);
  box.AddItemEx(QStringLiteral("缺少文件大小"), MakeRecord("只有说明", "2026-3-5", ""));
  EXPECT_EQ(box.Record(1), nullptr);
  ASSERT_NE(box.Record(0), nullptr);
  EXPECT_EQ(box.Record(0)->ImageIndex, 1);
  box.resize(520, 150);
  box.setCurrentRow(0);
  box.show();
  EXPECT_TRUE(RenderToPng(box, PngPath(QStringLiteral("HistFileBox"))));
  QImage shot(box.size(), QImage::Format_ARGB32);
  box.render(&shot);
  // The selected item's gradient starts near SelectStartColor (0xFDF4EB: red EB, green F4, blue FD).
  const QRect first = box.visualRect(box.model()->index(0, 0));
  const QColor top = shot.pixelColor(box.viewport()->mapTo(&box, QPoint(first.left() + 200, first.top() + 3)));
  EXPECT_NEAR(top.red(), 0xEB, 12);
  EXPECT_NEAR(top.blue(), 0xFD, 12);
  box.Clear();
  EXPECT_EQ(box.count(), 0);
}
