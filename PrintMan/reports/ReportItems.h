// The records that describe printable reports wherever the program lists them: one
// TPrintTreeTblRec per report, report folder, function report or separator (report tree, batch
// print, template catalogue, selection table), the batch's page header and footer lines
// (TPrnPageAllRec), and the records of the report folder list "PrintReportsDef.xml":
// TReportItem entries in TReportItems, user report groups TReportGroup in TPrintReportDef.
//
// "PrintReportsDef.xml" is the packet XML text of a list (SaveToXMLFile / LoadFromXMLFile):
// per report folder a TReportItems whose item values are attributes, and in the user's report
// folder a TPrintReportDef of groups, each with its own item list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/records/DataList.h"
#include "base/core/records/RecordFields.h"
#include "tables/records/StrRec.h"

class TDoc;

// What a report entry stands for.
enum TReportDataType : int32_t {
  rptNone = 0,
  rptDesign = 1,      // a system template ".pRpt"
  rptUserDesign = 2,  // a user template ".uRpt"
  rptFunc = 3,        // a print definition over a source table
  rptSplit = 4,       // a separator
  rptMenu = 5         // a folder
};

// Owner types of report folders and groups.
inline constexpr int32_t kOwnerSystem = 1;
inline constexpr int32_t kOwnerPrivate = 2;

// Kinds of report table (PrintTblType).
inline constexpr int32_t kPrintTblOrdinary = 1;
inline constexpr int32_t kPrintTblSummary = 2;
inline constexpr int32_t kPrintTblSubSummary = 8;

// The name of the report folder list in every report folder and in the user's report folder.
inline constexpr const char* kPrintReportsDefFile = "PrintReportsDef.xml";
// A folder list ("PrintReportsDef.xml") that a listing of the report catalogue found and could
// not read: the file read (the user's copy of a shipped list when there is one), the shipped list
// that copy stands in for ("" when File is the shipped list itself) and why. The folder is listed
// by its templates' names then, without the function reports and separators the list names.
// A template that a shipped list names and the installation lacks is kept the same way: File
// is the template's path, Shipped "", Reason kMissingFile.
struct TUnreadableReportList {
  std::string File;
  std::string Shipped;
  std::string Reason;
};
// Why an installation file that should be there cannot be read.
inline constexpr const char* kMissingFile = "文件不存在";
// The caption of a separator entry.
inline constexpr const char* kSplitCaption = "-";
// A page line text that the batch leaves undefined: the print table keeps its own line.
inline constexpr const char* kPrnNoDefine = "_@_NoDefine_@_";

// State shared by the rows of one report tree: the group the tree's group list has selected
// (-1: none). Rows of a group other than the selected one are hidden.
struct TReportTreeContext {
  int32_t CurGroupIndex = -1;
};

// One report, report folder, function report or separator as a tree row.
//
// Stream form after the tree row's (version 1003): ReportName, PrintDef, RefTable, byte
// DefaultSel, int32 PrintTblType, bytes Enabled and Splitter, DocGUID, byte IsMenu, PrintDefEx
// (read from streams above version 300), FileName (above 301), RootDir (above 1002). IsGroup,
// UsedTag, Doc, GroupIndex, GroupType, SelNum and OrderKey are never stored.
class TPrintTreeTblRec : public TFieldRecord<TPrintTreeTblRec, TAdvStrRec> {
  LUMTREX_CLASS(TPrintTreeTblRec, TAdvStrRec)
public:
  static constexpr int32_t kVersion = 1003;

  TPrintTreeTblRec();

  // A row made while a TPrintTreeRowBlocks lives on the thread is carved out of its blocks,
  // any other row is a heap block of its own; `delete` gives back either.
  static void* operator new(size_t size);
  static void operator delete(void* row, size_t size) noexcept;

  // The stored fields in their XML order (child elements; empty, 0 and false left out).
  template <class V>
  static void Fields(V& v) {
    v.Elem("ReportName", &Self::ReportName);
    v.Elem("PrintDef", &Self::PrintDef);
    v.Elem("PrintDefEx", &Self::PrintDefEx);
    v.Elem("RefTable", &Self::RefTable);
    v.Elem("DefaultSel", &Self::DefaultSel);
    v.Elem("PrintTblType", &Self::PrintTblType);
    v.Elem("Enabled", &Self::Enabled);
    v.Elem("Splitter", &Self::Splitter);
    v.Elem("DocGUID", &Self::DocGUID);
    v.Elem("IsMenu", &Self::IsMenu);
    v.Elem("FileName", &Self::FileName);
    v.Elem("RootDir", &Self::RootDir);
  }

  void SaveToStream(TStream& stream) const override;
  // Reads the fields the stored version has; the others keep their values.
  void LoadFromStream(TStream& stream) override;
  // The stored fields and UsedTag, Doc and IsGroup; GroupIndex, GroupType, SelNum, OrderKey
  // and the tree context stay.
  void AssignFrom(const TDataPacket* source) override;
  // Empties every stored field; UsedTag and IsGroup false, GroupIndex -1, GroupType 1,
  // SelNum 0, OrderKey -1.
  void Clear() override;

  // Row protocol: column 0 the row number, 1 the ReportName, others nothing; only column 1
  // takes a value, and it is editable only in a private group (GroupType 2).
  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override;
  void SetValue(int32_t col, const std::string& text) override;
  bool EnableEdit(int32_t col) override;
  // 0 for a group row and for a row of a group the tree has not selected; otherwise the tree
  // row's count.
  int32_t ShowRows() const override;

  // RootDir + FileName, kept in the record at every read.
  const std::string& FileNameEx() const;
  // Computed at every read: "-" a separator; a ".pRpt" / ".uRpt" file (any case) a template;
  // a source table a function report; only a folder a menu.
  TReportDataType ReportDataType() const;

  std::string ReportName;
  std::string PrintDef;
  std::string PrintDefEx;
  std::string RefTable;
  bool DefaultSel = false;
  int32_t PrintTblType = 0;
  bool Enabled = false;
  bool IsGroup = false;
  std::string FileName;
  bool Splitter = false;
  std::string DocGUID;
  bool IsMenu = false;
  bool UsedTag = false;
  TDoc* Doc = nullptr;  // not owned
  int32_t GroupIndex = -1;
  int32_t GroupType = kOwnerSystem;
  int32_t SelNum = 0;
  std::string RootDir;
  int32_t OrderKey = -1;
  // The tree the row is shown in; none: no group filter. Not stored, not copied.
  std::shared_ptr<TReportTreeContext> TreeContext;

private:
  void ResetWorkFields() noexcept;
  mutable std::string FFileNameEx;
};

// While one lives on a thread, the report rows made there are carved out of shared blocks: one
// heap allocation for many rows instead of one each, and the rows of one load lie together. A
// block goes back to the heap once the scope is over and the last of its rows was deleted (on
// any thread). Meant for loads of many rows that are kept and dropped together, such as the
// rows of a saved selection; scopes nest.
class TPrintTreeRowBlocks {
public:
  TPrintTreeRowBlocks() noexcept;
  ~TPrintTreeRowBlocks();
  TPrintTreeRowBlocks(const TPrintTreeRowBlocks&) = delete;
  TPrintTreeRowBlocks& operator=(const TPrintTreeRowBlocks&) = delete;

  struct TBlock;  // a block's count of rows alive and of rows carved (ReportItems.cpp)

private:
  friend class TPrintTreeTblRec;
  // Room for one row in the current block, a new block when it is full.
  void* Carve();

  TPrintTreeRowBlocks* FOuter;
  TBlock* FBlock = nullptr;
  uint32_t FNextCapacity;
};

// A saved output order as the whole view applies it, without the rows: per saved row its
// document GUID, report name and print definition (what the view finds its rows by), its tick
// and whether it is a report row. The texts lie back to back in one block.
class TSavedOrder {
public:
  struct TRow {
    std::string_view DocGUID;
    std::string_view ReportName;
    std::string_view PrintDef;
    bool CheckBox = false;
    bool Report = false;  // a data row with a source table or a file
  };
  // The same view of a row (valid while the row is).
  static TRow RowOf(const TPrintTreeTblRec& rec);

  void Reserve(size_t rows);
  void Add(const TPrintTreeTblRec& rec);
  size_t Count() const noexcept { return FRows.size(); }
  // Valid until the next Add.
  TRow Row(size_t i) const;

private:
  struct TText {
    uint32_t At = 0;
    uint32_t Size = 0;
  };
  struct TEntry {
    TText DocGUID, ReportName, PrintDef;
    bool CheckBox = false;
    bool Report = false;
  };
  TText Keep(std::string_view text);
  std::string_view Text(TText text) const { return std::string_view(FText).substr(text.At, text.Size); }

  std::string FText;
  std::vector<TEntry> FRows;
};

// The top and bottom lines a batch print applies to all its reports. A text the batch leaves
// undefined is kPrnNoDefine.
class TPrnPageAllRec : public TFieldRecord<TPrnPageAllRec> {
  LUMTREX_CLASS(TPrnPageAllRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("TopDef1", &Self::TopDef1);
    v.Elem("Topdef2", &Self::Topdef2);
    v.Elem("Botdef1", &Self::Botdef1);
    v.Elem("Botdef2", &Self::Botdef2);
    v.Elem("ExlNoSpltPage", &Self::ExlNoSpltPage);
  }

  std::string TopDef1;         // "PT_LEFT"
  std::string Topdef2;         // "PT_RIGHT"
  std::string Botdef1;         // "PB_LEFT"
  std::string Botdef2;         // "PB_RIGHT"
  bool ExlNoSpltPage = false;  // spreadsheet output without page breaks
};

// One entry of a folder list or of a user group. XML: attributes of the item's element (the
// packet's own ID and DataStatus stay child elements). Stream: Caption, int32 Deep, PrintDef,
// PrintDefEx, XgTable, byte HzTable, EnableFun, Memo, byte SubHzTable; FileName and ReportFile
// are not in the stream form.
class TReportItem : public TFieldRecord<TReportItem> {
  LUMTREX_CLASS(TReportItem, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("Caption", &Self::Caption);
    v.Attr("Deep", &Self::Deep);
    v.Attr("PrintDef", &Self::PrintDef);
    v.Attr("PrintDefEx", &Self::PrintDefEx);
    v.Attr("XgTable", &Self::XgTable);
    v.Attr("HzTable", &Self::HzTable);
    v.Attr("SubHzTable", &Self::SubHzTable);
    v.Attr("EnableFun", &Self::EnableFun);
    v.Attr("Memo", &Self::Memo);
    v.Attr("FileName", &Self::FileName);
    v.Attr("ReportFile", &Self::ReportFile);
  }

  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;

  std::string Caption;  // "-" for a separator
  int32_t Deep = 0;
  std::string PrintDef;
  std::string PrintDefEx;
  std::string XgTable;
  bool HzTable = false;     // PrintTblType 2
  bool SubHzTable = false;  // PrintTblType 8
  std::string EnableFun;
  std::string Memo;
  std::string FileName;
  std::string ReportFile;  // the template's file name without folder
};

// A list of TReportItem: the per-folder form of "PrintReportsDef.xml".
class TReportItems : public TNorDataList {
  LUMTREX_CLASS(TReportItems, TNorDataList)
public:
  TReportItems();
  TReportItem* Item(int32_t index) const { return ItemAs<TReportItem>(index); }
};

// Reads a folder list from the bytes of its file strictly: bytes that do not parse and a
// document that is no list raise with the reason (the list's own XML reading would take them
// for an empty list).
void ReadReportList(TReportItems& items, std::string_view bytes);
// The bytes of a folder list file that lists `items` in their order and keeps what the file's
// old bytes held beyond the fields the items set: an item keeps the attributes and child
// elements of the old item of the same caption. Old bytes that do not parse, or whose content
// would make the file unreadable, are replaced. The result always reads back (ReadReportList).
std::string MergedReportListFile(const TReportItems& items, std::string_view oldBytes);

// A user report group: Caption and DocVer attributes, the items in the child element "Items".
class TReportGroup : public TFieldRecord<TReportGroup> {
  LUMTREX_CLASS(TReportGroup, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("Caption", &Self::Caption);
    v.Attr("DocVer", &Self::DocVer);
    v.List("Items", &Self::Items);
  }

  std::string Caption;
  std::string DocVer;
  TReportItems Items;
};

// A list of TReportGroup: the user-group form of "PrintReportsDef.xml".
class TPrintReportDef : public TNorDataList {
  LUMTREX_CLASS(TPrintReportDef, TNorDataList)
public:
  TPrintReportDef();
  TReportGroup* Item(int32_t index) const { return ItemAs<TReportGroup>(index); }
};

// The entry type a template file name stands for, by its extension (any case): rptDesign for
// ".pRpt", rptUserDesign for ".uRpt", else rptNone.
TReportDataType TemplateTypeOfFile(std::string_view fileName);
