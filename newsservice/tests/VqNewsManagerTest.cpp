/*
 * Checks the news cache: its queries by area, classify and type, the text search with its history,
 * the version rule for replacing lists, and its stream, XML and file forms. Each test builds its
 * own manager, mostly from a fixture with classifys 1, 2, 3 and 7, types 10 to 15 and news 1 to 4,
 * and compares the IDs it gets in their order. Stream bytes serve as a picture of the whole state,
 * which shows whether a failed load changed anything. The upstream test runs against a local HTTP
 * server whose answer it changes between calls.
 */
#include "newsservice/VqNewsManager.h"

#include <gtest/gtest.h>

#include "newsservice/tests/NewsFixture.h"
#include "base/core/settings/SysDir.h"
#include "testsupport/GoldenFile.h"
#include "testsupport/TestHttpServer.h"

using news_test::ClassifyIds;
using news_test::MakeFixture;
using news_test::NewsIds;
using news_test::TypeIds;
using Ids = std::vector<int32_t>;

namespace {

// Returns a copy of the bytes, since the stream they are taken from ends with this function.
std::string StreamBytes(TVqNewsManager& m) {
  TMemoryStream stream;
  m.SaveToStream(stream);
  return std::string(stream.View());
}

void LoadBytes(TVqNewsManager& m, const std::string& bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), bytes.size());
  // Writing leaves the position at the end; without going back to the start the load would find
  // nothing to read.
  stream.SetPosition(0);
  m.LoadFromStream(stream);
}

}  // namespace

TEST(VqNewsManager, ClassifysFollowTheAreaRule) {
  auto m = MakeFixture();
  struct Case {
    const char* area;
    Ids classifys;
  } cases[] = {
      {"", {1, 2, 3, 7}},
      {"BJ", {1, 2, 7}},  // a classify without area belongs to every area
      {"SH", {1, 3, 7}},
      {"bj", {1, 7}},  // exact comparison
  };
  for (const Case& c : cases) {
    TVqNewsClassifyList list;
    EXPECT_EQ(m->GetVqNewsClassifys(c.area, list, 0), int32_t(c.classifys.size())) << c.area;
    EXPECT_EQ(ClassifyIds(list), c.classifys) << c.area;
    // With option 0 only the classifys themselves are filled in, and their type lists stay empty.
    EXPECT_EQ(list.Item(0)->NewsTypeList.Count(), 0);
  }
  // Option 1 nests each classify's types of the area, each with its news.
  TVqNewsClassifyList nested;
  // For SH classify 1 holds only type 10 with its one news, hence NewsNums 1. The call without an
  // area below also brings type 11.
  m->GetVqNewsClassifys("SH", nested, 1);
  EXPECT_EQ(TypeIds(nested.Item(0)->NewsTypeList), Ids({10}));
  EXPECT_EQ(NewsIds(nested.Item(0)->NewsTypeList.Item(0)->NewsList), Ids({1}));
  EXPECT_EQ(nested.Item(0)->NewsNums, 1);
  TVqNewsClassifyList all;
  m->GetVqNewsClassifys(all, 1);
  EXPECT_EQ(TypeIds(all.Item(0)->NewsTypeList), Ids({10, 11}));
}

// The counts are added to what the caller's record already holds, while the type list is filled
// anew on each call. A caller who reuses a record has to reset the counts.
TEST(VqNewsManager, TypesOfAClassifyAddTheirCounts) {
  auto m = MakeFixture();
  TVqNewsClassifyrec rec;
  rec.ClassifyID = 1;
  rec.NewsNums = 5;  // not reset first
  EXPECT_EQ(m->GetVqNewsTypes("", rec, 1), 2);
  EXPECT_EQ(TypeIds(rec.NewsTypeList), Ids({10, 11}));
  // 5 from before, plus one news each in types 10 and 11, makes 7.
  EXPECT_EQ(rec.NewsNums, 7);      // one news in each type
  EXPECT_EQ(rec.LastNewsNums, 1);  // news 2 is viewed
  // The list held 10 and 11 from the first call and now holds 10 alone, so old entries are
  // dropped. Option 0 leaves out the news of the type.
  EXPECT_EQ(m->GetVqNewsTypes("SH", rec, 0), 1);
  EXPECT_EQ(TypeIds(rec.NewsTypeList), Ids({10}));
  EXPECT_EQ(rec.NewsTypeList.Item(0)->NewsList.Count(), 0);

  TVqNewsClassifyrec none;  // classify 0: no types
  EXPECT_EQ(m->GetVqNewsTypes("", none, 1), 0);
  EXPECT_EQ(none.NewsTypeList.Count(), 0);
}

// A type belongs to a classify either as its own or by listing the ID in AddClassifyIDs. Items are
// compared whole, so "17" does not match 7.
TEST(VqNewsManager, TypesInSoftScanAddClassifyIDsUpToTheFirstEmptyItem) {
  auto m = MakeFixture();
  TVqNewsClassifyrec rec;
  rec.ClassifyID = 7;
  EXPECT_EQ(m->GetVqNewsTypesInSoft(rec, 1), 2);
  // 12 lists "5,7"; 13 lists "5,,7" (the empty item ends the scan); 14 lists "17"; 15 is own.
  EXPECT_EQ(TypeIds(rec.NewsTypeList), Ids({12, 15}));
  EXPECT_EQ(NewsIds(rec.NewsTypeList.Item(0)->NewsList), Ids({4}));
  // One news from type 12 and one from type 15.
  EXPECT_EQ(rec.NewsNums, 2);
  rec.ClassifyID = 5;
  // In "5,,7" the 5 stands before the empty item, so type 13 is found for classify 5 although it
  // was not for 7.
  EXPECT_EQ(m->GetVqNewsTypesInSoft(rec, 0), 2);
  EXPECT_EQ(TypeIds(rec.NewsTypeList), Ids({12, 13}));
}

TEST(VqNewsManager, NewsOfATypeCountTheUnviewed) {
  auto m = MakeFixture();
  TVqNewsTypeRec type;
  type.NewsTypeID = 10;
  type.LastNewsNums = 3;
  EXPECT_EQ(m->GetVqNewses(type), 1);
  EXPECT_EQ(NewsIds(type.NewsList), Ids({1}));
  EXPECT_EQ(type.NewsNums, 1);
  // The one unviewed news is added to the 3 set above. The call for type 11 leaves the 4 as it is.
  EXPECT_EQ(type.LastNewsNums, 4);
  type.NewsTypeID = 11;
  EXPECT_EQ(m->GetVqNewses(type), 1);
  EXPECT_EQ(type.LastNewsNums, 4);  // news 2 is viewed
  // The answer is a copy: changing it leaves the cache alone.
  type.NewsList.Item(0)->Title = "changed";
  EXPECT_EQ(m->GetVqNewsRec(2)->Title, "北京市材料价格");
}

// The start is exclusive: only news with a higher ID are returned, so 2 gives 3 and 4, and 4 gives
// none. News without an area are listed for every area, which is why the unknown "XX" still gets 1
// and 4.
TEST(VqNewsManager, LastNewsAndAreas) {
  auto m = MakeFixture();
  struct Case {
    const char* area;
    int32_t start;
    Ids news;
  } cases[] = {
      {"", 0, {1, 2, 3, 4}}, {"BJ", 0, {1, 2, 4}}, {"", 2, {3, 4}},
      {"SH", 1, {3, 4}},     {"", 4, {}},         {"XX", -5, {1, 4}},
  };
  for (const Case& c : cases) {
    TVqNewsList list;
    EXPECT_EQ(m->GetLastVqNewses(c.area, c.start, list), int32_t(c.news.size()));
    EXPECT_EQ(NewsIds(list), c.news) << c.area << " " << c.start;
  }
  TVqNewsList any;
  EXPECT_EQ(m->GetLastVqNewses(3, any), 1);
  TVqNewsAreaList areas;
  EXPECT_EQ(m->GetVqNewsAreaes(areas), 2);
  EXPECT_EQ(areas.Item(1)->AreaName, "上海");
}

// A key matches as text, ignoring letter case, or by the initials of the Chinese characters; parts
// split by a blank must follow in that order. Title and description are searched as one text, so a
// key may span the place where they meet. The area rule is stricter than in GetLastVqNewses: news
// 1 is listed there for BJ but not found here.
TEST(VqNewsManager, SearchByTextAndInitials) {
  auto m = MakeFixture();
  struct Case {
    const char* key;
    const char* area;
    int32_t classify;
    Ids news;
    int32_t unviewed;
  } cases[] = {
      {"zj", "", -1, {1, 3}, 2},     // 工程造价… by initials, "ZJ tools" by text
      {"zj", "BJ", -1, {}, 0},       // news 1 has no area: not found for a given area
      {"zj", "SH", -1, {3}, 1},
      {"价格", "", -1, {2}, 0},
      {"bj cl", "", -1, {2}, 0},     // 北京市材料价格: parts in order
      {"cl bj", "", -1, {}, 0},
      {"zj", "", 7, {3}, 1},         // classify 7
      {"价", "", 7, {2}, 0},         // news 2 lists 7 in AddClassifyIDs
      {"SOFTWARE", "", -1, {3}, 1},  // letter case ignored
      {"指数本月", "", -1, {}, 0},   // title and description run together: 指数发布本月指数
      {"发布本月", "", -1, {1}, 1},
      {"", "", -1, {}, 0},           // an empty key matches nothing
  };
  for (const Case& c : cases) {
    TVqNewsList list;
    // An impossible count, so that a search that finds nothing is seen to write 0.
    int32_t unviewed = -7;
    EXPECT_EQ(m->SearchVqNewses(c.area, c.classify, c.key, list, unviewed), int32_t(c.news.size()))
        << c.key;
    EXPECT_EQ(NewsIds(list), c.news) << c.key << " " << c.area << " " << c.classify;
    EXPECT_EQ(unviewed, c.unviewed) << c.key;
  }
}

// Every update gives the item the next number, one above the highest so far, and returns it. The
// fixture's 造价 starts with 1, the three spellings of Steel share one item that goes from 2 to 4,
// and searching 造价 again makes it 5. The history lists the highest number first.
TEST(VqNewsManager, SearchHistoryIgnoresLetterCase) {
  auto m = MakeFixture();
  EXPECT_EQ(m->UpdateSearchItem("Steel"), 2);
  EXPECT_EQ(m->UpdateSearchItem("STEEL"), 3);
  EXPECT_EQ(m->UpdateSearchItem("steel"), 4);
  EXPECT_EQ(m->UpdateSearchItem("造价"), 5);
  TVqNewsSearchList history;
  EXPECT_EQ(m->GetSearchItems(history), 2);
  EXPECT_EQ(history.Item(0)->ItemName, "造价");
  EXPECT_EQ(history.Item(0)->SortXh, 5);
  EXPECT_EQ(history.Item(1)->ItemName, "Steel");  // named as first written
  EXPECT_EQ(history.Item(1)->SortXh, 4);
  EXPECT_EQ(m->MaxSortSearchXh(), 5);
  ASSERT_NE(m->GetSearchItem("sTEEL"), nullptr);
  EXPECT_EQ(m->GetSearchItem("iron"), nullptr);
}

TEST(VqNewsManager, ViewSortsFromUpstreamResortTheNews) {
  TVqNewsManager m;
  TVqNewsList news;
  news_test::AddNews(news, 12, 1, 1, 1, "", false, "a", "");
  news_test::AddNews(news, 15, 1, 1, 1, "", false, "b", "");
  m.AppendVqNewses(news);
  EXPECT_EQ(m.GetVqNewsIDs(), "12,15");
  // Each item is ID=views,order key. News 15 gets 9 and news 12 gets 3, and the higher key comes
  // first, so the order turns round.
  m.UpdateVqNewsViewSorts("12=40,3;15=2,9");
  EXPECT_EQ(m.GetVqNewsIDs(), "15,12");
  EXPECT_EQ(m.GetVqNewsRec(12)->ViewNums, 40);
  EXPECT_EQ(m.GetVqNewsRec(15)->Sort, 9);

  auto f = MakeFixture();
  // Items up to the first empty one; unknown IDs and bad numbers count as 0.
  f->UpdateVqNewsViewSorts("2=100,5;1=x,60;99=1,1;;3=7,70");
  // News 1 now has key 60, news 3 keeps 30 and news 2 falls to 5, so it goes last. The item for
  // news 3 comes after the empty one and is not read.
  EXPECT_EQ(f->GetVqNewsIDs(), "1,3,4,2");
  EXPECT_EQ(f->GetVqNewsRec(1)->ViewNums, 0);
  EXPECT_EQ(f->GetVqNewsRec(2)->ViewNums, 100);
  EXPECT_EQ(f->GetVqNewsRec(3)->Sort, 30);
  // An item with no numbers still counts for its ID and sets the order key to 0.
  f->UpdateVqNewsViewSorts("4");
  EXPECT_EQ(f->GetVqNewsRec(4)->Sort, 0);
  EXPECT_EQ(TVqNewsManager().GetVqNewsIDs(), "");
}

// Appending does not look for IDs already present: the cache then holds both records, and lookups
// by ID as well as view counts go to the last one.
TEST(VqNewsManager, RepeatedIdsAndViewCounts) {
  auto m = MakeFixture();
  TVqNewsList again;
  news_test::AddNews(again, 3, 10, 15, 7, "", false, "dup", "");
  m->AppendVqNewses(again);
  // The caller's list is emptied, because its records now belong to the cache.
  EXPECT_EQ(again.Count(), 0);  // taken over
  EXPECT_EQ(m->GetVqNewsIDs(), "1,2,3,4,3");
  EXPECT_EQ(m->MaxNewsID(), 4);
  EXPECT_EQ(m->GetVqNewsRec(3)->Title, "dup");  // the last one of an ID
  m->UpdateVqNewsViewNums(3);
  EXPECT_TRUE(m->GetVqNewsRec(3)->IsView);
  EXPECT_EQ(m->GetVqNewsRec(3)->ViewNums, 1);
  m->UpdateVqNewsViewNums(99);  // absent: nothing
  EXPECT_EQ(m->GetVqNewsRec(99), nullptr);
}

// An equal version is refused just like an older one: a changed list sent again as version 5 has
// no effect, and the same change as version 6 is taken. The three kinds of list follow the same
// rule.
TEST(VqNewsManager, ListsAreReplacedOnlyByANewerVersion) {
  auto m = MakeFixture();
  auto same = news_test::FixtureAreas(5);
  same->Item(0)->AreaName = "changed";
  EXPECT_FALSE(m->ReplaceVqAreaes(same));
  TVqNewsAreaList areas;
  m->GetVqNewsAreaes(areas);
  EXPECT_EQ(areas.Item(0)->AreaName, "北京");
  auto newer = news_test::FixtureAreas(6);
  newer->Item(0)->AreaName = "changed";
  EXPECT_TRUE(m->ReplaceVqAreaes(newer));
  m->GetVqNewsAreaes(areas);
  EXPECT_EQ(areas.Item(0)->AreaName, "changed");
  EXPECT_EQ(m->VqNewsAreaVer(), 6);

  auto classifys = news_test::FixtureClassifys(2);
  EXPECT_FALSE(m->ReplaceVqNewsClassifys(classifys));
  classifys = news_test::FixtureClassifys(9);
  EXPECT_TRUE(m->ReplaceVqNewsClassifys(classifys));
  EXPECT_EQ(m->NewsClassifyVer(), 9);
  auto types = news_test::FixtureTypes(4);
  EXPECT_FALSE(m->ReplaceVqNewsTypes(types));
  EXPECT_EQ(m->NewsTypeVer(), 4);
}

// The layout has no room for reordering: a header packet, then classifys, types, news, areas and
// search history, then five integers. Files already saved depend on this order.
TEST(VqNewsManager, StreamFormInItsOrder) {
  auto m = MakeFixture();
  std::string bytes = StreamBytes(*m);
  // An independent reading of the layout.
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), bytes.size());
  stream.SetPosition(0);
  TDataPacket header;
  TVqNewsClassifyList classifys;
  TVqNewsTypeList types;
  TVqNewsList news;
  TVqNewsAreaList areas;
  TVqNewsSearchList searchs;
  header.LoadFromStream(stream);
  classifys.LoadFromStream(stream);
  types.LoadFromStream(stream);
  news.LoadFromStream(stream);
  areas.LoadFromStream(stream);
  searchs.LoadFromStream(stream);
  int32_t numbers[5];
  for (int32_t& n : numbers) StreamReadInt(stream, n);
  // Nothing may follow the five integers.
  EXPECT_EQ(stream.Remaining(), 0);
  EXPECT_EQ(ClassifyIds(classifys), Ids({1, 2, 3, 7}));
  EXPECT_EQ(classifys.VqNewsClassifyVer, 3);
  EXPECT_EQ(TypeIds(types), Ids({10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(NewsIds(news), Ids({1, 2, 3, 4}));
  EXPECT_EQ(areas.VqNewsAreaVer, 5);
  EXPECT_EQ(searchs.Item(0)->ItemName, "造价");
  // The highest news ID and the type version are both 4; the others are classify version 3, area
  // version 5 and the highest search number, 1.
  EXPECT_EQ(std::vector<int32_t>(numbers, numbers + 5), Ids({4, 3, 4, 5, 1}));

  TVqNewsManager copy;
  LoadBytes(copy, bytes);
  EXPECT_EQ(copy.GetXMLText(), m->GetXMLText());
  // Saving the loaded copy gives the same bytes again, so nothing is lost or changed on the way.
  EXPECT_EQ(StreamBytes(copy), bytes);
}

// The stream is cut at every possible length, from 0 bytes to one short of the whole. Each load
// has to throw and leave the target untouched, so loading must not put anything into the cache
// before all of it has been read.
TEST(VqNewsManager, TruncatedStreamLeavesTheCacheAsItWas) {
  auto m = MakeFixture();
  std::string bytes = StreamBytes(*m);
  TVqNewsManager target;
  TVqNewsList one;
  // The target starts with content of its own, so that a partial load or an unwanted clearing
  // would show.
  news_test::AddNews(one, 77, 1, 1, 1, "", false, "kept", "");
  target.AppendVqNewses(one);
  target.UpdateSearchItem("kept");
  std::string before = StreamBytes(target);
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_THROW(LoadBytes(target, bytes.substr(0, n)), EStreamError) << n;
    // Stops at the first difference, as later passes would compare against a cache that has
    // already changed.
    ASSERT_EQ(StreamBytes(target), before) << n;
  }
  LoadBytes(target, bytes);
  EXPECT_EQ(target.GetVqNewsIDs(), "1,2,3,4");
}

TEST(VqNewsManager, XmlFormRoundTripsAndSortsTheNews) {
  auto m = MakeFixture();
  std::string xml = m->GetXMLText();
  EXPECT_NE(xml.find("MaxNewsID=\"4\""), std::string::npos);
  EXPECT_NE(xml.find("<VqNewsClassifys"), std::string::npos);
  EXPECT_NE(xml.find("<VqNewsSearchs"), std::string::npos);
  TVqNewsManager copy;
  copy.SetXMLText(xml);
  EXPECT_EQ(copy.GetXMLText(), xml);
  EXPECT_EQ(copy.NewsTypeVer(), 4);
  // Reading the XML form sorts the news.
  std::string unsorted = xml;
  size_t at = unsorted.find("Sort=\"50\"");
  ASSERT_NE(at, std::string::npos);
  // The blank keeps the replacement at nine characters. News 1 drops from key 50 to 1 and
  // therefore moves from first to last.
  unsorted.replace(at, 9, "Sort=\"1\" ");
  copy.SetXMLText(unsorted);
  EXPECT_EQ(copy.GetVqNewsIDs(), "2,3,4,1");
  TVqNewsManager empty;
  // An empty cache leaves the MaxNewsID attribute out of its XML.
  EXPECT_EQ(empty.GetXMLText().find("MaxNewsID"), std::string::npos);
}

TEST(VqNewsManager, ClearAndAssign) {
  auto m = MakeFixture();
  TVqNewsManager copy;
  copy.AssignFrom(m.get());
  EXPECT_EQ(copy.GetXMLText(), m->GetXMLText());
  // Clearing the source afterwards shows that the copy has its own records. The versions go back
  // to 0 as well, so the cache does not hold on to versions of lists it no longer has.
  m->Clear();
  EXPECT_EQ(m->GetVqNewsIDs(), "");
  EXPECT_EQ(m->MaxNewsID(), 0);
  EXPECT_EQ(m->NewsClassifyVer() + m->NewsTypeVer() + m->VqNewsAreaVer(), 0);
  EXPECT_EQ(m->MaxSortSearchXh(), 0);
  EXPECT_EQ(copy.MaxNewsID(), 4);
}

// A missing file and a damaged one are treated differently: the first is a normal first start and
// leaves the cache empty, the second throws and keeps what was loaded before.
TEST(VqNewsManager, CacheFile) {
  testing_support::TempFolder folder;
  auto m = MakeFixture(folder.Path());
  EXPECT_EQ(m->DefFile(), folder / "vqNewsManager.DTA");
  EXPECT_EQ(TVqNewsManager().DefFile(), SysDir().Work() + "vqNewsManager.DTA");
  TVqNewsManager loaded;
  loaded.SetDefFile(m->DefFile());
  loaded.LoadData();  // no file yet: stays empty
  EXPECT_EQ(loaded.MaxNewsID(), 0);
  m->SaveData();
  loaded.LoadData();
  EXPECT_EQ(loaded.GetXMLText(), m->GetXMLText());
  // A damaged file raises and leaves the cache as it was.
  std::string bytes = testing_support::ReadTextFile(m->DefFile());
  testing_support::WriteTextFile(m->DefFile(), bytes.substr(0, bytes.size() / 2));
  EXPECT_THROW(loaded.LoadData(), EStreamError);
  EXPECT_EQ(loaded.GetVqNewsIDs(), "1,2,3,4");
  // A save into a folder that cannot be made raises.
  m->SetDefFile(folder / "vqNewsManager.DTA/inside");
  EXPECT_THROW(m->SaveData(), EStreamError);
}

TEST(VqNewsManager, ViewCountGoesUpstreamFirst) {
  news_test::TServiceSettings settings;
  std::string answer;
  int status = 200;
  // The handler holds status and answer by reference, so assigning them below changes the next
  // reply.
  TTestHttpServer upstream([&](const TTestHttpServer::TRequest&) {
    TTestHttpServer::TReply reply;
    reply.Status = status;
    reply.Body = answer;
    return reply;
  });
  auto m = MakeFixture();
  // No upstream address: false, nothing counted.
  EXPECT_FALSE(m->AppendNewsViewNums(1));
  EXPECT_EQ(m->GetVqNewsRec(1)->ViewNums, 0);
  EXPECT_TRUE(upstream.Requests().empty());

  // From here on the calls reach the test server; the one before the address was set sent no
  // request.
  settings.Set("VqNewsServerURL", upstream.Url("/VqNewsSvr"));
  answer = "<?xml version=\"1.0\"?><boolean>true</boolean>";
  EXPECT_TRUE(m->AppendNewsViewNums(1));
  EXPECT_EQ(m->GetVqNewsRec(1)->ViewNums, 1);
  EXPECT_TRUE(m->GetVqNewsRec(1)->IsView);
  ASSERT_EQ(upstream.Requests().size(), 1u);
  EXPECT_EQ(upstream.Requests()[0].Path, "/VqNewsSvr/AppendNewsViewNums");
  EXPECT_EQ(upstream.Requests()[0].Body, "NewsID=1");

  // A successful request counts locally whatever the upstream answered.
  answer = "<boolean>false</boolean>";
  EXPECT_FALSE(m->AppendNewsViewNums(1));
  EXPECT_EQ(m->GetVqNewsRec(1)->ViewNums, 2);
  // A failed request or an error answer counts nothing.
  status = 500;
  EXPECT_FALSE(m->AppendNewsViewNums(1));
  status = 200;
  answer = "<Error_Result><Code>-3</Code><Msg>no</Msg></Error_Result>";
  EXPECT_FALSE(m->AppendNewsViewNums(1));
  // Still 2: neither the call with status 500 nor the one with the error answer was counted.
  EXPECT_EQ(m->GetVqNewsRec(1)->ViewNums, 2);
}

TEST(VqNewsManager, SearchHistoryIsBounded) {
  auto m = MakeFixture();  // holds "造价" with SortXh 1
  std::string longest, tooLong;
  // The limit counts characters and not bytes: 价 takes three bytes in UTF-8, yet a text of exactly
  // this many characters is accepted.
  for (size_t i = 0; i < kMaxSearchTextChars; ++i) longest += "价";
  tooLong = longest + "a";
  EXPECT_EQ(m->UpdateSearchItem(tooLong), 0);  // not recorded
  // Gets number 2, so the refused text before it used none up.
  EXPECT_EQ(m->UpdateSearchItem(longest), 2);
  EXPECT_EQ(m->VqNewsSearchs().Count(), 2);

  // At the limit, the item searched least recently goes first.
  for (int32_t i = 2; i < kMaxSearchItems; ++i) m->UpdateSearchItem("key " + std::to_string(i));
  ASSERT_EQ(m->VqNewsSearchs().Count(), kMaxSearchItems);
  // Without this search 造价 would be the oldest item. Now the longest text is, so "one more" pushes
  // that out, and "and another" pushes out "key 2".
  m->UpdateSearchItem("造价");  // searched again: now the most recent
  m->UpdateSearchItem("one more");
  EXPECT_EQ(m->VqNewsSearchs().Count(), kMaxSearchItems);
  EXPECT_NE(m->GetSearchItem("造价"), nullptr);
  EXPECT_EQ(m->GetSearchItem(longest), nullptr);  // the oldest left
  EXPECT_NE(m->GetSearchItem("one more"), nullptr);
  m->UpdateSearchItem("and another");
  EXPECT_EQ(m->GetSearchItem("key 2"), nullptr);
  EXPECT_NE(m->GetSearchItem("key 3"), nullptr);
}

TEST(VqNewsManager, LoadingBringsAnOldHistoryWithinItsBounds) {
  testing_support::TempFolder folder;
  TVqNewsManager old;
  old.SetDefFile(folder / "vqNewsManager.DTA");
  // A history written before it had bounds: 10,005 items, three of them too long.
  for (int32_t i = 0; i < kMaxSearchItems + 5; ++i) {
    // The items go straight into the list, since UpdateSearchItem would apply the limits that this
    // history is meant to exceed.
    auto* item = static_cast<TVqNewsSearchRec*>(old.VqNewsSearchs().AddNew());
    // The long ones are i = 1, 5001 and 10001.
    item->ItemName = i % 5000 == 1 ? std::string(300, 'x') + std::to_string(i)
                                   : "item " + std::to_string(i);
    item->SortXh = kMaxSearchItems + 5 - i;  // the first is the newest
  }
  old.SaveData();
  TVqNewsManager m;
  m.SetDefFile(old.DefFile());
  m.LoadData();
  // Of 10,005 items the three long ones go first, which leaves 10,002. The two with the lowest
  // numbers, 10004 with SortXh 1 and 10003 with 2, then go to reach 10,000.
  EXPECT_EQ(m.VqNewsSearchs().Count(), kMaxSearchItems);
  EXPECT_NE(m.GetSearchItem("item 0"), nullptr);
  EXPECT_NE(m.GetSearchItem("item 10002"), nullptr);
  EXPECT_EQ(m.GetSearchItem("item 10003"), nullptr);  // the oldest went
  EXPECT_EQ(m.GetSearchItem("item 10004"), nullptr);
}

// Only names that begin with the cache file's own name followed by ".~" are removed, whatever they
// contain. The cache file and temporary files of other names stay.
TEST(VqNewsManager, StaleTemporaryFilesOfTheCacheAreRemoved) {
  testing_support::TempFolder folder;
  TVqNewsManager m;
  m.SetDefFile(folder / "vqNewsManager.DTA");
  testing_support::WriteTextFile(folder / "vqNewsManager.DTA.~4242_0", "half a save");
  testing_support::WriteTextFile(folder / "vqNewsManager.DTA.~4242_1", "");
  testing_support::WriteTextFile(folder / "vqNewsManager.DTA", "kept");
  testing_support::WriteTextFile(folder / "other.DTA.~1_0", "not ours");
  EXPECT_EQ(m.RemoveStaleTempFiles(), 2);
  EXPECT_FALSE(std::filesystem::exists(folder / "vqNewsManager.DTA.~4242_0"));
  EXPECT_TRUE(std::filesystem::exists(folder / "vqNewsManager.DTA"));
  EXPECT_TRUE(std::filesystem::exists(folder / "other.DTA.~1_0"));
}

// The cache's stream and XML bytes kept as golden data (regenerate: testsupport/GoldenFile.h).
TEST(VqNewsManager, FormsMatchTheGoldenBytes) {
  auto m = MakeFixture();
  // The ID and the unique text are set to fixed values, so that both forms contain them and can be
  // compared with stored bytes.
  m->SetID(3);
  m->SetUniqIDStr("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}");
  // The binary stream is written as hex and the XML as a line of text, so both fit in one golden
  // text file.
  std::string text = "== stream\n" + testsupport::GoldenHex(StreamBytes(*m));
  text += "== xml\n" + testsupport::GoldenLine(m->XMLText());
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/news_manager.golden", text));
}
