#include "PrintMan/reports/ReportCells.h"

#include <utility>

#include "PrintMan/reports/GenReportBase.h"
#include "base/core/records/XmlValues.h"
#include "print/devices/PageRecords.h"
#include "platform/text/AsciiCase.h"

namespace printman {

namespace {

constexpr const char* kCellFontName = "宋体";
constexpr int kCellFontSize = 9;

// The smallest stream form of a cell: three empty texts, two int32, the style, an empty font
// name, two int32 and the style byte.
constexpr int64_t kMinCellBytes = 3 * 2 + 2 * 4 + kCellStyleSize + 2 + 2 * 4 + 1;

// The eight kind bits of DataBindType, in the order they are tested; position + 1 is the code.
constexpr TCellFlag kKindBits[] = {cfPickList, cfDateTime, cfCheckBox, cfRadio, cfDialog, cfChart, cfGraph, cfLabel};

TCellStyle NewCellStyle() {
  TCellStyle style;
  style.Vert = valCenter;
  return style;
}

TFont NewCellFont() {
  TFont font;
  font.Name = kCellFontName;
  font.SetSize(kCellFontSize);
  return font;
}

// True when `formula` holds `na` as a whole run of letters and digits.
bool NamesCell(std::string_view formula, std::string_view na) {
  bool found = false;
  ForEachFormulaWord(formula, [&](std::string_view word) { found = found || word == na; });
  return found;
}

}  // namespace

// -- TCell --------------------------------------------------------------------------------------

TCell::TCell(TGenReportBase* owner) : FStyle(NewCellStyle()), FFont(NewCellFont()), FOwner(owner) {
  if (FOwner) FOwner->CountPending(1);
}

TCell::~TCell() {
  if (FOwner && FStatus != csEvaluated) FOwner->CountPending(-1);
}

void TCell::SetOwner(TGenReportBase* owner) noexcept {
  if (owner == FOwner) return;
  const int pending = FStatus != csEvaluated ? 1 : 0;
  if (FOwner) {
    FOwner->CountPending(-pending);
    FOwner->InvalidateFormulaIndex();
  }
  FOwner = owner;
  FIndexed = 0;
  if (FOwner) {
    FOwner->CountPending(pending);
    FOwner->InvalidateFormulaIndex();
  }
}

void TCell::SetStatus(int32_t value) noexcept {
  if (FOwner) FOwner->CountPending((value != csEvaluated ? 1 : 0) - (FStatus != csEvaluated ? 1 : 0));
  FStatus = value;
}

const std::string& TCell::Value() {
  if (FStatus != csEvaluated) {
    if (FOwner)
      FOwner->EvaluateCell(*this);
    else
      EvaluateAlone();
  }
  return FValue;
}

void TCell::EvaluateAlone() {
  if (!IsDataBind() && !IsFormulaText(FExpress)) FValue = FExpress;
  SetStatus(csEvaluated);
}

void TCell::SetValue(const std::string& text) {
  if (IsDataBind()) {
    FValue = text;
  } else if (IsFormulaText(text)) {
    SetExpressText(platform::UpperCaseAscii(text));
  } else {
    SetExpressText(text);
  }
  SetStatus(csNeedEval);
  if (!FOwner) return;
  FOwner->CellChange(Row, Col);
  Value();
}

void TCell::SetExpressText(std::string text) {
  if (text == FExpress) return;
  const bool indexed = FOwner && (IsFormulaText(FExpress) || IsFormulaText(text));
  if (indexed) FOwner->UnindexFormula(*this);
  FExpress = std::move(text);
  FRefsValid = false;
  FRefs.clear();
  if (indexed) FOwner->IndexFormula(*this);
}

std::string TCell::DataSource() const { return IsDataBind() ? FExpress : std::string(); }

void TCell::SetDataSource(const std::string& text) {
  if (IsDataBind()) SetExpressText(text);
}

void TCell::SetFlag(TCellFlag bit, bool on) noexcept {
  const int32_t mask = int32_t{1} << bit;
  FCellType = on ? (FCellType | mask) : (FCellType & ~mask);
}

int32_t TCell::DataBindType() const noexcept {
  for (size_t i = 0; i < std::size(kKindBits); ++i)
    if (Flag(kKindBits[i])) return static_cast<int32_t>(i) + 1;
  return dbtEdit;
}

void TCell::SetDataBindType(int32_t value) noexcept {
  for (TCellFlag bit : kKindBits) SetFlag(bit, false);
  if (value >= 1 && value <= static_cast<int32_t>(std::size(kKindBits))) SetFlag(kKindBits[value - 1], true);
}

void TCell::Clear() {
  SetExpressText(std::string());
  FValue.clear();
  FFormat.clear();
  BindExpress.clear();
  FCellType = 0;
  FStyle = TCellStyle();
  FColor = 0;
  Row = Col = Height = 0;
}

void TCell::AssignFrom(const TCell& source) {
  if (&source == this) return;
  SetExpressText(source.FExpress);
  FValue = source.FValue;
  FFormat = source.FFormat;
  SetStatus(source.FStatus);
  FCellType = source.FCellType;
  FStyle = source.FStyle;
  FColor = source.FColor;
  FFont = source.FFont;
  Row = source.Row;
  Col = source.Col;
  Height = source.Height;
}

void TCell::CellChange(std::string_view na) {
  if (!IsFormulaText(FExpress) || FStatus != csEvaluated || !NamesCell(FExpress, na)) return;
  SetStatus(csNeedEval);
  if (FOwner) FOwner->CellChange(Row, Col);
}

void TCell::SaveToStream(TStream& s) const {
  StreamWriteStr(s, FExpress);
  WriteCellForm(s, {FValue, FFormat, static_cast<int32_t>(FColor), FCellType, FStyle, FFont.Name, FFont.Size(),
                    static_cast<int32_t>(FFont.Color), FFont.Style});
}

void TCell::LoadFromStream(TStream& s) {
  std::string express;
  TCellForm form;
  StreamReadStr(s, express);
  ReadCellForm(s, form);
  SetExpressText(std::move(express));
  FValue = std::move(form.Value);
  FFormat = std::move(form.Format);
  FColor = static_cast<TColor>(form.Color);
  FCellType = form.CellType;
  FStyle = form.Style;
  FFont.Name = std::move(form.FontName);
  FFont.SetSize(form.FontSize);
  FFont.Color = static_cast<TColor>(form.FontColor);
  FFont.Style = form.FontStyle;
  SetStatus(csNeedEval);
}

void TCell::XMLEnCode(platform::XmlNode e) const {
  XmlWriteAttr(e, "Express", FExpress);
  XmlWriteAttr(e, "Value", FValue);
  XmlWriteAttr(e, "Format", FFormat);
  XmlWriteAttrInt(e, "CellType", FCellType);
  CellStyleXMLEnCode(FStyle, XmlAddChild(e, "Style"));
  XmlWriteAttr(e, "FontName", FFont.Name);
  XmlWriteAttrInt(e, "FontColor", static_cast<int32_t>(FFont.Color));
  XmlWriteAttrInt(e, "FontSize", FFont.Size());
  XmlWriteAttr(e, "FontStyle", FontStyleToLetters(FFont.Style));
  XmlWriteAttrInt(e, "Color", static_cast<int32_t>(FColor));
}

void TCell::XMLDecode(platform::XmlNode e) {
  std::string express;
  XmlReadAttr(e, "Express", express);
  SetExpressText(std::move(express));
  XmlReadAttr(e, "Value", FValue);
  XmlReadAttr(e, "Format", FFormat);
  XmlReadAttrInt(e, "CellType", FCellType);
  if (platform::XmlNode style = XmlFindChild(e, "Style")) {
    FStyle = TCellStyle();
    CellStyleXMLDecode(FStyle, style);
  }
  XmlReadAttr(e, "FontName", FFont.Name);
  int32_t fontColor = 0, fontSize = 0, color = 0;
  XmlReadAttrInt(e, "FontColor", fontColor);
  XmlReadAttrInt(e, "FontSize", fontSize);
  XmlReadAttrInt(e, "Color", color);
  FFont.Color = static_cast<TColor>(fontColor);
  FFont.SetSize(fontSize);
  FFont.Style = FontStyleFromLetters(XmlReadAttr(e, "FontStyle"));
  FColor = static_cast<TColor>(color);
  SetStatus(csNeedEval);
}

// -- TCellRow -----------------------------------------------------------------------------------

TCellRow::TCellRow() = default;

// The cells go while the row still knows its report.
TCellRow::~TCellRow() {
  if (!FCells.empty()) CellsFreed();
  FCells.clear();
}

void TCellRow::CellsFreed() noexcept {
  if (FOwner) FOwner->InvalidateFormulaIndex();
}

TCell* TCellRow::AppendCell() {
  FCells.push_back(std::make_unique<TCell>(FOwner));
  return FCells.back().get();
}

TCell* TCellRow::InsertCell(int index) {
  const size_t at = std::min(static_cast<size_t>(std::max(index, 0)), FCells.size());
  return FCells.insert(FCells.begin() + static_cast<ptrdiff_t>(at), std::make_unique<TCell>(FOwner))->get();
}

void TCellRow::DeleteCell(int index) {
  if (index < 0 || static_cast<size_t>(index) >= FCells.size()) return;
  CellsFreed();
  FCells.erase(FCells.begin() + index);
}

void TCellRow::SetOwnerTbl(TGenReportBase* owner) noexcept {
  FOwner = owner;
  for (auto& cell : FCells) cell->SetOwner(owner);
}

void TCellRow::SetColCount(int32_t n) {
  const size_t count = static_cast<size_t>(std::max(n, 0));
  if (count < FCells.size()) {
    CellsFreed();
    FCells.resize(count);
  }
  FCells.reserve(count);
  while (FCells.size() < count) AppendCell();
}

void TCellRow::TakeCells(std::vector<std::unique_ptr<TCell>> cells) {
  if (!FCells.empty()) CellsFreed();
  FCells = std::move(cells);
  for (auto& cell : FCells) cell->SetOwner(FOwner);
}

void TCellRow::Clear() {
  TDataPacket::Clear();
  TakeCells({});
  FHeight = 0;
}

void TCellRow::SaveCells(TStream& s) const {
  StreamWriteInt(s, ColCount());
  for (const auto& cell : FCells) cell->SaveToStream(s);
}

// The cells are read without owner and given to the row's report once all are read.
void TCellRow::LoadCells(TStream& s) {
  int32_t count = 0;
  StreamReadInt(s, count);
  if (count < 0 || count > s.Remaining() / kMinCellBytes) throw EReadError();
  std::vector<std::unique_ptr<TCell>> cells;
  cells.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    cells.push_back(std::make_unique<TCell>());
    cells.back()->LoadFromStream(s);
  }
  TakeCells(std::move(cells));
}

void TCellRow::SaveToStream(TStream& s) const {
  TDataPacket::SaveToStream(s);
  SaveCells(s);
}

void TCellRow::LoadFromStream(TStream& s) {
  TCellRow fresh;
  fresh.TDataPacket::LoadFromStream(s);
  fresh.LoadCells(s);
  TDataPacket::SwapContent(fresh);
  TakeCells(std::move(fresh.FCells));
}

void TCellRow::AssignFrom(const TDataPacket* source) {
  TDataPacket::AssignFrom(source);
  const auto* row = ObjectAs<TCellRow>(source);
  if (!row || row == this) return;
  std::vector<std::unique_ptr<TCell>> cells;
  cells.reserve(row->FCells.size());
  for (const auto& cell : row->FCells) {
    cells.push_back(std::make_unique<TCell>());
    cells.back()->AssignFrom(*cell);
  }
  TakeCells(std::move(cells));
  FHeight = row->FHeight;
}

void TCellRow::XMLEnCode(platform::XmlNode e) const {
  TDataPacket::XMLEnCode(e);
  if (!FCells.empty()) {
    platform::XmlNode list = XmlAddChild(e, "CellRow");
    for (const auto& cell : FCells) cell->XMLEnCode(XmlAddChild(list, cell->ClassName()));
  }
  XmlWriteInt(e, "ColCount", ColCount());
  XmlWriteInt(e, "Height", FHeight);
}

void TCellRow::XMLDecode(platform::XmlNode e) {
  TDataPacket::XMLDecode(e);
  std::vector<std::unique_ptr<TCell>> cells;
  if (platform::XmlNode list = XmlFindChild(e, "CellRow")) {
    for (platform::XmlNode child = list.FirstChild(); child; child = child.NextSibling()) {
      if (!child.IsElement()) continue;
      cells.push_back(std::make_unique<TCell>());
      cells.back()->XMLDecode(child);
    }
  }
  int32_t count = 0;
  XmlReadInt(e, "ColCount", count);  // the cells read decide; the element is consumed
  XmlReadInt(e, "Height", FHeight);
  TakeCells(std::move(cells));
}

// -- TCellRange ---------------------------------------------------------------------------------

TCell* TCellRange::Cell(int dx, int dy) const {
  return Owner ? Owner->GetCell(Left + dx, Top + dy) : nullptr;
}

}  // namespace printman
