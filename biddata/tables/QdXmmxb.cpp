/*
 * Builds the bill-of-quantities item table: its 98 columns, its tree of typed rows, and what the
 * grid shows for them. Rows stay in one flat list, where depth and order make the tree, so
 * parents, children and subtrees are found by scanning neighbouring rows. QdType steers most of
 * the logic, from colours and levels to material and program columns. Texts from other tables come
 * through GetRelatedClRec or through two row indexes that FormView, recalculation, loading and
 * copying drop. Scripts reach the same data by row index through ExpGetFunc, and material lists
 * have to be built by ReFormClData before they can be read.
 */
#include "biddata/tables/QdXmmxb.h"

#include <array>

#include "base/core/settings/SysIni.h"
#include "base/core/streams/Streams.h"
#include "base/core/text/NumberHelpers.h"
#include "doc/model/Doc.h"
#include "biddata/model/BidLevels.h"
#include "biddata/model/BidLoaderTargets.h"
#include "biddata/model/ProjectTree.h"
#include "biddata/tables/ResourceTables.h"
#include "macro/lang/FuncTable.h"
#include "platform/text/NumberText.h"

namespace {

// A column's id is its position in the order the constructor adds the columns, so inserting or
// moving an entry shifts the ids used in the check and hidden lists, kQdProgramCol, kQdShareCol
// and GetDisplayData.
struct TQdColumn {
  const char* Label;
  int Width;
  TDataAlign Align;
};

// Captions, widths and alignments of the 98 columns; 34 to 93 follow in a run of their own.
constexpr std::array<TQdColumn, 34> kLeadColumns = {{
    {"序号", 5, tdaMid},           {"项目编码", 18, tdaLeft},      {"项目名称", 30, tdaLeft},
    {"单位", 8, tdaLeft},          {"说明", 10, tdaLeft},          {"取费基数", 10, tdaLeft},
    {"取费基数说明", 10, tdaLeft}, {"取费基数金额", 10, tdaRight}, {"消耗量", 8, tdaRight},
    {"工程量计算式", 10, tdaLeft}, {"工程量", 8, tdaRight},        {"费率", 8, tdaRight},
    {"定额单价", 8, tdaRight},     {"定额合价", 8, tdaRight},      {"综合单价", 8, tdaRight},
    {"综合合价", 8, tdaRight},     {"主要清单", 6, tdaMid},        {"评审清单", 6, tdaMid},
    {"暂估清单", 6, tdaMid},       {"分包", 6, tdaMid},            {"最高限价", 8, tdaRight},
    {"最低限价", 8, tdaRight},     {"项目特征", 20, tdaLeft},      {"工作内容", 20, tdaLeft},
    {"单价构成文件", 10, tdaLeft}, {"定额库编码", 10, tdaLeft},    {"原始定额编号", 10, tdaLeft},
    {"清单类别", 10, tdaLeft},     {"清单数据类型", 8, tdaMid},    {"数量计算方式", 6, tdaLeft},
    {"材料不计价", 6, tdaMid},     {"费用变量", 10, tdaLeft},      {"备注", 20, tdaLeft},
    {"招标编码", 10, tdaLeft},
}};
// A label's position plus 34 is its column id: "定额人工费" is 34 and "调整后金额" is 93. These need no
// width or alignment of their own, since the constructor gives them all width 8 and right
// alignment.
constexpr std::array<const char*, 60> kAmountColumns = {
    "定额人工费", "定额人工费合价", "定额材料费", "定额材料费合价", "定额机械费", "定额机械费合价",
    "人工费", "人工费合价", "材料费", "材料费合价", "机械费", "机械费合价", "综合费率", "综合费",
    "综合费合价", "管理费率", "管理费单价", "管理费合价", "利润费率", "利润单价", "利润合价",
    "风险费率", "风险费", "风险费合价", "主材单价", "主材合价", "设备单价", "设备合价", "暂估单价",
    "暂估合价", "人工调整费率", "人工调整单价", "人工调整合价", "材料调整费率", "材料调整单价",
    "材料调整合价", "机械调整费率", "机械调整单价", "机械调整合价", "标价工程量", "标价定额单价",
    "标价定额合价", "标价综合合价", "标价综合单价", "标价定额人工费", "标价定额人工费合价",
    "标价定额材料费", "标价定额材料费合价", "标价定额机械费", "标价定额机械费合价", "标价人工费",
    "标价人工费合价", "标价材料费", "标价材料费合价", "标价机械费", "标价机械费合价", "标价综合费",
    "标价综合费合价", "调整费率", "调整后金额"};
// These take ids 94 to 97, so "占总价比" is 97, the value of kQdShareCol. A column added before it
// would need that constant changed too.
constexpr std::array<TQdColumn, 4> kTailColumns = {{
    {"规格型号", 8, tdaLeft}, {"费用类别", 8, tdaLeft}, {"按费率计取", 6, tdaMid}, {"占总价比", 8, tdaRight},
}};
// Ids counted through the three column arrays: 16 to 19 run from "主要清单" to "分包", 30 is "材料不计价" and
// 96 is "按费率计取". Column 96 is also in the hidden list, so it is set up as a check box and then
// hidden.
constexpr std::array<int, 6> kCheckColumns = {16, 17, 18, 19, 30, 96};
constexpr std::array<int, 5> kHiddenColumns = {7, 11, 22, 23, 96};

// Indexed directly by QdType, so the order is fixed; kind 0 has an empty code.
constexpr std::array<std::string_view, 5> kQdTypeCodes = {"", "QDFB", "QDXM", "DESJ", "CLSJ"};

// Text that does not parse as a number counts as 0, so empty cells can go into sums without a
// test.
double RealOf(std::string_view text) { return platform::TryStrToFloat(text).value_or(0.0); }

// The page's rows when it is a bid table, else those of its first sub-table that is one.
TGenTblBase* BidTableOf(TDataPageBase* page) {
  if (!page) return nullptr;
  // The page itself is tried before its sub-tables, so a caller can pass either a plain table or a
  // frame that holds one.
  if (auto* table = ObjectAs<TGenTblBase>(page)) return table;
  const int32_t count = page->GetTableCount();
  for (int32_t i = 0; i < count; ++i)
    if (auto* table = ObjectAs<TGenTblBase>(page->GetSubTable(i))) return table;
  return nullptr;
}

}  // namespace

TQdXmmxb::TQdXmmxb(TDoc* doc) : TGenTblBase(doc) {
  Filter = "数据文件[*.]|*.";
  DefaultExt = ".";
  Head.FileID = ".";
  Head.Version = 101;
  Head.Name.clear();
  SetMinVersion(101);  // the bid table's own version stays when it is higher
  SetTableName("");
  SetTableType(kTblQdXmmxb);
  // The three runs must be added in this order and before the two loops below, which address
  // columns by id.
  for (const TQdColumn& c : kLeadColumns) AddField(c.Width, c.Label, c.Label, c.Align);
  for (const char* label : kAmountColumns) AddField(8, label, label, tdaRight);
  for (const TQdColumn& c : kTailColumns) AddField(c.Width, c.Label, c.Label, c.Align);
  for (int col : kCheckColumns) GetFieldByID(col)->DisplayType = dstCheck;
  for (int col : kHiddenColumns) HideOrgField(col);
  LoadColorDef();
  SetExpandCol(1);
  SetHasCheckBox(false);
  SetStatusSetBit(0, true);
  SetHintStyle(THintStyle(1));
  ShowTotalRow = true;
  AutoCalcTotal = true;
  // The caption goes into the total row's name once, here; ClearTotalRec spares column 2 so that
  // it survives clearing.
  static_cast<TQdbRec*>(TotalRec())->Xmmc = "合计";
  InnerRecs()->SetNewRecordClass<TQdbRec>();
  InitBcclList();
}

TQdXmmxb::~TQdXmmxb() {
  // Both the view the table holds in FMyView and the one it is bound to are told, because they can
  // differ. A bare grid is no IQdXmmxbView, so the cast yields null and nothing is called.
  if (auto* own = dynamic_cast<IQdXmmxbView*>(FMyView.get())) own->ReleaseTable();
  if (auto* shown = dynamic_cast<IQdXmmxbView*>(View())) shown->ReleaseTable();
}

TObject* TQdXmmxb::CreateInstance(TObject* owner) { return new TQdXmmxb(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TStrRec> TQdXmmxb::NewRecord() {
  auto rec = std::make_unique<TQdbRec>();
  // A record gets as many cells as the table has columns at this moment, so the columns have to
  // exist before rows are made.
  rec->SetCellCount(ColCount());
  return rec;
}

TQdbRec* TQdXmmxb::QdRec(int32_t i) const {
  // Out-of-range indexes give null instead of failing. Callers lean on this: SetShowLevel asks for
  // the row after the last one, and RecByMc passes on the -1 of a failed name search.
  if (i < 0 || i >= RecCount()) return nullptr;
  return ObjectAs<TQdbRec>(RecByIndex(i));
}

// -- Supplementary materials -----------------------------------------------------------------

void TQdXmmxb::InitBcclList() { FBcclList = ReadBcclCodes(*TableSettingsOf(ParentDoc()).Ini); }

bool TQdXmmxb::CheckRecIsBccl(const TQdbRec& row) const {
  // The code alone is not enough: a quota or bill item that happens to carry a listed code is not
  // a supplementary material.
  if (row.QdType != 4) return false;
  for (const std::string& code : FBcclList)
    if (code == row.Xmbm) return true;
  return false;
}

// -- View --------------------------------------------------------------------------------------

bool TQdXmmxb::Initial() {
  const bool result = TGenTblBase::Initial();
  // The call with 2 has to come last, because it decides what stays visible. A call with 4 opens
  // bill items and quota items again, so the reverse order would leave the tree unfolded.
  SetShowLevel(4);
  SetShowLevel(3);
  SetShowLevel(2);
  return result;
}

std::unique_ptr<ITableView> TQdXmmxb::CreateView(ITableView* owner) {
  // The panel is made before the grid because the grid needs it as its owner. Without a bound
  // factory, or when the factory returns nothing, the base view made for the original owner is
  // used alone.
  TQdXmmxbViewFactory factory = Bindings().Get<BQdXmmxbViewFactory>();
  std::unique_ptr<IQdXmmxbView> panel = factory ? factory(owner, *this) : nullptr;
  if (!panel) return TGenTblBase::CreateView(owner);
  std::unique_ptr<ITableView> made = TGenTblBase::CreateView(panel.get());
  // Ownership moves to the panel only once the cast has succeeded. If the base made something that
  // is not a grid, `made` keeps it and destroys it on return, and the panel is left without a
  // grid.
  if (auto* grid = dynamic_cast<IGridView*>(made.get())) {
    (void)made.release();
    panel->AdoptGrid(std::unique_ptr<IGridView>(grid));
  }
  return panel;
}

void TQdXmmxb::SetView(ITableView* view) {
  // A null view fails both casts, so SetView(nullptr) clears FToolPnl and FGrid as well and leaves
  // no pointers into a view that is going away.
  auto* panel = dynamic_cast<IQdXmmxbView*>(view);
  FToolPnl = panel ? panel->ToolPanel() : nullptr;
  FGrid = panel ? panel->Grid() : dynamic_cast<IGridView*>(view);
  TGenTblBase::SetView(view);
  if (panel) SetShowGrid(FGrid);
  if (FToolPnl) FToolPnl->SetVisible(!HideTool);
}

void TQdXmmxb::ViewDestroyed(ITableView* view) {
  if (!view) return;
  // Unbinding comes first, so the table's grid and tool panel pointers are cleared while the view
  // is being taken down. FMyView then gives up ownership without deleting, since the view is
  // already being destroyed and a delete here would destroy it twice.
  if (View() == view) SetView(nullptr);
  if (FMyView.get() == view) (void)FMyView.release();
}

void TQdXmmxb::SetViewTitle() {
  TGenTblBase::SetViewTitle();
  SetFixCols(3, true, true);
}

void TQdXmmxb::FormView() {
  InvalidateLookups();
  // Read afresh on each call, so a changed setting takes effect the next time the view is formed.
  // HideRec has to be set on the rows before the base forms the view from them.
  const bool showBccl = TableSettingsOf(ParentDoc()).Reg->ReadBoolean("system", "ShowBccl", false);
  for (int32_t i = 0; i < RecCount(); ++i)
    if (TQdbRec* rec = QdRec(i); rec && CheckRecIsBccl(*rec)) rec->HideRec = !showBccl;
  TGenTblBase::FormView();
  // 5 shown rows give a grid of 20, and 50 give 52.
  if (IGridView* grid = ShowGrid()) grid->SetRowCount(std::max(RowCount() + 2, 20));
}

bool TQdXmmxb::SetCurPos(int row, int col) {
  const bool result = TGenTblBase::SetCurPos(row, col);
  // The message goes out whatever the base returned, and its row is null when the grid row holds
  // no bill record, so a receiver must be ready for that.
  if (auto* owner = OwnerTable()) {
    TDocMessage message;
    message.msg = BTM_QDROWCHANGED;
    message.obj = ObjectAs<TQdbRec>(GetRowRec(row));
    SendMsgToTable(owner, message);
  }
  return result;
}

bool TQdXmmxb::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  bool answer;
  const auto* rec = ObjectAs<TQdbRec>(GetRowRec(row));
  // Column 0 is left out of the highlight test, so the current row's first cell keeps its kind
  // colour while the other cells take the base's highlight colours.
  const bool highlighted = col >= 1 && ShowCurrentRow() && row == CurRow();
  // The range test keeps the array access in bounds: material rows, kind 4, have no entry in the
  // four colours and get theirs from the base. In both branches the result still passes through
  // GetCustomDisplayColor, which therefore has the last word.
  if (rec && !highlighted && rec->QdType >= 0 && rec->QdType < int32_t(std::size(kQdKindBackColors))) {
    font = clBlack;
    back = kQdKindBackColors[rec->QdType];
    answer = true;
  } else {
    answer = TGenTblBase::GetDisplayColor(row, col, font, back);
  }
  return GetCustomDisplayColor(row, col, answer, back, font);
}

// The colour query has no canvas: the bold font of the current row (while current-row
// highlighting is off) is set here, before the cell is drawn.
void TQdXmmxb::OnDrawCell(TCanvas& canvas, int col, int row, const TRect& rect, TGridDrawState state) {
  if (!(state & gdFixed) && col >= 1 && !ShowCurrentRow() && row == CurRow() && GetRowRec(row))
    canvas.Font().Style |= fsBold;
  TGenTblBase::OnDrawCell(canvas, col, row, rect, state);
}

// -- Numbering and levels ----------------------------------------------------------------------

// The walk is bound by fetching each row from memory: the class and the kind of a row some
// steps ahead are asked for while this one is numbered (the kind's place in a row is taken from
// the first bill row met).
void TQdXmmxb::NumberBidRows(std::span<TGenTblBaseRec* const> rows) {
  int n = 0;
  ptrdiff_t kindAt = -1;
  const size_t count = rows.size();
  for (size_t i = 0; i < count; ++i) {
    // The bound keeps the read of the row pointer inside the span. The prefetches are hints that
    // change no result, so they can be tuned or dropped without touching the numbering.
    if (i + kRowsAhead < count) {
      const char* ahead = reinterpret_cast<const char*>(rows[i + kRowsAhead]);
      __builtin_prefetch(ahead);
      if (kindAt >= 0) __builtin_prefetch(ahead + kindAt);
    }
    auto* rec = ObjectAs<TQdbRec>(rows[i]);
    if (!rec) continue;
    if (kindAt < 0)
      kindAt = reinterpret_cast<const char*>(&rec->QdType) - reinterpret_cast<const char*>(rows[i]);
    // The counter runs through the whole table and does not restart in a new division: kinds 1, 2,
    // 3, 2 number the second row "1" and the fourth "2". Xh of other kinds is left as it was.
    if (rec->QdType == 2) rec->Xh = std::to_string(++n);
  }
}

// Renumbering derives a parent's open or closed state from whether its next row is shown, so a
// parent hidden inside a closed ancestor reads as closed although its own rows were never
// closed. Opening such an ancestor shows them all again. So rows of a lower kind are opened
// first, top-down, each judged by its children once its ancestors are open; then rows of the
// kind itself are closed bottom-up when their rows show. From a tree whose rows are all
// reachable this is the same as visiting the rows once from the last to the first.
void TQdXmmxb::SetShowLevel(int32_t kind) {
  // The numbering is redone even for kind 0 or less, which then returns without changing a row's
  // state or forming the view.
  ReSetLineNum();
  if (kind <= 0) return;
  const int32_t count = RecCount();
  // Answers -1 for a row without children, 0 when the first child is hidden and 1 when it is
  // shown. Rows follow their parent directly, so looking at the next row is enough: depth 2
  // followed by depth 3 has children, followed by depth 2 it has none.
  auto childShown = [&](int32_t i, const TQdbRec& rec) -> int {
    const TQdbRec* next = QdRec(i + 1);
    if (!next || next->deep <= rec.deep) return -1;  // no rows of its own
    return next->Showable() ? 1 : 0;
  };
  for (int32_t i = 0; i < count; ++i) {
    TQdbRec* rec = QdRec(i);
    if (!rec || rec->QdType >= kind) continue;
    const int shown = childShown(i, *rec);
    if (shown < 0) continue;
    if (shown) {
      rec->status = dsExpand;
    } else {
      // The stored status may disagree with what is on screen, so it is first set to the state
      // observed and then toggled. Toggling an outdated status could turn the row the wrong way.
      rec->status = dsClose;
      TogExpandStatusAt(i);
    }
  }
  // With kind 2 on a tree of division, bill item, quota item and material, the first pass opened
  // the division and this one closes the bill item. Quota items have a higher kind, so neither
  // pass handles them.
  for (int32_t i = count - 1; i >= 0; --i) {
    TQdbRec* rec = QdRec(i);
    if (!rec || rec->QdType != kind) continue;
    const int shown = childShown(i, *rec);
    if (shown < 0) continue;
    if (shown) {
      rec->status = dsExpand;
      TogExpandStatusAt(i);
    } else {
      rec->status = dsClose;
    }
  }
  // Open and closed states were changed on the records alone; forming the view again brings the
  // grid rows in line with them.
  FormView();
}

void TQdXmmxb::CalcLevelTotals(int32_t col) {
  // A quota item keeps its own value although its materials lie below it; level-0 rows add
  // nothing: both are left out of the walk's subtotal rows by treating them as data rows.
  std::vector<TGenTblBaseRec*> rows = BidRows();
  // Remembers the rows whose type is altered for the walk, so that just those are put back and
  // other data rows keep their type.
  std::vector<std::pair<TGenTblBaseRec*, TDataType>> kept;
  for (TGenTblBaseRec* rec : rows) {
    auto* qd = ObjectAs<TQdbRec>(rec);
    if (qd && qd->QdType == 3 && rec->rtype == dtTotal) {
      kept.emplace_back(rec, rec->rtype);
      rec->rtype = dtData;
    }
  }
  CalcBidLevelTotals(rows, col, [this](TGenTblBaseRec& rec) { BeforeSumRec(&rec); });
  // The rows must be total rows again before anything else reads them; the data type is meant for
  // the duration of the walk alone.
  for (auto& [rec, type] : kept) rec->rtype = type;
}

void TQdXmmxb::ReCalcTable() {
  // Dropped before the base recalculates, so that lookups made on the way do not answer from
  // indexes built on earlier contents.
  InvalidateLookups();
  TGenTblBase::ReCalcTable();
}

void TQdXmmxb::ClearTotalRec() {
  TGenTblBaseRec* total = TotalRec();
  for (int32_t col = 0; col < ColCount(); ++col)
    if (col != 2) total->SetValue(col, "");
}

bool TQdXmmxb::EnWordBreak(int32_t) { return false; }

// -- Lookups -------------------------------------------------------------------------------------

void TQdXmmxb::InvalidateLookups() {
  FGchzbIndex.Reset();
  FDjjsbIndex.Reset();
}

// Finds the row of a page's bid table whose property text equals the key, through an index built
// on first use. The index does not record which property it was built on, so one TRowIndex must
// always be used with the same `prop`: FGchzbIndex with Mc1, FDjjsbIndex with FlId.
TGenTblBaseRec* TQdXmmxb::Lookup(TRowIndex& index, TDataPageBase* page, std::string_view prop, const std::string& key) {
  TGenTblBase* table = BidTableOf(page);
  if (!table) return nullptr;
  const TDataList* list = table->recs();
  auto build = [&] {
    index.Positions.clear();
    index.Source = list;
    index.Count = list->Count();
    for (int32_t i = 0; i < index.Count; ++i) {
      const TGenTblBaseRec* rec = table->BidRec(i);
      const TRecProp* p = rec ? rec->PropTable().Find(prop) : nullptr;
      if (p) index.Positions.try_emplace(p->GetText(*rec), i);  // the first row of a key wins
    }
  };
  // A different list or row count means the stored positions no longer fit. After Reset the count
  // is -1, which no real list has, so the next lookup builds.
  if (index.Source != list || index.Count != list->Count()) build();
  auto found = index.Positions.find(key);
  // A miss is answered from the index as it stands, so painting many rows with an absent key does
  // not rescan the table.
  if (found == index.Positions.end()) return nullptr;
  TGenTblBaseRec* rec = table->BidRec(found->second);
  const TRecProp* p = rec ? rec->PropTable().Find(prop) : nullptr;
  // A hit is confirmed by reading the row's text again, because an edited key or a reordering
  // leaves the row count unchanged and passes the test above.
  if (p && p->GetText(*rec) == key) return rec;
  // The row was edited since the index was made: make it again.
  build();
  found = index.Positions.find(key);
  return found == index.Positions.end() ? nullptr : table->BidRec(found->second);
}

TGenTblBaseRec* TQdXmmxb::GetRelatedClRec(const TQdbRec& row) {
  TDataPageBase* page = ParentDoc() ? ParentDoc()->TableByName("Q_CLB") : nullptr;
  // "Q_CLB" can be the resource table itself or a frame around it, so the direct cast is tried
  // first and the frame's sub-table is asked for when that fails.
  TRcjhzb* resources = ObjectAs<TRcjhzb>(page);
  // The resource frame holds it as its resource sub-table.
  if (auto* frame = dynamic_cast<IBidLoadTable*>(page); frame && !resources)
    resources = dynamic_cast<TRcjhzb*>(frame->SubTable(TBidSubTable::Clb));
  return resources ? resources->GetRcjRecByCldm(row.Xmbm) : nullptr;
}

TDataPageBase* TQdXmmxb::ProgramClassTable() {
  // The frame is known by its table type, which only the unit-price program frame takes; its
  // class table is its sub-table 0.
  auto classesIn = [](TDoc* doc) -> TDataPageBase* {
    TDataPageBase* page = doc ? doc->TableByName("Q_ZHDJJSB") : nullptr;
    return page && page->TableType() == kTblZhdjjsbFrame ? page->GetSubTable(0) : nullptr;
  };
  TDoc* doc = ParentDoc();
  if (!doc) return nullptr;
  // The document's own table wins over those further up. For a document at level 3 with ancestors
  // at 2, 1 and 0, the search order is 3, 1, 0.
  if (TDataPageBase* own = classesIn(doc)) return own;
  // The parent itself is not searched: the search starts at the grandparent.
  TDoc* parent = GetParentDoc(doc);
  if (!parent || parent == doc) return nullptr;
  TDoc* at = GetParentDoc(parent);
  if (at == parent) return nullptr;
  // Each step goes to a lower level, so the walk ends; the guard keeps a broken tree finite.
  for (int steps = 0; at && steps <= kMaxRecDeep + 1; ++steps) {
    if (TDataPageBase* found = classesIn(at)) return found;
    // Tested after the search, so the level-0 document is still looked at before the walk stops.
    if (at->Level <= 0) break;
    TDoc* next = GetParentDoc(at);
    if (next == at) break;
    at = next;
  }
  return nullptr;
}

TGenTblBaseRec* TQdXmmxb::GetRelatedDjjsbRec(const TQdbRec& row) {
  TDataPageBase* classes = ProgramClassTable();
  return classes ? Lookup(FDjjsbIndex, classes, "FlId", row.Djgcwj) : nullptr;
}

double TQdXmmxb::ProjectCostTotal() {
  // The sum is taken from the root document, so bill items in different documents of a project are
  // measured against the same total. Each missing link, from document to property, gives 0, which
  // GetDisplayData shows as an empty share.
  TDoc* root = ParentDoc() ? GetRootDoc(ParentDoc()) : nullptr;
  if (!root) return 0;
  TGenTblBaseRec* rec = Lookup(FGchzbIndex, root->TableByName("Q_GCHZB"), "Mc1", "工程费合计");
  if (!rec) return 0;
  const TRecProp* je = rec->PropTable().Find("Je");
  return je ? RealOf(je->GetText(*rec)) : 0;
}

// -- Display -------------------------------------------------------------------------------------

std::string TQdXmmxb::GetDisplayData(int row, int col) {
  // The column tests below work with data column ids, whereas the base class is handed the
  // untranslated `col`.
  const int dataCol = TransDisplayCol(col);
  TQdbRec* rec = ObjectAs<TQdbRec>(GetRowRec(row));
  // The total row's record is a TQdbRec too, so it has to be sent to the base here, before its
  // kind could be taken for that of an ordinary row.
  if (!rec || (ShowTotalRow && row == TotalGridRow())) return TGenTblBase::GetDisplayData(row, col);
  // With ClFromClb off, a material row shows its own stored texts through the base.
  if (rec->QdType == 4 && ClFromClb) {
    if (dataCol == 1 && HideCldm) return {};
    if (dataCol == 2 || dataCol == 3 || dataCol == 14) {
      TGenTblBaseRec* r = GetRelatedClRec(*rec);
      auto field = [&](std::string_view name) {
        const TRecProp* p = r ? r->PropTable().Find(name) : nullptr;
        return p ? p->GetText(*r) : std::string();
      };
      // The two leading blanks indent the material under its quota item: Clmc "水泥" with Gg "42.5"
      // shows as "  水泥 42.5". When no resource matches, the name column says so, while unit and
      // price stay empty.
      if (dataCol == 2) return r ? "  " + field("Clmc") + " " + field("Gg") : std::string("材料未找到");
      return field(dataCol == 3 ? "Dw" : "Scj");
    }
  }
  if (rec->QdType == 3 && dataCol == kQdProgramCol) {
    // Without a matching program class the base shows the cell's own content instead.
    if (TGenTblBaseRec* program = GetRelatedDjjsbRec(*rec)) return program->GetValueByName("Mc");
    return TGenTblBase::GetDisplayData(row, col);
  }
  if (rec->QdType == 2 && dataCol == kQdShareCol) {
    const double total = ProjectCostTotal();
    const double amount = RealOf(rec->Zhhj);
    // A zero total would divide by zero, and a zero amount is left blank rather than shown as a
    // share. An amount of 250000 in a total of 2000000 comes to 12.5 before formatting.
    if (total == 0 || amount == 0) return {};
    return FormatFloatZero(15, 2, amount / total * 100) + "%";
  }
  return TGenTblBase::GetDisplayData(row, col);
}

// -- Material lists ----------------------------------------------------------------------------

void TQdXmmxb::ReFormRecClData(TQdbRec& row, int32_t index) {
  if (index == -1) index = RecIndex(&row);
  // The old entries go before the index is checked, so a row not found in the table ends with an
  // empty list and not an outdated one.
  if (row.ClmxCount() > 0) row.Clmx().ClearItems();
  if (index < 0) return;
  std::unordered_map<std::string, TQdbRec*> byCode;
  for (int32_t i = index + 1; i < RecCount(); ++i) {
    TQdbRec* next = QdRec(i);
    // The subtree ends at the first row that is not deeper than the starting row, so materials
    // under nested quota items count for the bill item as well.
    if (!next || next->deep <= row.deep) break;
    if (next->QdType != 4) continue;
    // One entry per material code, in order of first appearance: C1 with 2, C2 with 5 and C1 with
    // 3 become C1 with 5 and C2 with 5. Only Gcl is added up; the other fields stay those of the
    // first row.
    auto [at, fresh] = byCode.try_emplace(next->Xmbm, nullptr);
    if (!fresh) {
      at->second->Gcl = FloatToStrDef(RealOf(at->second->Gcl) + RealOf(next->Gcl));
      continue;
    }
    auto copy = std::make_unique<TQdbRec>();
    // A copy is collected, not the row itself, so adding quantities leaves the table's own
    // material rows unchanged. The map keeps a plain pointer to the copy, valid because the row's
    // list owns it and outlives this call.
    copy->AssignFrom(next);
    at->second = copy.get();
    row.Clmx().Add(std::move(copy));
  }
}

void TQdXmmxb::ReFormClData() {
  // Passing the index saves ReFormRecClData a search for each row. A material below a quota item
  // ends up in two lists, the quota's and that of the bill item above it, so the lists must not be
  // summed together.
  for (int32_t i = 0; i < RecCount(); ++i)
    if (TQdbRec* rec = QdRec(i); rec && (rec->QdType == 2 || rec->QdType == 3)) ReFormRecClData(*rec, i);
}

void TQdXmmxb::ReleaseClData() noexcept {
  for (int32_t i = 0; i < RecCount(); ++i)
    if (TQdbRec* rec = QdRec(i)) rec->ReleaseClmx();
}

int32_t TQdXmmxb::RecGetDeclCount(int32_t index) const {
  const TQdbRec* rec = QdRec(index);
  return rec ? rec->ClmxCount() : 0;
}

const TQdbRec* TQdXmmxb::DeclEntry(int32_t index, int32_t i) const {
  const TQdbRec* rec = QdRec(index);
  // The shared bounds check for the accessors below, which turn a null entry into an empty text or
  // 0.
  if (!rec || i < 0 || i >= rec->ClmxCount()) return nullptr;
  return rec->Clmx().ItemAs<TQdbRec>(i);
}

std::string TQdXmmxb::RecGetDecldm(int32_t index, int32_t i) const {
  const TQdbRec* entry = DeclEntry(index, i);
  return entry ? entry->Xmbm.str() : std::string();
}

std::string TQdXmmxb::DeclResourceText(int32_t index, int32_t i, std::string_view prop) {
  const TQdbRec* entry = DeclEntry(index, i);
  // The list entry supplies just the code; name, unit and prices are read from the resource at the
  // time of the call, so they follow later edits of "Q_CLB" without rebuilding the lists.
  TGenTblBaseRec* r = entry ? GetRelatedClRec(*entry) : nullptr;
  const TRecProp* p = r ? r->PropTable().Find(prop) : nullptr;
  return p ? p->GetText(*r) : std::string();
}

double TQdXmmxb::EvalReal(const std::string& text) {
  if (text.empty()) return 0;
  try {
    // The text is evaluated as an expression, unlike in RealOf, which takes plain numbers. The
    // conversion to a double sits inside the try as well, so a result that cannot be converted is
    // caught together with a failed evaluation.
    return GetExpValue(text).AsDouble();
  } catch (const std::exception&) {
    return 0;  // a result that is no number counts as 0
  }
}

double TQdXmmxb::RecGetDeclsl(int32_t index, int32_t i) {
  const TQdbRec* entry = DeclEntry(index, i);
  return entry ? EvalReal(entry->Gcl) : 0;
}

double TQdXmmxb::RecGetDeclhl(int32_t index, int32_t i) {
  const TQdbRec* entry = DeclEntry(index, i);
  return entry ? EvalReal(entry->Xhl) : 0;
}

double TQdXmmxb::RecGetDecldej(int32_t index, int32_t i) { return EvalReal(DeclResourceText(index, i, "Dej")); }
double TQdXmmxb::RecGetDeclysj(int32_t index, int32_t i) { return EvalReal(DeclResourceText(index, i, "Ysj")); }

int32_t TQdXmmxb::RecFjfyCount(int32_t index) {
  const TQdbRec* rec = QdRec(index);
  const TGenTblBaseRec* program = rec ? GetRelatedDjjsbRec(*rec) : nullptr;
  // The program's lines are the child records of its class row, so valid line numbers for
  // RecFjfyRHDLCells run from 0 to this count minus 1.
  return program ? static_cast<int32_t>(program->childs.size()) : 0;
}

std::string TQdXmmxb::RecFjfyRHDLCells(int32_t index, int32_t line, int32_t col) {
  const TQdbRec* rec = QdRec(index);
  const TGenTblBaseRec* program = rec ? GetRelatedDjjsbRec(*rec) : nullptr;
  if (!program || line < 0 || line >= static_cast<int32_t>(program->childs.size())) return {};
  const TStrRec* lineRec = program->childs[static_cast<size_t>(line)].get();
  return lineRec ? lineRec->GetValue(col) : std::string();
}

std::string TQdXmmxb::RecGetDeclmc(int32_t index, int32_t i) { return DeclResourceText(index, i, "Clmc"); }
std::string TQdXmmxb::RecGetDecldw(int32_t index, int32_t i) { return DeclResourceText(index, i, "Dw"); }
std::string TQdXmmxb::RecGetDecllx(int32_t index, int32_t i) { return DeclResourceText(index, i, "Fylb"); }

int32_t TQdXmmxb::HandleByMc(std::string_view name) const {
  // The index returned is the handle the other row functions expect. It is a position in the
  // table, so inserting, deleting or moving rows makes a kept handle point elsewhere.
  for (int32_t i = 0; i < RecCount(); ++i)
    if (const TQdbRec* rec = QdRec(i); rec && rec->Xmmc == name) return i;
  return -1;
}

TQdbRec* TQdXmmxb::RecByMc(std::string_view name) const { return QdRec(HandleByMc(name)); }

std::string TQdXmmxb::GetQdTypeByHandle(int32_t index) const {
  const TQdbRec* rec = QdRec(index);
  if (!rec || rec->QdType < 0 || rec->QdType >= int32_t(kQdTypeCodes.size())) return {};
  return std::string(kQdTypeCodes[size_t(rec->QdType)]);
}

TQdbRec* TQdXmmxb::GetParentRec(const TQdbRec& row, int32_t kind) {
  int32_t deep = row.deep;
  for (int32_t i = RecIndex(&row) - 1; i >= 0; --i) {
    TQdbRec* rec = QdRec(i);
    // Rows at the same depth or deeper are siblings or belong to their subtrees, so the first
    // earlier row exactly one level up is the parent. When its kind does not fit, the search goes
    // on from its depth: from a material at depth 4, kind 1 passes the rows at 3 and 2 and stops
    // at a division at 1.
    if (!rec || rec->deep != deep - 1) continue;
    if (kind == 0 || rec->QdType == kind) return rec;
    deep = rec->deep;
  }
  return nullptr;
}

int32_t TQdXmmxb::GetChildCount(const TQdbRec& row) {
  int32_t count = 0;
  for (int32_t i = RecIndex(&row) + 1; i < RecCount(); ++i) {
    const TQdbRec* rec = QdRec(i);
    if (!rec || rec->deep <= row.deep) break;
    // Deeper descendants are walked over without counting: below a row at depth 1, depths 2, 3, 2,
    // 1 give 2, and the last row ends the walk.
    if (rec->deep == row.deep + 1) ++count;
  }
  return count;
}

// -- Script functions --------------------------------------------------------------------------

bool TQdXmmxb::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  using T = TQdXmmxb;
  using E = TMacroFuncEntry<T>;
  static constexpr auto arg = [](TVarList& p, size_t i) { return p[i].AsInteger(); };
  // Each entry holds the name, the least and greatest number of arguments, and the call. The
  // lambdas capture nothing and receive the table as a parameter, so one static list serves all
  // instances. A script calls REFORMCLDATA before the RECGETDECL functions, which read the lists
  // it builds.
  static const E kFuncs[] = {
      {"RECBYMC", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.HandleByMc(p[0].AsString())); }},
      {"RECLINESTATUS", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.GetQdTypeByHandle(arg(p, 0))); }},
      {"REFORMCLDATA", 0, 0, [](T& t, TVarList&, Variant& v) { t.ReFormClData(), v = Variant(true); }},
      {"RECGETDECLCOUNT", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.RecGetDeclCount(arg(p, 0))); }},
      {"RECGETDECLDM", 2, 2, [](T& t, TVarList& p, Variant& v) { v = Variant(t.RecGetDecldm(arg(p, 0), arg(p, 1))); }},
      {"RECGETDECLMC", 2, 2, [](T& t, TVarList& p, Variant& v) { v = Variant(t.RecGetDeclmc(arg(p, 0), arg(p, 1))); }},
      {"RECGETDECLDW", 2, 2, [](T& t, TVarList& p, Variant& v) { v = Variant(t.RecGetDecldw(arg(p, 0), arg(p, 1))); }},
      {"RECGETDECLSL", 2, 2, [](T& t, TVarList& p, Variant& v) { v = Variant(t.RecGetDeclsl(arg(p, 0), arg(p, 1))); }},
      {"RECGETDECLHL", 2, 2, [](T& t, TVarList& p, Variant& v) { v = Variant(t.RecGetDeclhl(arg(p, 0), arg(p, 1))); }},
      {"RECGETDECLDEJ", 2, 2, [](T& t, TVarList& p, Variant& v) { v = Variant(t.RecGetDecldej(arg(p, 0), arg(p, 1))); }},
      {"RECGETDECLYSJ", 2, 2, [](T& t, TVarList& p, Variant& v) { v = Variant(t.RecGetDeclysj(arg(p, 0), arg(p, 1))); }},
      {"RECFJFYCOUNT", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.RecFjfyCount(arg(p, 0))); }},
      {"RECFJFYRHDLCELLS", 3, 3, [](T& t, TVarList& p, Variant& v) {
         v = Variant(t.RecFjfyRHDLCells(arg(p, 0), arg(p, 1), arg(p, 2)));
       }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  // Names not handled here go on to the base class, so its functions stay available to scripts on
  // this table.
  return kTable.Call(*this, name, params, value) || TGenTblBase::ExpGetFunc(name, params, value);
}

// -- Stream form and copies ----------------------------------------------------------------------

void TQdXmmxb::SaveToStream(TStream& stream) const {
  TGenTblBase::SaveToStream(stream);
  // The two flags follow the base data in this order, and LoadFromStream reads them back in the
  // same order; a change on one side needs the same change on the other.
  StreamWriteBool(stream, HideCldm);
  StreamWriteBool(stream, ClFromClb);
}

void TQdXmmxb::LoadFromStream(TStream& stream) {
  TGenTblBase::LoadFromStream(stream);
  bool hideCldm = true, clFromClb = true;
  StreamReadBool(stream, hideCldm);
  StreamReadBool(stream, clFromClb);
  HideCldm = hideCldm;
  ClFromClb = clFromClb;
  // The maps may have been built before the load, so the next lookup has to start afresh.
  InvalidateLookups();
}

void TQdXmmxb::AssignFrom(const TDataPageBase* source) {
  TGenTblBase::AssignFrom(source);
  // The two flags exist only in this class, so a source of another type leaves them as they are.
  // HideTool is neither copied here nor written to the stream.
  if (const auto* other = ObjectAs<TQdXmmxb>(source)) {
    HideCldm = other->HideCldm;
    ClFromClb = other->ClFromClb;
  }
  InvalidateLookups();
}
