#include "print/cells/PrnCells.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <ostream>
#include <unordered_set>
#include <utility>

#include "base/core/records/XmlValues.h"
#include "base/core/services/UiServices.h"
#include "platform/Exception.h"
#include "print/devices/PrintUnits.h"

namespace {

constexpr const char* kBadPage = "错误的文件类型";
// The smallest stream forms of a cell and of a row, for checking stored counts.
constexpr int64_t kMinPrnCellStreamSize = 47;
constexpr int64_t kMinRowStreamSize = 22;
constexpr int64_t kMinPageStreamSize = 30;

[[noreturn]] void BadPage() { throw EReadError(kBadPage); }

int32_t ReadCount(TStream& s, int64_t minSize) {
  int32_t count = 0;
  StreamReadInt(s, count);
  if (count < 0 || count > s.Remaining() / minSize) BadPage();
  return count;
}

// Strength of a grid border when two neighbouring edges meet: double over single over none.
int EdgeRank(grid::TBoundType b) noexcept { return b == grid::btDouble ? 2 : b == grid::btSingle ? 1 : 0; }
grid::TBoundType StrongerEdge(grid::TBoundType a, grid::TBoundType b) noexcept {
  const int r = std::max(EdgeRank(a), EdgeRank(b));
  return r == 2 ? grid::btDouble : r == 1 ? grid::btSingle : grid::btNone;
}

// A grid border converted to the print kind and back (what merging does to borders).
grid::TBoundType Unified(grid::TBoundType b) noexcept { return PrintBoundToGridBound(GridBoundToPrintBound(b)); }

// One merge: origin and span.
struct TMerge {
  int32_t Row, Col, ExtRows, ExtCols;
};

}  // namespace

// -- Conversions -------------------------------------------------------------------------------

grid::TBoundType PrintBoundToGridBound(print::TBoundType b) noexcept {
  switch (b) {
    case ::btNone: return grid::btNone;
    case ::btDouble: return grid::btDouble;
    case ::btSingle: return grid::btSingle;
    default: return grid::btNoChange;
  }
}

print::TBoundType GridBoundToPrintBound(grid::TBoundType b) noexcept {
  switch (b) {
    case grid::btNone: return ::btNone;
    case grid::btSingle: return ::btSingle;
    case grid::btDouble: return ::btDouble;
    default: return ::btNoChange;
  }
}

print::TBoundType BoundOfLetter(char c) noexcept {
  switch (c) {
    case 'N': case 'n': return ::btNone;
    case 'S': case 's': return ::btSingle;
    case 'D': case 'd': return ::btDouble;
    default: return ::btNoChange;
  }
}

THorzAlign FieldAlignToHorz(TFieldAlign a) noexcept {
  return a == ftMid ? halCenter : a == ftRight ? halRight : halLeft;
}
TVertAlign FieldAlignToVert(TFieldAlign a) noexcept {
  return a == ftCenter ? valCenter : a == ftBottom ? valBottom : valTop;
}
TFieldAlign HorzToFieldAlign(THorzAlign a) noexcept {
  return a == halCenter ? ftMid : a == halRight ? ftRight : ftLeft;
}
TFieldAlign VertToFieldAlign(TVertAlign a) noexcept {
  return a == valCenter ? ftCenter : a == valBottom ? ftBottom : ftTop;
}
int32_t HorzAlignOfLetter(std::string_view t) noexcept {
  if (t == "M" || t == "m") return 1;
  if (t == "R" || t == "r") return 2;
  return 0;
}
TVertAlign VertAlignOfLetter(std::string_view t) noexcept {
  if (t == "T" || t == "t") return valTop;
  if (t == "B" || t == "b") return valBottom;
  return valCenter;
}

// -- TSharedText ------------------------------------------------------------------------------

const std::string& TSharedText::EmptyText() noexcept {
  static const std::string empty;
  return empty;
}

void TSharedText::Release() noexcept {
  TNode* node = std::exchange(FNode, nullptr);
  if (node && node->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node;
}

TSharedText& TSharedText::operator=(const TSharedText& other) noexcept {
  if (FNode != other.FNode) {
    other.AddRef();
    Release();
    FNode = other.FNode;
  }
  return *this;
}

TSharedText& TSharedText::operator=(TSharedText&& other) noexcept {
  if (this != &other) {
    Release();
    FNode = std::exchange(other.FNode, nullptr);
  }
  return *this;
}

TSharedText& TSharedText::operator=(std::string_view text) {
  // A text equal to the one held is kept, shared as it is.
  if (text == str()) return *this;
  return *this = std::string(text);
}

TSharedText& TSharedText::operator=(std::string&& text) {
  if (text == str()) return *this;
  TNode* node = text.empty() ? nullptr : new TNode{1, std::move(text)};
  Release();
  FNode = node;
  return *this;
}

// -- TInternedText ----------------------------------------------------------------------------

namespace {

struct TInternTable {
  std::mutex Lock;
  std::unordered_set<std::string> Texts;
};

TInternTable& InternTable() {
  static TInternTable* table = new TInternTable;  // kept to the end: cells may outlive statics
  return *table;
}

}  // namespace

const std::string& TInternedText::str() const noexcept {
  static const std::string empty;
  return FText ? *FText : empty;
}

TInternedText& TInternedText::operator=(std::string_view text) {
  if (text.empty()) {
    FText = nullptr;
  } else if (!FText || *FText != text) {
    TInternTable& table = InternTable();
    std::lock_guard<std::mutex> hold(table.Lock);
    FText = &*table.Texts.insert(std::string(text)).first;
  }
  return *this;
}

// -- TCellPath -------------------------------------------------------------------------------

std::string TCellPath::str() const {
  std::string text;
  text.reserve(size());
  text += FNode.str();
  text += FField.str();
  return text;
}

std::string operator+(std::string_view a, const TCellPath& b) {
  std::string text;
  text.reserve(a.size() + b.size());
  text += a;
  text += b.FNode.str();
  text += b.FField.str();
  return text;
}

std::string operator+(const TCellPath& a, std::string_view b) {
  std::string text = a.str();
  text += b;
  return text;
}

std::ostream& operator<<(std::ostream& out, const TCellPath& path) { return out << path.FNode.str() << path.FField.str(); }

// -- TCell --------------------------------------------------------------------------------------

TCell::TCell() { Style.Vert = valCenter; }

void TCell::SetTypeBit(int bit, bool on) noexcept {
  if (on) CellType |= (1 << bit);
  else CellType &= ~(1 << bit);
}

int32_t TCell::DataBindType() const noexcept {
  if (GetTypeBit(ctPickList)) return 1;
  if (GetTypeBit(ctDateTime)) return 2;
  if (GetTypeBit(ctCheckBox)) return 3;
  if (GetTypeBit(ctRadio)) return 4;
  if (GetTypeBit(ctDialog)) return 5;
  return 0;
}

void TCell::SetDataBindType(int32_t value) noexcept {
  CellType &= ~(0x7C);
  static constexpr int kBits[] = {ctPickList, ctDateTime, ctCheckBox, ctRadio, ctDialog};
  if (value >= 1 && value <= 5) SetTypeBit(kBits[value - 1], true);
}

void TCell::SaveToStream(TStream& s) const {
  WriteCellForm(s, {Value, Format.str(), Color, CellType, Style, FontName.str(), FontSize, FontColor, FontStyle});
}

void TCell::LoadFromStream(TStream& s) {
  TCellForm form;
  ReadCellForm(s, form);
  Value = std::move(form.Value);
  Format = std::move(form.Format);
  Color = form.Color;
  CellType = form.CellType;
  Style = form.Style;
  FontName = std::move(form.FontName);
  FontSize = form.FontSize;
  FontColor = form.FontColor;
  FontStyle = form.FontStyle;
}

void TCell::AssignFrom(const TDataPacket* source) {
  if (const auto* c = ObjectAs<TCell>(source)) {
    Express = c->Express;
    Value = c->Value;
    DataSource = c->DataSource;
    Format = c->Format;
    CellType = c->CellType;
    Style = c->Style;
    FontName = c->FontName;
    FontSize = c->FontSize;
    FontStyle = c->FontStyle;
    FontColor = c->FontColor;
    Color = c->Color;
  }
  TDataPacket::AssignFrom(source);
}

void TCell::Clear() {
  TDataPacket::Clear();
  Express.clear();
  Value.clear();
  DataSource.clear();
  Format.clear();
  CellType = 0;
  Style = TCellStyle{};
  Style.Vert = valCenter;
  FontName.clear();
  FontSize = 0;
  FontStyle = 0;
  FontColor = 0;
  Color = 0;
}

void TCell::XMLEnCode(platform::XmlNode e) const {
  TDataPacket::XMLEnCode(e);
  XmlWriteStr(e, "Express", Express.str());
  XmlWriteStr(e, "DataSource", DataSource);
  XmlWriteStr(e, "Value", Value);
  XmlWriteStr(e, "Format", Format);
  XmlWriteInt(e, "CellType", CellType);
  CellStyleXMLEnCode(Style, XmlAddChild(e, "Style"));
  XmlWriteStr(e, "FontName", FontName);
  XmlWriteInt(e, "FontColor", FontColor);
  XmlWriteInt(e, "FontSize", FontSize);
  XmlWriteStr(e, "FontStyle", FontStyleToLetters(FontStyle));
  XmlWriteInt(e, "Color", Color);
}

namespace {

// XmlReadStr into a shared or interned text: left as it is where XmlReadStr leaves a string.
template <class Text>
void ReadSharedText(platform::XmlNode e, const char* name, Text& text) {
  std::string read = text.str();
  XmlReadStr(e, name, read);
  text = std::move(read);
}

}  // namespace

void TCell::XMLDecode(platform::XmlNode e) {
  TDataPacket::XMLDecode(e);
  ReadSharedText(e, "Express", Express);
  ReadSharedText(e, "DataSource", DataSource);
  XmlReadStr(e, "Value", Value);
  ReadSharedText(e, "Format", Format);
  XmlReadInt(e, "CellType", CellType);
  if (platform::XmlNode style = XmlFindChild(e, "Style")) {
    CellStyleXMLDecode(Style, style);
    e.RemoveChild(style);
  }
  ReadSharedText(e, "FontName", FontName);
  XmlReadInt(e, "FontColor", FontColor);
  XmlReadInt(e, "FontSize", FontSize);
  std::string letters;
  XmlReadStr(e, "FontStyle", letters);
  FontStyle = LettersToFontStyle(letters);
  XmlReadInt(e, "Color", Color);
}

// -- TCellRow ---------------------------------------------------------------------------------

void TCellDelete::operator()(TCell* cell) const noexcept {
  // A block holds cells made as TCell, never as a class derived from it.
  if (cell->InBlock) cell->TCell::~TCell();
  else delete cell;
}

namespace {

static_assert(alignof(TCell) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
static_assert(sizeof(TCellPtr) == sizeof(TCell*));

// Storage for `count` cells made together.
std::unique_ptr<std::byte[]> NewCellBlock(size_t count) {
  return std::make_unique_for_overwrite<std::byte[]>(count * sizeof(TCell));
}

// A new cell in slot `i` of a block, owned by the row that owns the block.
TCellPtr MakeCellIn(std::byte* block, size_t i) {
  auto* cell = new (block + i * sizeof(TCell)) TCell();
  cell->InBlock = true;
  return TCellPtr(cell);
}

}  // namespace

std::shared_ptr<std::byte[]> TCellBlocks::Take(size_t count) {
  // Whole cells keep every slice aligned for TCell; a chunk holds at least a few rows and
  // grows with the page up to a size that stays cheap to keep for a few rows left in it.
  // Chunks start on a cache line, so a cell of a whole number of lines touches no more.
  static_assert(sizeof(TCell) % alignof(TCell) == 0);
  constexpr size_t kMaxChunk = size_t{64} << 10;
  constexpr std::align_val_t kLine{64};
  const size_t bytes = count * sizeof(TCell);
  if (FSize - FUsed < bytes) {
    FSize = std::max(std::min(std::max(FSize * 2, bytes * 4), kMaxChunk), bytes);
    auto* chunk = static_cast<std::byte*>(::operator new[](FSize, kLine));
    FChunk = std::shared_ptr<std::byte[]>(chunk, [](std::byte* p) { ::operator delete[](p, kLine); });
    FUsed = 0;
  }
  std::shared_ptr<std::byte[]> block(FChunk, FChunk.get() + FUsed);
  FUsed += bytes;
  // The next row's storage is fetched for writing while this row is filled.
  for (size_t at = FUsed; at < std::min(FUsed + bytes, FSize); at += 64) __builtin_prefetch(FChunk.get() + at, 1);
  return block;
}

TCellRow::~TCellRow() {
  // The cells go before the block they live in.
  CellRow.clear();
}

namespace {

// Fetches the cache lines of a cell ahead of its use.
inline void PrefetchCell(const TCell* cell) {
  const auto* p = reinterpret_cast<const char*>(cell);
  for (size_t at = 0; at < sizeof(TCell); at += 64) __builtin_prefetch(p + at, 1);
  __builtin_prefetch(p + sizeof(TCell) - 1, 1);
}

}  // namespace

TPrnPage::~TPrnPage() {
  // The rows of a long page have left the cache long before it is freed, and each row leads
  // to its cell list, which leads to its cells: they are fetched a few rows ahead, one step
  // of the chain each, so that freeing a row does not wait for all three in turn.
  constexpr size_t kRowAhead = 8, kListAhead = 4, kCellsAhead = 2;
  const size_t n = CellList.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kRowAhead < n) __builtin_prefetch(CellList[i + kRowAhead].get(), 1);
    if (i + kListAhead < n) __builtin_prefetch(CellList[i + kListAhead]->CellRow.data());
    if (i + kCellsAhead < n)
      for (const TCellPtr& cell : CellList[i + kCellsAhead]->CellRow) PrefetchCell(cell.get());
    CellList[i].reset();
  }
}

void TCellRow::SetColCount(int32_t n, TCellBlocks* blocks) {
  n = std::max(n, 0);
  const auto size = static_cast<size_t>(n);
  if (CellRow.size() > size) CellRow.resize(size);
  CellRow.reserve(size);
  if (CellRow.empty() && size > 0) {
    // Rows are filled column by column: one allocation for all cells instead of one each.
    FBlock = blocks ? blocks->Take(size) : std::shared_ptr<std::byte[]>(NewCellBlock(size));
    for (size_t i = 0; i < size; ++i) CellRow.push_back(MakeCellIn(FBlock.get(), i));
    return;
  }
  while (CellRow.size() < size) CellRow.push_back(MakeCell());
}

void TCellRow::SaveToStream(TStream& s) const {
  TDataPacket::SaveToStream(s);
  StreamWriteInt(s, ColCount());
  for (const auto& c : CellRow) c->SaveToStream(s);
  StreamWriteInt(s, Height);
  StreamWriteInt(s, PageType);
}

void TCellRow::LoadFromStream(TStream& s) {
  TCellRow fresh;
  fresh.TDataPacket::LoadFromStream(s);
  const int32_t count = ReadCount(s, kMinPrnCellStreamSize);
  fresh.SetColCount(count);
  for (auto& c : fresh.CellRow) c->LoadFromStream(s);
  int32_t type = 0;
  StreamReadInt(s, fresh.Height);
  StreamReadInt(s, type);
  if (type < prtTitle || type > prtAddBottom) BadPage();
  fresh.PageType = static_cast<TPageRangeType>(type);
  TDataPacket::SwapContent(fresh);
  CellRow.swap(fresh.CellRow);
  FBlock.swap(fresh.FBlock);
  Height = fresh.Height;
  PageType = fresh.PageType;
}

void TCellRow::AssignFrom(const TDataPacket* source) {
  if (const auto* r = ObjectAs<TCellRow>(source)) {
    // The copies are made together in a new block, declared first so it goes after them.
    std::unique_ptr<std::byte[]> block = NewCellBlock(r->CellRow.size());
    std::vector<TCellPtr> cells;
    cells.reserve(r->CellRow.size());
    for (const auto& c : r->CellRow) {
      cells.push_back(MakeCellIn(block.get(), cells.size()));
      TCell& copy = *cells.back();
      copy.AssignFrom(c.get());
      copy.Row = c->Row;
      copy.Col = c->Col;
      copy.Height = c->Height;
    }
    CellRow = std::move(cells);
    FBlock = std::move(block);
    Height = r->Height;
    PageType = r->PageType;
  }
  TDataPacket::AssignFrom(source);
}

void TCellRow::Clear() {
  TDataPacket::Clear();
  CellRow.clear();
  Height = 0;
  PageType = prtBody;
}

void TCellRow::XMLEnCode(platform::XmlNode e) const {
  TDataPacket::XMLEnCode(e);
  platform::XmlNode cells = XmlAddChild(e, "Cells");
  for (const auto& c : CellRow) c->XMLEnCode(XmlAddChild(cells, TCell::StaticClass().Name()));
  XmlWriteInt(e, "PageType", PageType);
  XmlWriteInt(e, "Height", Height);
}

void TCellRow::XMLDecode(platform::XmlNode e) {
  Clear();
  TDataPacket::XMLDecode(e);
  if (platform::XmlNode cells = XmlFindChild(e, "Cells")) {
    for (platform::XmlNode n = cells.FirstChild(); n; n = n.NextSibling()) {
      if (!n.IsElement()) continue;
      TCellPtr cell = MakeCell();
      cell->XMLDecode(n);
      CellRow.push_back(std::move(cell));
    }
    e.RemoveChild(cells);
  }
  int32_t type = 0;
  XmlReadInt(e, "PageType", type);
  PageType = type >= prtTitle && type <= prtAddBottom ? static_cast<TPageRangeType>(type) : prtBody;
  XmlReadInt(e, "Height", Height);
}

// -- TCellRange -------------------------------------------------------------------------------

TCell* TCellRange::Cells(int32_t i, int32_t j) const {
  return Owner ? Owner->GetCell(Left + i, Top + j) : nullptr;
}

// -- TPrnPage: lookups ------------------------------------------------------------------------

TCellRow* TPrnPage::GetRow(int32_t row) const noexcept {
  return row >= 1 && row <= RowCount() ? CellList[static_cast<size_t>(row - 1)].get() : nullptr;
}

TCell* TPrnPage::GetCell(int32_t col, int32_t row) const noexcept {
  const TCellRow* r = GetRow(row);
  return r ? r->Cell(col) : nullptr;
}

int32_t TPrnPage::GetColWidth(int32_t col) const noexcept {
  return col >= 1 && col <= static_cast<int32_t>(ColWidths.size()) ? ColWidths[static_cast<size_t>(col - 1)] : 0;
}

void TPrnPage::SetColWidth(int32_t col, int32_t width) {
  if (col >= 1 && col <= static_cast<int32_t>(ColWidths.size())) ColWidths[static_cast<size_t>(col - 1)] = width;
}

int32_t TPrnPage::GetRowHeight(int32_t row) const noexcept {
  const TCellRow* r = GetRow(row);
  return r ? r->Height : 0;
}

void TPrnPage::SetRowHeight(int32_t row, int32_t height) {
  if (TCellRow* r = GetRow(row)) r->Height = height;
}

void TPrnPage::SetCellText(int32_t col, int32_t row, std::string_view text) {
  if (TCell* c = GetCell(col, row)) c->Value = text;
}

bool TPrnPage::IsEndHiCell(const TCell& cell) const noexcept {
  if (cell.IsExtCell()) return cell.Style.ExtRows == 0;
  if (!cell.IsCombine()) return true;
  const TCell* origin = GetCell(cell.Col + cell.Style.OftLeft, cell.Row + cell.Style.OftTop);
  return origin && cell.Style.OftTop == -origin->Style.ExtRows;
}

TCell* TPrnPage::GetTopLeftCell(TCell* cell) const noexcept {
  if (!cell || !cell->IsCombine()) return cell;
  return GetCell(cell->Col + cell->Style.OftLeft, cell->Row + cell->Style.OftTop);
}

int32_t TPrnPage::GetCellWidth(const TCell& cell) const noexcept {
  if (!cell.IsExtCell()) return GetColWidth(cell.Col);
  int32_t w = 0;
  for (int32_t c = cell.Col; c <= cell.Col + cell.Style.ExtCols; ++c) w += GetColWidth(c);
  return w;
}

int32_t TPrnPage::TotalHi() const noexcept {
  int32_t h = 0;
  for (const auto& r : CellList) h += r->Height;
  return h;
}

int32_t TPrnPage::TotalWid() const noexcept {
  int32_t w = 0;
  for (int32_t x : ColWidths) w += x;
  return w;
}

// -- TPrnPage: properties ---------------------------------------------------------------------

void TPrnPage::UpdateCellPos() { NumberRows(1); }

void TPrnPage::NumberRows(int32_t from) {
  for (size_t i = static_cast<size_t>(std::max(from, 1) - 1); i < CellList.size(); ++i) {
    auto& cells = CellList[i]->CellRow;
    for (size_t j = 0; j < cells.size(); ++j) {
      cells[j]->Row = static_cast<int32_t>(i + 1);
      cells[j]->Col = static_cast<int32_t>(j + 1);
    }
  }
}

namespace {
// Cuts the spans of merges that reach past the grid after it shrank.
void ClipMerges(TPrnPage& page) {
  for (int32_t r = 1; r <= page.RowCount(); ++r)
    for (int32_t c = 1; c <= page.GetRow(r)->ColCount(); ++c) {
      TCellStyle& s = page.GetCell(c, r)->Style;
      s.ExtRows = std::min(s.ExtRows, page.RowCount() - r);
      s.ExtCols = std::min(s.ExtCols, page.ColCount() - c);
    }
}
}  // namespace

void TPrnPage::SetRowCount(int32_t n) {
  n = std::max(n, 0);
  const auto size = static_cast<size_t>(n);
  const bool shrink = CellList.size() > size;
  const int32_t first = RowCount() + 1;
  if (shrink) CellList.resize(size);
  // Rows are added one at a time by scripts: the list grows geometrically, and only the new
  // rows are numbered.
  while (CellList.size() < size) {
    auto row = std::make_unique<TCellRow>();
    if (!FBlocks) FBlocks = std::make_shared<TCellBlocks>();
    row->SetColCount(FColCount, FBlocks.get());
    CellList.push_back(std::move(row));
  }
  if (shrink) ClipMerges(*this);
  else NumberRows(first);
}

void TPrnPage::SetColCount(int32_t n) {
  n = std::max(n, 0);
  const bool shrink = n < FColCount;
  ColWidths.resize(static_cast<size_t>(n), kDefaultPrnColWidth);
  FColCount = n;
  for (auto& r : CellList) r->SetColCount(n);
  UpdateCellPos();
  if (shrink) ClipMerges(*this);
}

void TPrnPage::SetCurRow(int32_t n) {
  FCurRow = n;
  if (n > RowCount()) SetRowCount(n);
}

int32_t TPrnPage::AddNewLine() {
  SetCurRow(FCurRow + 1);
  return FCurRow;
}

void TPrnPage::Clear() {
  TDataPacket::Clear();
  SetRowCount(0);
  FCurRow = 0;
}

// -- TPrnPage: forms --------------------------------------------------------------------------

void TPrnPage::SaveToStream(TStream& s) const {
  TDataPacket::SaveToStream(s);
  StreamWriteInt(s, RowCount());
  StreamWriteInt(s, FColCount);
  StreamWriteIntArray(s, ColWidths);
  StreamWriteInt(s, RowCount());
  for (const auto& r : CellList) r->SaveToStream(s);
  StreamWriteInt(s, FCurRow);
  StreamWriteInt(s, PageType);
  StreamWriteIntArray(s, ColWidths);
}

void TPrnPage::LoadFromStream(TStream& s) {
  TPrnPage fresh;
  fresh.TDataPacket::LoadFromStream(s);
  int32_t rows = 0, cols = 0, curRow = 0, type = 0;
  StreamReadInt(s, rows);
  StreamReadInt(s, cols);
  if (cols < 0 || cols > s.Remaining() / 4) BadPage();
  StreamReadIntArray(s, fresh.ColWidths);
  const int32_t count = ReadCount(s, kMinRowStreamSize);
  fresh.CellList.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    auto row = std::make_unique<TCellRow>();
    row->LoadFromStream(s);
    fresh.CellList.push_back(std::move(row));
  }
  StreamReadInt(s, curRow);
  StreamReadInt(s, type);
  StreamReadIntArray(s, fresh.ColWidths);
  if (type < prtTitle || type > prtAddBottom) BadPage();
  fresh.PageType = static_cast<TPageRangeType>(type);
  fresh.SetColCount(cols);  // rows of another length are made to fit the page
  fresh.FCurRow = std::clamp(curRow, 0, fresh.RowCount());
  TakeOver(fresh);
}

void TPrnPage::SkipStream(TStream& s) {
  // The texts are read into the same scratch each time: passing over a page makes no cell.
  TPrnPage head;
  TCellRow row;
  TCellForm cell;
  int32_t rows = 0, cols = 0, value = 0;
  head.TDataPacket::LoadFromStream(s);
  StreamReadInt(s, rows);
  StreamReadInt(s, cols);
  if (cols < 0 || cols > s.Remaining() / 4) BadPage();
  StreamReadIntArray(s, head.ColWidths);
  const int32_t count = ReadCount(s, kMinRowStreamSize);
  auto readType = [&] {
    StreamReadInt(s, value);
    if (value < prtTitle || value > prtAddBottom) BadPage();
  };
  for (int32_t i = 0; i < count; ++i) {
    row.TDataPacket::LoadFromStream(s);
    const int32_t cells = ReadCount(s, kMinPrnCellStreamSize);
    for (int32_t c = 0; c < cells; ++c) ReadCellForm(s, cell);
    StreamReadInt(s, value);
    readType();
  }
  StreamReadInt(s, value);
  readType();
  StreamReadIntArray(s, head.ColWidths);
}

void TPrnPage::TakeOver(TPrnPage& fresh) {
  fresh.CheckMerges();
  TDataPacket::SwapContent(fresh);
  CellList.swap(fresh.CellList);
  ColWidths.swap(fresh.ColWidths);
  FColCount = fresh.FColCount;
  FCurRow = fresh.FCurRow;
  PageType = fresh.PageType;
}

void TPrnPage::AssignFrom(const TDataPacket* source) {
  if (const auto* p = ObjectAs<TPrnPage>(source)) {
    std::vector<std::unique_ptr<TCellRow>> rows;
    rows.reserve(p->CellList.size());
    for (const auto& r : p->CellList) {
      auto copy = std::make_unique<TCellRow>();
      copy->AssignFrom(r.get());
      rows.push_back(std::move(copy));
    }
    CellList = std::move(rows);
    ColWidths = p->ColWidths;
    FColCount = p->FColCount;
    FCurRow = p->FCurRow;
    BaseFontSize = p->BaseFontSize;
    PageType = p->PageType;
    UpdateCellPos();
  }
  TDataPacket::AssignFrom(source);
}

void TPrnPage::XMLEnCode(platform::XmlNode e) const {
  TDataPacket::XMLEnCode(e);
  XmlWriteInt(e, "RowCount", RowCount());
  XmlWriteInt(e, "PageType", PageType);
  XmlWriteInt(e, "ColCount", FColCount);
  XmlWriteIntArray(e, "ColWidths", ColWidths);
  platform::XmlNode rows = XmlAddChild(e, "Rows");
  for (const auto& r : CellList) r->XMLEnCode(XmlAddChild(rows, TCellRow::StaticClass().Name()));
}

void TPrnPage::XMLDecode(platform::XmlNode e) {
  TPrnPage fresh;
  fresh.TDataPacket::XMLDecode(e);
  int32_t rows = 0, type = 0, cols = 0;
  XmlReadInt(e, "RowCount", rows);
  XmlReadInt(e, "PageType", type);
  XmlReadInt(e, "ColCount", cols);
  XmlReadIntArray(e, "ColWidths", fresh.ColWidths);
  if (platform::XmlNode list = XmlFindChild(e, "Rows")) {
    for (platform::XmlNode n = list.FirstChild(); n; n = n.NextSibling()) {
      if (!n.IsElement()) continue;
      auto row = std::make_unique<TCellRow>();
      row->XMLDecode(n);
      fresh.CellList.push_back(std::move(row));
    }
    e.RemoveChild(list);
  }
  fresh.PageType = type >= prtTitle && type <= prtAddBottom ? static_cast<TPageRangeType>(type) : prtBody;
  fresh.SetColCount(std::max(cols, 0));
  fresh.FCurRow = fresh.RowCount();
  TakeOver(fresh);
}

// -- TPrnPage: merges -------------------------------------------------------------------------

bool TPrnPage::MergesValid() const noexcept {
  for (int32_t r = 1; r <= RowCount(); ++r)
    for (int32_t c = 1; c <= FColCount; ++c) {
      const TCell* cell = GetCell(c, r);
      if (!cell) return false;
      const TCellStyle& s = cell->Style;
      if (s.ExtRows < 0 || s.ExtCols < 0 || s.OftTop > 0 || s.OftLeft > 0) return false;
      if (cell->IsCombine()) {
        if (cell->IsExtCell()) return false;
        const TCell* o = GetCell(c + s.OftLeft, r + s.OftTop);
        if (!o || o->IsCombine() || o->Style.ExtRows < -s.OftTop || o->Style.ExtCols < -s.OftLeft) return false;
      } else if (cell->IsExtCell()) {
        if (r + s.ExtRows > RowCount() || c + s.ExtCols > FColCount) return false;
        for (int32_t i = 0; i <= s.ExtRows; ++i)
          for (int32_t j = 0; j <= s.ExtCols; ++j) {
            if (i == 0 && j == 0) continue;
            const TCellStyle& t = GetCell(c + j, r + i)->Style;
            if (t.OftTop != -i || t.OftLeft != -j) return false;
          }
      }
    }
  return true;
}

void TPrnPage::CheckMerges() const {
  if (!MergesValid()) BadPage();
}

namespace {

std::vector<TMerge> CollectMerges(const TPrnPage& p) {
  std::vector<TMerge> merges;
  for (int32_t r = 1; r <= p.RowCount(); ++r)
    for (int32_t c = 1; c <= p.ColCount(); ++c) {
      const TCell* cell = p.GetCell(c, r);
      if (cell && !cell->IsCombine() && cell->IsExtCell())
        merges.push_back({r, c, cell->Style.ExtRows, cell->Style.ExtCols});
    }
  return merges;
}

// Clears all merge data and writes the merges anew.
void ApplyMerges(TPrnPage& p, const std::vector<TMerge>& merges) {
  for (auto& row : p.CellList)
    for (auto& cell : row->CellRow) cell->Style.OftTop = cell->Style.OftLeft = cell->Style.ExtRows = cell->Style.ExtCols = 0;
  for (const TMerge& m : merges) {
    if (m.ExtRows <= 0 && m.ExtCols <= 0) continue;
    for (int32_t i = 0; i <= m.ExtRows; ++i)
      for (int32_t j = 0; j <= m.ExtCols; ++j)
        if (TCell* cell = p.GetCell(m.Col + j, m.Row + i)) {
          cell->Style.OftTop = -i;
          cell->Style.OftLeft = -j;
        }
    TCell* o = p.GetCell(m.Col, m.Row);
    o->Style.ExtRows = m.ExtRows;
    o->Style.ExtCols = m.ExtCols;
  }
}

}  // namespace

void TPrnPage::UnmergeRange(int32_t row1, int32_t col1, int32_t row2, int32_t col2) {
  std::vector<TMerge> merges = CollectMerges(*this);
  // Every merge that overlaps the range is released, so no cell keeps pointing at an origin
  // whose span the new merge takes over.
  std::erase_if(merges, [&](const TMerge& m) {
    return m.Row <= row2 && m.Row + m.ExtRows >= row1 && m.Col <= col2 && m.Col + m.ExtCols >= col1;
  });
  ApplyMerges(*this, merges);
}

bool TPrnPage::MergerCells(int32_t row1, int32_t col1, int32_t row2, int32_t col2, TFieldAlign alignH,
                           TFieldAlign alignV, bool force) {
  if (row1 > row2) std::swap(row1, row2);
  if (col1 > col2) std::swap(col1, col2);
  if (row1 < 1 || col1 < 1 || row2 > RowCount() || col2 > FColCount) return false;
  bool ok = true;
  const bool single = col2 == col1 && row2 == row1;
  if (!single) {
    bool merged = false;
    for (int32_t r = row1; r <= row2 && !merged; ++r)
      for (int32_t c = col1; c <= col2 && !merged; ++c) {
        const TCell* cell = GetCell(c, r);
        merged = cell->IsCombine() || cell->IsExtCell();
      }
    if (merged && force) UnmergeRange(row1, col1, row2, col2);
    if (merged && !force) {
      ShowTipBox(kCannotMergeMerged);
      ok = false;
    } else {
      for (int32_t r = row1; r <= row2; ++r)
        for (int32_t c = col1; c <= col2; ++c) {
          TCellStyle& s = GetCell(c, r)->Style;
          s.OftLeft = col1 - c;
          s.OftTop = row1 - r;
          s.ExtRows = s.ExtCols = 0;
        }
      TCellStyle& s = GetCell(col1, row1)->Style;
      s.ExtCols = col2 - col1;
      s.ExtRows = row2 - row1;
      s.Horz = halCenter;
    }
  }
  TCellStyle& first = GetCell(col1, row1)->Style;
  const TCellStyle& topRight = GetCell(col2, row1)->Style;
  const grid::TBoundType right = Unified(topRight.BRight);
  first.BRight = right;
  first.BBottom = Unified(topRight.BBottom);
  first.BLeft = Unified(first.BLeft);
  for (int32_t r = row1 + 1; r <= row2; ++r) {
    GetCell(col1, r)->Style.BLeft = first.BLeft;
    GetCell(col2, r)->Style.BRight = right;
  }
  first.Horz = FieldAlignToHorz(alignH);
  first.Vert = FieldAlignToVert(alignV);
  return ok;
}

// -- TPrnPage: cell styles --------------------------------------------------------------------

void TPrnPage::SetLineHeight(int32_t row, double lineHi, int32_t baseFontSize) {
  SetRowHeight(row, static_cast<int32_t>(print_units::Round(baseFontSize * lineHi + 0.01)));
}

void TPrnPage::SetCellAlign(int32_t row, int32_t col, THorzAlign h, TVertAlign v) {
  if (TCell* c = GetCell(col, row)) {
    c->Style.Horz = h;
    c->Style.Vert = v;
  }
}

void TPrnPage::SetCellFont(int32_t row, int32_t col, std::string_view name, double size, bool bold,
                           THorzAlign h, TVertAlign v) {
  TCell* c = GetCell(col, row);
  if (!c) return;
  c->Style.Horz = h;
  c->Style.Vert = v;
  c->FontName = name;
  c->FontStyle = bold ? (c->FontStyle | fsBold) : (c->FontStyle & ~fsBold);
  c->FontSize = static_cast<int32_t>(print_units::Trunc(size * BaseFontSize + 0.5));
}

void TPrnPage::SetCellBorder(int32_t row, int32_t col, print::TBoundType top, print::TBoundType left,
                             print::TBoundType bottom, print::TBoundType right) {
  TCell* c = GetCell(col, row);
  if (!c) return;
  if (top != ::btNoChange) c->Style.BTop = PrintBoundToGridBound(top);
  if (left != ::btNoChange) c->Style.BLeft = PrintBoundToGridBound(left);
  if (bottom != ::btNoChange) c->Style.BBottom = PrintBoundToGridBound(bottom);
  if (right != ::btNoChange) c->Style.BRight = PrintBoundToGridBound(right);
}

void TPrnPage::SetRangeBorder(int32_t row1, int32_t col1, int32_t row2, int32_t col2, print::TBoundType top,
                              print::TBoundType left, print::TBoundType bottom, print::TBoundType right,
                              print::TBoundType inHorz, print::TBoundType inVert) {
  for (int32_t r = row1; r <= row2; ++r)
    for (int32_t c = col1; c <= col2; ++c)
      SetCellBorder(r, c, r == row1 ? top : inHorz, c == col1 ? left : inVert, r == row2 ? bottom : inHorz,
                    c == col2 ? right : inVert);
}

void TPrnPage::PutStr(int32_t row, int32_t col, std::string_view text, bool wrap, THorzAlign h, TVertAlign v) {
  TCell* c = GetCell(col, row);
  if (!c) return;
  c->Value = text;
  c->SetIsWrap(wrap);
  c->Style.Horz = h;
  c->Style.Vert = v;
}

// -- TPrnPage: copying rows -------------------------------------------------------------------

// The lines are those the layout gave the merge its rows for, one row each: every line of the
// part goes with it, so the parts of a split text together hold all of it.
std::string GetTextLines(std::string_view text, int32_t skip, int32_t take) {
  if (skip < 0 || take < 1) return {};
  const size_t first = static_cast<size_t>(skip), last = first + static_cast<size_t>(take) - 1;
  size_t line = 0, from = 0;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '\r' && text[i] != '\n') {
      ++i;
      continue;
    }
    if (line == last) return std::string(text.substr(from, i - from));
    i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    if (++line == first) from = i;
  }
  return line < first ? std::string() : std::string(text.substr(from));
}

namespace {

// Rows start..last of `src` as rows that stand alone: merges crossing either cut are split.
std::vector<std::unique_ptr<TCellRow>> CopyRowsSplit(const TPrnPage& src, int32_t start, int32_t last) {
  std::vector<std::unique_ptr<TCellRow>> rows;
  rows.reserve(static_cast<size_t>(last - start + 1));
  for (int32_t i = start; i <= last; ++i) {
    const TCellRow* from = src.GetRow(i);
    auto row = std::make_unique<TCellRow>();
    row->AssignFrom(from);
    for (int32_t c = 1; c <= row->ColCount(); ++c) {
      TCell& cell = *row->Cell(c);
      TCellStyle& s = cell.Style;
      if (!cell.IsCombine() && cell.IsExtCell()) {
        if (i + s.ExtRows > last) {
          s.ExtRows = last - i;
          cell.Value = GetTextLines(cell.Value, 0, last - i + 1);
        }
        continue;
      }
      if (!cell.IsCombine() || i + s.OftTop >= start) continue;
      const TCell* origin = src.GetCell(c + s.OftLeft, i + s.OftTop);
      if (!origin) continue;
      if (i == start && s.OftLeft == 0) {
        const int32_t oftTop = s.OftTop;
        s = origin->Style;
        s.OftTop = s.OftLeft = 0;
        s.ExtRows = std::min(last - i, origin->Style.ExtRows + oftTop);
        s.ExtCols = origin->Style.ExtCols;
        cell.FontSize = origin->FontSize;
        cell.FontName = origin->FontName;
        cell.SetIsWrap(origin->IsWrap());
        cell.SetNeedTransStr(origin->NeedTransStr());
        cell.Value = GetTextLines(origin->Value, -oftTop, s.ExtRows + 1);
      } else {
        s.OftTop = start - i;
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

bool TPrnPage::JoinedToRowAbove(int32_t row) const {
  const TCellRow* r = GetRow(row);
  if (!r) return false;
  for (const auto& c : r->CellRow)
    if (c->Style.OftTop != 0) return true;
  return false;
}

void TPrnPage::AppendRange(const TPrnPage& range, int32_t start, int32_t cnt) {
  start = std::max(start, 1);
  int32_t last = cnt <= 0 ? range.RowCount() : start + cnt - 1;
  last = std::min(last, range.RowCount());
  if (last < start) return;
  const bool crosses = range.JoinedToRowAbove(start) || range.JoinedToRowAbove(last + 1);
  auto add = [&](const TCellRow& source) {
    auto row = std::make_unique<TCellRow>();
    row->AssignFrom(&source);
    row->SetColCount(FColCount);
    row->PageType = range.PageType;
    CellList.push_back(std::move(row));
  };
  const int32_t first = RowCount() + 1;
  if (crosses) {
    for (const auto& row : CopyRowsSplit(range, start, last)) add(*row);
  } else {
    for (int32_t i = start; i <= last; ++i) add(*range.GetRow(i));
  }
  FCurRow = RowCount();
  NumberRows(first);
}

void TPrnPage::TakeRange(TPrnPage& range, int32_t start, int32_t cnt) {
  start = std::max(start, 1);
  int32_t last = cnt <= 0 ? range.RowCount() : start + cnt - 1;
  last = std::min(last, range.RowCount());
  if (last < start) return;
  // Rows a merge crosses into or out of are cut apart, and the merge's origin above the cut is
  // read for that: they are copied. Rows no merge crosses hold every merge they take part in,
  // so no later cut reads them.
  if (range.JoinedToRowAbove(start) || range.JoinedToRowAbove(last + 1)) {
    AppendRange(range, start, cnt);
    return;
  }
  const int32_t first = RowCount() + 1;
  for (int32_t i = start; i <= last; ++i) {
    std::unique_ptr<TCellRow>& slot = range.CellList[static_cast<size_t>(i - 1)];
    auto stub = std::make_unique<TCellRow>();
    stub->Height = slot->Height;
    stub->PageType = slot->PageType;
    stub->SetDataStatus(slot->DataStatus());
    std::unique_ptr<TCellRow> row = std::exchange(slot, std::move(stub));
    row->SetColCount(FColCount);
    row->PageType = range.PageType;
    CellList.push_back(std::move(row));
  }
  FCurRow = RowCount();
  NumberRows(first);
}

// -- TPrnPage: borders ------------------------------------------------------------------------

void TPrnPage::PreProcessBound() {
  for (auto& row : CellList)
    for (size_t j = 1; j < row->CellRow.size(); ++j) {
      TCellStyle& l = row->CellRow[j - 1]->Style;
      TCellStyle& r = row->CellRow[j]->Style;
      const grid::TBoundType edge = StrongerEdge(l.BRight, r.BLeft);
      l.BRight = grid::btNone;
      r.BLeft = edge;
    }
  for (size_t i = 1; i < CellList.size(); ++i) {
    auto& upper = CellList[i - 1]->CellRow;
    auto& lower = CellList[i]->CellRow;
    for (size_t j = 0; j < std::min(upper.size(), lower.size()); ++j) {
      const grid::TBoundType edge = StrongerEdge(upper[j]->Style.BBottom, lower[j]->Style.BTop);
      upper[j]->Style.BBottom = grid::btNone;
      lower[j]->Style.BTop = edge;
    }
  }
}

// -- TPrnPage: inserting and deleting ---------------------------------------------------------
// Each operation takes the list of merges, moves or resizes them with the row or column, and
// writes every merge anew, so every covered cell points at an origin whose span covers it.

void TPrnPage::InsertRow(int32_t n) {
  if (n < 1 || n > RowCount() + 1) return;
  std::vector<TMerge> merges = CollectMerges(*this);
  for (TMerge& m : merges) {
    if (m.Row >= n) ++m.Row;
    else if (m.Row + m.ExtRows >= n) ++m.ExtRows;
  }
  auto row = std::make_unique<TCellRow>();
  row->SetColCount(FColCount);
  CellList.insert(CellList.begin() + (n - 1), std::move(row));
  UpdateCellPos();
  ApplyMerges(*this, merges);
  if (n > 1)
    for (int32_t c = 1; c <= FColCount; ++c) {
      TCell* cell = GetCell(c, n);
      if (cell->IsCombine()) continue;
      if (const TCell* above = GetTopLeftCell(GetCell(c, n - 1))) cell->Style.CopyBordersFrom(above->Style);
    }
  if (FCurRow >= n) ++FCurRow;
}

void TPrnPage::InsertCol(int32_t n) {
  if (n < 1 || n > FColCount + 1) return;
  std::vector<TMerge> merges = CollectMerges(*this);
  for (TMerge& m : merges) {
    if (m.Col >= n) ++m.Col;
    else if (m.Col + m.ExtCols >= n) ++m.ExtCols;
  }
  for (auto& row : CellList) row->CellRow.insert(row->CellRow.begin() + (n - 1), MakeCell());
  ColWidths.insert(ColWidths.begin() + (n - 1), kDefaultPrnColWidth);
  ++FColCount;
  UpdateCellPos();
  ApplyMerges(*this, merges);
  if (n > 1)
    for (int32_t r = 1; r <= RowCount(); ++r) {
      TCell* cell = GetCell(n, r);
      if (cell->IsCombine()) continue;
      if (const TCell* left = GetTopLeftCell(GetCell(n - 1, r))) cell->Style.CopyBordersFrom(left->Style);
    }
}

void TPrnPage::DeleteRow(int32_t n) {
  if (n < 1 || n > RowCount()) return;
  std::vector<TMerge> merges = CollectMerges(*this);
  for (TMerge& m : merges) {
    if (m.Row > n) {
      --m.Row;
    } else if (m.Row == n) {
      if (m.ExtRows > 0) {
        // The cell below takes over the origin's content; it becomes row n.
        GetCell(m.Col, n + 1)->AssignFrom(GetCell(m.Col, n));
        --m.ExtRows;
      } else {
        m.ExtRows = m.ExtCols = 0;
      }
    } else if (m.Row + m.ExtRows >= n) {
      --m.ExtRows;
    }
  }
  CellList.erase(CellList.begin() + (n - 1));
  UpdateCellPos();
  ApplyMerges(*this, merges);
  if (FCurRow >= n) --FCurRow;
}

void TPrnPage::DeleteCol(int32_t n) {
  if (n < 1 || n > FColCount) return;
  std::vector<TMerge> merges = CollectMerges(*this);
  for (TMerge& m : merges) {
    if (m.Col > n) {
      --m.Col;
    } else if (m.Col == n) {
      if (m.ExtCols > 0) {
        // The next cell of the row takes over the origin's content (text included).
        GetCell(n + 1, m.Row)->AssignFrom(GetCell(n, m.Row));
        --m.ExtCols;
      } else {
        m.ExtRows = m.ExtCols = 0;
      }
    } else if (m.Col + m.ExtCols >= n) {
      --m.ExtCols;
    }
  }
  for (auto& row : CellList)
    if (static_cast<int32_t>(row->CellRow.size()) >= n) row->CellRow.erase(row->CellRow.begin() + (n - 1));
  ColWidths.erase(ColWidths.begin() + (n - 1));
  --FColCount;
  UpdateCellPos();
  ApplyMerges(*this, merges);
}

// -- TPrnPages --------------------------------------------------------------------------------

TPrnPages::TPrnPages() : PageInfo(std::make_unique<TPageInfoBase>()) { SetNewRecordClass<TPrnPage>(); }

void TPrnPages::SaveToStream(TStream& s) const {
  if (FStoredCount == 0) {
    TNorDataList::SaveToStream(s);
  } else {
    // The list's form with the stored pages' bytes first, copied a part at a time.
    TDataPacket::SaveToStream(s);
    StreamWriteInt(s, FMaxID);
    StreamWriteInt(s, AllCount());
    std::vector<uint8_t> buffer(size_t{1} << 16);
    for (const TStoredRun& run : FStored) {
      const std::unique_ptr<TStream> from = FStore->Open(run.At, run.Size);
      for (int64_t left = run.Size; left > 0;) {
        const auto n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buffer.size())));
        from->ReadBuffer(buffer.data(), n);
        s.WriteBuffer(buffer.data(), n);
        left -= static_cast<int64_t>(n);
      }
    }
    for (int32_t i = 0; i < Count(); ++i) GetItem(i)->SaveToStream(s);
  }
  StreamWriteInt(s, BaseFontSize);
  PageInfo->SaveToStream(s);
}

void TPrnPages::LoadFromStream(TStream& s) {
  TNorDataList::LoadFromStream(s);
  LoadPageSetup(s);
}

void TPrnPages::LoadPageSetup(TStream& s) {
  int32_t base = 0;
  StreamReadInt(s, base);
  auto info = std::make_unique<TPageInfoBase>();
  info->LoadFromStream(s);
  BaseFontSize = base;
  PageInfo = std::move(info);
}

void TPrnPages::LoadPlaces(TStream& s, std::vector<int64_t>& starts) {
  TDataPacket::LoadFromStream(s);
  StreamReadInt(s, FMaxID);
  int32_t count = 0;
  StreamReadInt(s, count);
  // Each page takes bytes: a forged count ends at the stream's end.
  if (count < 0) throw EReadError();
  starts.clear();
  starts.reserve(static_cast<size_t>(std::min<int64_t>(count, s.Remaining() / kMinPageStreamSize)) + 1);
  for (int32_t i = 0; i < count; ++i) {
    starts.push_back(s.Position());
    TPrnPage::SkipStream(s);
  }
  starts.push_back(s.Position());
  ClearItems();
  LoadPageSetup(s);
}

void TPrnPages::AssignFrom(const TDataPacket* source) {
  const auto* p = ObjectAs<TPrnPages>(source);
  if (p) {
    BaseFontSize = p->BaseFontSize;
    PageInfo->AssignFrom(p->PageInfo.get());
  }
  TNorDataList::AssignFrom(source);
  if (p && p != this) {
    // The stored pages are bytes that never change: the copy shares them.
    FStore = p->FStore;
    FStored = p->FStored;
    FStoredCount = p->FStoredCount;
  }
}

void TPrnPages::Swap(TPrnPages& other) noexcept {
  SwapContent(other);
  std::swap(BaseFontSize, other.BaseFontSize);
  PageInfo.swap(other.PageInfo);
  FStore.swap(other.FStore);
  FStored.swap(other.FStored);
  std::swap(FStoredCount, other.FStoredCount);
}

void TPrnPages::ClearItems() {
  TNorDataList::ClearItems();
  FStore.reset();
  FStored.clear();
  FStoredCount = 0;
}

bool TPrnPages::StorePage(const std::shared_ptr<IPrnStore>& store) {
  if (!store || Count() != 1 || (FStore && FStore != store)) return false;
  int64_t at = 0, size = 0;
  const TPrnPage& page = *Page(0);
  if (!store->Put([&page](TStream& s) { page.SaveToStream(s); }, at, size)) return false;
  FStore = store;
  if (!FStored.empty() && FStored.back().At + FStored.back().Size == at) FStored.back().Size += size;
  else FStored.push_back({at, size});
  ++FStoredCount;
  Delete(0);
  return true;
}

void TPrnPages::XMLEnCode(platform::XmlNode e) const {
  TNorDataList::XMLEnCode(e);
  XmlWriteInt(e, "BaseFontSize", BaseFontSize);
  PageInfo->XMLEnCode(XmlAddChild(e, "PageInfo"));
}

void TPrnPages::XMLDecode(platform::XmlNode e) {
  TNorDataList::XMLDecode(e);
  XmlReadInt(e, "BaseFontSize", BaseFontSize);
  if (platform::XmlNode info = XmlFindChild(e, "PageInfo")) {
    PageInfo->XMLDecode(info);
    e.RemoveChild(info);
  }
}

void TPrnPages::PreProcessBound() {
  for (int32_t i = 0; i < Count(); ++i) Page(i)->PreProcessBound();
}

// -- TPrnCmd ----------------------------------------------------------------------------------

std::unique_ptr<TPrnCmd> TPrnCmd::CreateCmd(int32_t cmd, std::string_view para, int32_t option) {
  auto c = std::make_unique<TPrnCmd>();
  c->Cmd = cmd;
  c->Para = para;
  c->Option = option;
  return c;
}

