// The general row table's model: construction, columns, rows, finders, display formulas and
// the stream and XML forms. Numbering and calculation are in GenCalc.cpp.
#include "tables/gen/GenStrtbl.h"

#include <algorithm>

#include "base/core/records/PacketXml.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/text/NumberHelpers.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/Doc.h"
#include "doc/model/PageScript.h"
#include "macro/lang/Macro.h"
#include "tables/gen/RowNameIndex_p.h"
#include "tables/grid/GridView.h"

namespace {

// The fixed columns: width in characters, name, alignment.
struct TFixedColumn {
  int width;
  const char* name;
  TDataAlign align;
};
constexpr std::array<TFixedColumn, kGenFirstFreeCol> kFixedColumns = {{
    {3, "", tdaMid},
    {6, "列号", tdaLeft},
    {8, "序号", tdaLeft},
    {24, "项目", tdaLeft},
    {24, "项目", tdaLeft},
    {8, "参数", tdaRight},
    {8, "参数", tdaRight},
    {8, "合计", tdaRight},
    {10, "备注", tdaLeft},
}};

// The status names, bit n named by entry n.
constexpr std::array<const char*, 9> kStatusNames = {"隐藏工具条", "自动计算汇总行", "快速表格计算",
                                                     "忽略汇总行公式", "自动重编序号", "按类型显示颜色",
                                                     "只允许指定列修改", "列汇总", "仅指定列汇总"};

constexpr int32_t kFreeColumnWidth = 8;
constexpr int32_t kGenHeadVersion = 101;

std::string FreeColumnName(int32_t k) { return "第" + std::to_string(k) + "列"; }

// The whole numbers of a comma-separated list (each item read as a number and rounded).
std::vector<int32_t> NumberList(const std::string& list) {
  std::vector<std::string> items;
  SplitStrToList(items, list, ',');
  std::vector<int32_t> numbers;
  numbers.reserve(items.size());
  for (const std::string& item : items) numbers.push_back(static_cast<int32_t>(StrToIntRound(TrimStr(item))));
  return numbers;
}

}  // namespace

TGenStrtbl::TGenStrtbl(TDoc* doc)
    : TStyleStrTable(doc),
      FFyMacro(NewPageMacro(doc)),
      FAutoXhPlan(std::make_unique<TAutoxhEdit>()),
      FNames(std::make_unique<TRowNameIndex>()) {
  Filter = "通用行式表文件[*.GEN]|*.GEN";
  DefaultExt = ".GEN";
  Head.FileID = "GEN";
  Head.Name = "通用行式表格";
  Head.Version = kGenHeadVersion;
  TableName = "GENJSB";
  SetTableType(kTableType);
  FRecs->SetNewRecordClass<TGenStrRec>();
  for (const TFixedColumn& c : kFixedColumns) AddField(c.width, c.name, "", c.align);
  FStyleRec = NewStyleRec();
  SetMxColCount(10);
  LoadColorDef();
  for (const char* name : kStatusNames) StatusNames().emplace_back(name);
  FFyMacro->SetOnGetValue([this](TExpress&, const std::string& name, Variant& value, bool& exist) {
    exist = ExpGetValue(name, value);
  });
  FFyMacro->SetOnGetFunc([this](TExpress&, const std::string& name, TVarList& params, Variant& value,
                                bool& exist) { exist = ExpGetFunc(name, params, value); });
  SetEnabledRangeEdit(true);
  SetDisRangeMove(true);
  SetDefColStyles();
  // Ask the main window for the menu images, the filter picture and the role icons; nothing in
  // this program answers, so none are drawn.
  if (doc)
    for (intptr_t w = 0; w <= 3; ++w) doc->PostMessageToForm(GWM_GETIMAGES, w, 0);
}

TGenStrtbl::~TGenStrtbl() = default;

TObject* TGenStrtbl::CreateInstance(TObject* owner) { return new TGenStrtbl(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TGenStrRec> TGenStrtbl::NewStyleRec() { return std::make_unique<TGenStrRec>(); }

void TGenStrtbl::AfterAddRec(int32_t) {}

int32_t TGenStrtbl::GetMxStartCol() { return kGenFirstFreeCol; }

std::unique_ptr<TStrRec> TGenStrtbl::NewRecord() {
  auto rec = NewStyleRec();
  rec->ShowFields = &Fields();
  rec->SetColCount(MxColCount());
  rec->AssignFrom(FStyleRec.get());
  return rec;
}

TGenStrRec* TGenStrtbl::GenRec(int32_t i) const { return ObjectAs<TGenStrRec>(RecByIndex(i)); }

TGenStrRec* TGenStrtbl::GenRowRec(int row) { return ObjectAs<TGenStrRec>(GetRowRec(row)); }

void TGenStrtbl::BindRows() {
  for (int32_t i = 0; i < RecCount(); ++i)
    if (TStrRec* rec = RecByIndex(i)) rec->ShowFields = &Fields();
  FStyleRec->ShowFields = &Fields();
}

// -- The table's interpreter --------------------------------------------------------------------

void TGenStrtbl::CompileFyMacro() {
  FFyMacro->SetMacros(MacroList());
  FFyMacroLoaded = FFyMacro->ErrorNum() == 0;
}

bool TGenStrtbl::Initial() {
  const bool result = TStyleStrTable::Initial();
  CompileFyMacro();
  return result;
}

void TGenStrtbl::SetMacroList(const std::vector<std::string>& lines) {
  TStyleStrTable::SetMacroList(lines);
  if (FFyMacro) CompileFyMacro();
}

// -- Free columns and column definitions --------------------------------------------------------

void TGenStrtbl::AddFreeColumns(int32_t count) {
  while (Fields().Count() < count)
    AddField(kFreeColumnWidth, FreeColumnName(Fields().Count() - kGenFirstFreeCol + 1), "", tdaRight);
}

// Columns are cut by ID, wherever they were moved to: the free columns beyond the new count
// go, with the cells behind them.
void TGenStrtbl::SetMxColCount(int32_t n) {
  n = std::max(n, 0);
  const int32_t total = kGenFirstFreeCol + n;
  for (int32_t i = Fields().Count() - 1; i >= 0; --i)
    if (Fields().Items(i)->ID >= total) Fields().Delete(i);
  AddFreeColumns(total);
  for (int32_t i = 1; i <= n; ++i) AfterAddRec(i);
  FStyleRec->SetColCount(n);
  for (int32_t i = 0; i < RecCount(); ++i)
    if (TGenStrRec* rec = GenRec(i)) rec->SetColCount(n);
  BindRows();
}

void TGenStrtbl::SetColumnDef(int32_t col, const std::string& label, uint8_t dtype, TDataAlign align) {
  TTableField* field = GetFieldByID(col);
  if (!field) return;
  field->Displaylabel = label;
  field->Align = align;
  FStyleRec->SetCellType(col, dtype);
  for (int32_t i = 0; i < RecCount(); ++i)
    if (TGenStrRec* rec = GenRec(i)) rec->SetCellType(col, dtype);
  field->DisplayType = dtype == kCellCheck ? dstCheck : dstNormal;
}

void TGenStrtbl::SetFreeColumnDef(int32_t i, const std::string& label, int32_t decimals, uint8_t dtype,
                                  TDataAlign align, int32_t width) {
  if (i < 0 || i >= MxColCount()) return;
  const int32_t col = kGenFirstFreeCol + i;
  if (TTableField* field = GetFieldByID(col)) {
    if (width > 0) field->Width = width * 8;
    field->DecNum = static_cast<int16_t>(decimals);
  }
  SetColumnDef(col, label, dtype, align);
}

void TGenStrtbl::SetColModify(int32_t col, bool on) {
  if (TTableField* field = GetFieldByID(col)) field->Edit = on ? deEdit : deNone;
}

bool TGenStrtbl::IsColModify(int32_t col) {
  const TTableField* field = GetFieldByID(col);
  return field && field->Edit == deEdit;
}

void TGenStrtbl::SetColsModify(const std::string& list, bool on) {
  for (int32_t col : NumberList(list)) SetColModify(col, on);
}

void TGenStrtbl::SetColTotal(int32_t col, bool on) {
  if (TParaCell* cell = FStyleRec->GetParaCell(col)) cell->SetTypeFlag(kCellFlagTotal, on);
}

void TGenStrtbl::SetColsTotal(const std::string& list, bool on) {
  for (int32_t col : NumberList(list)) SetColTotal(col, on);
}

bool TGenStrtbl::IsBreakCol(int col) {
  for (int32_t c : NumberList(FBreakCols))
    if (c == col) return true;
  return false;
}

// -- Finders ------------------------------------------------------------------------------------

int32_t TGenStrtbl::FindFyByName(std::string_view s) const {
  for (int32_t i = 0; i < RecCount(); ++i)
    if (const TGenStrRec* rec = GenRec(i); rec && rec->xh == s) return i;
  return -1;
}

int32_t TGenStrtbl::FindFyByXM(std::string_view s) const {
  for (int32_t i = 0; i < RecCount(); ++i)
    if (const TGenStrRec* rec = GenRec(i); rec && rec->xmmc1.find(s) != std::string::npos) return i;
  return -1;
}

TGenStrRec* TGenStrtbl::FindFyRec(std::string_view s) const { return GenRec(FindFyByName(s)); }

TGenStrRec* TGenStrtbl::FindRecByGuid(std::string_view text) const {
  for (int32_t i = 0; i < RecCount(); ++i)
    if (TGenStrRec* rec = GenRec(i); rec && rec->PUniqID() && rec->UniqIDStr() == text) return rec;
  return nullptr;
}

int32_t TGenStrtbl::FindRecEndPos(const TGenStrRec* rec) {
  const int32_t at = RecIndex(rec);
  if (at < 0) return -1;
  int32_t end = at;
  while (end + 1 < RecCount() && RecByIndex(end + 1)->deep > rec->deep) ++end;
  return end;
}

TGenStrRec* TGenStrtbl::FindPreRecLevel(const TGenStrRec* rec) {
  for (int32_t i = RecIndex(rec) - 1; i >= 0; --i) {
    TGenStrRec* other = GenRec(i);
    if (!other || other->deep < rec->deep) return nullptr;
    if (other->deep == rec->deep) return other;
  }
  return nullptr;
}

TGenStrRec* TGenStrtbl::FindNextRecLevel(const TGenStrRec* rec, bool skipSelected) {
  const int32_t at = RecIndex(rec);
  if (at < 0) return nullptr;
  for (int32_t i = at + 1; i < RecCount(); ++i) {
    TGenStrRec* other = GenRec(i);
    if (!other || other->deep < rec->deep) return nullptr;
    if (other->deep == rec->deep && !(skipSelected && other->Selected)) return other;
  }
  return nullptr;
}

TGenStrRec* TGenStrtbl::GetParentRec(const TGenStrRec* rec) {
  TGenStrRec* before = GenRec(RecIndex(rec) - 1);
  return before && rec && before->deep < rec->deep ? before : nullptr;
}

TGenStrRec* TGenStrtbl::GetParentRec(const TGenStrRec* rec, int32_t level) {
  if (!rec || level >= rec->deep) return nullptr;
  for (int32_t i = RecIndex(rec) - 1; i >= 0; --i)
    if (TGenStrRec* other = GenRec(i); other && other->deep == level) return other;
  return nullptr;
}

// -- Display formulas ---------------------------------------------------------------------------

std::string TGenStrtbl::FormulaTrans(std::string_view text) const { return TranslateFormula(text, SysFmlaTransbTable()); }

std::string TGenStrtbl::TransCellFormula(TGenStrRec* rec, int32_t col, const std::string& text) {
  if (!rec) return text;
  const TParaCell* cell = rec->GetParaCell(col);
  if (col != kGenColAmount && !(cell && cell->DType() == kCellNumber)) return text;
  rec->ColFormulaTransb().UpdateRec(col, text);
  return FormulaTrans(text);
}

// Opening the editor on a faulty formula shows the formula itself: the fault mark is for the
// display and the hint only, and an unchanged post must not store the mark as the formula.
std::string TGenStrtbl::GetOrgData(int row, int col) {
  if (IsFilterRow(row)) return GetFilterText(TransDisplayCol(col));
  if (TGenStrRec* rec = row >= TitleRows() ? GenRowRec(row) : nullptr) {
    const int32_t id = TransDisplayCol(col);
    const TParaCell* cell = rec->GetParaCell(id);
    if (id == kGenColAmount || (cell && cell->DType() == kCellNumber)) {
      std::string typed = rec->ColFormulaTransb().GetColFormulaVar(id);
      if (!typed.empty()) return typed;
    }
  }
  return TStyleStrTable::GetOrgData(row, col);
}

int32_t TGenStrtbl::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  TDocMessage& m = message;
  switch (m.msg) {
    case GSM_UNCALCULATED:
      SetCalculated(false);
      return 0;
    case GSM_FREECOLS:
      SetMxColCount(static_cast<int32_t>(m.p1 + m.p2 + m.p3));
      if (FShowGrid) SetViewTitle();
      return 0;
    case 1059:
      if (!FShowGrid || m.p2 >= FShowGrid->ColCount()) return 0;
      break;
    case 1060:
      if (TGenStrRec* rec = GenRowRec(static_cast<int>(m.p1)); !rec || rec->ID() <= 0) return 0;
      break;
    case GSM_TOGEXPAND:
      if (auto* rec = ObjectAs<TGenStrRec>(FindRecBySID(static_cast<int32_t>(m.p1)))) {
        TogRecExpand(rec);
        FormView();
      }
      return 0;
    case GSM_GOTOREC: {
      TGenStrRec* rec = ObjectAs<TGenStrRec>(m.obj);
      if (!rec) rec = FindRecByGuid(m.sp1);
      if (rec && RecIndex(rec) >= 0) {
        CurRec = rec;
        GotoRec(rec, 0, kGenColXmmc1);
        if (TDoc* doc = ParentDoc()) doc->PostMessageToForm(GWM_SHOWTABLE, 0, 0);
      }
      return 0;
    }
    case GSM_APPLYFILTER:
      if (const auto* filter = ObjectAs<TFilterColData>(m.obj)) ApplyFilterRec(*filter);
      return 0;
    case GSM_LINKCURID:
      m.p1 = CurRec ? CurRec->ID() : 0;
      return 0;
    case GSM_LINKFREEID:
      if (CurRec && CurRec->ID() > 0) m.p1 = CurRec->ID();
      return 0;
    case GSM_LINKSYNRECS:
      LinkSynRecs(ObjectAs<TGenStrtbl>(m.obj));
      return 0;
    case GSM_SYNFILTER:
      SynFilterMarks(m.p2 != 0);
      return 0;
    case GSM_SYNCOLSHOW:
      SynColumnShow(ObjectAs<TGridTable>(m.obj));
      return 0;
    default:
      break;
  }
  return TStyleStrTable::DispatchMsg(sender, message);
}

// -- Stream and XML forms -----------------------------------------------------------------------

void TGenStrtbl::SaveToStream(TStream& stream) const {
  TStyleStrTable::SaveToStream(stream);
  StreamWriteInt(stream, FFixCols);
  StreamWriteInt(stream, kReservedCount);
  // Entry 0 carries the scheme, without its name, while the table is written.
  TAutoxhEdit scheme;
  scheme.AssignFrom(FAutoXhPlan.get());
  scheme.SchemeName.clear();
  StreamWriteStr(stream, scheme.GetXMLText());
  for (int32_t i = 1; i < kReservedCount; ++i) StreamWriteStr(stream, FRemS[static_cast<size_t>(i)]);
  StreamWriteInt(stream, kReservedCount);
  for (double d : FRemD) StreamWriteDouble(stream, d);
  FStyleRec->SaveToStream(stream);
}

void TGenStrtbl::LoadFromStream(TStream& stream) {
  TMemoryStream kept;
  SaveToStream(kept);
  int32_t fixCols = 0, count = 0;
  std::array<std::string, kReservedCount> remS;
  std::array<double, kReservedCount> remD{};
  std::unique_ptr<TGenStrRec> style = NewStyleRec();
  try {
    TStyleStrTable::LoadFromStream(stream);
    StreamReadInt(stream, fixCols);
    StreamReadInt(stream, count);  // always ten entries
    for (std::string& s : remS) StreamReadStr(stream, s);
    StreamReadInt(stream, count);
    for (double& d : remD) StreamReadDouble(stream, d);
    style->LoadFromStream(stream);
  } catch (...) {
    kept.SetPosition(0);
    TStyleStrTable::LoadFromStream(kept);
    BindRows();
    throw;
  }
  FFixCols = fixCols;
  FStyleRec = std::move(style);
  if (!TrimStr(remS[0]).empty()) FAutoXhPlan->SetXMLText(remS[0]);
  remS[0].clear();
  FRemS = std::move(remS);
  FRemD = remD;
  BindRows();
}

void TGenStrtbl::XMLEnCode(platform::XmlNode node) const {
  TStyleStrTable::XMLEnCode(node);
  XmlWriteInt(node, "FixCols", FFixCols);
  XmlWritePacket(node, "AutoXHPlan", *FAutoXhPlan);
  XmlWritePacket(node, "StyleRec", *FStyleRec);
}

void TGenStrtbl::XMLDecode(platform::XmlNode node) {
  int32_t fixCols = 0;
  XmlReadInt(node, "FixCols", fixCols);
  auto scheme = std::make_unique<TAutoxhEdit>();
  const bool hasScheme = static_cast<bool>(XmlFindChild(node, "AutoXHPlan"));
  if (hasScheme) XmlReadPacket(node, "AutoXHPlan", *scheme);
  std::unique_ptr<TGenStrRec> style = NewStyleRec();
  const bool hasStyle = static_cast<bool>(XmlFindChild(node, "StyleRec"));
  if (hasStyle) XmlReadPacket(node, "StyleRec", *style);
  TStyleStrTable::XMLDecode(node);
  FFixCols = fixCols;
  if (hasScheme) FAutoXhPlan = std::move(scheme);
  if (!hasStyle) style->SetColCount(MxColCount());
  FStyleRec = std::move(style);
  BindRows();
}

void TGenStrtbl::AssignFrom(const TDataPageBase* source) {
  if (const auto* from = dynamic_cast<const TGenStrtbl*>(source); from && from != this) {
    FFixCols = from->FFixCols;
    FRemS = from->FRemS;
    FRemD = from->FRemD;
    FStyleRec->AssignFrom(from->FStyleRec.get());
    FAutoXhPlan->AssignFrom(from->FAutoXhPlan.get());
    // The column filters, as copies.
    FFilters.clear();
    FFilterCaches.clear();
    for (const auto& filter : from->FFilters) {
      auto copy = std::make_unique<TFilterColData>();
      copy->AssignFrom(filter.get());
      FFilters.push_back(std::move(copy));
    }
    FBreakCols = from->FBreakCols;
  }
  TStyleStrTable::AssignFrom(source);
  BindRows();
}
