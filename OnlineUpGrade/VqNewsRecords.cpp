#include "OnlineUpGrade/VqNewsRecords.h"

#include <utility>

#include "base/core/records/XmlValues.h"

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

// A nested list as a child element `name` holding the list's XML form. An empty list (no
// items, nothing but an empty "FDataList" written) is left out like every empty value; the
// reader clears the list when the element is missing, so both read the same.
void XmlWriteNestedList(XmlNode e, std::string_view name, TDataList& list) {
  XmlWritePacket(e, name, list);
  if (list.Count() != 0) return;
  XmlNode written = e.LastChild();
  XmlNode only = written.FirstChild();
  if (!written.FirstAttribute() && only && !only.NextSibling() && !only.FirstChild() &&
      !only.FirstAttribute())
    e.RemoveChild(written);
}

}  // namespace

// Reads the list form and then the list's version into a fresh list, and takes both over only
// when everything was read: a stream that ends inside the version leaves the list as it was.
// The old items leave with the fresh list.
template <class TList>
void LoadVersionedList(TList& list, TStream& stream, int32_t TList::*version) {
  TList fresh;
  fresh.TNorDataList::LoadFromStream(stream);
  StreamReadInt(stream, fresh.*version);
  list.FList.swap(fresh.FList);
  list.FMaxID = fresh.FMaxID;
  list.FLoadVersion = fresh.FLoadVersion;
  list.FID = fresh.FID;
  list.FStatus = fresh.FStatus;
  list.FPUniqID.swap(fresh.FPUniqID);
  list.*version = fresh.*version;
}

// -- TVqNewsRec -------------------------------------------------------------------------------

void TVqNewsRec::SaveToStream(TStream& s) {
  TDataPacket::SaveToStream(s);
  StreamWriteInt(s, NewsId);
  StreamWriteStr(s, Title);
  StreamWriteStr(s, Describe);
  StreamWriteInt(s, ViewNums);
  StreamWriteDouble(s, DscrDate);
  StreamWriteStr(s, NewsUrl);
  StreamWriteStr(s, Oprater);
  StreamWriteStr(s, Auther);
  StreamWriteStr(s, PictureStr);
  StreamWriteInt(s, ClassifyID);
  StreamWriteStr(s, AddClassifyIDs);
  StreamWriteInt(s, NewsTypeID);
  StreamWriteStr(s, AreaCode);
  StreamWriteStr(s, ExclusiveName);
  StreamWriteBool(s, IsView);
  StreamWriteInt(s, Sort);
  StreamWriteInt(s, CollectSort);
}

void TVqNewsRec::LoadFromStream(TStream& s) {
  TDataPacket::LoadFromStream(s);
  StreamReadInt(s, NewsId);
  StreamReadStr(s, Title);
  StreamReadStr(s, Describe);
  StreamReadInt(s, ViewNums);
  StreamReadDouble(s, DscrDate);
  StreamReadStr(s, NewsUrl);
  StreamReadStr(s, Oprater);
  StreamReadStr(s, Auther);
  StreamReadStr(s, PictureStr);
  StreamReadInt(s, ClassifyID);
  StreamReadStr(s, AddClassifyIDs);
  StreamReadInt(s, NewsTypeID);
  StreamReadStr(s, AreaCode);
  StreamReadStr(s, ExclusiveName);
  StreamReadBool(s, IsView);
  StreamReadInt(s, Sort);
  StreamReadInt(s, CollectSort);
}

void TVqNewsRec::AssignFrom(const TDataPacket* source) {
  TDataPacket::AssignFrom(source);
  const auto* r = ObjectAs<TVqNewsRec>(source);
  if (!r || r == this) return;
  NewsId = r->NewsId;
  Title = r->Title;
  Describe = r->Describe;
  ViewNums = r->ViewNums;
  DscrDate = r->DscrDate;
  NewsUrl = r->NewsUrl;
  Oprater = r->Oprater;
  Auther = r->Auther;
  PictureStr = r->PictureStr;
  ClassifyID = r->ClassifyID;
  AddClassifyIDs = r->AddClassifyIDs;
  NewsTypeID = r->NewsTypeID;
  AreaCode = r->AreaCode;
  ExclusiveName = r->ExclusiveName;
  IsView = r->IsView;
  Sort = r->Sort;
  CollectSort = r->CollectSort;
}

void TVqNewsRec::Clear() {
  TDataPacket::Clear();
  NewsId = 0;
  Title.clear();
  Describe.clear();
  ViewNums = 0;
  DscrDate = 0;
  NewsUrl.clear();
  Oprater.clear();
  Auther.clear();
  PictureStr.clear();
  ClassifyID = 0;
  AddClassifyIDs.clear();
  NewsTypeID = 0;
  AreaCode.clear();
  ExclusiveName.clear();
  IsView = false;
  Sort = 0;
  CollectSort = 0;
}

void TVqNewsRec::XMLEnCode(XmlNode e) {
  TDataPacket::XMLEnCode(e);
  XmlWriteAttrInt(e, "NewsId", NewsId);
  XmlWriteAttr(e, "Title", Title);
  XmlWriteAttr(e, "Describe", Describe);
  XmlWriteAttrInt(e, "ViewNums", ViewNums);
  XmlWriteAttrDateTime(e, "DscrDate", DscrDate);
  XmlWriteAttr(e, "NewsUrl", NewsUrl);
  XmlWriteAttr(e, "Oprater", Oprater);
  XmlWriteAttr(e, "Auther", Auther);
  XmlWriteAttr(e, "PictureStr", PictureStr);
  XmlWriteAttrInt(e, "ClassifyID", ClassifyID);
  XmlWriteAttr(e, "AddClassifyIDs", AddClassifyIDs);
  XmlWriteAttrInt(e, "NewsTypeID", NewsTypeID);
  XmlWriteAttr(e, "AreaCode", AreaCode);
  XmlWriteAttr(e, "ExclusiveName", ExclusiveName);
  XmlWriteAttrBool(e, "IsView", IsView);
  XmlWriteAttrInt(e, "Sort", Sort);
  XmlWriteAttrInt(e, "CollectSort", CollectSort);
}

void TVqNewsRec::XMLDecode(XmlNode e) {
  TDataPacket::XMLDecode(e);
  XmlReadAttrInt(e, "NewsId", NewsId);
  XmlReadAttr(e, "Title", Title);
  XmlReadAttr(e, "Describe", Describe);
  XmlReadAttrInt(e, "ViewNums", ViewNums);
  XmlReadAttrDateTime(e, "DscrDate", DscrDate);
  XmlReadAttr(e, "NewsUrl", NewsUrl);
  XmlReadAttr(e, "Oprater", Oprater);
  XmlReadAttr(e, "Auther", Auther);
  XmlReadAttr(e, "PictureStr", PictureStr);
  XmlReadAttrInt(e, "ClassifyID", ClassifyID);
  XmlReadAttr(e, "AddClassifyIDs", AddClassifyIDs);
  XmlReadAttrInt(e, "NewsTypeID", NewsTypeID);
  XmlReadAttr(e, "AreaCode", AreaCode);
  XmlReadAttr(e, "ExclusiveName", ExclusiveName);
  XmlReadAttrBool(e, "IsView", IsView);
  XmlReadAttrInt(e, "Sort", Sort);
  XmlReadAttrInt(e, "CollectSort", CollectSort);
}

TVqNewsList::TVqNewsList() {
  SetNewRecordClass<TVqNewsRec>();
  SetSortCompare(CompareBy(&TVqNewsRec::Sort, true));
}

// -- TVqNewsTypeRec ---------------------------------------------------------------------------

void TVqNewsTypeRec::SaveToStream(TStream& s) {
  TDataPacket::SaveToStream(s);
  StreamWriteInt(s, ClassifyID);
  StreamWriteStr(s, AddClassifyIDs);
  StreamWriteInt(s, NewsTypeID);
  StreamWriteStr(s, TypeName);
  StreamWriteStr(s, AreaCode);
  StreamWriteInt(s, Sort);
  StreamWriteInt(s, LastNewsNums);
  StreamWriteInt(s, NewsNums);
  NewsList.SaveToStream(s);
}

void TVqNewsTypeRec::LoadFromStream(TStream& s) {
  TDataPacket::LoadFromStream(s);
  StreamReadInt(s, ClassifyID);
  StreamReadStr(s, AddClassifyIDs);
  StreamReadInt(s, NewsTypeID);
  StreamReadStr(s, TypeName);
  StreamReadStr(s, AreaCode);
  StreamReadInt(s, Sort);
  StreamReadInt(s, LastNewsNums);
  StreamReadInt(s, NewsNums);
  NewsList.LoadFromStream(s);
}

void TVqNewsTypeRec::AssignFrom(const TDataPacket* source) {
  TDataPacket::AssignFrom(source);
  const auto* r = ObjectAs<TVqNewsTypeRec>(source);
  if (!r || r == this) return;
  ClassifyID = r->ClassifyID;
  AddClassifyIDs = r->AddClassifyIDs;
  NewsTypeID = r->NewsTypeID;
  TypeName = r->TypeName;
  AreaCode = r->AreaCode;
  Sort = r->Sort;
  LastNewsNums = r->LastNewsNums;
  NewsNums = r->NewsNums;
  NewsList.AssignFrom(&r->NewsList);
}

void TVqNewsTypeRec::Clear() {
  TDataPacket::Clear();
  ClassifyID = 0;
  AddClassifyIDs.clear();
  NewsTypeID = 0;
  TypeName.clear();
  AreaCode.clear();
  Sort = 0;
  LastNewsNums = 0;
  NewsNums = 0;
  NewsList.Clear();
}

void TVqNewsTypeRec::XMLEnCode(XmlNode e) {
  TDataPacket::XMLEnCode(e);
  XmlWriteAttrInt(e, "ClassifyID", ClassifyID);
  XmlWriteAttr(e, "AddClassifyIDs", AddClassifyIDs);
  XmlWriteAttrInt(e, "NewsTypeID", NewsTypeID);
  XmlWriteAttr(e, "TypeName", TypeName);
  XmlWriteAttr(e, "AreaCode", AreaCode);
  XmlWriteAttrInt(e, "Sort", Sort);
  XmlWriteAttrInt(e, "LastNewsNums", LastNewsNums);
  XmlWriteAttrInt(e, "NewsNums", NewsNums);
  XmlWriteNestedList(e, "NewsList", NewsList);
}

void TVqNewsTypeRec::XMLDecode(XmlNode e) {
  TDataPacket::XMLDecode(e);
  XmlReadAttrInt(e, "ClassifyID", ClassifyID);
  XmlReadAttr(e, "AddClassifyIDs", AddClassifyIDs);
  XmlReadAttrInt(e, "NewsTypeID", NewsTypeID);
  XmlReadAttr(e, "TypeName", TypeName);
  XmlReadAttr(e, "AreaCode", AreaCode);
  XmlReadAttrInt(e, "Sort", Sort);
  XmlReadAttrInt(e, "LastNewsNums", LastNewsNums);
  XmlReadAttrInt(e, "NewsNums", NewsNums);
  XmlReadPacket(e, "NewsList", NewsList);
}

// -- TVqNewsTypeList --------------------------------------------------------------------------

TVqNewsTypeList::TVqNewsTypeList() {
  SetNewRecordClass<TVqNewsTypeRec>();
  SetSortCompare(CompareBy(&TVqNewsTypeRec::Sort, false));
}

void TVqNewsTypeList::SaveToStream(TStream& s) {
  TNorDataList::SaveToStream(s);
  StreamWriteInt(s, VqNewsTypeVer);
}

void TVqNewsTypeList::LoadFromStream(TStream& s) {
  LoadVersionedList(*this, s, &TVqNewsTypeList::VqNewsTypeVer);
}

void TVqNewsTypeList::AssignFrom(const TDataPacket* source) {
  TNorDataList::AssignFrom(source);
  if (const auto* l = ObjectAs<TVqNewsTypeList>(source)) VqNewsTypeVer = l->VqNewsTypeVer;
}

void TVqNewsTypeList::Clear() {
  TNorDataList::Clear();
  VqNewsTypeVer = 0;
}

void TVqNewsTypeList::XMLEnCode(XmlNode e) {
  TNorDataList::XMLEnCode(e);
  XmlWriteInt(e, "VqNewsTypeVer", VqNewsTypeVer);
}

void TVqNewsTypeList::XMLDecode(XmlNode e) {
  TNorDataList::XMLDecode(e);
  XmlReadInt(e, "VqNewsTypeVer", VqNewsTypeVer);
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

// -- TVqNewsClassifyrec -----------------------------------------------------------------------

void TVqNewsClassifyrec::SetPictureStrCount(int32_t count) {
  PictureStr.resize(count > 0 ? static_cast<size_t>(count) : 0);
}

void TVqNewsClassifyrec::SaveToStream(TStream& s) {
  TDataPacket::SaveToStream(s);
  StreamWriteInt(s, ClassifyID);
  StreamWriteStr(s, ClassifyName);
  StreamWriteStr(s, AreaCode);
  StreamWriteInt(s, Sort);
  StreamWriteInt(s, LastNewsNums);
  StreamWriteInt(s, NewsNums);
  StreamWriteByteArray(s, PictureStr);
  NewsTypeList.SaveToStream(s);
}

void TVqNewsClassifyrec::LoadFromStream(TStream& s) {
  TDataPacket::LoadFromStream(s);
  StreamReadInt(s, ClassifyID);
  StreamReadStr(s, ClassifyName);
  StreamReadStr(s, AreaCode);
  StreamReadInt(s, Sort);
  StreamReadInt(s, LastNewsNums);
  StreamReadInt(s, NewsNums);
  StreamReadByteArray(s, PictureStr);
  NewsTypeList.LoadFromStream(s);
}

void TVqNewsClassifyrec::AssignFrom(const TDataPacket* source) {
  TDataPacket::AssignFrom(source);
  const auto* r = ObjectAs<TVqNewsClassifyrec>(source);
  if (!r || r == this) return;
  ClassifyID = r->ClassifyID;
  ClassifyName = r->ClassifyName;
  AreaCode = r->AreaCode;
  Sort = r->Sort;
  LastNewsNums = r->LastNewsNums;
  NewsNums = r->NewsNums;
  PictureStr = r->PictureStr;
  NewsTypeList.AssignFrom(&r->NewsTypeList);
}

void TVqNewsClassifyrec::Clear() {
  TDataPacket::Clear();
  ClassifyID = 0;
  ClassifyName.clear();
  AreaCode.clear();
  Sort = 0;
  LastNewsNums = 0;
  NewsNums = 0;
  PictureStr.clear();
  NewsTypeList.Clear();
}

void TVqNewsClassifyrec::XMLEnCode(XmlNode e) {
  TDataPacket::XMLEnCode(e);
  XmlWriteAttrInt(e, "ClassifyID", ClassifyID);
  XmlWriteAttr(e, "ClassifyName", ClassifyName);
  XmlWriteAttr(e, "AreaCode", AreaCode);
  XmlWriteAttrInt(e, "Sort", Sort);
  XmlWriteAttrInt(e, "LastNewsNums", LastNewsNums);
  XmlWriteAttrInt(e, "NewsNums", NewsNums);
  XmlWriteAttrBytes(e, "PictureStr", PictureStr);
  XmlWriteNestedList(e, "NewsTypeList", NewsTypeList);
}

void TVqNewsClassifyrec::XMLDecode(XmlNode e) {
  TDataPacket::XMLDecode(e);
  XmlReadAttrInt(e, "ClassifyID", ClassifyID);
  XmlReadAttr(e, "ClassifyName", ClassifyName);
  XmlReadAttr(e, "AreaCode", AreaCode);
  XmlReadAttrInt(e, "Sort", Sort);
  XmlReadAttrInt(e, "LastNewsNums", LastNewsNums);
  XmlReadAttrInt(e, "NewsNums", NewsNums);
  XmlReadAttrBytes(e, "PictureStr", PictureStr);
  XmlReadPacket(e, "NewsTypeList", NewsTypeList);
}

// -- TVqNewsClassifyList ----------------------------------------------------------------------

TVqNewsClassifyList::TVqNewsClassifyList() {
  SetNewRecordClass<TVqNewsClassifyrec>();
  SetSortCompare(CompareBy(&TVqNewsClassifyrec::Sort, false));
}

void TVqNewsClassifyList::SaveToStream(TStream& s) {
  TNorDataList::SaveToStream(s);
  StreamWriteInt(s, VqNewsClassifyVer);
}

void TVqNewsClassifyList::LoadFromStream(TStream& s) {
  LoadVersionedList(*this, s, &TVqNewsClassifyList::VqNewsClassifyVer);
}

void TVqNewsClassifyList::AssignFrom(const TDataPacket* source) {
  TNorDataList::AssignFrom(source);
  if (const auto* l = ObjectAs<TVqNewsClassifyList>(source)) VqNewsClassifyVer = l->VqNewsClassifyVer;
}

void TVqNewsClassifyList::Clear() {
  TNorDataList::Clear();
  VqNewsClassifyVer = 0;
}

void TVqNewsClassifyList::XMLEnCode(XmlNode e) {
  TNorDataList::XMLEnCode(e);
  XmlWriteAttrInt(e, "VqNewsClassifyVer", VqNewsClassifyVer);
}

void TVqNewsClassifyList::XMLDecode(XmlNode e) {
  TNorDataList::XMLDecode(e);
  XmlReadAttrInt(e, "VqNewsClassifyVer", VqNewsClassifyVer);
}

// -- TVqNewsAreaRec ---------------------------------------------------------------------------

void TVqNewsAreaRec::SaveToStream(TStream& s) {
  TDataPacket::SaveToStream(s);
  StreamWriteStr(s, AreaCode);
  StreamWriteStr(s, AreaName);
  StreamWriteInt(s, Deep);
  StreamWriteStr(s, Sort);
}

void TVqNewsAreaRec::LoadFromStream(TStream& s) {
  TDataPacket::LoadFromStream(s);
  StreamReadStr(s, AreaCode);
  StreamReadStr(s, AreaName);
  StreamReadInt(s, Deep);
  StreamReadStr(s, Sort);
}

void TVqNewsAreaRec::AssignFrom(const TDataPacket* source) {
  TDataPacket::AssignFrom(source);
  const auto* r = ObjectAs<TVqNewsAreaRec>(source);
  if (!r || r == this) return;
  AreaCode = r->AreaCode;
  AreaName = r->AreaName;
  Deep = r->Deep;
  Sort = r->Sort;
}

void TVqNewsAreaRec::Clear() {
  TDataPacket::Clear();
  AreaCode.clear();
  AreaName.clear();
  Deep = 0;
  Sort.clear();
}

void TVqNewsAreaRec::XMLEnCode(XmlNode e) {
  TDataPacket::XMLEnCode(e);
  XmlWriteAttr(e, "AreaCode", AreaCode);
  XmlWriteAttr(e, "AreaName", AreaName);
  XmlWriteAttrInt(e, "Deep", Deep);
  XmlWriteAttr(e, "Sort", Sort);
}

void TVqNewsAreaRec::XMLDecode(XmlNode e) {
  TDataPacket::XMLDecode(e);
  XmlReadAttr(e, "AreaCode", AreaCode);
  XmlReadAttr(e, "AreaName", AreaName);
  XmlReadAttrInt(e, "Deep", Deep);
  XmlReadAttr(e, "Sort", Sort);
}

// -- TVqNewsAreaList --------------------------------------------------------------------------

TVqNewsAreaList::TVqNewsAreaList() { SetNewRecordClass<TVqNewsAreaRec>(); }

void TVqNewsAreaList::SaveToStream(TStream& s) {
  TNorDataList::SaveToStream(s);
  StreamWriteInt(s, VqNewsAreaVer);
}

void TVqNewsAreaList::LoadFromStream(TStream& s) {
  LoadVersionedList(*this, s, &TVqNewsAreaList::VqNewsAreaVer);
}

void TVqNewsAreaList::AssignFrom(const TDataPacket* source) {
  TNorDataList::AssignFrom(source);
  if (const auto* l = ObjectAs<TVqNewsAreaList>(source)) VqNewsAreaVer = l->VqNewsAreaVer;
}

void TVqNewsAreaList::Clear() {
  TNorDataList::Clear();
  VqNewsAreaVer = 0;
}

void TVqNewsAreaList::XMLEnCode(XmlNode e) {
  TNorDataList::XMLEnCode(e);
  XmlWriteAttrInt(e, "VqNewsAreaVer", VqNewsAreaVer);
}

void TVqNewsAreaList::XMLDecode(XmlNode e) {
  TNorDataList::XMLDecode(e);
  XmlReadAttrInt(e, "VqNewsAreaVer", VqNewsAreaVer);
}

// -- TVqNewsSearchRec -------------------------------------------------------------------------

void TVqNewsSearchRec::SaveToStream(TStream& s) {
  TDataPacket::SaveToStream(s);
  StreamWriteStr(s, ItemName);
  StreamWriteInt(s, SortXh);
}

void TVqNewsSearchRec::LoadFromStream(TStream& s) {
  TDataPacket::LoadFromStream(s);
  StreamReadStr(s, ItemName);
  StreamReadInt(s, SortXh);
}

void TVqNewsSearchRec::AssignFrom(const TDataPacket* source) {
  TDataPacket::AssignFrom(source);
  const auto* r = ObjectAs<TVqNewsSearchRec>(source);
  if (!r || r == this) return;
  ItemName = r->ItemName;
  SortXh = r->SortXh;
}

void TVqNewsSearchRec::Clear() {
  TDataPacket::Clear();
  ItemName.clear();
  SortXh = 0;
}

void TVqNewsSearchRec::XMLEnCode(XmlNode e) {
  TDataPacket::XMLEnCode(e);
  XmlWriteAttr(e, "ItemName", ItemName);
  XmlWriteAttrInt(e, "SortXh", SortXh);
}

void TVqNewsSearchRec::XMLDecode(XmlNode e) {
  TDataPacket::XMLDecode(e);
  XmlReadAttr(e, "ItemName", ItemName);
  XmlReadAttrInt(e, "SortXh", SortXh);
}

TVqNewsSearchList::TVqNewsSearchList() {
  SetNewRecordClass<TVqNewsSearchRec>();
  SetSortCompare(CompareBy(&TVqNewsSearchRec::SortXh, false));
}
