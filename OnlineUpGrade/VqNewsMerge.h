// Merging newer news into a classify: the news panel's one check for newer news hands the
// service's new items to these functions, which need no table or view.
#pragma once

#include "OnlineUpGrade/VqNewsRecords.h"

// The news panel's own type holding the last search's results; the service knows no such type.
inline constexpr int32_t kSearchNewsTypeID = -1;
inline constexpr const char* kSearchNewsTypeName = "搜素结果";

// Appends a copy of every item of `ALastVqNewses` whose NewsTypeID is the type's, in list
// order; each raises the type's LastNewsNums and NewsNums by one. Returns how many were added.
int32_t AppendLastVqNewsToType(TVqNewsTypeRec& AVqNewsTypeRec, const TVqNewsList& ALastVqNewses);

// AppendLastVqNewsToType for every type of the classify, in list order; then the classify's
// LastNewsNums and NewsNums become the sums of its types' counts, as the news service computes
// them (the search-results type, which the service does not know, is not counted). An empty
// list changes nothing. Returns how many items were added in all.
int32_t AppendLastVqNewsToClassify(TVqNewsClassifyrec& AClassifyRec, const TVqNewsList& ALastVqNewses);
