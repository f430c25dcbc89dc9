// TQdXmmxb: the bill-of-quantities item table (table type 25003). Its rows are TQdbRec in a
// tree of divisions, bill items, quota items and quota materials (QdType 1 to 4). A material
// row shows the matching resource of the document's "Q_CLB"; a bill item shows its share of the
// project's "工程费合计"; each item's and quota's materials can be collected into its Clmx.
// Lookups of other tables go through index maps that are rebuilt when the source changes, so a
// screen of a large bill paints without searching.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "biddata/model/BcclCodes.h"
#include "biddata/model/BidRecords.h"
#include "biddata/model/GenTblBase.h"
#include "biddata/tables/ResourceTables.h"
#include "platform/process/Bindings.h"

// The column shown beyond the record fields: a bill item's share of the project cost.
inline constexpr int32_t kQdShareCol = 97;
// The column of a quota row that shows the name of its unit-price calculation program.
inline constexpr int32_t kQdProgramCol = 24;
// Row backgrounds (0x00BBGGRR) by QdType 0 to 3: total line, division, bill item, quota item.
inline constexpr TColor kQdKindBackColors[4] = {0xC2CDFE, 0xFDFBD8, 0xFFECF5, 0xE1FFE1};

class TQdXmmxb;

// The view of an item table: an outer panel ("tpanel", background 0xFBF0E6) holding the
// level-button panel ("ToolPanel", 20 pixels high, the buttons "部" "清" "定" "材" whose clicks
// call SetShowLevel with 1 to 4) above the grid ("FGrid"). The window side makes it through
// the factory it binds; without one an item table's view is its bare grid.
class IQdXmmxbView : public ITableView {
public:
  // The level-button panel, owned by the view.
  virtual ITableView* ToolPanel() = 0;
  // The grid inside the panel; none until AdoptGrid.
  virtual IGridView* Grid() = 0;
  // Takes the grid the table made with the panel as owner and fills the panel below the
  // buttons with it; the panel owns it from then on.
  virtual void AdoptGrid(std::unique_ptr<IGridView> grid) = 0;
  // The table is going away: the view calls it no more.
  virtual void ReleaseTable() = 0;
};
using TQdXmmxbViewFactory = std::function<std::unique_ptr<IQdXmmxbView>(ITableView* owner, TQdXmmxb& table)>;
struct BQdXmmxbViewFactory {
  using Type = TQdXmmxbViewFactory;
  static constexpr std::string_view Name = "QdXmmxbViewFactory";
  static Type Default() { return {}; }
};

class TQdXmmxb : public TGenTblBase {
  LUMTREX_CLASS(TQdXmmxb, TGenTblBase)
public:
  explicit TQdXmmxb(TDoc* doc);
  // Views that outlive the table stop calling it.
  ~TQdXmmxb() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "清单项目明细"; }

  std::unique_ptr<TStrRec> NewRecord() override;
  // The bill items (QdType 2) numbered from 1 in Xh.
  void NumberBidRows(std::span<TGenTblBaseRec* const> rows) override;
  // The page's initialisation, then SetShowLevel 4, 3 and 2: divisions and bill items shown,
  // the bill items collapsed.
  bool Initial() override;
  // The level-button panel and the grid (the factory's, else the bare grid of the base).
  std::unique_ptr<ITableView> CreateView(ITableView* owner) override;
  // Works on the grid of an item-table view while the view stays the table's; the button
  // panel is hidden while HideTool is set. None unbinds.
  void SetView(ITableView* view) override;
  // The bid title set-up, then three fixed columns, grey columns shown, fixed cells editable.
  void SetViewTitle() override;
  // Supplementary materials hidden or shown by the setting "ShowBccl" of section "system" (in
  // the settings of the document's set, TableSettingsOf), the record view formed, the grid
  // given the shown rows plus 2, at least 20 rows. The index maps of the looked-up tables are
  // rebuilt on the next lookup.
  void FormView() override;
  // The inherited positioning, then BTM_QDROWCHANGED to the owner table and its sub-tables.
  bool SetCurPos(int row, int col) override;
  // Kind backgrounds with a black font; the current row from column 1 bold while current-row
  // highlighting is off; the cell attributes last.
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  void OnDrawCell(TCanvas& canvas, int col, int row, const TRect& rect, TGridDrawState state) override;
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
  // The level-1 resource of "Q_CLB" (a resource summary or the resource table of a material
  // information frame) whose material code is the row's Xmbm; none when absent.
  TGenTblBaseRec* GetRelatedClRec(const TQdbRec& row);
  // The unit-price program class row whose FlId is the row's Djgcwj, in the class table of
  // the frame "Q_ZHDJJSB" of the table's document, else of its grandparent and the documents
  // above up to the root; none when no frame or no such class.
  TGenTblBaseRec* GetRelatedDjjsbRec(const TQdbRec& row);
  // Whether the row is a material row whose code is a supplementary material.
  bool CheckRecIsBccl(const TQdbRec& row) const;
  // Fills BcclList from section "BCCLDM" of the settings of the document's set, else with the
  // default codes.
  void InitBcclList();
  // Rebuilds the row's material list from the material rows of its subtree; index -1: the
  // row is looked up.
  void ReFormRecClData(TQdbRec& row, int32_t index);
  // ReFormRecClData for every bill item and quota item, in row order.
  void ReFormClData();
  // Lets every row's material list go (ReFormClData builds them again).
  void ReleaseClData() noexcept;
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
  // Entry i's Gcl and Xhl, the resource's Dej and Ysj, each evaluated as an expression on the
  // table; 0 when an index is outside its list, a lookup finds nothing or it does not evaluate.
  double RecGetDeclsl(int32_t index, int32_t i);
  double RecGetDeclhl(int32_t index, int32_t i);
  double RecGetDecldej(int32_t index, int32_t i);
  double RecGetDeclysj(int32_t index, int32_t i);
  // The number of program lines of the program class of the row at index (0 without one),
  // and the stored value of column col of one of its lines (empty without one).
  int32_t RecFjfyCount(int32_t index);
  std::string RecFjfyRHDLCells(int32_t index, int32_t line, int32_t col);
  // Drops the index maps; the next lookup rebuilds them.
  void InvalidateLookups();
  // A view the window side made is going away: the table lets go of it.
  void ViewDestroyed(ITableView* view);

  TQdbRec* QdRec(int32_t i) const;
  bool HideCldm = true;
  bool ClFromClb = true;
  bool HideTool = false;
  const std::vector<std::string>& BcclList() const noexcept { return FBcclList; }
  // The grid the table works on and the level-button panel, both owned by the view.
  IGridView* FGrid = nullptr;
  ITableView* FToolPnl = nullptr;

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
  // The entry i of row index's material list; none outside the lists.
  const TQdbRec* DeclEntry(int32_t index, int32_t i) const;
  // The text of a property of the resource entry i of row index's material list names.
  std::string DeclResourceText(int32_t index, int32_t i, std::string_view prop);
  // A text evaluated as an expression on the table, as a real; 0 when it does not evaluate.
  double EvalReal(const std::string& text);
  // The class table of the nearest unit-price program frame "Q_ZHDJJSB"; none when absent.
  TDataPageBase* ProgramClassTable();

  std::vector<std::string> FBcclList;
  TRowIndex FGchzbIndex;
  TRowIndex FDjjsbIndex;
};
