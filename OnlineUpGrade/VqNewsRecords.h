// The news records and their lists: areas, classifies (categories), news types, news items and
// search-history items. The program receives them from the news service as XML text inside
// command messages; the news service keeps them in its cache file in the stream form and
// sends them back as XML. Both sides compile these classes.
//
// Every record follows the packet protocol of TDataPacket through its field list (Fields, in
// stream order; RecordFields.h): each operation runs the inherited one and then the fields.
//   Stream form: int32 little-endian, counted strings in code page 936 (characters outside it
//   become "?"), date-times as 8-byte reals, Booleans as one byte, byte arrays as an int32
//   count and the bytes; a nested list in its own stream form.
//   XML form: the fields are attributes of the record's own element, named as the field;
//   0, the empty text, false and the zero date-time are not written; a date-time is
//   "yyyy-M-d hh:mm:ss" ("yyyy-M-d" at midnight); bytes are Base64. A missing attribute reads
//   0, empty or false (a date-time keeps its value). A nested list is a child element named
//   after the field holding the list's own XML form; an empty one is left out (and read as
//   empty).
// As a whole text (XMLText) a record or list is a document whose root is "VqDataPacket".
//
// A list owns its items and a record its nested list; records cross threads and processes
// only as copies (Clone, AssignFrom, stream or XML text). Reading a list from a stream or XML
// replaces its items only when everything was read; a record read from a short stream may
// hold part of the new fields (read into a fresh record when that matters).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/core/records/RecordFields.h"
#include "platform/text/DateTime.h"

// One news item.
class TVqNewsRec : public TFieldRecord<TVqNewsRec> {
  LUMTREX_CLASS(TVqNewsRec, TDataPacket)
public:
  // A malformed "DscrDate" raises EConvertError on reading.
  template <class V>
  static void Fields(V& v) {
    v.Attr("NewsId", &Self::NewsId);
    v.Attr("Title", &Self::Title);
    v.Attr("Describe", &Self::Describe);
    v.Attr("ViewNums", &Self::ViewNums);
    v.AttrDate("DscrDate", &Self::DscrDate);
    v.Attr("NewsUrl", &Self::NewsUrl);
    v.Attr("Oprater", &Self::Oprater);
    v.Attr("Auther", &Self::Auther);
    v.Attr("PictureStr", &Self::PictureStr);
    v.Attr("ClassifyID", &Self::ClassifyID);
    v.Attr("AddClassifyIDs", &Self::AddClassifyIDs);
    v.Attr("NewsTypeID", &Self::NewsTypeID);
    v.Attr("AreaCode", &Self::AreaCode);
    v.Attr("ExclusiveName", &Self::ExclusiveName);
    v.Attr("IsView", &Self::IsView);
    v.Attr("Sort", &Self::Sort);
    v.Attr("CollectSort", &Self::CollectSort);
  }

  int32_t NewsId = 0;          // identity given by the upstream service; rising with age
  std::string Title;           // headline
  std::string Describe;        // short description
  int32_t ViewNums = 0;        // view count
  TDateTime DscrDate = 0;      // publication date
  std::string NewsUrl;         // address of the full article
  std::string Oprater;         // operator name (carried)
  std::string Auther;          // author name (carried)
  std::string PictureStr;      // picture text (carried)
  int32_t ClassifyID = 0;      // classify the item belongs to
  std::string AddClassifyIDs;  // further classify IDs, separated by ","
  int32_t NewsTypeID = 0;      // news type
  std::string AreaCode;        // area code; empty means every area
  std::string ExclusiveName;   // exclusive name (carried)
  bool IsView = false;         // a view was counted through this news service
  int32_t Sort = 0;            // order key
  int32_t CollectSort = 0;     // second order key (carried)
};

// News items; its sort order puts the larger Sort first.
class TVqNewsList : public TNorDataList {
  LUMTREX_CLASS(TVqNewsList, TNorDataList)
public:
  TVqNewsList();
  // The item at `index` (owned by the list); none when it is of another class. Raises
  // EListError for a bad index.
  TVqNewsRec* Item(int32_t index) const { return ItemAs<TVqNewsRec>(index); }
};

// One news type with its counts and, when asked for, its news.
class TVqNewsTypeRec : public TFieldRecord<TVqNewsTypeRec> {
  LUMTREX_CLASS(TVqNewsTypeRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("ClassifyID", &Self::ClassifyID);
    v.Attr("AddClassifyIDs", &Self::AddClassifyIDs);
    v.Attr("NewsTypeID", &Self::NewsTypeID);
    v.Attr("TypeName", &Self::TypeName);
    v.Attr("AreaCode", &Self::AreaCode);
    v.Attr("Sort", &Self::Sort);
    v.Attr("LastNewsNums", &Self::LastNewsNums);
    v.Attr("NewsNums", &Self::NewsNums);
    v.List("NewsList", &Self::NewsList);
  }

  int32_t ClassifyID = 0;      // classify the type belongs to
  std::string AddClassifyIDs;  // further classify IDs, separated by ","
  int32_t NewsTypeID = 0;      // identity of the type
  std::string TypeName;        // caption
  std::string AreaCode;        // area code; empty means every area
  int32_t Sort = 0;            // order key
  int32_t LastNewsNums = 0;    // number of news not yet viewed
  int32_t NewsNums = 0;        // number of news
  TVqNewsList NewsList;        // the type's news
};

// News types with the list version VqNewsTypeVer (stream: after the list form; XML: a child
// element "VqNewsTypeVer"); its sort order puts the smaller Sort first.
class TVqNewsTypeList : public TFieldRecord<TVqNewsTypeList, TNorDataList> {
  LUMTREX_CLASS(TVqNewsTypeList, TNorDataList)
public:
  TVqNewsTypeList();

  template <class V>
  static void Fields(V& v) {
    v.Elem("VqNewsTypeVer", &Self::VqNewsTypeVer);
  }

  TVqNewsTypeRec* Item(int32_t index) const { return ItemAs<TVqNewsTypeRec>(index); }
  // The first record with that NewsTypeID (owned by the list), or none.
  TVqNewsTypeRec* GetRecByNewsTypeID(int32_t NewsTypeID) const;
  // The record with that NewsTypeID when there is one (its caption unchanged); otherwise a new
  // record with that ID and caption, appended (owned by the list).
  TVqNewsTypeRec* AddRecByNewsTypeID(int32_t NewsTypeID, std::string_view TypeName);

  int32_t VqNewsTypeVer = 0;   // raised by the upstream service whenever the list changes
};

// One classify with its types.
class TVqNewsClassifyrec : public TFieldRecord<TVqNewsClassifyrec> {
  LUMTREX_CLASS(TVqNewsClassifyrec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("ClassifyID", &Self::ClassifyID);
    v.Attr("ClassifyName", &Self::ClassifyName);
    v.Attr("AreaCode", &Self::AreaCode);
    v.Attr("Sort", &Self::Sort);
    v.Attr("LastNewsNums", &Self::LastNewsNums);
    v.Attr("NewsNums", &Self::NewsNums);
    v.Attr("PictureStr", &Self::PictureStr);
    v.List("NewsTypeList", &Self::NewsTypeList);
  }

  // The length of PictureStr; setting it resizes the bytes (new bytes 0; below 0 empties).
  int32_t PictureStrCount() const { return static_cast<int32_t>(PictureStr.size()); }
  void SetPictureStrCount(int32_t count);

  int32_t ClassifyID = 0;         // identity of the classify
  std::string ClassifyName;       // caption
  std::string AreaCode;           // area code; empty means every area
  int32_t Sort = 0;               // order key
  int32_t LastNewsNums = 0;       // number of news not yet viewed
  int32_t NewsNums = 0;           // number of news
  TBytes PictureStr;              // picture data (PNG in the panel)
  TVqNewsTypeList NewsTypeList;   // the classify's types
};

// Classifies with the list version VqNewsClassifyVer (stream: after the list form; XML: an
// attribute of the list's own element); its sort order puts the smaller Sort first.
class TVqNewsClassifyList : public TFieldRecord<TVqNewsClassifyList, TNorDataList> {
  LUMTREX_CLASS(TVqNewsClassifyList, TNorDataList)
public:
  TVqNewsClassifyList();

  template <class V>
  static void Fields(V& v) {
    v.Attr("VqNewsClassifyVer", &Self::VqNewsClassifyVer);
  }

  TVqNewsClassifyrec* Item(int32_t index) const { return ItemAs<TVqNewsClassifyrec>(index); }

  int32_t VqNewsClassifyVer = 0;
};

// One area.
class TVqNewsAreaRec : public TFieldRecord<TVqNewsAreaRec> {
  LUMTREX_CLASS(TVqNewsAreaRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("AreaCode", &Self::AreaCode);
    v.Attr("AreaName", &Self::AreaName);
    v.Attr("Deep", &Self::Deep);
    v.Attr("Sort", &Self::Sort);
  }

  std::string AreaCode;  // area code
  std::string AreaName;  // caption
  int32_t Deep = 0;      // level in the area tree
  std::string Sort;      // order key (text)
};

// Areas with the list version VqNewsAreaVer (stream: after the list form; XML: an attribute of
// the list's own element); no sort order is set.
class TVqNewsAreaList : public TFieldRecord<TVqNewsAreaList, TNorDataList> {
  LUMTREX_CLASS(TVqNewsAreaList, TNorDataList)
public:
  TVqNewsAreaList();

  template <class V>
  static void Fields(V& v) {
    v.Attr("VqNewsAreaVer", &Self::VqNewsAreaVer);
  }

  TVqNewsAreaRec* Item(int32_t index) const { return ItemAs<TVqNewsAreaRec>(index); }

  int32_t VqNewsAreaVer = 0;
};

// One search-history item.
class TVqNewsSearchRec : public TFieldRecord<TVqNewsSearchRec> {
  LUMTREX_CLASS(TVqNewsSearchRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("ItemName", &Self::ItemName);
    v.Attr("SortXh", &Self::SortXh);
  }

  std::string ItemName;  // the search text
  int32_t SortXh = 0;    // order number; the most recent search has the largest
};

// Search-history items; its sort order puts the smaller SortXh first.
class TVqNewsSearchList : public TNorDataList {
  LUMTREX_CLASS(TVqNewsSearchList, TNorDataList)
public:
  TVqNewsSearchList();
  TVqNewsSearchRec* Item(int32_t index) const { return ItemAs<TVqNewsSearchRec>(index); }
};
