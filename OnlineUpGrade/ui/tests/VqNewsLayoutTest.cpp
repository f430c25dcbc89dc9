#include "OnlineUpGrade/ui/VqNewsLayout.h"

#include <gtest/gtest.h>

namespace {

// Every character is 10 pixels wide, "A" too (slack 3).
int TenEach(std::string_view text) { return 10 * static_cast<int>(NewsTextChars(text).size()); }

using Lines = std::vector<std::string>;

TEST(VqNewsLayout, WrapsAtBreaksAndWidth) {
  struct Case {
    std::string text;
    int width;
    Lines lines;
  } cases[] = {
      {"", 100, {""}},
      {"abc", 100, {"abc"}},
      // 3 characters fit in 40 (30 + 3 < 40); the 4th (40 + 3) does not.
      {"abcdefg", 40, {"abc", "def", "g"}},
      {"造价信息指数", 40, {"造价信", "息指数"}},
      {"ab\r\ncd\ref\ngh", 100, {"ab", "cd", "ef", "gh"}},
      {"ab\n\ncd", 100, {"ab", "cd"}},  // an empty piece adds no line
      // A cell too narrow for any character still ends: one character per line.
      {"abc", 5, {"a", "b", "c"}},
      {"abc", 0, {"a", "b", "c"}},
      {"abc", -20, {"a", "b", "c"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WrapNewsText(c.text, c.width, 3, TenEach), c.lines) << c.text << " / " << c.width;
}

TEST(VqNewsLayout, ShortensLines) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", "..."}, {"a", "..."}, {"abc", "..."}, {"abcd", "a..."}, {"abcdefgh", "abcde..."},
      {"造价信息指数", "造价信..."},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortenNewsLine(c.in), c.out) << c.in;
}

TEST(VqNewsLayout, DrawnLinesStopAtTheCellBottom) {
  Lines lines = {"one", "two", "three", "four"};
  // Lines 20 apart (plus 4) from y 2 in a cell 50 high: line 0 at 2, line 1 at 26; line 2 at
  // 50 would reach 70 > 50, so it is shortened and ends the cell.
  EXPECT_EQ(NewsDrawnLines(lines, 2, 20, 50), Lines({"one", "two", "th..."}));
  EXPECT_EQ(NewsDrawnLines(lines, 2, 20, 500), lines);
  // The last line is never shortened, even when it passes the bottom.
  EXPECT_EQ(NewsDrawnLines({"only"}, 2, 20, 5), Lines({"only"}));
}

TEST(VqNewsLayout, PageCountAndTitle) {
  struct Case {
    int32_t news, perPage, pages;
  } cases[] = {{0, 15, 0}, {1, 15, 1}, {15, 15, 1}, {16, 15, 2}, {30, 15, 2}, {31, 15, 3}, {5, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(NewsPageCount(c.news, c.perPage), c.pages) << c.news;
  TVqNewsTypeRec type;
  type.TypeName = "政策";
  EXPECT_EQ(NewsListTitle(nullptr), "");
  EXPECT_EQ(NewsListTitle(&type), "政策共0条信息");
}

TEST(VqNewsLayout, BadgeNames) {
  struct Case {
    int32_t count;
    std::string name;
  } cases[] = {{-1, ""}, {0, ""}, {1, "PNG_1"}, {9, "PNG_9"}, {10, "PNG_9A"}, {250, "PNG_9A"}};
  for (const Case& c : cases) EXPECT_EQ(NewsBadgeName(c.count), c.name) << c.count;
}

TEST(VqNewsLayout, StripItemsAndRuler) {
  TVqNewsClassifyrec classify;
  for (int id : {10, 11, 12}) {
    auto* t = static_cast<TVqNewsTypeRec*>(classify.NewsTypeList.AddNew());
    t->NewsTypeID = id;
    t->TypeName = "类型" + std::to_string(id);
    t->LastNewsNums = id - 10;
  }
  TNewsStripMetrics m;
  m.LeftMargin = 60;
  auto items = BuildNewsTypeItems(&classify, m, 57);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].Left, 10 + 2 * 120 + 60);
  EXPECT_EQ(items[2].Top, 10);
  EXPECT_EQ(items[2].Width, 120);
  EXPECT_EQ(items[2].Height, 57 - 10 - 20);
  EXPECT_EQ(items[2].Text, "类型12");
  EXPECT_EQ(items[2].LastNewsNums, 2);
  EXPECT_EQ(items[2].VqNewsTypeRec, classify.NewsTypeList.Item(2));
  EXPECT_TRUE(BuildNewsTypeItems(nullptr, m, 57).empty());
  TNewsRect ruler = NewsRulerRect(m, 552, 57);
  EXPECT_EQ(ruler.Left, 70);
  EXPECT_EQ(ruler.Right, 532);
  EXPECT_EQ(ruler.Top, 57 - 10 - 8);
  EXPECT_EQ(ruler.Bottom - ruler.Top, 4);
  TNewsRect seg = NewsRulerSegment(items[0], m, 57);
  EXPECT_EQ(seg.Left, 70);
  EXPECT_EQ(seg.Right, 70 + 115);
}

// A type with `count` news titled "t<n>", described "d<n>".
void FillType(TVqNewsTypeRec& type, int count) {
  for (int i = 1; i <= count; ++i) {
    auto* n = static_cast<TVqNewsRec*>(type.NewsList.AddNew());
    n->NewsId = i;
    n->Title = "t" + std::to_string(i);
    n->Describe = "d" + std::to_string(i);
    n->ViewNums = i * 2;
    n->IsView = i % 2 == 0;
  }
}

TNewsListMetrics PanelMetrics() {
  TNewsListMetrics m;
  m.ColWidth1 = 300;
  m.ColWidth2 = 200;
  m.ColWidth3 = 200;
  m.LeftMargin = 60;
  m.PaintWidth = 760;
  m.TitleLineHeight = 20;
  return m;
}

TEST(VqNewsLayout, PagesAndCellGeometry) {
  TVqNewsTypeRec type;
  FillType(type, 31);
  const TNewsListMetrics m = PanelMetrics();
  EXPECT_EQ(FormNewsPageRecs(&type, 1, m, TenEach).size(), 15u);
  EXPECT_EQ(FormNewsPageRecs(&type, 2, m, TenEach).size(), 15u);
  auto page3 = FormNewsPageRecs(&type, 3, m, TenEach);
  ASSERT_EQ(page3.size(), 1u);
  EXPECT_EQ(page3[0].SortXh, 31);
  EXPECT_EQ(page3[0].CellDrawRecs[0].Text, "31.t31");
  EXPECT_TRUE(FormNewsPageRecs(&type, 4, m, TenEach).empty());
  EXPECT_TRUE(FormNewsPageRecs(nullptr, 1, m, TenEach).empty());

  auto page1 = FormNewsPageRecs(&type, 1, m, TenEach);
  const TVqNewsDrawRec& second = page1[1];  // news 2: read
  EXPECT_EQ(second.Left, 70);
  EXPECT_EQ(second.Top, 5 + 90);
  EXPECT_EQ(second.width, 740);
  EXPECT_EQ(second.Height, 80);
  struct Cell {
    int32_t type, left, top, right, bottom;
    std::string text;
  } expected[] = {
      {nctTitle, 70, 95, 370, 115, "2.t2"},
      {nctDate, 370, 95, 570, 115, "1899-12-30"},
      {nctDescribe, 70, 125, 370, 165, "d2"},
      {nctViewNums, 370, 125, 570, 145, "浏览次数：4"},
      // 570 + (200 - 72) / 2 - 15 = 619; (80 - 32) / 2 + 95 - 10 = 109
      {nctPicture, 619, 109, 691, 141, "阅读全文"},
  };
  ASSERT_EQ(second.CellDrawRecs.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const auto& c = second.CellDrawRecs[i];
    const Cell& e = expected[i];
    EXPECT_EQ(c.CellType, e.type) << i;
    EXPECT_EQ(c.CellRect().Left, e.left) << i;
    EXPECT_EQ(c.CellRect().Top, e.top) << i;
    EXPECT_EQ(c.CellRect().Right, e.right) << i;
    EXPECT_EQ(c.CellRect().Bottom, e.bottom) << i;
    EXPECT_EQ(c.Text, e.text) << i;
  }
  EXPECT_TRUE(second.CellDrawRecs[0].IsView);
  EXPECT_FALSE(page1[0].CellDrawRecs[0].IsView);  // news 1 unread: blue title with dot
  // Without a date-and-views column the picture cell is empty and without text.
  TNewsListMetrics narrow = m;
  narrow.ColWidth2 = 0;
  const auto narrowPage = FormNewsPageRecs(&type, 1, narrow, TenEach);
  const auto& pic = narrowPage[0].CellDrawRecs[4];
  EXPECT_EQ(pic.Left, pic.Right);
  EXPECT_EQ(pic.Text, "");
}

TEST(VqNewsLayout, HitTestsTakeLeftAndTopEdgesOnly) {
  TVqNewsTypeRec type;
  FillType(type, 2);
  auto recs = FormNewsPageRecs(&type, 1, PanelMetrics(), TenEach);
  struct Case {
    int x, y, item, cell;
  } cases[] = {
      {70, 5, 0, 0},      // item and title: left/top edges inside
      {369, 24, 0, 0},    // last pixel of the title
      {370, 5, 0, 1},     // right edge of the title is the date
      {70, 25, 0, -1},    // between title and description: item, no cell
      {619, 49, 0, 4},    // picture's left/top
      {691, 60, 0, -1},   // picture's right edge is outside
      {70, 85, -1, -1},   // the item's bottom edge (5 + 80) is outside, the gap before item 2
      {70, 95, 1, 0},
      {810, 95, -1, -1},  // past the item's right edge
      {69, 95, -1, -1},
  };
  for (const Case& c : cases) {
    TNewsHit hit = NewsCellAt(recs, c.x, c.y);
    EXPECT_EQ(hit.Item, c.item) << c.x << "," << c.y;
    EXPECT_EQ(hit.Cell, c.cell) << c.x << "," << c.y;
  }
  struct SCase {
    int x, y, item;
  } search[] = {{10, 0, 0}, {9, 0, -1}, {203, 39, 0}, {204, 10, -1}, {10, 40, 1}, {10, 80, -1}, {10, -1, -1}};
  for (const SCase& c : search) EXPECT_EQ(NewsSearchItemAt(2, 40, 214, c.x, c.y), c.item) << c.x << "," << c.y;
}

TEST(VqNewsLayout, OnlyWebAddressesOpen) {
  struct Case {
    std::string url;
    bool opens;
  } cases[] = {
      {"http://news.example/1", true}, {"HTTPS://news.example/1", true}, {"file:///etc/passwd", false},
      {"/usr/bin/x", false},           {"javascript:alert(1)", false},   {"http:", false},
      {"", false},                     {"mailto:a@b", false},            {"ftp://x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNewsWebAddress(c.url), c.opens) << c.url;
}

}  // namespace
