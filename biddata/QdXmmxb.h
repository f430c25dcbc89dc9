// TQdXmmxb: the bill-of-quantities item table (table type 25003). Its rows are TQdbRec in a
// tree of divisions, bill items, quota items and quota materials (QdType 1 to 4). A material
// row shows the matching resource of the document's "Q_CLB"; a bill item shows its share of the
// project's "工程费合计"; each item's and quota's materials can be collected into its Clmx.
// Lookups of other tables go through index maps that are rebuilt when the source changes, so a
// screen of a large bill paints without searching.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "biddata/BcclCodes.h"
#include "biddata/BidRecords.h"
#include "biddata/GenTblBase.h"

// The column shown beyond the record fields: a bill item's share of the project cost.
inline constexpr int32_t kQdShareCol = 97;

class TQdXmmxb : public TGenTblBase {
  LUMTREX_CLASS(TQdXmmxb, TGenTblBase)
public:
  explicit TQdXmmxb(TDoc* doc);
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "清单项目明细"; }

  std::unique_ptr<TStrRec> NewRecord() override;
  void ReSetLineNum() override;
  std::string GetDisplayData(int row, int col) override;
  bool EnWordBreak(int32_t col) override;
  void ClearTotalRec() override;
  void CalcLevelTotals(int32_t col) override;
  void ReCalcTable() override;
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPageBase* source) override;
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;

  // Renumbers, then expands every row of a kind below `kind` and collapses the rows of that
  // kind; nothing but the numbering for kind 0 or less.
  void SetShowLevel(int32_t kind);
  // The resource of "Q_CLB" whose material code is the row's Xmbm; none when absent.
  TGenTblBaseRec* GetRelatedClRec(const TQdbRec& row);
  // Whether the row is a material row whose code is a supplementary material.
  bool CheckRecIsBccl(const TQdbRec& row) const;
  // Fills BcclList from section "BCCLDM" of the settings, else with the default codes.
  void InitBcclList();
  // Rebuilds the row's material list from the material rows of its subtree; index -1: the
  // row is looked up.
  void ReFormRecClData(TQdbRec& row, int32_t index);
  // ReFormRecClData for every bill item and quota item, in row order.
  void ReFormClData();
  // The first row whose Xmmc equals the name exactly; -1 / none when absent.
  int32_t HandleByMc(std::string_view name) const;
  TQdbRec* RecByMc(std::string_view name) const;
  // The kind code of the row at that index ("QDFB", "QDXM", "DESJ", "CLSJ"); empty otherwise.
  std::string GetQdTypeByHandle(int32_t index) const;
  // The nearest preceding row one level up (of the kind, when kind is not 0); none at the top.
  TQdbRec* GetParentRec(const TQdbRec& row, int32_t kind);
  // The number of following rows exactly one level deeper, up to the end of the subtree.
  int32_t GetChildCount(const TQdbRec& row);
  // The material list of the row at index: its size, and entry i's code.
  int32_t RecGetDeclCount(int32_t index) const;
  std::string RecGetDecldm(int32_t index, int32_t i) const;
  // Clmc, Dw and Fylb of the resource of "Q_CLB" that entry i's code names; empty when none.
  std::string RecGetDeclmc(int32_t index, int32_t i);
  std::string RecGetDecldw(int32_t index, int32_t i);
  std::string RecGetDecllx(int32_t index, int32_t i);
  // Drops the index maps; the next lookup rebuilds them.
  void InvalidateLookups();

  TQdbRec* QdRec(int32_t i) const;
  bool HideCldm = true;
  bool ClFromClb = true;
  bool HideTool = false;
  const std::vector<std::string>& BcclList() const noexcept { return FBcclList; }

private:
  // An index of one source table's rows by the text of one property; rebuilt when the table,
  // its row count or a found row no longer matches.
  struct TRowIndex {
    const TDataList* Source = nullptr;
    int32_t Count = -1;
    std::unordered_map<std::string, int32_t> Positions;
    void Reset() { Source = nullptr, Count = -1, Positions.clear(); }
  };
  TGenTblBaseRec* Lookup(TRowIndex& index, TDataPageBase* page, std::string_view prop, const std::string& key);
  double ProjectCostTotal();
  // The text of a property of the resource entry i of row index's material list names.
  std::string DeclResourceText(int32_t index, int32_t i, std::string_view prop);

  std::vector<std::string> FBcclList;
  TRowIndex FClbIndex;
  TRowIndex FGchzbIndex;
};
