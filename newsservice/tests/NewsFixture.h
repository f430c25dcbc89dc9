// A small news cache for the tests, readable at a glance:
//   areas       BJ, SH (version 5)
//   classifies  1 (no area), 2 (BJ), 3 (SH), 7 (no area)            version 3
//   types       10 of 1 (no area), 11 of 1 (BJ), 12 of 3 listing "5,7", 13 of 3 listing
//               "5,,7", 14 of 3 listing "17", 15 of 7                version 4
//   news        id  sort type classify area  viewed  title / description
//               1   50   10   1        -     no      工程造价指数发布 / 本月指数
//               2   40   11   2 (+7)   BJ    yes     北京市材料价格 / 信息价
//               3   30   15   7        SH    no      Software update / ZJ tools
//               4   20   12   3        -     no      定额解释 / 人工费调整
//   MaxNewsID 4; search history "造价" (SortXh 1)
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "newsservice/VqNewsManager.h"

namespace news_test {

inline void AddClassify(TVqNewsClassifyList& list, int32_t id, const std::string& name,
                        const std::string& area) {
  auto* c = static_cast<TVqNewsClassifyrec*>(list.AddNew());
  c->ClassifyID = id;
  c->ClassifyName = name;
  c->AreaCode = area;
  c->Sort = id;
}

inline void AddType(TVqNewsTypeList& list, int32_t classify, int32_t id, const std::string& area,
                    const std::string& addIds = "") {
  auto* t = static_cast<TVqNewsTypeRec*>(list.AddNew());
  t->ClassifyID = classify;
  t->NewsTypeID = id;
  t->TypeName = "类型" + std::to_string(id);
  t->AreaCode = area;
  t->AddClassifyIDs = addIds;
}

inline TVqNewsRec& AddNews(TVqNewsList& list, int32_t id, int32_t sort, int32_t type,
                           int32_t classify, const std::string& area, bool viewed,
                           const std::string& title, const std::string& describe) {
  auto* n = static_cast<TVqNewsRec*>(list.AddNew());
  n->NewsId = id;
  n->Sort = sort;
  n->NewsTypeID = type;
  n->ClassifyID = classify;
  n->AreaCode = area;
  n->IsView = viewed;
  n->Title = title;
  n->Describe = describe;
  n->NewsUrl = "http://news.example/" + std::to_string(id);
  return *n;
}

inline std::unique_ptr<TVqNewsAreaList> FixtureAreas(int32_t version = 5) {
  auto list = std::make_unique<TVqNewsAreaList>();
  for (auto [code, name] : {std::pair{"BJ", "北京"}, std::pair{"SH", "上海"}}) {
    auto* a = static_cast<TVqNewsAreaRec*>(list->AddNew());
    a->AreaCode = code;
    a->AreaName = name;
  }
  list->VqNewsAreaVer = version;
  return list;
}

inline std::unique_ptr<TVqNewsClassifyList> FixtureClassifys(int32_t version = 3) {
  auto list = std::make_unique<TVqNewsClassifyList>();
  AddClassify(*list, 1, "政策法规", "");
  AddClassify(*list, 2, "造价信息", "BJ");
  AddClassify(*list, 3, "地方动态", "SH");
  AddClassify(*list, 7, "软件", "");
  list->VqNewsClassifyVer = version;
  return list;
}

inline std::unique_ptr<TVqNewsTypeList> FixtureTypes(int32_t version = 4) {
  auto list = std::make_unique<TVqNewsTypeList>();
  AddType(*list, 1, 10, "");
  AddType(*list, 1, 11, "BJ");
  AddType(*list, 3, 12, "", "5,7");
  AddType(*list, 3, 13, "", "5,,7");
  AddType(*list, 3, 14, "", "17");
  AddType(*list, 7, 15, "");
  list->VqNewsTypeVer = version;
  return list;
}

inline void FillFixture(TVqNewsManager& m) {
  auto areas = FixtureAreas();
  auto classifys = FixtureClassifys();
  auto types = FixtureTypes();
  m.ReplaceVqAreaes(areas);
  m.ReplaceVqNewsClassifys(classifys);
  m.ReplaceVqNewsTypes(types);
  TVqNewsList news;
  AddNews(news, 3, 30, 15, 7, "SH", false, "Software update", "ZJ tools");
  AddNews(news, 1, 50, 10, 1, "", false, "工程造价指数发布", "本月指数");
  AddNews(news, 4, 20, 12, 3, "", false, "定额解释", "人工费调整");
  AddNews(news, 2, 40, 11, 2, "BJ", true, "北京市材料价格", "信息价").AddClassifyIDs = "7";
  m.AppendVqNewses(news);  // sorted 1, 2, 3, 4 by Sort, larger first
  m.UpdateSearchItem("造价");
}

// A manager holding the fixture, its cache file in `folder`.
inline std::unique_ptr<TVqNewsManager> MakeFixture(const std::string& folder = "") {
  auto m = std::make_unique<TVqNewsManager>();
  if (!folder.empty()) m->SetDefFile(folder + "/vqNewsManager.DTA");
  FillFixture(*m);
  return m;
}

}  // namespace news_test

#include "base/core/settings/SysIni.h"
#include "testsupport/TestFolders.h"
#include "newsservice/VqNewsSettings.h"

namespace news_test {

// Temporary user and machine folders for one test, with the service's machine-wide settings
// written there; the upstream address is empty (no upstream) unless a test sets one.
class TServiceSettings {
public:
  TServiceSettings() { Set("VqNewsServerURL", ""); }
  void Set(std::string_view name, std::string_view value) {
    WriteHKLMString(kVqNewsRegName, kVqNewsRegSection, name, value);
  }
  const std::string& Root() const { return FFolders.Root.Path(); }

private:
  testing_support::TempUserFolders FFolders;
};

// The IDs of the news of a list, in list order.
inline std::vector<int32_t> NewsIds(const TVqNewsList& list) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < list.Count(); ++i) ids.push_back(list.Item(i)->NewsId);
  return ids;
}

inline std::vector<int32_t> TypeIds(const TVqNewsTypeList& list) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < list.Count(); ++i) ids.push_back(list.Item(i)->NewsTypeID);
  return ids;
}

inline std::vector<int32_t> ClassifyIds(const TVqNewsClassifyList& list) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < list.Count(); ++i) ids.push_back(list.Item(i)->ClassifyID);
  return ids;
}

}  // namespace news_test
