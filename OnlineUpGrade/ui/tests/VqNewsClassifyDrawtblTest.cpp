// The news classify table (21618) and the search-history table (21620): their item records,
// the items they build, selection and hover, the document messages of the classify table and
// the window message of the history table.
#include "OnlineUpGrade/ui/VqNewsClassifyDrawtbl.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTest>

#include "OnlineUpGrade/ui/VqNewsDrawSearchtbl.h"
#include "OnlineUpGrade/ui/VqNewsFrame.h"
#include "OnlineUpGrade/ui/VqNewsPanel.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/Doc.h"
#include "platform/gfx/QtColor.h"
#include "tables/ui/GroupViews.h"
#include "testsupport/QtTestApp.h"

namespace {

// Classifies "造价" (31 news, 10 unread, one type 110), "政策" (5, 0) and "材料" (2, 3 unread).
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

// True when `image` has a clearly red pixel (the badges) inside `area`.
bool HasRed(const QImage& image, const QRect& area) {
  for (int x = area.left(); x <= area.right(); ++x)
    for (int y = area.top(); y <= area.bottom(); ++y) {
      QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 100 && c.blue() < 100) return true;
    }
  return false;
}

// The names of the attributes in the record's XML text, in their order.
std::vector<std::string> XmlAttributeOrder(const TDataPacket& rec, const std::vector<std::string>& names) {
  const std::string xml = rec.GetXMLText();
  std::vector<std::pair<size_t, std::string>> found;
  for (const std::string& name : names)
    if (size_t at = xml.find(" " + name + "=\""); at != std::string::npos) found.emplace_back(at, name);
  std::sort(found.begin(), found.end());
  std::vector<std::string> order;
  for (const auto& f : found) order.push_back(f.second);
  return order;
}

// Both item records follow the record protocol over their six fields in order: the stream
// reads back whole and the XML text carries attributes of those names, in that order.
TEST(VqNewsDrawRecs, StreamAndXmlCarryTheSixFieldsInOrder) {
  TVqNewsClassifyDrawRec classify;
  classify.Left = 1;
  classify.Top = 40;
  classify.Width = 190;
  classify.Height = 39;
  classify.Text = "造价(31)";
  classify.LastNewsNums = -2;
  classify.PngPicture = QImage(3, 3, QImage::Format_ARGB32);
  TVqNewsSearchDrawRec search;
  search.Left = 2;
  search.Top = 80;
  search.Width = 204;
  search.Height = 40;
  search.ItemName = "造价 \"<新闻>\"";
  search.SortXh = 7;

  TMemoryStream stream;
  classify.SaveToStream(stream);
  search.SaveToStream(stream);
  stream.SetPosition(0);
  TVqNewsClassifyDrawRec classifyRead;
  TVqNewsSearchDrawRec searchRead;
  classifyRead.LoadFromStream(stream);
  searchRead.LoadFromStream(stream);
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(classifyRead.CellRect().Right, 191);
  EXPECT_EQ(classifyRead.CellRect().Bottom, 79);
  EXPECT_EQ(classifyRead.Text, "造价(31)");
  EXPECT_EQ(classifyRead.LastNewsNums, -2);
  EXPECT_TRUE(classifyRead.PngPicture.isNull()) << "the picture is no part of the stream";
  EXPECT_EQ(searchRead.GetXMLText(), search.GetXMLText());

  const std::vector<std::string> classifyNames = {"Left", "Top", "Width", "Height", "Text", "LastNewsNums"};
  const std::vector<std::string> searchNames = {"Left", "Top", "Width", "Height", "ItemName", "SortXh"};
  EXPECT_EQ(XmlAttributeOrder(classify, classifyNames), classifyNames);
  EXPECT_EQ(XmlAttributeOrder(search, searchNames), searchNames);
  TVqNewsClassifyDrawRec classifyXml;
  classifyXml.SetXMLText(classify.GetXMLText());
  EXPECT_EQ(classifyXml.GetXMLText(), classify.GetXMLText());
  TVqNewsSearchDrawRec searchXml;
  searchXml.SetXMLText(search.GetXMLText());
  EXPECT_EQ(searchXml.ItemName, search.ItemName);
  EXPECT_EQ(searchXml.SortXh, 7);

  // A copy takes the picture too.
  TVqNewsClassifyDrawRec copy;
  copy.AssignFrom(&classify);
  EXPECT_EQ(copy.PngPicture.size(), QSize(3, 3));
  EXPECT_EQ(copy.Text, classify.Text);
}

TEST(NewsClassifyLayout, PlacesPictureTextAndBadge) {
  // No picture: the text 19 pixels from the left edge.
  auto plain = NewsClassifyItemPlaces(TNewsRect{0, 40, 180, 80}, 0, 0, 50, 16);
  EXPECT_EQ(plain.TextX, 19);
  EXPECT_EQ(plain.TextY, 40 + 12);
  EXPECT_EQ(plain.BadgeX, 19 + 50 + 5);
  EXPECT_EQ(plain.BadgeY, 40 + 12 - 5);
  auto pictured = NewsClassifyItemPlaces(TNewsRect{0, 0, 180, 40}, 24, 24, 50, 16);
  EXPECT_EQ(pictured.PictureX, 15);
  EXPECT_EQ(pictured.PictureY, 8);
  EXPECT_EQ(pictured.TextX, 43);
}

// A classify table with its view (200 x 140, 190 wide inside its margin) beside a type strip in
// one document.
class VqNewsClassifyDrawtblTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    Strip = static_cast<TVqNewsTypetbl*>(Doc.AddTable(std::make_unique<TVqNewsTypetbl>(&Doc)));
    Table = static_cast<TVqNewsClassifyDrawtbl*>(Doc.AddTable(std::make_unique<TVqNewsClassifyDrawtbl>(&Doc)));
    View = dynamic_cast<QWidget*>(Table->GetView(nullptr));
    ASSERT_NE(View, nullptr);
    View->resize(200, 140);
    Fill(Table->VqNewsClassifys(), true);
    Table->FormVqNewsClassifyDrawRecs();
  }
  TVqNewsClassifyrec* Classify(int i) { return Table->VqNewsClassifys().Item(i); }
  TVqNewsClassifyDrawRec* Item(int i) { return Table->Items()[static_cast<size_t>(i)].get(); }

  TDoc Doc;
  TVqNewsTypetbl* Strip = nullptr;
  TVqNewsClassifyDrawtbl* Table = nullptr;
  QWidget* View = nullptr;
};

TEST_F(VqNewsClassifyDrawtblTest, RebuildStacksOneItemPerClassify) {
  EXPECT_EQ(Table->ItemHeight, 40);
  EXPECT_EQ(Table->CurClassifyID(), -1);
  struct {
    int32_t Top;
    const char* Text;
    int32_t Unread;
    bool Picture;
  } expected[] = {{0, "造价(31)", 10, true}, {40, "政策(5)", 0, false}, {80, "材料(2)", 3, false}};
  ASSERT_EQ(Table->Items().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Item(i)->Left, 0);
    EXPECT_EQ(Item(i)->Top, expected[i].Top);
    EXPECT_EQ(Item(i)->Width, 190);
    EXPECT_EQ(Item(i)->Height, 40);
    EXPECT_EQ(Item(i)->Text, expected[i].Text);
    EXPECT_EQ(Item(i)->LastNewsNums, expected[i].Unread);
    EXPECT_EQ(Item(i)->FontColor, clBlack);
    EXPECT_EQ(Item(i)->BrushColor, Table->BackColor);
    EXPECT_EQ(Item(i)->RelVqNewsClassifyrec, Classify(i));
    EXPECT_EQ(!Item(i)->PngPicture.isNull(), expected[i].Picture);
  }
  EXPECT_EQ(Item(0)->PngPicture.size(), QSize(24, 24));
  // Bad picture bytes only lose the picture.
  const std::string bad = "not a png";
  Classify(1)->PictureStr.assign(bad.begin(), bad.end());
  Table->FormVqNewsClassifyDrawRecs();
  EXPECT_TRUE(Item(1)->PngPicture.isNull());
  // The items' width follows a resize of the view.
  View->show();
  View->resize(300, 140);
  EXPECT_EQ(Item(2)->Width, 290);
}

// Selecting hands the classify to the strip (2298 to 21616), which shows its types.
TEST_F(VqNewsClassifyDrawtblTest, SelectionSendsTheClassifyToTheStrip) {
  Table->ReLocateCurClassifyID();  // -1: the first
  EXPECT_EQ(Table->CurRec(), Item(0));
  EXPECT_EQ(Strip->Classify(), Classify(0));
  Table->SetCurClassifyID(13);
  EXPECT_EQ(Table->CurRec(), Item(2));
  EXPECT_EQ(Strip->Classify(), Classify(2));
  EXPECT_EQ(Item(2)->FontColor, clHighlightText);
  EXPECT_EQ(Item(2)->BrushColor, Table->SelItemColor);
  EXPECT_EQ(Item(0)->BrushColor, Table->BackColor) << "the old current item goes back to normal";
  Table->ReLocateCurClassifyID();
  EXPECT_EQ(Table->CurRec(), Item(2));
  Table->SetCurClassifyID(99);  // no such classify: none selected, the strip is told none
  EXPECT_EQ(Table->CurRec(), nullptr);
  EXPECT_EQ(Strip->Classify(), nullptr);
  Table->ReLocateCurClassifyID();  // still none with 99: the first
  EXPECT_EQ(Table->CurRec(), Item(0));

  // A click on another item selects it; on the current one nothing happens.
  View->show();
  QTest::mouseMove(View, QPoint(30, 60));
  EXPECT_EQ(Table->HoverRec(), Item(1));
  EXPECT_EQ(Item(1)->BrushColor, Table->MovItemColor);
  QTest::mouseClick(View, Qt::LeftButton, {}, QPoint(30, 60));
  EXPECT_EQ(Table->CurRec(), Item(1));
  EXPECT_EQ(Table->CurClassifyID(), 12);
  EXPECT_EQ(Strip->Classify(), Classify(1));
  EXPECT_EQ(Item(1)->BrushColor, Table->SelItemColor) << "the current item keeps its selected look";
  Strip->SetData(nullptr);
  QTest::mouseClick(View, Qt::LeftButton, {}, QPoint(30, 60));
  EXPECT_EQ(Strip->Classify(), nullptr) << "no second 2298";
  // The 10 pixels at the sides are no item.
  QTest::mouseMove(View, QPoint(5, 100));
  EXPECT_EQ(Table->HoverRec(), nullptr);
  QTest::mouseMove(View, QPoint(30, 100));
  EXPECT_EQ(Table->HoverRec(), Item(2));
  EXPECT_TRUE(RenderToPng(*View, PngPath("news_classify_list")));
  QImage image = View->grab().toImage();
  EXPECT_EQ(image.pixelColor(185, 45), ToQColor(Table->SelItemColor));
  EXPECT_EQ(image.pixelColor(185, 85), ToQColor(Table->MovItemColor));
  EXPECT_EQ(image.pixelColor(195, 45), ToQColor(Table->BackColor));  // the right margin
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(View, &leave);
  EXPECT_EQ(Table->HoverRec(), nullptr);
  EXPECT_EQ(Item(2)->BrushColor, Table->BackColor);
}

// 2299 through the document: the classify's count goes down and its item shows the new count;
// a classify the table does not show only loses its count, another record changes nothing.
TEST_F(VqNewsClassifyDrawtblTest, ReadNewsLowersTheClassifyAndItsBadge) {
  View->show();
  TVqNewsClassifyrec* material = Classify(2);  // 3 unread: "PNG_3"
  const QRect row(0, 80, 190, 40);
  EXPECT_TRUE(HasRed(View->grab().toImage(), row));
  TDocMessage read;
  read.msg = kMsgVqNewsRead;
  for (int i = 0; i < 3; ++i) {
    read.obj = material;
    EXPECT_EQ(Doc.SendMsgTo(nullptr, kTblVqNewsClassifyDraw, read), 0);
  }
  EXPECT_EQ(material->LastNewsNums, 0);
  EXPECT_EQ(Item(2)->LastNewsNums, 0);
  EXPECT_FALSE(HasRed(View->grab().toImage(), row)) << "no badge at 0";

  TVqNewsClassifyrec stranger;
  stranger.LastNewsNums = 4;
  read.obj = &stranger;
  EXPECT_EQ(Table->DispatchMsg(nullptr, read), 0);
  EXPECT_EQ(stranger.LastNewsNums, 3);
  TVqNewsTypeRec type;
  type.LastNewsNums = 4;
  read.obj = &type;
  EXPECT_EQ(Table->DispatchMsg(nullptr, read), 0);
  EXPECT_EQ(type.LastNewsNums, 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Item(i)->LastNewsNums, Classify(i)->LastNewsNums);
  EXPECT_EQ(Item(0)->LastNewsNums, 10);
}

TEST_F(VqNewsClassifyDrawtblTest, MergeRebuildsOnlyWithNews) {
  TVqNewsClassifyrec* first = Classify(0);
  Table->SetCurClassifyID(12);
  TVqNewsClassifyDrawRec* before = Item(0);
  TVqNewsList none;
  Table->AppendLastVqNews(none);
  EXPECT_EQ(Item(0), before) << "nothing merged: no rebuild";
  EXPECT_EQ(first->NewsNums, 31);

  TVqNewsList news;
  auto* n = static_cast<TVqNewsRec*>(news.AddNew());
  n->NewsId = 500;
  n->NewsTypeID = 110;
  n->ClassifyID = 11;
  Strip->SetData(nullptr);
  Table->AppendLastVqNews(news);
  // The classify's totals are the sums of its types'.
  EXPECT_EQ(first->NewsNums, first->NewsTypeList.Item(0)->NewsNums);
  EXPECT_EQ(first->LastNewsNums, first->NewsTypeList.Item(0)->LastNewsNums);
  EXPECT_EQ(Item(0)->Text, "造价(" + std::to_string(first->NewsNums) + ")");
  EXPECT_EQ(Table->CurRec(), Item(1));
  EXPECT_EQ(Strip->Classify(), Classify(1));
}

// The history table builds one item per history record; a failed fetch keeps the last
// history; a click sends the item's record to the drop-down form, which hands it on and closes.
TEST(VqNewsDrawSearchtbl, ListsTheHistoryAndReportsTheChosenItem) {
  EnsureQtApp();
  TVqNewsSearchFrm form;
  TVqNewsDrawSearchtbl* table = form.VqNewsDrawSearchtbl();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->ParentDoc(), nullptr);
  EXPECT_EQ(table->FormViews().size(), 1u) << "the form, as a view window";
  auto* view = dynamic_cast<QWidget*>(table->View());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->parentWidget(), form.Panel1);

  TVqNewsSearchList history;
  for (const char* text : {"造价", "政策", "材料价格", "四", "五", "六", "七", "八", "九"}) {
    auto* rec = static_cast<TVqNewsSearchRec*>(history.AddNew());
    rec->ItemName = text;
  }
  form.show();
  table->FormVqNewsSearchDrawRecs(&history);
  EXPECT_EQ(form.Panel1->geometry(), QRect(2, 2, 214, 292));
  ASSERT_EQ(table->Items().size(), 9u);
  for (int i = 0; i < 9; ++i) {
    const TVqNewsSearchDrawRec& item = *table->Items()[static_cast<size_t>(i)];
    SCOPED_TRACE(i);
    EXPECT_EQ(item.Left, 0);
    EXPECT_EQ(item.Top, i * 40);
    EXPECT_EQ(item.Width, 204);
    EXPECT_EQ(item.Height, 40);
    EXPECT_EQ(item.SortXh, 0);
    EXPECT_EQ(item.ItemName, history.Item(i)->ItemName);
    EXPECT_EQ(item.RelRec, table->History().Item(i));
    EXPECT_EQ(item.BrushColor, clWhite);
  }
  table->FormVqNewsSearchDrawRecs(nullptr);  // the service failed: the last history stays
  EXPECT_EQ(form.Items(), std::vector<std::string>({"造价", "政策", "材料价格", "四", "五", "六", "七", "八", "九"}));

  // The receiver of the chosen item.
  struct TReceiver : IDocView {
    void OnDocMessage(int32_t msg, intptr_t wParam, intptr_t lParam) override {
      Got.push_back({msg, wParam, lParam});
    }
    std::vector<std::tuple<int32_t, intptr_t, intptr_t>> Got;
  } receiver;
  form.MainHandle = RegisterView(&receiver);
  QTest::mouseMove(view, QPoint(30, 50));
  ASSERT_EQ(table->HoverRec(), table->Items()[1].get());
  EXPECT_EQ(table->HoverRec()->FontColor, clHighlightText);
  EXPECT_EQ(table->HoverRec()->BrushColor, table->MovItemColor);
  EXPECT_TRUE(RenderToPng(form, PngPath("news_search_dropdown")));
  QImage image = form.grab().toImage();
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::gray));
  EXPECT_EQ(image.pixelColor(2 + 150, 2 + 45), ToQColor(table->MovItemColor));
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(30, 50));
  ASSERT_EQ(receiver.Got.size(), 1u);
  EXPECT_EQ(std::get<0>(receiver.Got[0]), WM_NEWS_SEARCHITEM);
  EXPECT_EQ(std::get<1>(receiver.Got[0]), 0);
  EXPECT_EQ(std::get<2>(receiver.Got[0]), reinterpret_cast<intptr_t>(table->History().Item(1)));
  EXPECT_FALSE(form.isVisible()) << "the drop-down closes";
  UnregisterView(form.MainHandle);
}

}  // namespace
