#include "biddata/tables/GenFyb.h"

#include <algorithm>
#include <array>

#include "doc/model/Doc.h"
#include "macro/lang/FuncTable.h"
#include "platform/objects/Variant.h"

namespace {

struct TFybColumn {
  const char* Name;
  const char* Caption;
  int Width;
  TDataAlign Align;
};

// The 31 columns: the level sign, the fixed fields, then the free text, integer, decimal and
// check-box columns.
const std::array<TFybColumn, TGenFyb::kColumnCount>& FybColumns() {
  static const std::array<TFybColumn, TGenFyb::kColumnCount> columns = {{
      {"", "", 2, tdaMid},           {"Xh", "序号", 4, tdaMid},       {"Hdm", "行代号", 10, tdaLeft},
      {"Mc1", "名称1", 20, tdaLeft}, {"Mc2", "名称2", 20, tdaLeft},   {"Dw", "单位", 20, tdaLeft},
      {"Sl", "数量", 8, tdaRight},   {"Dj", "单价", 8, tdaRight},     {"Je", "金额", 8, tdaRight},
      {"Fylb", "费用类别", 20, tdaLeft}, {"Bz", "备注", 20, tdaLeft},
      {"Str1", "文本1", 20, tdaLeft}, {"Str2", "文本2", 20, tdaLeft}, {"Str3", "文本3", 20, tdaLeft},
      {"Str4", "文本4", 20, tdaLeft}, {"Str5", "文本5", 20, tdaLeft},
      {"Int1", "整数1", 8, tdaRight}, {"Int2", "整数2", 8, tdaRight}, {"Int3", "整数3", 8, tdaRight},
      {"Int4", "整数4", 8, tdaRight}, {"Int5", "整数5", 8, tdaRight},
      {"Real1", "小数1", 8, tdaRight}, {"Real2", "小数2", 8, tdaRight}, {"Real3", "小数3", 8, tdaRight},
      {"Real4", "小数4", 8, tdaRight}, {"Real5", "小数5", 8, tdaRight},
      {"Check1", "选择1", 6, tdaMid}, {"Check2", "选择2", 6, tdaMid}, {"Check3", "选择3", 6, tdaMid},
      {"Check4", "选择4", 6, tdaMid}, {"Check5", "选择5", 6, tdaMid},
  }};
  return columns;
}

// Whether the row's Mc1 equals the script argument as values: a text argument exactly, any
// other argument by value comparison; values that cannot be compared are not equal.
bool SameMc1(std::string_view mc1, const Variant& arg) {
  if (arg.IsText()) return mc1 == arg.AsString();
  try {
    return VarCompare(Variant(std::string(mc1)), arg) == TVariantRelationship::vrEqual;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

// -- TGenFybRec ---------------------------------------------------------------------------------

void TGenFybRec::BuildPropTable(TRecPropTable& table) { table.AddFields<TGenFybRec>(1); }

std::string TGenFybRec::GetValue(int32_t col) const {
  std::string text;
  if (col >= 1) GetFieldText(col, text);
  return text;
}

std::string TGenFybRec::GetDspValue(int32_t col) const {
  if (col == 0 && !SubtotalSign().empty()) return std::string(SubtotalSign());
  return GetValue(col);
}

void TGenFybRec::SetValue(int32_t col, const std::string& text) {
  if (col >= 1) SetFieldText(col, text);
}

// -- TGenFyb ------------------------------------------------------------------------------------

TGenFyb::TGenFyb(TDoc* doc) : TGenTblBase(doc) {
  Filter = "数据文件[*.]|*.";
  DefaultExt = ".";
  Head.FileID = ".";
  Head.Version = 101;
  Head.Name.clear();
  TableName.clear();
  SetTableType(kTblGenFyb);
  for (const TFybColumn& c : FybColumns()) AddField(c.Width, c.Name, c.Caption, c.Align);
  for (int32_t col = kFirstCheckCol; col < kColumnCount; ++col) GetFieldByID(col)->DisplayType = dstCheck;
  for (int32_t col = kFirstHiddenCol; col < kColumnCount; ++col) HideOrgField(col);
  LoadColorDef();
  SetHasCheckBox(false);
  SetStatusSetBit(0, true);
  SetHintStyle(THintStyle::hsDefault);
  InnerRecs()->SetNewRecordClass<TGenFybRec>();
  TotalRec()->SetValue(kMc1Col, std::string(kGenFybTotalCaption));
}

TObject* TGenFyb::CreateInstance(TObject* owner) { return new TGenFyb(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TStrRec> TGenFyb::NewRecord() {
  auto rec = std::make_unique<TGenFybRec>();
  rec->SetCellCount(ColCount());
  return rec;
}

void TGenFyb::SetViewTitle() {
  TGenTblBase::SetViewTitle();
  SetFixCols(3, 1, true);
}

void TGenFyb::FormView() {
  TGenTblBase::FormView();
  if (IGridView* grid = ShowGrid()) grid->SetRowCount(std::max(RowCount() + 2, 20));
}

bool TGenFyb::EnWordBreak(int32_t col) { return col == 3 || col == 4 || col == 5 || (col >= 10 && col <= 15); }

bool TGenFyb::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  bool answer;
  if (col >= 1 && ShowCurrentRow() && row == CurRow() && GetRowRec(row)) {
    answer = TGenTblBase::GetDisplayColor(row, col, font, back);
  } else if (const TStrRec* rec = GetRowRec(row); rec && rec->rtype == dtTotal) {
    font = 0;
    back = kGenFybSubtotalBackColor;
    answer = true;
  } else {
    answer = TGenTblBase::GetDisplayColor(row, col, font, back);
  }
  return GetCustomDisplayColor(row, col, answer, back, font);
}

void TGenFyb::ReSetLineNum() {
  TGenTblBase::ReSetLineNum();
  constexpr int32_t kLevels = 16;
  std::array<int32_t, kLevels> counters{};
  const int32_t n = RecCount();
  for (int32_t i = 0; i < n; ++i) {
    TGenFybRec* rec = FybRec(i);
    if (!rec) continue;
    if (rec->deep < 1) rec->deep = 1;
    // Levels beyond the counters are numbered as the deepest one.
    const int32_t deep = std::min<int32_t>(rec->deep, kLevels - 1);
    ++counters[static_cast<size_t>(deep)];
    std::fill(counters.begin() + deep + 1, counters.end(), 0);
    std::string xh;
    for (int32_t level = 1; level <= deep; ++level) {
      if (level > 1) xh += '.';
      xh += std::to_string(counters[static_cast<size_t>(level)]);
    }
    rec->Xh = std::move(xh);
  }
}

void TGenFyb::ClearTotalRec() {
  TGenTblBaseRec* total = TotalRec();
  for (int32_t c = 0; c < ColCount(); ++c)
    if (c != kMc1Col) total->SetValue(c, std::string());
}

int32_t TGenFyb::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg == DM_WHOAMI) {
    message.obj = this;
    return 0;
  }
  return TGenTblBase::DispatchMsg(sender, message);
}

int32_t TGenFyb::RecByMc(const Variant& name) const {
  const int32_t n = RecCount();
  for (int32_t i = 0; i < n; ++i)
    if (const TGenFybRec* rec = FybRec(i); rec && SameMc1(rec->Mc1, name)) return i;
  return -1;
}

bool TGenFyb::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  using T = TGenFyb;
  using E = TMacroFuncEntry<T>;
  static const E kFuncs[] = {
      {"GETFYBYMC", 1, 1, [](T& t, TVarList& p, Variant& v) {
         const int32_t found = t.RecByMc(p[0]);
         v = Variant(found >= 0 ? t.FybRec(found)->Je.str() : std::string());
       }},
      {"RECBYMC", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.RecByMc(p[0])); }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  return kTable.Call(*this, name, params, value) || TGenTblBase::ExpGetFunc(name, params, value);
}
