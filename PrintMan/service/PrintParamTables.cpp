#include "PrintMan/service/PrintParamTables.h"

#include <algorithm>
#include <optional>

#include "PrintMan/reports/SampleScriptNames.h"
#include "base/core/text/TextHelpers.h"
#include "doc/app/DragState.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "macro/lang/FuncTable.h"
#include "platform/objects/Variant.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/NumberText.h"
#include "tables/grid/GridView.h"

namespace printman {

namespace {

bool IsLabelCol(int col) { return col == 0 || col == 2; }
bool IsValueCol(int col) { return col == 1 || col == 3; }

// The choices a parameter offers: "是,否" for a Boolean, else its Defs split at every ",".
std::vector<std::string> ParamChoices(const TParRec& par) {
  if (par.Tp() == 4) return {"是", "否"};
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t comma = par.Defs.find(',', start);
    items.push_back(par.Defs.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

bool OffersChoices(const TParRec* par) { return par && (!par->Defs.empty() || par->Tp() == 4); }

}  // namespace

// -- TParamRec ----------------------------------------------------------------------------------

TParamRec::TParamRec() : FOwnFirst(std::make_unique<TParRec>()), FOwnSecond(std::make_unique<TParRec>()) {
  Reference(nullptr, nullptr);
}

TParamRec::~TParamRec() = default;

void TParamRec::Reference(TParRec* first, TParRec* second) {
  Pars = first ? first : FOwnFirst.get();
  FSecond = second ? second : FOwnSecond.get();
}

bool TParamRec::EnableEdit(int32_t col) {
  if (!IsValueCol(col)) return false;
  const TParRec* par = ParamOfCol(col);
  const int32_t type = par->Tp();
  return !par->Label.empty() && type != 3 && type != 4;
}

std::string TParamRec::GetValue(int32_t col) const {
  if (col < 0 || col > 3) return {};
  const TParRec* par = ParamOfCol(col);
  return IsLabelCol(col) ? par->Label : par->Value;
}

void TParamRec::SetValue(int32_t col, const std::string& text) {
  if (col < 0 || col > 3) return;
  TParRec* par = ParamOfCol(col);
  (IsLabelCol(col) ? par->Label : par->Value) = text;
}

void TParamRec::SaveToStream(TStream& stream) const {
  TStrRec::SaveToStream(stream);
  Pars->SaveToStream(stream);
  FSecond->SaveToStream(stream);
}

void TParamRec::LoadFromStream(TStream& stream) {
  TStrRec::LoadFromStream(stream);
  Pars->LoadFromStream(stream);
  FSecond->LoadFromStream(stream);
}

void TParamRec::AssignFrom(const TDataPacket* source) {
  if (const auto* other = ObjectAs<TParamRec>(source)) {
    Pars->AssignFrom(other->Pars);
    FSecond->AssignFrom(other->FSecond);
  }
  TStrRec::AssignFrom(source);
}

// -- TParamstbl ---------------------------------------------------------------------------------

TParamstbl::TParamstbl(TDoc* doc) : TStrTable(doc) {
  Filter = kParamsFilter;
  DefaultExt = kParamsExt;
  Head.FileID = "PARS";
  Head.Version = 101;
  Head.Name = "参数表";
  TableName = "PARS";
  SetTableType(kTableType);
  FRecs->SetNewRecordClass<TParamRec>();
  AddField(10, "名称", {}, tdaMid);
  AddField(40, "值", {}, tdaLeft);
  AddField(10, "名称", {}, tdaMid);
  AddField(40, "值", {}, tdaLeft);
  for (int id = 0; id < 4; ++id) DisHideOrgField(id);
}

TParamstbl::~TParamstbl() { FDate.reset(); }

TObject* TParamstbl::CreateInstance(TObject* owner) { return new TParamstbl(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TStrRec> TParamstbl::NewRecord() {
  auto rec = std::make_unique<TParamRec>();
  rec->deep = 1;
  rec->rtype = dtData;
  return rec;
}

void TParamstbl::LoadParams(const TNorDataList& params, TParRec* placeholder) {
  FCurDatePar = nullptr;
  if (FDate) FDate->Hide();
  recs()->Clear();
  for (int32_t i = 0; i < params.Count(); i += 2) {
    auto row = std::make_unique<TParamRec>();
    row->deep = 1;
    row->rtype = dtData;
    TParRec* right = i + 1 < params.Count() ? params.ItemAs<TParRec>(i + 1) : placeholder;
    row->Reference(params.ItemAs<TParRec>(i), right);
    recs()->Add(std::move(row));
  }
  RowsChanged();
  ReSetLineNum();
  FormView();
}

TParRec* TParamstbl::FindParam(const std::string& vname) const {
  for (int32_t i = 0; i < recs()->Count(); ++i)
    if (TParamRec* row = ParamRow(i))
      for (int slot = 0; slot < 2; ++slot)
        if (TParRec* par = row->Param(slot); par && par->VName == vname) return par;
  return nullptr;
}

TParRec* TParamstbl::PickParam(int row, int fieldCol) const {
  auto* rec = ObjectAs<TParamRec>(const_cast<TParamstbl*>(this)->GetRowRec(row));
  if (!rec || !IsValueCol(fieldCol)) return nullptr;
  return rec->ParamOfCol(fieldCol);
}

void TParamstbl::DateChanged(TDateTime date) {
  if (FInUpdateForm || !FCurDatePar) return;
  FCurDatePar->Value = platform::DateToStr(date);
  SetChanged(true);
  if (IGridView* grid = ShowGrid()) grid->Invalidate();
}

void TParamstbl::SetViewTitle() {
  TStrTable::SetViewTitle();
  IGridView* grid = ShowGrid();
  if (!grid) return;
  grid->SetFixedCols(0);
  grid->SetFixedRows(1);
  grid->SetDefaultRowHeight(18);
}

void TParamstbl::FormView() {
  TStrTable::FormView();
  if (IGridView* grid = ShowGrid()) {
    const int count = recs()->Count();
    grid->SetRowCount(count >= 5 ? count + 1 : 6);
  }
}

bool TParamstbl::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  if (row < TitleRows() || !GetRowRec(row)) return TStrTable::GetDisplayColor(row, col, font, back);
  font = clBlack;
  back = IsLabelCol(TransDisplayCol(col)) ? clBtnFace : kParamValueColor;
  return true;
}

bool TParamstbl::EnabledPickList(int Row, int Col) {
  if (OffersChoices(PickParam(Row, Col))) return true;
  return TStrTable::EnabledPickList(Row, Col);
}

int TParamstbl::GetPickItems(std::vector<std::string>& Items, int Row, int Col) {
  TParRec* par = PickParam(Row, Col);
  if (!OffersChoices(par)) return TStrTable::GetPickItems(Items, Row, Col);
  Items = ParamChoices(*par);
  return static_cast<int>(Items.size());
}

bool TParamstbl::PickedItem(const std::string& Item, int num, int Row, int Col) {
  TParRec* par = PickParam(Row, Col);
  if (!OffersChoices(par)) return TStrTable::PickedItem(Item, num, Row, Col);
  par->Value = Item;
  SetChanged(true);
  FormView();
  return true;
}

void TParamstbl::MouseClick(int row, int col, TShiftState Shift) {
  TStrTable::MouseClick(row, col, Shift);
  TParRec* par = PickParam(row, TransDisplayCol(col));
  IGridView* grid = ShowGrid();
  if (!par || par->Tp() != 3 || !grid || !FDate) {
    FCurDatePar = nullptr;
    if (FDate) FDate->Hide();
    return;
  }
  const TDateTime date = platform::TryStrToDateTime(TrimStr(par->Value)).value_or(platform::Today());
  FCurDatePar = par;
  FInUpdateForm = true;
  FDate->ShowAt(grid->CellRect(col, row), date);
  FInUpdateForm = false;
}

bool TParamstbl::BtnEnabled(uint8_t) { return false; }

bool TParamstbl::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  using T = TParamstbl;
  using E = TMacroFuncEntry<T>;
  static const E kFuncs[] = {
      {"STRING", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         const TParRec* par = t.FindParam(p[0].AsString());
         v = Variant(par ? par->Value : std::string());
       }},
      {"VALUE", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         const TParRec* par = t.FindParam(p[0].AsString());
         v = par ? Variant(platform::TryStrToFloat(par->Value).value_or(0.0)) : Variant(0);
       }},
      {"TYPE", 1, 1,
       [](T& t, TVarList& p, Variant& v) {
         const TParRec* par = t.FindParam(p[0].AsString());
         v = Variant(par ? par->Tp() : 0);
       }},
      {"SET", 2, 2,
       [](T& t, TVarList& p, Variant& v) {
         TParRec* par = t.FindParam(p[0].AsString());
         if (par) par->Value = p[1].AsString();
         v = Variant(par != nullptr);
       }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  return kTable.Call(*this, platform::UpperCaseAscii(name), params, value) ||
         TStrTable::ExpGetFunc(name, params, value);
}

bool TParamstbl::ExpGetValue(const std::string& name, Variant& value) {
  const TParRec* par = FindParam(name);
  if (!par) return TStrTable::ExpGetValue(name, value);
  const std::string text = TrimStr(par->Value);
  switch (par->Tp()) {
    case 1: value = Variant(platform::TryStrToFloat(text).value_or(0.0)); break;
    case 2: value = Variant(platform::TryStrToInt(text).value_or(-1)); break;
    case 3: value = Variant::FromDate(platform::TryStrToDateTime(text).value_or(0.0)); break;
    default: value = Variant(par->Value); break;
  }
  return true;
}

// -- TField -------------------------------------------------------------------------------------

namespace {

struct TPrintFieldColumnDef {
  int Width;
  const char* Caption;
  TDataAlign Align;
};
constexpr TPrintFieldColumnDef kFieldColumns[] = {{4, "序号", tdaMid}, {16, "名称", tdaLeft}, {20, "公式", tdaLeft},
                                             {4, "类型", tdaMid}, {6, "小数位", tdaRight}, {6, "宽度", tdaMid},
                                             {4, "对齐", tdaMid}};

const std::vector<std::string>& FieldPickItems(int col) {
  static const std::vector<std::string> kTypes{"数值", "字符"};
  static const std::vector<std::string> kDecs{"0", "1", "2", "3", "4", "5"};
  static const std::vector<std::string> kWidths{"2", "4", "6", "8", "10", "15", "20"};
  static const std::vector<std::string> kAligns{"左", "中", "右"};
  static const std::vector<std::string> kNone;
  switch (col) {
    case pfType: return kTypes;
    case pfDec: return kDecs;
    case pfWidth: return kWidths;
    case pfAlign: return kAligns;
    default: return kNone;
  }
}

constexpr int kFieldGridRows = 50;

bool IsListCol(int col) { return col == pfType || col == pfDec || col == pfWidth || col == pfAlign; }

}  // namespace

TField::TField(TDoc* doc) : TAdvStrtblN(doc) {
  Filter = kFieldFilter;
  DefaultExt = kFieldExt;
  Head.FileID = ".PFLD";
  Head.Version = 101;
  Head.Name = "打印字段定义";
  TableName = "PFLD";
  SetTableType(kTableType);
  InnerRecs()->SetNewRecordClass<TFieldRec>();
  for (const TPrintFieldColumnDef& c : kFieldColumns) AddField(c.Width, c.Caption, {}, c.Align);
  for (int id : {pfNumber, pfWidth, pfAlign}) HideOrgField(id);
  LoadColorDef();
  SetExpandCol(pfName);
  SetHasCheckBox(true);
  SetStatusSetBit(0, true);
  SetHintStyle(THintStyle::hsDefault);
  SetShowCurrentRow(true);
}

TField::~TField() = default;

TObject* TField::CreateInstance(TObject* owner) { return new TField(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TStrRec> TField::NewRecord() {
  auto rec = std::make_unique<TFieldRec>();
  rec->rtype = dtData;
  return rec;
}

void TField::SetViewTitle() {
  TAdvStrtblN::SetViewTitle();
  if (IGridView* grid = ShowGrid()) {
    grid->SetFixedCols(1);
    grid->SetRowCount(std::max(kFieldGridRows, TitleRows() + GetRowCount()));
  }
}

void TField::FormView() {
  TAdvStrtblN::FormView();
  // 50 grid rows, more when the shown fields need them.
  if (IGridView* grid = ShowGrid()) grid->SetRowCount(std::max(kFieldGridRows, TitleRows() + GetRowCount()));
}

int TField::PickWinType(int Row, int Col) {
  if (Col == pfFormula) return 3;
  if (IsListCol(Col)) return 1;
  return TAdvStrtblN::PickWinType(Row, Col);
}

bool TField::EnabledPickList(int Row, int Col) {
  return Col == pfFormula || IsListCol(Col) || TAdvStrtblN::EnabledPickList(Row, Col);
}

int TField::GetPickItems(std::vector<std::string>& Items, int Row, int Col) {
  if (!IsListCol(Col)) return TAdvStrtblN::GetPickItems(Items, Row, Col);
  Items = FieldPickItems(Col);
  return static_cast<int>(Items.size());
}

bool TField::PickedItem(const std::string& Item, int num, int Row, int Col) {
  auto* rec = ObjectAs<TFieldRec>(GetRowRec(Row));
  if (!rec || !IsListCol(Col)) return TAdvStrtblN::PickedItem(Item, num, Row, Col);
  rec->SetValue(Col, Col == pfType ? (Item == "数值" ? "R" : "S") : Item);
  SetChanged(true);
  FormView();
  return true;
}

void TField::MenuPopup(TTablePopupMenu* sender) {
  TAdvStrtblN::MenuPopup(sender);
  if (!sender) return;
  if (TTableMenuItem* item = sender->Items.FindByTag(TMC_APPENDSUB)) item->Visible = FPrnDef && FPrnDef->EnChild;
}

bool TField::EnableDrag() { return true; }

bool TField::ForeignDrag(TObject* sou) const {
  IGridView* grid = ShowGrid();
  return (!grid || sou != grid->Control()) && DragTableType == kFieldForeignDragKind && !DragRows.empty();
}

TStrRec* TField::DropTarget(TObject* sou, int32_t x, int32_t y) {
  IGridView* grid = ShowGrid();
  if (!grid || !sou || sou != grid->Control()) return nullptr;
  int col = -1, row = -1;
  grid->MouseToCell(x, y, col, row);
  if (row < TitleRows()) return nullptr;
  return GetRowRec(row);
}

bool TField::AcceptDrag(TObject* sou, int32_t x, int32_t y) {
  return DropTarget(sou, x, y) != nullptr || ForeignDrag(sou);
}

bool TField::DragDrop(TObject* sou, int32_t x, int32_t y, uint32_t) {
  TStrRec* target = DropTarget(sou, x, y);
  if (!target) return false;  // a foreign drop is accepted and changes nothing
  std::vector<TStrRec*> moved;
  if (IGridView* grid = ShowGrid(); grid && EnMultiSelect()) {
    const TGridRect sel = grid->Selection();
    if (sel.Bottom > sel.Top)
      for (int r = sel.Top; r <= sel.Bottom; ++r)
        if (TStrRec* rec = GetRowRec(r)) moved.push_back(rec);
  }
  if (moved.empty() && CurRec) moved.push_back(CurRec);
  return MoveRows(moved, target);
}

bool TField::MoveRows(const std::vector<TStrRec*>& moved, TStrRec* target) {
  TDataList& rows = *recs();
  if (!target || rows.IndexOf(target) < 0) return false;
  std::vector<TStrRec*> list;
  for (TStrRec* rec : moved)
    if (rec && rec != target && rows.IndexOf(rec) >= 0) list.push_back(rec);
  if (list.empty()) return false;
  AddUndo("拖动");
  std::optional<bool> asChild = false;
  if (FPrnDef && FPrnDef->EnChild) asChild = AskMoveAsChild();
  if (!asChild) return false;
  if (*asChild) {
    // Last to first, each right after the target: the rows keep their order below it.
    const int32_t deep = std::min(target->deep + 1, kMaxRecDeep);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      std::unique_ptr<TDataPacket> item = rows.Extract(*it);
      (*it)->deep = deep;
      rows.InsertItem(rows.IndexOf(target) + 1, std::move(item));
    }
  } else {
    for (TStrRec* rec : list) {
      std::unique_ptr<TDataPacket> item = rows.Extract(rec);
      rec->deep = target->deep;
      rows.InsertItem(rows.IndexOf(target), std::move(item));
    }
  }
  RowsChanged();
  ReSetLineNum();
  ReSetCurPos();
  if (OnChanged) OnChanged(this);
  FormView();
  return true;
}

void TField::AppendRecList(TStrRec* rec, TRecList& list) {
  TDataList& rows = *recs();
  const int32_t at = rec ? rows.IndexOf(rec) : -1;
  int32_t insertAt = at < 0 ? rows.Count() : at;
  for (const std::unique_ptr<TStrRec>& source : list) {
    if (!source) continue;
    auto copy = std::make_unique<TFieldRec>();
    copy->AssignFrom(source.get());
    if (rec && at >= 0) copy->HideCnt += rec->HideCnt;
    rows.InsertItem(insertAt++, std::move(copy));
  }
  RowsChanged();
  ReSetLineNum();
}

void TField::ReCalcTable() { ReSetLineNum(); }

bool TField::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  return SampleScriptFunc(name, params, value) || TAdvStrtblN::ExpGetFunc(name, params, value);
}

bool TField::ExpGetValue(const std::string& name, Variant& value) {
  return SampleScriptValue(name, value) || TAdvStrtblN::ExpGetValue(name, value);
}

void RegisterPrintParamTables(TObjManager& registry) {
  registry.RegisterObj<TParamstbl>(TParamstbl::kTableType);
  registry.RegisterObj<TField>(TField::kTableType);
}

}  // namespace printman
