// The resource tables of a bid project: TRcjhzb, the labour, material and machine summary
// (table type 25005, rows TRcjRec); TPbMxb, the mix proportion of one resource (25007, rows
// TPbMxbRec, the resource's child lines); TRcjfl, the material classes (25006, rows
// TClflRec). Selecting a resource sends its row to the owner (message 11003), which hands it
// to the mix table; a bill-of-quantities row sent to a resource table (11000) shows its
// resources. Both hold copies of the selected row's children.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "biddata/model/BidRecords.h"
#include "biddata/model/GenTblBase.h"

// Document messages between a bid row's table and the tables that show its children.
enum TBidChildMessage : int32_t {
  BTM_QDROWCHANGED = 11000,   // obj: the current bill-of-quantities row (or none)
  BTM_RCJROWCHANGED = 11003,  // obj: the current resource row (or none)
};

// Colours (0x00BBGGRR): a record row at an even grid row of the list tables, and a level-1
// subtotal row of the resource summary.
inline constexpr TColor kBidEvenRowBackColor = 0xFFFDFA;
inline constexpr TColor kRcjSubtotalBackColor = 0xFBF0E6;

class TRcjfl : public TGenTblBase {
  LUMTREX_CLASS(TRcjfl, TGenTblBase)
public:
  explicit TRcjfl(TDoc* doc);
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "材料分类表"; }

  std::unique_ptr<TStrRec> NewRecord() override;
  // The bid table's title set-up, then no fixed and no grey columns.
  void SetViewTitle() override;
  // The record view, then 2 grid rows when empty, else one more than the records, 18 high.
  void FormView() override;
  // The current row white on 0x40FFA000, record rows at even grid rows on 0xFFFDFA.
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  // Only the numbering.
  void ReCalcTable() override;
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
};

class TRcjhzb;

class TPbMxb : public TGenTblBase {
  LUMTREX_CLASS(TPbMxb, TGenTblBase)
public:
  explicit TPbMxb(TDoc* doc);
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "配比明细表"; }

  std::unique_ptr<TStrRec> NewRecord() override;
  // The rows become copies of the child lines of the table's data object, in order.
  void ReformData();
  // A line whose code names a level-1 resource of RelatedClb shows that resource's name and
  // model and size (grid column 2), unit (3) and market price (4).
  std::string GetDisplayData(int row, int col) override;
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  void SetViewTitle() override;
  void ReCalcTable() override;
  // 1 answers the table; 11003 shows the mix lines of the resource in obj.
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;

  // The resource table whose level-1 rows name the lines' materials; not owned, may be none.
  TRcjhzb* RelatedClb = nullptr;
};

class TRcjhzb : public TGenTblBase {
  LUMTREX_CLASS(TRcjhzb, TGenTblBase)
public:
  static constexpr int32_t kColumnCount = 36;

  explicit TRcjhzb(TDoc* doc);
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "人材机汇总表"; }

  // A TRcjRec with one attribute entry per column.
  std::unique_ptr<TStrRec> NewRecord() override;
  // The first level-1 row whose Cldm equals `code` exactly; none when absent.
  TRcjRec* GetRcjRecByCldm(std::string_view code);
  // The rows become copies of the child rows of the table's data object, in order.
  void ReformData();
  // The bid table's numbering, then the level-1 rows numbered 1, 2, ... in Xh.
  void ReSetLineNum() override;
  // A resource inside a mix (depth 2) shows, outside its code, quantity and amount, what the
  // level-1 resource of its code (any letter case) shows; nothing when there is none.
  std::string GetDisplayData(int row, int col) override;
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  void SetViewTitle() override;
  // Hides the supplementary materials unless "ShowBccl" is set (in the settings of the
  // document's set, TableSettingsOf), then the record view with at least 20 grid rows.
  void FormView() override;
  // Positions, then tells the owner and its sub-tables the resource of the new current row.
  bool SetCurPos(int row, int col) override;
  // The bid table's update; the code lookups start afresh.
  bool UpdataCell(int row, int col, const std::string& text) override;
  void ReCalcTable() override;
  // 1 answers the table; 11000 shows the resources of the bill-of-quantities row in obj.
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPageBase* source) override;

  const std::vector<std::string>& BcclList() const noexcept { return FBcclList; }
  TRcjRec* RcjRec(int32_t i) const { return ObjectAs<TRcjRec>(RecByIndex(i)); }

private:
  // The level-1 rows by their code, exact and with ASCII letters folded to lower case; the
  // first row of a code wins. Rebuilt when the list or its length changed, or when a found
  // row no longer carries the code.
  struct TCodeIndex {
    const TDataList* Source = nullptr;
    int32_t Count = -1;
    std::unordered_map<std::string, int32_t> Exact;
    std::unordered_map<std::string, int32_t> Folded;
  };
  TRcjRec* FindLevel1(std::string_view code, bool foldCase);
  void BuildIndex();
  void InvalidateIndex() { FIndex.Source = nullptr; }
  bool IsBccl(const std::string& code) const;

  std::vector<std::string> FBcclList;
  TCodeIndex FIndex;
};
