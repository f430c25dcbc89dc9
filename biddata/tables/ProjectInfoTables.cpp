#include "biddata/tables/ProjectInfoTables.h"

#include <algorithm>

#include "base/core/streams/Streams.h"
#include "base/core/text/NumberHelpers.h"
#include "macro/lang/FuncTable.h"
#include "platform/text/AsciiCase.h"
#include "doc/model/Doc.h"
#include "platform/objects/Variant.h"

namespace {

constexpr int kDeepGcxxRowHeight = 18;

// The common set-up of the information tables after the bid table's own.
void SetUpInfoTable(TGenTblBase& table, int32_t type) {
  table.Filter = "数据文件[*.]|*.";
  table.DefaultExt = ".";
  table.Head.FileID = ".";
  table.Head.Version = 101;
  table.SetTableType(type);
}

}  // namespace

// -- TGcTzbRec ----------------------------------------------------------------------------------

void TGcTzbRec::BuildPropTable(TRecPropTable& table) {
  // Xh is written through column 0 but never shown there; Bm, Mc, Nr are columns 1 to 3.
  table.AddFields<TGcTzbRec>(0, {"Xh"});
}

std::string TGcTzbRec::GetValue(int32_t col) const { return NumberThenFieldValue(col); }

void TGcTzbRec::SetValue(int32_t col, const std::string& text) {
  if (col == 0) Xh = text;
  else SetFieldText(col, text);
}

// -- TDeepGcxxRec -------------------------------------------------------------------------------

void TDeepGcxxRec::BuildPropTable(TRecPropTable& table) { table.AddFields<TDeepGcxxRec>(1); }

std::string TDeepGcxxRec::GetValue(int32_t col) const {
  std::string text;
  if (col >= 1) GetFieldText(col, text);
  return text;
}

std::string TDeepGcxxRec::GetDspValue(int32_t col) const {
  if (col == 0) return std::string(SubtotalSign());
  return GetValue(col);
}

void TDeepGcxxRec::SetValue(int32_t col, const std::string& text) {
  if (col >= 1) SetFieldText(col, text);
}

// -- TDeepXxData --------------------------------------------------------------------------------

TBidProp TDeepXxData::FindProp(std::string_view name) const {
  if (platform::SameTextAscii(name, "Mc")) return {0, TBidPropKind::String};
  if (platform::SameTextAscii(name, "Value")) return {1, TBidPropKind::String};
  return {};
}

void TDeepXxData::SetStrProp(const TBidProp& prop, std::string_view value) {
  if (prop.Index == 0) Mc = value;
  else if (prop.Index == 1) Value = value;
}

void TDeepXxData::SetIntProp(const TBidProp& prop, int32_t value) { SetStrProp(prop, std::to_string(value)); }

void TDeepXxData::SetFloatProp(const TBidProp& prop, double value) { SetStrProp(prop, FloatToStrDef(value)); }

void TDeepXxData::SetBoolProp(const TBidProp& prop, bool value) { SetStrProp(prop, value ? "TRUE" : "FALSE"); }

std::string TDeepXxData::GetPropText(const TBidProp& prop) const {
  return prop.Index == 0 ? Mc : prop.Index == 1 ? Value : std::string();
}

// -- TGcTzb -------------------------------------------------------------------------------------

TGcTzb::TGcTzb(TDoc* doc) : TGenTblBase(doc) {
  SetUpInfoTable(*this, kTblGcTzb);
  Head.Name.clear();
  TableName.clear();
  AddField(4, "Xh", "序号", tdaMid);
  AddField(20, "Bm", "编码", tdaLeft);
  AddField(20, "Mc", "名称", tdaLeft);
  AddField(60, "Nr", "内容", tdaLeft);
  LoadColorDef();
  SetHasCheckBox(false);
  SetStatusSetBit(0, true);
  SetHintStyle(THintStyle::hsDefault);
  InnerRecs()->SetNewRecordClass<TGcTzbRec>();
}

TObject* TGcTzb::CreateInstance(TObject* owner) { return new TGcTzb(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TStrRec> TGcTzb::NewRecord() { return std::make_unique<TGcTzbRec>(); }

void TGcTzb::SetViewTitle() {
  TGenTblBase::SetViewTitle();
  SetFixCols(2, 1, true);
}

void TGcTzb::FormView() {
  TGenTblBase::FormView();
  if (IGridView* grid = ShowGrid()) grid->SetRowCount(std::max(RowCount() + 2, 20));
}

void TGcTzb::ReCalcTable() { TGenTblBase::ReSetLineNum(); }

int32_t TGcTzb::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg == DM_WHOAMI) {
    message.obj = this;
    return 0;
  }
  return TGenTblBase::DispatchMsg(sender, message);
}

TGcTzbRec* TGcTzb::FindRec(std::string_view name) const {
  const int32_t n = RecCount();
  for (int32_t i = 0; i < n; ++i) {
    auto* rec = ObjectAs<TGcTzbRec>(RecByIndex(i));
    if (rec && platform::SameTextAscii(rec->Mc, name)) return rec;
  }
  return nullptr;
}

bool TGcTzb::CutsCellText(int, int col) { return TransDisplayCol(col) == 2; }

bool TGcTzb::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  using T = TGcTzb;
  using E = TMacroFuncEntry<T>;
  static const E kFuncs[] = {
      {"GETXX", 1, 1, [](T& t, TVarList& p, Variant& v) {
         const TGcTzbRec* rec = t.FindRec(p[0].AsString());
         v = Variant(rec ? rec->Nr : std::string());
       }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  return kTable.Call(*this, name, params, value) || TGenTblBase::ExpGetFunc(name, params, value);
}

// -- TDeepGcxx ----------------------------------------------------------------------------------

TDeepGcxx::TDeepGcxx(TDoc* doc) : TGenTblBase(doc) {
  SetUpInfoTable(*this, kTblDeepGcxx);
  Head.Name = "工程信息明细";
  TableName = "GCXXMX";
  AddField(2, "", "", tdaMid);
  AddField(20, "Mc1", "", tdaMid);
  AddField(20, "Value1", "", tdaLeft);
  AddField(20, "Mc2", "", tdaMid);
  AddField(20, "Value2", "", tdaLeft);
  // The columns have no captions (an empty label would show the column's name).
  for (int col = 0; col < kColumnCount; ++col) SetFieldLabel(col, "");
  LoadColorDef();
  StatusNames().emplace_back("显示折叠列");
  StatusNames().emplace_back("显示编制说明");
  StatusNames().emplace_back("第一列展叠");
  SetHasCheckBox(false);
  SetStatusSetBit(0, true);
  SetHintStyle(THintStyle::hsDefault);
  InnerRecs()->SetNewRecordClass<TDeepGcxxRec>();
}

TObject* TDeepGcxx::CreateInstance(TObject* owner) { return new TDeepGcxx(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TStrRec> TDeepGcxx::NewRecord() { return std::make_unique<TDeepGcxxRec>(); }

void TDeepGcxx::AddXxData(const TDeepXxData& item) {
  const int32_t n = RecCount();
  if (n > 0) {
    TDeepGcxxRec* last = InfoRec(n - 1);
    if (last && last->deep == item.deep && last->Mc2.empty()) {
      last->Mc2 = item.Mc;
      last->Value2 = item.Value;
      return;
    }
  }
  auto rec = std::make_unique<TDeepGcxxRec>();
  rec->deep = item.deep;
  rec->Mc1 = item.Mc;
  rec->Value1 = item.Value;
  AddRec(std::move(rec));
}

std::string TDeepGcxx::GetXMXXValue(std::string_view name) const {
  const int32_t n = RecCount();
  for (int32_t i = 0; i < n; ++i) {
    const TDeepGcxxRec* rec = InfoRec(i);
    if (!rec) continue;
    if (rec->Mc1 == name) return rec->Value1;
    if (rec->Mc2 == name) return rec->Value2;
  }
  return std::string(kDeepGcxxMissingValue);
}

void TDeepGcxx::SetViewTitle() {
  if (IGridView* grid = ShowGrid()) {
    grid->SetDefaultRowHeight(kDeepGcxxRowHeight);
    if (ShowXhCol) ShowOrgField(0);
    else HideOrgField(0);
  }
  TGenTblBase::SetViewTitle();
  if (IGridView* grid = ShowGrid()) grid->SetDefaultRowHeight(kDeepGcxxRowHeight);
  SetFixCols(0, ShowXhCol ? 1 : 0, true);
}

void TDeepGcxx::FormView() {
  TGenTblBase::FormView();
  if (IGridView* grid = ShowGrid()) {
    const int shown = RowCount();
    grid->SetRowCount(shown > 0 ? shown + 1 : 2);
    // The sign column holds no text to edit or read: the cursor starts on the first name.
    if (grid->Col() + 1 < grid->ColCount() && TransDisplayCol(grid->Col()) == 0)
      grid->SetCurrentCell(grid->Col() + 1, grid->Row());
  }
}

std::string TDeepGcxx::GetDisplayData(int row, int col) {
  std::string text = TGenTblBase::GetDisplayData(row, col);
  if (row >= TitleRows() || !text.empty()) return text;
  static constexpr const char* kCaptions[kColumnCount] = {"", "名称", "内容", "名称", "内容"};
  const int dataCol = TransDisplayCol(col);
  return dataCol >= 0 && dataCol < kColumnCount ? kCaptions[dataCol] : text;
}

bool TDeepGcxx::CutsCellText(int, int col) {
  const int dataCol = TransDisplayCol(col);
  return dataCol == 1 || dataCol == 3;
}

bool TDeepGcxx::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  const auto* rec = ObjectAs<TDeepGcxxRec>(GetRowRec(row));
  if (!rec) return false;
  if (rec->rtype == dtTotal) {
    font = 0;
    back = kDeepGcxxSubtotalBackColor;
    return true;
  }
  const int dataCol = TransDisplayCol(col);
  if (dataCol != 1 && dataCol != 3) return false;
  font = 0;
  back = clBtnFace;
  return true;
}

void TDeepGcxx::ReCalcTable() { TGenTblBase::ReSetLineNum(); }

int32_t TDeepGcxx::DispatchMsg(TDataPageBase*, TDocMessage& message) {
  switch (message.msg) {
    case DM_WHOAMI: message.obj = this; return 0;
    case BTM_STYLECHANGED: {
      ShowXhCol = GetStatusSetBit(kShowXhColBit);
      FirstColExpand = GetStatusSetBit(kFirstColExpandBit);
      message.msg = BTM_SHOWNOTES;
      message.p1 = GetStatusSetBit(kShowNotesBit) ? 1 : 0;
      if (TBaseTable* owner = OwnerTable()) SendMsgToTable(owner, message);
      return 0;
    }
    default: return 0;
  }
}

bool TDeepGcxx::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  using T = TDeepGcxx;
  using E = TMacroFuncEntry<T>;
  static const E kFuncs[] = {
      {"GETXX", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.GetXMXXValue(p[0].AsString())); }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  return kTable.Call(*this, name, params, value) || TGenTblBase::ExpGetFunc(name, params, value);
}

void TDeepGcxx::SaveToStream(TStream& stream) const {
  TGenTblBase::SaveToStream(stream);
  StreamWriteBool(stream, ShowXhCol);
}

void TDeepGcxx::LoadFromStream(TStream& stream) {
  TGenTblBase::LoadFromStream(stream);
  bool show = false;
  StreamReadBool(stream, show);
  ShowXhCol = show;
}

void TDeepGcxx::AssignFrom(const TDataPageBase* source) {
  TGenTblBase::AssignFrom(source);
  if (const auto* other = ObjectAs<TDeepGcxx>(source)) ShowXhCol = other->ShowXhCol;
}
