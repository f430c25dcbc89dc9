#include "biddata/tables/ResourceTables.h"

#include <algorithm>
#include <array>

#include "base/core/settings/SysIni.h"
#include "doc/model/Doc.h"
#include "biddata/model/BcclCodes.h"
#include "biddata/tables/BidListColors_p.h"
#include "platform/text/AsciiCase.h"

namespace {

struct TRcjColumn {
  const char* Label;
  int Width;
  TDataAlign Align;
};

// The 36 columns of the resource summary, in the order of the resource row's fields.
constexpr std::array<TRcjColumn, TRcjhzb::kColumnCount> kRcjColumns = {{
    {"序号", 6, tdaMid},        {"材料代码", 12, tdaLeft},   {"材料名称", 20, tdaLeft},
    {"规格型号", 15, tdaLeft},  {"单位", 8, tdaLeft},        {"数量", 8, tdaRight},
    {"定额价", 8, tdaRight},    {"市场价", 8, tdaRight},     {"预算价", 8, tdaRight},
    {"调整系数", 8, tdaRight},  {"合价", 8, tdaRight},       {"单价差", 8, tdaRight},
    {"合价差", 8, tdaRight},    {"计算类别", 8, tdaLeft},    {"材料分类", 8, tdaLeft},
    {"材料指标分类", 8, tdaLeft}, {"单位系数", 8, tdaRight}, {"供应方式", 8, tdaLeft},
    {"主要材料", 6, tdaMid},    {"暂估材料", 6, tdaMid},     {"评审材料", 6, tdaMid},
    {"甲供材料", 6, tdaMid},    {"单价不由明细汇总", 6, tdaMid}, {"不计税设备", 6, tdaMid},
    {"价格来源", 8, tdaLeft},   {"产地", 10, tdaLeft},       {"厂家", 10, tdaLeft},
    {"质量档次", 10, tdaLeft},  {"品牌", 10, tdaLeft},       {"备注", 20, tdaLeft},
    {"招标编码", 10, tdaLeft},  {"确认数量", 8, tdaRight},   {"确认单价", 8, tdaRight},
    {"确认合价", 8, tdaRight},  {"差额单价", 8, tdaRight},   {"差额合价", 8, tdaRight},
}};
constexpr int kFirstRcjCheckCol = 18;
constexpr int kLastRcjCheckCol = 23;
// The columns a resource inside a mix shows as its own: code, quantity, amount.
constexpr std::array<int, 3> kRcjOwnCols = {1, 5, 10};

constexpr std::array<TRcjColumn, 7> kPbMxbColumns = {{
    {"序号", 6, tdaMid},     {"材料代码", 20, tdaLeft}, {"材料名称", 20, tdaLeft}, {"单位", 20, tdaLeft},
    {"单价", 8, tdaRight},   {"数量", 8, tdaRight},     {"未计价", 6, tdaMid},
}};
constexpr int kPbMxbCheckCol = 6;

constexpr int kClassRowHeight = 18;

// The page identity the resource tables share: type, version 101, row colours, no check
// boxes, tool bar hidden, the default hints.
void SetUpResourceTable(TGenTblBase& table, int32_t type, const char* filter, const char* ext, const char* fileID) {
  table.Filter = filter;
  table.DefaultExt = ext;
  table.Head.FileID = fileID;
  table.Head.Version = 101;
  table.SetTableType(type);
  table.LoadColorDef();
  table.SetHasCheckBox(false);
  table.SetStatusSetBit(0, true);
  table.SetHintStyle(THintStyle::hsDefault);
}

template <class TColumns>
void AddColumns(TGenTblBase& table, const TColumns& columns) {
  for (const TRcjColumn& c : columns) table.AddField(c.Width, c.Label, c.Label, c.Align);
}

std::string FoldCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = platform::LowerAscii(c);
  return out;
}

}  // namespace

// -- TRcjfl -------------------------------------------------------------------------------------

TRcjfl::TRcjfl(TDoc* doc) : TGenTblBase(doc) {
  SetUpResourceTable(*this, kTblRcjfl, "数据文件[*.CLFL]|*.CLFL", "*.CLFL", "CLFL");
  Head.Name = "材料分类表";
  TableName = "CLFLB";
  AddField(20, "Lxmc", "名称", tdaLeft);
  SetExpandCol(0);
  InnerRecs()->SetNewRecordClass<TClflRec>();
}

TObject* TRcjfl::CreateInstance(TObject* owner) { return new TRcjfl(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TStrRec> TRcjfl::NewRecord() { return std::make_unique<TClflRec>(); }

void TRcjfl::SetViewTitle() {
  TGenTblBase::SetViewTitle();
  SetFixCols(0, 0, true);
}

void TRcjfl::FormView() {
  TGenTblBase::FormView();
  if (IGridView* grid = ShowGrid()) {
    const int32_t n = RecCount();
    grid->SetRowCount(n == 0 ? 2 : n + 1);
    grid->SetDefaultRowHeight(kClassRowHeight);
  }
}

bool TRcjfl::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  return BidListRowColor(*this, row, col, font, back);
}

void TRcjfl::ReCalcTable() { ReSetLineNum(); }

int32_t TRcjfl::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg == DM_WHOAMI) {
    message.obj = this;
    return 0;
  }
  return TGenTblBase::DispatchMsg(sender, message);
}

// -- TPbMxb -------------------------------------------------------------------------------------

TPbMxb::TPbMxb(TDoc* doc) : TGenTblBase(doc) {
  SetUpResourceTable(*this, kTblPbMxb, "数据文件[*.PbMxb]|*.PbMxb", "*.PbMxb", ".");
  Head.Name = "配比明细表";
  TableName = "PBMXB";
  AddColumns(*this, kPbMxbColumns);
  GetFieldByID(kPbMxbCheckCol)->DisplayType = dstCheck;
  InnerRecs()->SetNewRecordClass<TPbMxbRec>();
}

TObject* TPbMxb::CreateInstance(TObject* owner) { return new TPbMxb(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TStrRec> TPbMxb::NewRecord() { return std::make_unique<TPbMxbRec>(); }

void TPbMxb::ReformData() { TakeChildCopies(ObjectAs<TStrRec>(Data())); }

std::string TPbMxb::GetDisplayData(int row, int col) {
  std::string text = TGenTblBase::GetDisplayData(row, col);
  if (col < 2 || col > 4 || !RelatedClb) return text;
  const auto* line = ObjectAs<TPbMxbRec>(GetRowRec(row));
  const TRcjRec* resource = line ? RelatedClb->GetRcjRecByCldm(line->Cldm) : nullptr;
  if (!resource) return text;
  switch (col) {
    case 2: return resource->Clmc + " " + resource->Gg;
    case 3: return resource->Dw;
    default: return resource->Scj;
  }
}

bool TPbMxb::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  return BidListRowColor(*this, row, col, font, back);
}

void TPbMxb::SetViewTitle() {
  TGenTblBase::SetViewTitle();
  SetFixCols(0, 0, true);
}

void TPbMxb::ReCalcTable() { ReSetLineNum(); }

int32_t TPbMxb::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  switch (message.msg) {
    case DM_WHOAMI: message.obj = this; return 0;
    case BTM_RCJROWCHANGED:
      SetData(ObjectAs<TRcjRec>(message.obj));
      ReformData();
      ReSetLineNum();
      FormView();
      return 0;
    default: return TGenTblBase::DispatchMsg(sender, message);
  }
}

// -- TRcjhzb ------------------------------------------------------------------------------------

TRcjhzb::TRcjhzb(TDoc* doc) : TGenTblBase(doc), FBcclList(ReadBcclCodes(*TableSettingsOf(doc).Ini)) {
  SetUpResourceTable(*this, kTblRcjhzb, "数据文件[*.]|*.", ".", ".");
  Head.Name.clear();
  TableName.clear();
  AddColumns(*this, kRcjColumns);
  for (int col = kFirstRcjCheckCol; col <= kLastRcjCheckCol; ++col) GetFieldByID(col)->DisplayType = dstCheck;
  InnerRecs()->SetNewRecordClass<TRcjRec>();
}

TObject* TRcjhzb::CreateInstance(TObject* owner) { return new TRcjhzb(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TStrRec> TRcjhzb::NewRecord() {
  auto rec = std::make_unique<TRcjRec>();
  rec->SetCellCount(ColCount());
  return rec;
}

void TRcjhzb::BuildIndex() {
  const TDataList* list = recs();
  FIndex.Exact.clear();
  FIndex.Folded.clear();
  FIndex.Source = list;
  FIndex.Count = list->Count();
  for (int32_t i = 0; i < FIndex.Count; ++i) {
    const TRcjRec* rec = RcjRec(i);
    if (!rec || rec->deep != 1) continue;
    FIndex.Exact.try_emplace(rec->Cldm, i);
    FIndex.Folded.try_emplace(FoldCase(rec->Cldm), i);
  }
}

TRcjRec* TRcjhzb::FindLevel1(std::string_view code, bool foldCase) {
  const std::string key = foldCase ? FoldCase(code) : std::string(code);
  auto lookup = [&]() -> TRcjRec* {
    const auto& map = foldCase ? FIndex.Folded : FIndex.Exact;
    auto it = map.find(key);
    return it == map.end() ? nullptr : RcjRec(it->second);
  };
  if (FIndex.Source != recs() || FIndex.Count != recs()->Count()) BuildIndex();
  TRcjRec* found = lookup();
  if (found && found->deep == 1 && (foldCase ? FoldCase(found->Cldm) : found->Cldm.str()) == key) return found;
  if (!found) return nullptr;
  // The row changed since the index was made: make it again.
  BuildIndex();
  return lookup();
}

TRcjRec* TRcjhzb::GetRcjRecByCldm(std::string_view code) { return FindLevel1(code, false); }

void TRcjhzb::ReformData() {
  TakeChildCopies(ObjectAs<TStrRec>(Data()));
  InvalidateIndex();
}

void TRcjhzb::ReSetLineNum() {
  TGenTblBase::ReSetLineNum();
  int32_t n = 0;
  for (int32_t i = 0; i < RecCount(); ++i)
    if (TRcjRec* rec = RcjRec(i); rec && rec->deep == 1) rec->Xh = std::to_string(++n);
}

std::string TRcjhzb::GetDisplayData(int row, int col) {
  const TRcjRec* rec = ObjectAs<TRcjRec>(GetRowRec(row));
  if (!rec || rec->deep != 2) return TGenTblBase::GetDisplayData(row, col);
  const int dataCol = TransDisplayCol(col);
  if (std::find(kRcjOwnCols.begin(), kRcjOwnCols.end(), dataCol) != kRcjOwnCols.end())
    return TGenTblBase::GetDisplayData(row, col);
  const TRcjRec* resource = FindLevel1(rec->Cldm, true);
  return resource ? resource->GetDspValue(dataCol) : std::string();
}

bool TRcjhzb::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  const TStrRec* rec = GetRowRec(row);
  bool answer;
  if (rec && col >= 1 && ShowCurrentRow() && row == CurRow()) {
    answer = TGenTblBase::GetDisplayColor(row, col, font, back);
  } else if (rec && rec->deep == 1 && rec->rtype == dtTotal) {
    font = 0;
    back = kRcjSubtotalBackColor;
    answer = true;
  } else {
    answer = TGenTblBase::GetDisplayColor(row, col, font, back);
  }
  return GetCustomDisplayColor(row, col, answer, back, font);
}

void TRcjhzb::SetViewTitle() {
  TGenTblBase::SetViewTitle();
  SetFixCols(1, 1, true);
}

bool TRcjhzb::IsBccl(const std::string& code) const {
  return std::find(FBcclList.begin(), FBcclList.end(), code) != FBcclList.end();
}

void TRcjhzb::FormView() {
  // The row's own hide switch, not the hide counter: forming the view again must not hide a
  // row once more, or it would stay hidden when its level is opened.
  if (!TableSettingsOf(ParentDoc()).Reg->ReadBoolean("system", "ShowBccl", false)) {
    bool hidden = false;
    for (int32_t i = 0; i < RecCount(); ++i)
      if (TRcjRec* rec = RcjRec(i); rec && !rec->HideRec && IsBccl(rec->Cldm)) rec->HideRec = hidden = true;
    if (hidden) RowsChanged();
  }
  InvalidateIndex();
  TGenTblBase::FormView();
  if (IGridView* grid = ShowGrid()) grid->SetRowCount(std::max(RowCount() + 2, 20));
}

bool TRcjhzb::SetCurPos(int row, int col) {
  const bool moved = TGenTblBase::SetCurPos(row, col);
  if (TBaseTable* owner = OwnerTable()) {
    TDocMessage message;
    message.msg = BTM_RCJROWCHANGED;
    message.obj = ObjectAs<TRcjRec>(GetRowRec(CurRow()));
    SendMsgToTable(owner, message);
  }
  return moved;
}

bool TRcjhzb::UpdataCell(int row, int col, const std::string& text) {
  InvalidateIndex();
  return TGenTblBase::UpdataCell(row, col, text);
}

void TRcjhzb::ReCalcTable() {
  InvalidateIndex();
  ReSetLineNum();
}

int32_t TRcjhzb::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  switch (message.msg) {
    case DM_WHOAMI: message.obj = this; return 0;
    case BTM_QDROWCHANGED:
      SetData(ObjectAs<TQdbRec>(message.obj));
      ReformData();
      ReSetLineNum();
      FormView();
      return 0;
    default: return TGenTblBase::DispatchMsg(sender, message);
  }
}

void TRcjhzb::LoadFromStream(TStream& stream) {
  TGenTblBase::LoadFromStream(stream);
  InvalidateIndex();
}

void TRcjhzb::AssignFrom(const TDataPageBase* source) {
  TGenTblBase::AssignFrom(source);
  InvalidateIndex();
}
