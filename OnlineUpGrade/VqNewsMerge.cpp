#include "OnlineUpGrade/VqNewsMerge.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// The new items grouped by type, in list order: one pass over the list, so a merge into many
// types stays linear.
using TByType = std::unordered_map<int32_t, std::vector<const TVqNewsRec*>>;

TByType GroupByType(const TVqNewsList& news) {
  TByType groups;
  for (int32_t i = 0; i < news.Count(); ++i)
    if (const TVqNewsRec* rec = news.Item(i)) groups[rec->NewsTypeID].push_back(rec);
  return groups;
}

int32_t AppendGroup(TVqNewsTypeRec& type, const std::vector<const TVqNewsRec*>& group) {
  for (const TVqNewsRec* rec : group) {
    auto copy = std::make_unique<TVqNewsRec>();
    copy->AssignFrom(rec);
    type.NewsList.Add(std::move(copy));
  }
  const auto added = static_cast<int32_t>(group.size());
  type.LastNewsNums += added;
  type.NewsNums += added;
  return added;
}

}  // namespace

int32_t AppendLastVqNewsToType(TVqNewsTypeRec& AVqNewsTypeRec, const TVqNewsList& ALastVqNewses) {
  TByType groups = GroupByType(ALastVqNewses);
  auto it = groups.find(AVqNewsTypeRec.NewsTypeID);
  return it == groups.end() ? 0 : AppendGroup(AVqNewsTypeRec, it->second);
}

int32_t AppendLastVqNewsToClassify(TVqNewsClassifyrec& AClassifyRec, const TVqNewsList& ALastVqNewses) {
  if (ALastVqNewses.Count() == 0) return 0;
  TByType groups = GroupByType(ALastVqNewses);
  int32_t added = 0, unread = 0, total = 0;
  for (int32_t i = 0; i < AClassifyRec.NewsTypeList.Count(); ++i) {
    TVqNewsTypeRec* type = AClassifyRec.NewsTypeList.Item(i);
    if (!type) continue;
    auto it = groups.find(type->NewsTypeID);
    if (it != groups.end()) added += AppendGroup(*type, it->second);
    if (type->NewsTypeID == kSearchNewsTypeID) continue;
    unread += type->LastNewsNums;
    total += type->NewsNums;
  }
  AClassifyRec.LastNewsNums = unread;
  AClassifyRec.NewsNums = total;
  return added;
}
