#include "tables/gen/GenStrRec.h"

#include <algorithm>
#include <atomic>

#include "base/core/records/PacketXml.h"
#include "base/core/text/NumberHelpers.h"

namespace {

// The fewest bytes a stored cell takes: an empty string (u16 0), a double and a u16.
constexpr int64_t kMinCellBytes = 2 + 8 + 2;
// The fewest bytes a stored attribute entry takes: an empty string.
constexpr int64_t kMinAttribBytes = 2;

// Reads an int32 count of items of at least `unit` bytes each; raises for a negative count or
// one the rest of the stream cannot hold.
int32_t ReadCheckedCount(TStream& stream, int64_t unit, const char* what) {
  int32_t count = 0;
  StreamReadInt(stream, count);
  if (count < 0 || count > stream.Remaining() / unit)
    throw EReadError(std::string(what) + std::to_string(count));
  return count;
}

// The XML text of an empty display-formula list that has been read (ID 1), made once.
const std::string& EmptyFormulaListText() {
  static const std::string text = [] {
    TColFormulaTransb list;
    list.SetID(1);
    return list.GetXMLText();
  }();
  return text;
}

std::atomic<uint64_t> gEditCount{0};

}  // namespace

uint64_t TGenStrRec::EditCount() noexcept { return gEditCount.load(std::memory_order_relaxed); }

void TGenStrRec::NoteEdit() noexcept { gEditCount.fetch_add(1, std::memory_order_relaxed); }

TGenStrRec::TGenStrRec()
    : cs1(kCellNumber), cs2(kCellNumber), FAttribs(kGenRecAttribCount),
      FColFormulaTransb(std::make_unique<TColFormulaTransb>()) {
  SetMinVersion(kGenRecVersion);
}

TGenStrRec::~TGenStrRec() = default;

int32_t TGenStrRec::GetFixFieldCount() const { return kGenColRemark; }

// -- Cells --------------------------------------------------------------------------------------

const TParaCell* TGenStrRec::GetParaCell(int32_t col) const {
  if (col == kGenColCs1) return &cs1;
  if (col == kGenColCs2) return &cs2;
  return FreeCell(col - GetFixFieldCount() - 1);
}

TParaCell* TGenStrRec::GetParaCell(int32_t col) {
  return const_cast<TParaCell*>(static_cast<const TGenStrRec*>(this)->GetParaCell(col));
}

double TGenStrRec::GetCellValue(int32_t col) const {
  const TParaCell* cell = GetParaCell(col);
  return cell ? cell->Value() : 0;
}

void TGenStrRec::SetCellValue(int32_t col, double value) {
  NoteEdit();
  if (TParaCell* cell = GetParaCell(col)) cell->SetValue(value);
}

std::string TGenStrRec::GetCellExpress(int32_t col) const {
  const TParaCell* cell = GetParaCell(col);
  return cell ? cell->Express : std::string();
}

void TGenStrRec::SetCellExpress(int32_t col, const std::string& text) {
  NoteEdit();
  if (TParaCell* cell = GetParaCell(col)) cell->Express = text;
}

uint8_t TGenStrRec::GetCellType(int32_t col) const {
  const TParaCell* cell = GetParaCell(col);
  return cell ? cell->DType() : 0;
}

void TGenStrRec::SetCellType(int32_t col, uint8_t dtype) {
  NoteEdit();
  if (TParaCell* cell = GetParaCell(col)) cell->SetDType(dtype);
}

void TGenStrRec::SetColCount(int32_t n) {
  NoteEdit();
  n = std::max(n, 0);
  if (n < ColCount()) {
    FCols.resize(static_cast<size_t>(n));
    return;
  }
  FCols.reserve(static_cast<size_t>(n));
  while (ColCount() < n) FCols.push_back(std::make_unique<TParaCell>());
}

void TGenStrRec::AssignStyleFrom(const TGenStrRec& rec) {
  SetColCount(rec.ColCount());
  for (int32_t k = 0; k < ColCount(); ++k) FCols[static_cast<size_t>(k)]->Type = rec.FCols[static_cast<size_t>(k)]->Type;
}

void TGenStrRec::Empty() {
  NoteEdit();
  status = dsNormal;
  FRowType = FIData = 0;
  FRData = 0;
  srow = 0;
  zje = 0;
  xh.clear();
  xmmc1.clear();
  xmmc2.clear();
  jss.clear();
  bz.clear();
  IsCountRec = JSSERR = false;
  cs1.Empty();
  cs2.Empty();
  for (auto& cell : FCols) cell->Empty();
  FAttribs.assign(kGenRecAttribCount, std::string());
}

// -- Columns ------------------------------------------------------------------------------------

bool TGenStrRec::EnableEdit(int32_t col) {
  if (HasRowFlag(kRowReadOnly) || IsCountRec) return false;
  if (col >= kGenColXh && col <= kGenColRemark) return true;
  const TParaCell* cell = GetParaCell(col);
  if (!cell || cell->DType() == kCellCheck) return false;
  return rtype == dtData || (rtype == dtTotal && !cell->Express.empty());
}

int32_t TGenStrRec::ShowRows() const {
  if (HasRowFlag(kRowFiltered | kRowNeverShown)) return 0;
  return TStrRec::ShowRows();
}

std::string TGenStrRec::GetValue(int32_t col) const {
  switch (col) {
    case kGenColExpand: return {};
    case kGenColSrow: return std::to_string(srow);
    case kGenColXh: return xh;
    case kGenColXmmc1: return xmmc1;
    case kGenColXmmc2: return xmmc2;
    case kGenColAmount: return jss;
    case kGenColRemark: return bz;
    default: return GetCellExpress(col);
  }
}

int32_t TGenStrRec::ColumnDecimals(int32_t col) const {
  const TTableField* field = FindShowField(col);
  return field ? field->DecNum : TTableField().DecNum;
}

std::string TGenStrRec::CellDisplay(const TParaCell& cell, int32_t col) const {
  switch (cell.DType()) {
    case kCellNumber: return FormatFloatEx(15, ColumnDecimals(col), cell.Value());
    case kCellCheck: return IsTrueWord(cell.Express) ? "TRUE" : "FALSE";
    default: return cell.Express;
  }
}

std::string TGenStrRec::GetDspValue(int32_t col) const {
  switch (col) {
    case kGenColExpand:
      if (rtype != dtTotal) return {};
      if (status == dsClose) return "＋";
      return status == dsExpand ? "－" : std::string();
    case kGenColAmount: return FormatFloatEx(15, ColumnDecimals(col), zje);
    case kGenColCs1:
    case kGenColCs2:
      return CellDisplay(*GetParaCell(col), col);
    default:
      if (col > kGenColRemark) {
        const TParaCell* cell = GetParaCell(col);
        return cell ? CellDisplay(*cell, col) : std::string();
      }
      return GetValue(col);
  }
}

void TGenStrRec::SetValue(int32_t col, const std::string& text) {
  NoteEdit();
  FChanged = true;
  switch (col) {
    case kGenColExpand:
    case kGenColSrow: return;
    case kGenColXh: xh = text; return;
    case kGenColXmmc1: xmmc1 = text; return;
    case kGenColXmmc2: xmmc2 = text; return;
    case kGenColAmount: jss = text; return;
    case kGenColRemark: bz = text; return;
    default: SetCellExpress(col, text);
  }
}

// -- Display formulas ---------------------------------------------------------------------------

TColFormulaTransb& TGenStrRec::ColFormulaTransb() const {
  TColFormulaTransb& list = *FColFormulaTransb;
  if (list.ID() < 1) {
    const std::string& text = FAttribs.empty() ? std::string() : FAttribs[0];
    if (text.empty()) {
      list.Clear();
    } else {
      try {
        list.SetXMLText(text);
      } catch (const std::exception&) {
        list.Clear();  // an entry that does not read gives no display formulas
      }
    }
    list.SetID(1);
  }
  return list;
}

std::vector<std::string> TGenStrRec::StoredAttribs() const {
  std::vector<std::string> attribs = FAttribs;
  if (attribs.empty()) attribs.emplace_back();
  const TColFormulaTransb& list = *FColFormulaTransb;
  // A stale list has not been read since entry 0 was: the entry still says what it holds.
  if (list.ID() >= 1) attribs[0] = list.Count() == 0 ? EmptyFormulaListText() : list.GetXMLText();
  return attribs;
}

// -- Stream form --------------------------------------------------------------------------------

void TGenStrRec::SaveToStream(TStream& stream) const {
  TFieldRecord::SaveToStream(stream);
  StreamWriteInt(stream, ColCount());
  for (const auto& cell : FCols) cell->SaveToStream(stream);
  // A stream without versions cannot tell a reader about the later fields: they are left out.
  if (!PacketSwitches.PacketVersionInStream) return;
  StreamWriteBool(stream, IsCountRec);
  StreamWriteStrArray(stream, StoredAttribs());
}

void TGenStrRec::LoadFromStream(TStream& stream) {
  TGenStrRec fresh;
  fresh.TFieldRecord::LoadFromStream(stream);
  const int32_t cells = ReadCheckedCount(stream, kMinCellBytes, "单元格数错误: ");
  fresh.SetColCount(cells);
  for (auto& cell : fresh.FCols) cell->LoadFromStream(stream);
  const int32_t version = fresh.LoadVersion();
  if (version >= kGenRecVersionCountRec) StreamReadBool(stream, fresh.IsCountRec);
  if (version >= kGenRecVersion) {
    const int32_t n = ReadCheckedCount(stream, kMinAttribBytes, "属性数错误: ");
    fresh.FAttribs.resize(static_cast<size_t>(n));
    for (auto& entry : fresh.FAttribs) StreamReadStr(stream, entry);
    fresh.FAttribs.resize(kGenRecAttribCount);
  }
  // The display formulas are read from entry 0 on first use.
  fresh.FColFormulaTransb->SetID(0);
  SwapContent(fresh);
}

void TGenStrRec::SwapContent(TDataPacket& other) noexcept {
  NoteEdit();
  TFieldRecord::SwapContent(other);
  auto& o = static_cast<TGenStrRec&>(other);
  FCols.swap(o.FCols);
  std::swap(IsCountRec, o.IsCountRec);
  std::swap(JSSERR, o.JSSERR);
  FAttribs.swap(o.FAttribs);
  FColFormulaTransb.swap(o.FColFormulaTransb);
}

// -- Copies -------------------------------------------------------------------------------------

void TGenStrRec::AssignFrom(const TDataPacket* source) {
  NoteEdit();
  TFieldRecord::AssignFrom(source);
  const auto* from = ObjectAs<TGenStrRec>(source);
  if (!from || from == this) return;
  SetColCount(from->ColCount());
  for (int32_t k = 0; k < ColCount(); ++k) FCols[static_cast<size_t>(k)]->AssignFrom(from->FreeCell(k));
  IsCountRec = from->IsCountRec;
  JSSERR = from->JSSERR;
  FAttribs = from->FAttribs;
  FColFormulaTransb->AssignFrom(from->FColFormulaTransb.get());
}

void TGenStrRec::Clear() {
  TFieldRecord::Clear();
  Empty();
  FColFormulaTransb->Clear();
}

// -- XML form -----------------------------------------------------------------------------------

void TGenStrRec::XMLEnCode(platform::XmlNode element) const {
  TFieldRecord::XMLEnCode(element);
  if (!FCols.empty()) {
    platform::XmlNode cols = XmlAddChild(element, "Cols");
    for (const auto& cell : FCols) cell->XMLEnCode(XmlAddChild(cols, cell->ClassName()));
  }
  XmlWriteInt(element, "ColCount", ColCount());
  XmlWriteBool(element, "Count", IsCountRec);
  XmlWriteStrArray(element, "Attribs", FAttribs);
  ColFormulaTransb().XMLEnCodeEx(element, 0, -1);
}

void TGenStrRec::XMLDecode(platform::XmlNode element) {
  TGenStrRec fresh;
  fresh.TFieldRecord::XMLDecode(element);
  // The cells present make the free cells; the stored count is not trusted for more.
  if (platform::XmlNode cols = XmlFindChild(element, "Cols")) {
    for (platform::XmlNode node = cols.FirstChild(); node; node = node.NextSibling()) {
      if (!node.IsElement()) continue;
      auto cell = std::make_unique<TParaCell>();
      cell->XMLDecode(node);
      fresh.FCols.push_back(std::move(cell));
    }
  }
  XmlReadBool(element, "Count", fresh.IsCountRec);
  XmlReadStrArray(element, "Attribs", fresh.FAttribs);
  fresh.FAttribs.resize(kGenRecAttribCount);
  fresh.FColFormulaTransb->XMLDecode(element);
  fresh.FColFormulaTransb->SetID(1);
  fresh.FColFormulaTransb->SetDataStatus(0);
  fresh.FColFormulaTransb->SetPUniqID(nullptr);
  SwapContent(fresh);
}
