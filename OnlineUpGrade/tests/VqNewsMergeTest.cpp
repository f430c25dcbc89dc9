#include "OnlineUpGrade/VqNewsMerge.h"
#include "OnlineUpGrade/VqNewsEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testsupport/TestFolders.h"

namespace {

TVqNewsTypeRec* AddType(TVqNewsClassifyrec& c, int32_t id, int32_t unread, int32_t total) {
  auto* t = static_cast<TVqNewsTypeRec*>(c.NewsTypeList.AddNew());
  t->NewsTypeID = id;
  t->LastNewsNums = unread;
  t->NewsNums = total;
  return t;
}

void AddNews(TVqNewsList& list, int32_t id, int32_t type) {
  auto* n = static_cast<TVqNewsRec*>(list.AddNew());
  n->NewsId = id;
  n->NewsTypeID = type;
  n->Title = "新闻" + std::to_string(id);
}

std::vector<int32_t> Ids(const TVqNewsList& list) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < list.Count(); ++i) ids.push_back(list.Item(i)->NewsId);
  return ids;
}

// Types 10 (2 unread of 5) and 11 (0 of 3); the classify's own counts are stale on purpose.
struct MergeTest : ::testing::Test {
  void SetUp() override {
    AddType(Classify, 10, 2, 5);
    AddType(Classify, 11, 0, 3);
    Classify.LastNewsNums = 99;
    Classify.NewsNums = 99;
  }
  TVqNewsClassifyrec Classify;
};

TEST_F(MergeTest, AppendsCopiesInListOrderAndTotalsAreTheSums) {
  TVqNewsList fresh;
  AddNews(fresh, 7, 11);
  AddNews(fresh, 5, 10);
  AddNews(fresh, 6, 11);
  AddNews(fresh, 8, 99);  // a type the classify does not hold: not shown
  AddType(Classify, kSearchNewsTypeID, 4, 4);  // search results: not in the totals
  EXPECT_EQ(AppendLastVqNewsToClassify(Classify, fresh), 3);
  const TVqNewsTypeRec& t10 = *Classify.NewsTypeList.Item(0);
  const TVqNewsTypeRec& t11 = *Classify.NewsTypeList.Item(1);
  EXPECT_EQ(Ids(t10.NewsList), std::vector<int32_t>({5}));
  EXPECT_EQ(Ids(t11.NewsList), std::vector<int32_t>({7, 6}));
  EXPECT_EQ(t10.LastNewsNums, 3);
  EXPECT_EQ(t10.NewsNums, 6);
  EXPECT_EQ(t11.LastNewsNums, 2);
  EXPECT_EQ(t11.NewsNums, 5);
  EXPECT_EQ(Classify.LastNewsNums, 3 + 2);
  EXPECT_EQ(Classify.NewsNums, 6 + 5);
  // Copies: the merged items survive the list they came from.
  fresh.Clear();
  EXPECT_EQ(t11.NewsList.Item(0)->Title, "新闻7");
}

TEST_F(MergeTest, EmptyListChangesNothing) {
  TVqNewsList empty;
  EXPECT_EQ(AppendLastVqNewsToClassify(Classify, empty), 0);
  EXPECT_EQ(Classify.LastNewsNums, 99);
  EXPECT_EQ(Classify.NewsNums, 99);
  EXPECT_EQ(Classify.NewsTypeList.Item(0)->LastNewsNums, 2);
}

TEST_F(MergeTest, OneType) {
  TVqNewsList fresh;
  AddNews(fresh, 1, 11);
  AddNews(fresh, 2, 10);
  EXPECT_EQ(AppendLastVqNewsToType(*Classify.NewsTypeList.Item(1), fresh), 1);
  EXPECT_EQ(Classify.NewsTypeList.Item(1)->NewsNums, 4);
  EXPECT_EQ(Classify.NewsTypeList.Item(0)->NewsNums, 5);
}

// A type held twice gets copies of its own (not shared records); a type's own news list merged
// into it is copied once, up to its old end.
TEST_F(MergeTest, TypeHeldTwiceAndOwnListMergedIn) {
  TVqNewsTypeRec* twin = AddType(Classify, 11, 1, 1);
  TVqNewsList fresh;
  AddNews(fresh, 7, 11);
  AddNews(fresh, 8, 10);
  AddNews(fresh, 9, 11);
  EXPECT_EQ(AppendLastVqNewsToClassify(Classify, fresh), 5);
  const TVqNewsTypeRec& t11 = *Classify.NewsTypeList.Item(1);
  EXPECT_EQ(Ids(t11.NewsList), std::vector<int32_t>({7, 9}));
  EXPECT_EQ(Ids(twin->NewsList), std::vector<int32_t>({7, 9}));
  EXPECT_NE(twin->NewsList.Item(0), t11.NewsList.Item(0));
  EXPECT_EQ(twin->LastNewsNums, 3);
  EXPECT_EQ(Classify.LastNewsNums, 3 + 2 + 3);
  EXPECT_EQ(Classify.NewsNums, 6 + 5 + 3);

  EXPECT_EQ(AppendLastVqNewsToType(*twin, twin->NewsList), 2);
  EXPECT_EQ(Ids(twin->NewsList), std::vector<int32_t>({7, 9, 7, 9}));
  EXPECT_EQ(AppendLastVqNewsToClassify(Classify, twin->NewsList), 8);
  EXPECT_EQ(twin->NewsList.Count(), 8);
}

TEST(VqNewsEnv, RoundTripMissingAndDamagedFiles) {
  testing_support::TempFolder folder;
  const std::string file = (folder / "VqNews.Env");
  TVqNewsEnvRec rec;
  rec.AreaCode = "BJ";
  rec.AreaName = "北京";
  rec.CurNewsType = 12;
  ASSERT_TRUE(SaveVqNewsEnv(rec, file));
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("encoding=\"gb2312\""), std::string::npos);
  EXPECT_NE(text.find("AreaCode=\"BJ\""), std::string::npos);
  EXPECT_EQ(text.find("CurNewsClassify"), std::string::npos);  // 0 is not written

  TVqNewsEnvRec back;
  EXPECT_TRUE(LoadVqNewsEnv(back, file));
  EXPECT_EQ(back.AreaCode, "BJ");
  EXPECT_EQ(back.AreaName, "北京");
  EXPECT_EQ(back.CurNewsType, 12);

  TVqNewsEnvRec missing;
  EXPECT_FALSE(LoadVqNewsEnv(missing, folder / "none.Env"));
  EXPECT_TRUE(missing.AreaCode.empty());

  for (std::string damaged : {std::string("<VqDataPacket><TVqNewsEnvRec AreaCode=\"X"), std::string("\x01\x02garbage")}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
    TVqNewsEnvRec got;
    got.AssignFrom(&back);
    LoadVqNewsEnv(got, file);
    EXPECT_TRUE(got.AreaCode.empty()) << damaged;
    EXPECT_EQ(got.CurNewsType, 0) << damaged;
  }
  // A folder in the way: the save fails and says so.
  EXPECT_FALSE(SaveVqNewsEnv(rec, folder.Path()));
}

}  // namespace
