#include "OnlineUpGrade/VqNewsRecords.h"

#include <memory>

namespace {

// Orders by a key of the records: smaller first, or larger first with `descending`. An item
// of another class sorts as key 0.
template <class TRec, class TKey>
TPacketCompare CompareBy(TKey TRec::*key, bool descending) {
  return [key, descending](const TDataPacket* a, const TDataPacket* b) {
    const auto* ra = ObjectAs<TRec>(a);
    const auto* rb = ObjectAs<TRec>(b);
    TKey ka = ra ? ra->*key : TKey{};
    TKey kb = rb ? rb->*key : TKey{};
    int order = (ka > kb) - (ka < kb);
    return descending ? -order : order;
  };
}

}  // namespace

TVqNewsList::TVqNewsList() {
  SetNewRecordClass<TVqNewsRec>();
  SetSortCompare(CompareBy(&TVqNewsRec::Sort, true));
}

TVqNewsTypeList::TVqNewsTypeList() {
  SetNewRecordClass<TVqNewsTypeRec>();
  SetSortCompare(CompareBy(&TVqNewsTypeRec::Sort, false));
}

TVqNewsTypeRec* TVqNewsTypeList::GetRecByNewsTypeID(int32_t NewsTypeID) const {
  for (int32_t i = 0; i < Count(); ++i) {
    TVqNewsTypeRec* rec = Item(i);
    if (rec && rec->NewsTypeID == NewsTypeID) return rec;
  }
  return nullptr;
}

TVqNewsTypeRec* TVqNewsTypeList::AddRecByNewsTypeID(int32_t NewsTypeID, std::string_view TypeName) {
  if (TVqNewsTypeRec* found = GetRecByNewsTypeID(NewsTypeID)) return found;
  auto rec = std::make_unique<TVqNewsTypeRec>();
  rec->NewsTypeID = NewsTypeID;
  rec->TypeName = TypeName;
  TVqNewsTypeRec* added = rec.get();
  Add(std::move(rec));
  return added;
}

void TVqNewsClassifyrec::SetPictureStrCount(int32_t count) {
  PictureStr.resize(count > 0 ? static_cast<size_t>(count) : 0);
}

TVqNewsClassifyList::TVqNewsClassifyList() {
  SetNewRecordClass<TVqNewsClassifyrec>();
  SetSortCompare(CompareBy(&TVqNewsClassifyrec::Sort, false));
}

TVqNewsAreaList::TVqNewsAreaList() { SetNewRecordClass<TVqNewsAreaRec>(); }

TVqNewsSearchList::TVqNewsSearchList() {
  SetNewRecordClass<TVqNewsSearchRec>();
  SetSortCompare(CompareBy(&TVqNewsSearchRec::SortXh, false));
}
