#include "OnlineUpGrade/VqNewsMerge.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Appends a copy of `rec` to the type's news and counts it as new and unread.
void AppendCopy(TVqNewsTypeRec& type, const TVqNewsRec& rec) {
  auto copy = std::make_unique<TVqNewsRec>();
  copy->AssignFrom(&rec);
  type.NewsList.Add(std::move(copy));
  ++type.LastNewsNums;
  ++type.NewsNums;
}

}  // namespace

int32_t AppendLastVqNewsToType(TVqNewsTypeRec& AVqNewsTypeRec, const TVqNewsList& ALastVqNewses) {
  // The count is taken first: the list may be the type's own news list, which grows here.
  const int32_t count = ALastVqNewses.Count();
  int32_t added = 0;
  for (int32_t i = 0; i < count; ++i) {
    const TVqNewsRec* rec = ALastVqNewses.Item(i);
    if (!rec || rec->NewsTypeID != AVqNewsTypeRec.NewsTypeID) continue;
    AppendCopy(AVqNewsTypeRec, *rec);
    ++added;
  }
  return added;
}

// One pass over the new news in list order, each copied into every type with its NewsTypeID:
// each type receives its items in list order, as a pass per type would give, while the new
// records are read once and in the order they lie in memory.
int32_t AppendLastVqNewsToClassify(TVqNewsClassifyrec& AClassifyRec, const TVqNewsList& ALastVqNewses) {
  const int32_t count = ALastVqNewses.Count();
  if (count == 0) return 0;
  TVqNewsTypeList& types = AClassifyRec.NewsTypeList;
  // The classify's types by NewsTypeID, in list order where an ID is held twice.
  std::unordered_map<int32_t, std::vector<TVqNewsTypeRec*>> byID;
  byID.reserve(static_cast<size_t>(types.Count()));
  for (int32_t i = 0; i < types.Count(); ++i)
    if (TVqNewsTypeRec* type = types.Item(i)) byID[type->NewsTypeID].push_back(type);

  int32_t added = 0;
  for (int32_t i = 0; i < count; ++i) {
    const TVqNewsRec* rec = ALastVqNewses.Item(i);
    if (!rec) continue;
    auto it = byID.find(rec->NewsTypeID);
    if (it == byID.end()) continue;
    for (TVqNewsTypeRec* type : it->second) {
      AppendCopy(*type, *rec);
      ++added;
    }
  }

  int32_t unread = 0, total = 0;
  for (int32_t i = 0; i < types.Count(); ++i) {
    const TVqNewsTypeRec* type = types.Item(i);
    if (!type || type->NewsTypeID == kSearchNewsTypeID) continue;
    unread += type->LastNewsNums;
    total += type->NewsNums;
  }
  AClassifyRec.LastNewsNums = unread;
  AClassifyRec.NewsNums = total;
  return added;
}
