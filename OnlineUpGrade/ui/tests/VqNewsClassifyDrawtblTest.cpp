#include "OnlineUpGrade/ui/VqNewsClassifyDrawtbl.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

#include "testsupport/QtTestApp.h"

namespace {

// Classifies "造价" (31 news, 10 unread, one type 7), "政策" (5, 0) and "材料" (2, 3 unread).
void Fill(TVqNewsClassifyList& list, bool withPicture = false) {
  struct {
    int32_t Id;
    const char* Name;
    int32_t News, Unread;
  } rows[] = {{11, "造价", 31, 10}, {12, "政策", 5, 0}, {13, "材料", 2, 3}};
  for (const auto& r : rows) {
    auto* c = static_cast<TVqNewsClassifyrec*>(list.AddNew());
    c->ClassifyID = r.Id;
    c->ClassifyName = r.Name;
    c->NewsNums = r.News;
    c->LastNewsNums = r.Unread;
    auto* type = static_cast<TVqNewsTypeRec*>(c->NewsTypeList.AddNew());
    type->NewsTypeID = r.Id * 10;
    type->ClassifyID = r.Id;
    type->NewsNums = r.News;
    type->LastNewsNums = r.Unread;
  }
  if (withPicture) {
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(QColor(200, 60, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    list.Item(0)->PictureStr.assign(bytes.begin(), bytes.end());
  }
}

}  // namespace

TEST(NewsClassifyLayout, ItemsStackAndPlacePictureTextAndBadge) {
  TVqNewsClassifyList list;
  Fill(list);
  auto items = BuildNewsClassifyItems(list, 40, 180);
  ASSERT_EQ(items.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i].Top, i * 40);
    EXPECT_EQ(items[i].Left, 0);
    EXPECT_EQ(items[i].Width, 180);
    EXPECT_EQ(items[i].Height, 40);
    EXPECT_EQ(items[i].RelVqNewsClassifyrec, list.Item(i));
  }
  EXPECT_EQ(items[0].Text, "造价(31)");
  EXPECT_EQ(items[0].LastNewsNums, 10);
  // No picture: the text 19 pixels from the left edge.
  auto plain = NewsClassifyItemPlaces(items[1], 0, 0, 50, 16);
  EXPECT_EQ(plain.TextX, 19);
  EXPECT_EQ(plain.TextY, 40 + 12);
  EXPECT_EQ(plain.BadgeX, 19 + 50 + 5);
  EXPECT_EQ(plain.BadgeY, 40 + 12 - 5);
  auto pictured = NewsClassifyItemPlaces(items[0], 24, 24, 50, 16);
  EXPECT_EQ(pictured.PictureX, 15);
  EXPECT_EQ(pictured.PictureY, 8);
  EXPECT_EQ(pictured.TextX, 43);
  // Edges: the top/left edge is inside, the bottom/right edge outside.
  EXPECT_TRUE(items[1].CellRect().Contains(0, 40));
  EXPECT_FALSE(items[1].CellRect().Contains(0, 80));
  EXPECT_FALSE(items[1].CellRect().Contains(180, 50));
}

class VqNewsClassifyDrawtblTest : public ::testing::Test {
protected:
  void SetUp() override {
    Table.resize(200, 140);
    Fill(Table.VqNewsClassifys(), true);
    Table.FormVqNewsClassifyDrawRecs();
  }
  bool FApp = (EnsureQtApp(), true);  // before the widget
  TVqNewsClassifyDrawtbl Table;
};

TEST_F(VqNewsClassifyDrawtblTest, SelectionHandsTheClassifyOn) {
  QSignalSpy spy(&Table, &TVqNewsClassifyDrawtbl::ClassifySelected);
  Table.ReLocateCurClassifyID();  // -1: the first
  EXPECT_EQ(Table.CurrentIndex(), 0);
  Table.SetCurClassifyID(13);
  EXPECT_EQ(Table.CurrentIndex(), 2);
  Table.SetCurClassifyID(13);  // unchanged: nothing
  Table.SetCurClassifyID(99);  // no such classify: none selected
  EXPECT_EQ(Table.CurrentIndex(), -1);
  ASSERT_EQ(spy.count(), 3);
  EXPECT_EQ(spy.at(1).at(0).value<TVqNewsClassifyrec*>(), Table.VqNewsClassifys().Item(2));
  EXPECT_EQ(spy.at(2).at(0).value<TVqNewsClassifyrec*>(), nullptr);

  // A click on another item selects it; on the current one nothing happens.
  Table.SetCurClassifyID(11);
  Table.show();
  QTest::mouseMove(&Table, QPoint(30, 60));
  QTest::mouseClick(&Table, Qt::LeftButton, {}, QPoint(30, 60));
  EXPECT_EQ(Table.CurrentIndex(), 1);
  EXPECT_EQ(Table.CurClassifyID(), 12);
  int before = spy.count();
  QTest::mouseClick(&Table, Qt::LeftButton, {}, QPoint(30, 60));
  EXPECT_EQ(spy.count(), before);
  QTest::mouseMove(&Table, QPoint(30, 100));
  EXPECT_EQ(Table.HoverIndex(), 2);
  EXPECT_TRUE(RenderToPng(Table, PngPath("news_classify_list")));
  QImage image = Table.grab().toImage();
  EXPECT_EQ(image.pixelColor(185, 45), Table.SelItemColor);
  EXPECT_EQ(image.pixelColor(185, 85), Table.MovItemColor);
  EXPECT_EQ(image.pixelColor(195, 45), Table.BackColor);  // the right margin
}

TEST_F(VqNewsClassifyDrawtblTest, ReadNewsLowersTheBadgeAndMergeFollowsTheSums) {
  TVqNewsClassifyrec* first = Table.VqNewsClassifys().Item(0);
  Table.ClassifyNewsRead(first);
  EXPECT_EQ(first->LastNewsNums, 9);
  EXPECT_EQ(Table.Items()[0].LastNewsNums, 9);

  TVqNewsList none;
  Table.SetCurClassifyID(12);
  QSignalSpy spy(&Table, &TVqNewsClassifyDrawtbl::ClassifySelected);
  Table.AppendLastVqNews(none);
  EXPECT_EQ(spy.count(), 0);  // nothing merged: no rebuild
  EXPECT_EQ(first->NewsNums, 31);

  TVqNewsList news;
  auto* n = static_cast<TVqNewsRec*>(news.AddNew());
  n->NewsId = 500;
  n->NewsTypeID = 110;
  n->ClassifyID = 11;
  Table.AppendLastVqNews(news);
  // The classify's totals are the sums of its types'.
  EXPECT_EQ(first->NewsNums, first->NewsTypeList.Item(0)->NewsNums);
  EXPECT_EQ(first->LastNewsNums, first->NewsTypeList.Item(0)->LastNewsNums);
  EXPECT_EQ(Table.Items()[0].Text, "造价(" + std::to_string(first->NewsNums) + ")");
  EXPECT_EQ(Table.CurrentIndex(), 1);
  EXPECT_EQ(spy.count(), 1);
}
