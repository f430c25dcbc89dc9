#include "print/tables/PrnTable.h"

#include <algorithm>
#include <limits>

#include "base/core/records/PacketSwitches.h"
#include "base/core/records/RecordFields.h"
#include "base/core/records/XmlValues.h"
#include "doc/model/Doc.h"
#include "platform/Exception.h"
#include "platform/text/CodePage.h"
#include "print/devices/PrintUnits.h"
#include "print/tables/StreamItems_p.h"

namespace {

// Reads `source` on and keeps a copy of the bytes it read: a part of a stream that only moves
// forward read twice.
class TKeptReader final : public TStream {
public:
  explicit TKeptReader(TStream& source) : FSource(source) {}
  size_t Read(void* buffer, size_t count) override {
    const size_t n = FSource.Read(buffer, count);
    FKept.append(static_cast<const char*>(buffer), n);
    return n;
  }
  size_t Write(const void*, size_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FSource.Seek(offset, origin); }
  int64_t Size() override { return FSource.Size(); }
  std::string_view Kept() const noexcept { return FKept; }

private:
  TStream& FSource;
  std::string FKept;
};

using print_units::Round;
using print_units::Trunc;

constexpr int32_t kPrnTableVersion = 2004;
// Streams above this version carry the finished pages (a stream of 2002 has none).
constexpr int32_t kPagesVersion = 2002;
constexpr const char* kBadTable = "错误的文件类型";
// Smallest stream forms of a field and a head cell (for checking stored counts).
constexpr int64_t kMinPrnFieldStreamSize = 15;
constexpr int64_t kMinPrnTableCellStreamSize = 30;
constexpr int64_t kMinPageStreamSize = 30;
// Widths used for "no limit" when breaking texts.
constexpr int32_t kNoWidthLimit = std::numeric_limits<int32_t>::max() / 2;

using print_stream::ReadItems;
using print_stream::WriteItems;

// Splits `text` at every "|"; `count` values, missing ones empty.
std::vector<std::string> SplitValues(std::string_view text, size_t count) {
  std::vector<std::string> values;
  values.reserve(count);
  size_t from = 0;
  while (values.size() < count && from <= text.size()) {
    const size_t bar = text.find('|', from);
    const size_t end = bar == std::string_view::npos ? text.size() : bar;
    values.emplace_back(text.substr(from, end - from));
    if (bar == std::string_view::npos) break;
    from = bar + 1;
  }
  values.resize(count);
  return values;
}

// "@" or "@" + L, M or R in either case.
bool IsMergeMarker(std::string_view v) {
  if (v == "@") return true;
  if (v.size() != 2 || v[0] != '@') return false;
  const char c = static_cast<char>(v[1] & ~0x20);
  return c == 'L' || c == 'M' || c == 'R';
}

TFieldAlign MarkerAlign(std::string_view v) {
  if (v.size() < 2) return ftMid;
  const char c = static_cast<char>(v[1] & ~0x20);
  return c == 'L' ? ftLeft : c == 'R' ? ftRight : ftMid;
}



}  // namespace

// -- Construction ---------------------------------------------------------------------------------

TPrnTable::TPrnTable(TDoc* doc) : TDataPageBase(doc) {
  SetMinVersion(kPrnTableVersion);
  SetBaseFontSize(4);
}

TPrnTable::~TPrnTable() = default;

TObject* TPrnTable::CreateInstance(TObject* owner) { return new TPrnTable(ObjectAs<TDoc>(owner)); }

void TPrnTable::SetBaseFontSize(int32_t size) noexcept {
  FBaseFontSize = size;
  FDefaultLineHi = size * 3 / 2;
}

void TPrnTable::ClearAll() {
  TDataPageBase::ClearAll();
  for (TPrnPage* b : {&Title, &Top, &Head, &Body, &PageBottom, &Bottom, &PageTotal, &PageSubTotal, &AddBottom})
    b->Clear();
  Cmds.Clear();
  Title1.clear();
  Title2.clear();
  FTop1.clear();
  FTop2.clear();
  FBottom1.clear();
  FBottom2.clear();
  Fields.clear();
  Cells.clear();
  Width = 0;
  TitleMList.clear();
  Options = 0;
  BottomType = 0;
  Total.Clear();
  DropBlocks();
  Pages.Clear();
  PageStarts.clear();
  FBlocksTaken = false;
  CurPage = nullptr;
  ForgetMeasured();
  AutoSplitLine = false;
}

// -- Forms ----------------------------------------------------------------------------------------

void TPrnTable::SaveToStream(TStream& s) const {
  TDataPageBase::SaveToStream(s);
  const int32_t version = std::max(MinVersion(), TDataPageBase::Head.Version);
  for (const TPrnPage* b : {&Title, &Top, &this->Head, &Body, &PageBottom, &Bottom}) b->SaveToStream(s);
  if (version > 2003) AddBottom.SaveToStream(s);
  if (version > 2002) {
    PageTotal.SaveToStream(s);
    PageSubTotal.SaveToStream(s);
  }
  Cmds.SaveToStream(s);
  for (const std::string* t : {&Title1, &Title2, &FTop1, &FTop2, &FBottom1, &FBottom2}) StreamWriteStr(s, *t);
  StreamWriteInt(s, Width);
  WriteItems(s, Fields);
  WriteItems(s, Cells);
  WriteItems(s, PageData);
  StreamWriteBool(s, NoEndPagedLine);
  if (version > 2000) {
    StreamWriteInt(s, Options);
    StreamWriteInt(s, BottomType);
  }
  if (version > kPagesVersion) Pages.SaveToStream(s);
}

void TPrnTable::LoadFromStream(TStream& s) {
  TPrnTable fresh(nullptr);
  TKeptReader pagePart(s);
  fresh.TDataPageBase::LoadFromStream(pagePart);
  const int32_t version = fresh.LoadingVer();
  for (TPrnPage* b : {&fresh.Title, &fresh.Top, &fresh.Head, &fresh.Body, &fresh.PageBottom, &fresh.Bottom})
    b->LoadFromStream(s);
  if (version > 2003) fresh.AddBottom.LoadFromStream(s);
  if (version > 2002) {
    fresh.PageTotal.LoadFromStream(s);
    fresh.PageSubTotal.LoadFromStream(s);
  }
  fresh.Cmds.LoadFromStream(s);
  for (std::string* t : {&fresh.Title1, &fresh.Title2, &fresh.FTop1, &fresh.FTop2, &fresh.FBottom1, &fresh.FBottom2})
    StreamReadStr(s, *t);
  StreamReadInt(s, fresh.Width);
  fresh.Fields = ReadItems<TDataField>(s, kMinPrnFieldStreamSize);
  fresh.Cells = ReadItems<TTableCell>(s, kMinPrnTableCellStreamSize);
  fresh.PageData = ReadItems<TPrnPage>(s, kMinPageStreamSize);
  StreamReadBool(s, fresh.NoEndPagedLine);
  if (version > 2000) {
    StreamReadInt(s, fresh.Options);
    StreamReadInt(s, fresh.BottomType);
  }
  if (version > kPagesVersion) {
    if (PagesOnDemand) fresh.Pages.LoadPlaces(s, fresh.PageStarts);
    else fresh.Pages.LoadFromStream(s);
  }
  // Everything was read: take the page part over by reading it once more (as it was read: the
  // stream may only move forward), then the rest.
  TReadOnlyMemoryStream again(pagePart.Kept());
  TDataPageBase::LoadFromStream(again);
  SwapTable(fresh);
}

void TPrnTable::AssignBlocks(const TPrnTable& t) {
  TPrnPage* mine[] = {&Title, &Top, &Head, &Body, &PageBottom, &Bottom, &PageTotal, &PageSubTotal, &AddBottom};
  const TPrnPage* theirs[] = {&t.Title, &t.Top, &t.Head, &t.Body, &t.PageBottom, &t.Bottom, &t.PageTotal, &t.PageSubTotal, &t.AddBottom};
  for (size_t i = 0; i < std::size(mine); ++i) mine[i]->AssignFrom(theirs[i]);
  Cmds.AssignFrom(&t.Cmds);
}

void TPrnTable::SwapTable(TPrnTable& o) {
  AssignBlocks(o);
  // The laid-out pages (all of a long report's) are taken over, not copied.
  Pages.Swap(o.Pages);
  PageStarts.swap(o.PageStarts);
  Title1.swap(o.Title1);
  Title2.swap(o.Title2);
  FTop1.swap(o.FTop1);
  FTop2.swap(o.FTop2);
  FBottom1.swap(o.FBottom1);
  FBottom2.swap(o.FBottom2);
  std::swap(Width, o.Width);
  Fields.swap(o.Fields);
  Cells.swap(o.Cells);
  PageData.swap(o.PageData);
  FStoredBlocks.clear();
  FContinuing.clear();
  std::swap(NoEndPagedLine, o.NoEndPagedLine);
  std::swap(Options, o.Options);
  std::swap(BottomType, o.BottomType);
  CurPage = nullptr;
  ForgetMeasured();
  o.ForgetMeasured();
}

template <class V>
void TPrnTable::XmlFields(V& v) {
  using Self = TPrnTable;
  v.Packet("Title", &Self::Title);
  v.Packet("Top", &Self::Top);
  v.Packet("Head", &Self::Head);
  v.Packet("Body", &Self::Body);
  v.Packet("PageBottom", &Self::PageBottom);
  v.Packet("Bottom", &Self::Bottom);
  v.Packet("AddBottom", &Self::AddBottom);
  v.Packet("PageTotal", &Self::PageTotal);
  v.Packet("PageSubTotal", &Self::PageSubTotal);
  v.Packet("Cmds", &Self::Cmds);
  v.Elem("Title1", &Self::Title1);
  v.Elem("Title2", &Self::Title2);
  v.Elem("Top1", &Self::FTop1);
  v.Elem("Top2", &Self::FTop2);
  v.Elem("Bottom1", &Self::FBottom1);
  v.Elem("Bottom2", &Self::FBottom2);
  v.Elem("Options", &Self::Options);
  v.Elem("BottomType", &Self::BottomType);
}

void TPrnTable::XMLEnCode(platform::XmlNode node) const {
  TDataPageBase::XMLEnCode(node);
  record_fields::TXmlWriter<TPrnTable> v(*this, node);
  XmlFields(v);
}

void TPrnTable::XMLDecode(platform::XmlNode node) {
  TDataPageBase::XMLDecode(node);
  record_fields::TXmlReader<TPrnTable> v(*this, node);
  XmlFields(v);
}

void TPrnTable::AssignFrom(const TDataPageBase* source) {
  if (const auto* t = ObjectAs<TPrnTable>(source)) {
    AssignBlocks(*t);
    Pages.AssignFrom(&t->Pages);
    Title1 = t->Title1;
    Title2 = t->Title2;
    FTop1 = t->FTop1;
    FTop2 = t->FTop2;
    FBottom1 = t->FBottom1;
    FBottom2 = t->FBottom2;
    FDefTop1 = t->FDefTop1;
    FDefTop2 = t->FDefTop2;
    FDefBottom1 = t->FDefBottom1;
    FDefBottom2 = t->FDefBottom2;
    Fields.clear();
    for (const auto& f : t->Fields) {
      auto copy = std::make_unique<TDataField>();
      copy->AssignFrom(*f);
      Fields.push_back(std::move(copy));
    }
    Cells.clear();
    for (const auto& c : t->Cells) {
      auto copy = std::make_unique<TTableCell>();
      copy->AssignFrom(*c);
      Cells.push_back(std::move(copy));
    }
    Width = t->Width;
    Options = t->Options;
    BottomType = t->BottomType;
  }
  TDataPageBase::AssignFrom(source);
}

bool TPrnTable::ExpGetValue(const std::string& name, Variant& value) {
  if (name == "V1") return value = Variant(int32_t{1}), true;
  if (name == "V2") return value = Variant(int32_t{2}), true;
  return TDataPageBase::ExpGetValue(name, value);
}

// -- Definition -----------------------------------------------------------------------------------

TDataField& TPrnTable::AddNewField(int32_t width, TFieldAlign align, std::string_view name) {
  auto field = std::make_unique<TDataField>();
  field->FLeft = Width;
  field->FWidth = width;
  field->Align = align;
  field->Name = name;
  Width += width;
  Fields.push_back(std::move(field));
  return *Fields.back();
}

std::string TPrnTable::SetFieldAlign(int32_t n, std::string_view align) {
  if (n < 0 || n >= static_cast<int32_t>(Fields.size())) return {};
  TDataField& f = *Fields[static_cast<size_t>(n)];
  const std::string previous = f.Align == ftMid ? "M" : f.Align == ftRight ? "R" : "L";
  static constexpr TFieldAlign kAligns[] = {ftLeft, ftMid, ftRight};
  f.Align = kAligns[HorzAlignOfLetter(align)];
  return previous;
}

std::vector<int32_t> TPrnTable::FieldWidths() const {
  std::vector<int32_t> widths;
  widths.reserve(Fields.size());
  for (const auto& f : Fields) widths.push_back(f->FWidth);
  return widths;
}

void TPrnTable::SetupBlock(TPrnPage& block, TPageRangeType type) const {
  block.Clear();
  block.PageType = type;
  block.SetColCount(static_cast<int32_t>(Fields.size()));
  block.ColWidths = FieldWidths();
}

// -- Rows -----------------------------------------------------------------------------------------

int32_t TPrnTable::AddValuesRow(TPrnPage& page, const std::vector<std::string>& values, int32_t flags,
                                grid::TBoundType leftB, grid::TBoundType rightB) {
  const int32_t n = page.ColCount();
  const int32_t row = page.AddNewLine();
  TCellRow& r = *page.GetRow(row);
  for (int32_t k = 1; k <= n; ++k) {
    TCell& c = *r.Cell(k);
    c.Value = k <= static_cast<int32_t>(values.size()) ? values[static_cast<size_t>(k - 1)] : std::string();
    TCellStyle& s = c.Style;
    s.BLeft = k == 1 ? leftB : grid::btSingle;
    s.BTop = grid::btSingle;
    s.BRight = k == n ? rightB : grid::btNone;
    s.BBottom = grid::btNone;
    s.Vert = valCenter;
    const TFieldAlign align = k <= static_cast<int32_t>(Fields.size()) ? Fields[static_cast<size_t>(k - 1)]->Align : ftLeft;
    s.Horz = FieldAlignToHorz(align);
    c.SetIsWrap(!(flags & prfNoWrap));
  }
  r.Height = 0;
  r.SetDataStatus(flags);
  // Merge markers: "&&" joins the whole row; "@" + text followed by "@", "@L", "@M" or "@R"
  // values joins those columns.
  if (n >= 2 && !values.empty() && values[0].starts_with("&&")) {
    r.Cell(1)->Value = values[0].substr(2);
    page.MergerCells(row, 1, row, n, ftMid, ftCenter, false);
    return row;
  }
  // Value k (from 1); missing ones are empty (a filler row has none).
  auto valueAt = [&values](int32_t k) -> std::string_view {
    return k <= static_cast<int32_t>(values.size()) ? std::string_view(values[static_cast<size_t>(k - 1)]) : std::string_view();
  };
  for (int32_t k = 1; k < n;) {
    const std::string_view v = valueAt(k);
    int32_t count = 0;
    if (v.starts_with('@'))
      while (k + count < n && IsMergeMarker(valueAt(k + count + 1))) ++count;
    if (count == 0) {
      ++k;
      continue;
    }
    r.Cell(k)->Value = v.substr(1);
    page.MergerCells(row, k, row, k + count, MarkerAlign(valueAt(k + count)), ftCenter, false);
    k += count + 1;
  }
  return row;
}

int32_t TPrnTable::AddLine(std::string_view text, int32_t flags) {
  if (!CurPage) return 0;
  const std::vector<std::string> values = SplitValues(text, Fields.size());
  const int32_t row = AddValuesRow(*CurPage, values, flags, grid::btDouble, grid::btDouble);
  if ((flags & prfAutoSplit) || (AutoSplitLine && !(flags & prfNoSplit))) DoAutoSplitLine(row);
  return row;
}

int32_t TPrnTable::DoAutoSplitLine(int32_t row) {
  if (!CurPage || !CurPage->GetRow(row)) return 0;
  TPrnPage& p = *CurPage;
  p.ColWidths = FieldWidths();
  p.ColWidths.resize(static_cast<size_t>(p.ColCount()), kDefaultPrnColWidth);
  int32_t lines = 1;
  std::string broken;
  for (int32_t c = 1; c <= p.ColCount(); ++c) {
    const TCell& cell = *p.GetCell(c, row);
    if (cell.IsCombine()) continue;
    lines = std::max(lines, LineBreak(cell.Value, p.GetCellWidth(cell), broken, false, cell.FontSize));
  }
  if (lines <= 1) return 0;
  const int32_t flags = p.GetRow(row)->DataStatus();
  const int32_t last = row + lines - 1;
  const int32_t before = p.RowCount();
  if (last > before) p.SetRowCount(last);
  // The split cells end on the last of the lines: it takes their bottom rules, so the block
  // keeps its frame where no row follows it (the table's last row).
  if (last > before)
    for (int32_t c = 1; c <= p.ColCount(); ++c) p.GetCell(c, last)->Style.BBottom = p.GetCell(c, row)->Style.BBottom;
  p.SetCurRow(std::max(p.CurRow(), last));
  for (int32_t r = row; r <= last; ++r) {
    p.GetRow(r)->Height = 0;
    p.GetRow(r)->SetDataStatus(flags);
  }
  for (int32_t c = 1; c <= p.ColCount(); ++c) {
    const TCell& cell = *p.GetCell(c, row);
    if (cell.IsCombine()) continue;
    const TFieldAlign h = HorzToFieldAlign(cell.Style.Horz), v = VertToFieldAlign(cell.Style.Vert);
    p.MergerCells(row, c, last, c + cell.Style.ExtCols, h, v, true);
    c += p.GetCell(c, row)->Style.ExtCols;
  }
  return 0;
}

int32_t TPrnTable::CharUnits(int32_t fontSize) const noexcept {
  // The base size is the width of a 9-point character.
  if (fontSize <= 0 || fontSize == kBaseFontPoints) return FBaseFontSize;
  return std::max<int32_t>(1, static_cast<int32_t>(int64_t{FBaseFontSize} * fontSize / kBaseFontPoints));
}

int32_t TPrnTable::LineRoom(int32_t width, int32_t fontSize) const noexcept {
  // The device wraps a cell's text within its width less half a character (its inner margins):
  // lines measured wider would be broken again where they are drawn, into more lines than the
  // row was made high for.
  return width - std::max(2, CharUnits(fontSize) / 2);
}

// Character widths: half the character size for codes below 129, the character size for
// others. A line ends at a hard break (CR LF, CR, LF or "$": trailing blanks trimmed) or where
// the line breaking rules put a soft break before the line's room (LineRoom) is exceeded.
int32_t TPrnTable::LineBreak(std::string_view text, int32_t width, std::string& broken, bool balanced,
                             int32_t fontSize) const {
  broken.clear();
  if (width < 3) {
    broken = text;
    return 1;
  }
  const int32_t limit = LineRoom(width, fontSize), full = CharUnits(fontSize), half = full / 2;
  auto widthOf = [&](uint32_t cp, std::string_view) { return cp < 129 ? half : full; };
  broken.reserve(text.size() + 8);
  int32_t lines = 1;
  for (size_t i = 0;;) {
    size_t end = i, mark = 0;
    while (end < text.size() && (mark = print_text::HardBreakAt(text, end)) == 0) ++end;
    const std::string_view para = text.substr(i, end - i);
    size_t from = 0;
    for (size_t at : FParagraph.Break(para, limit, balanced, widthOf)) {
      broken.append(para.substr(from, at - from));
      broken += '\n';
      from = at;
      ++lines;
    }
    broken.append(para.substr(from));
    if (end >= text.size()) break;
    while (!broken.empty() && broken.back() == ' ' && broken.size() > broken.rfind('\n') + 1) broken.pop_back();
    broken += "\r\n";
    ++lines;
    i = end + mark;
  }
  return lines;
}

namespace {

// Centred texts break into even lines.
bool IsCentred(const TCell& cell) noexcept { return cell.Style.Horz == halCenter; }

// A hard line break or a "$" mark (one scan, where find_first_of searches the set per character).
bool HasLineMark(std::string_view text) noexcept {
  for (char c : text)
    if (c == '\n' || c == '\r' || c == '$') return true;
  return false;
}

}  // namespace

void TPrnTable::MeasureRow(const TPrnPage& block, TCellRow& row, std::string& broken,
                           std::vector<int32_t>* deferred) const {
  const int32_t dlh = FDefaultLineHi;
  for (size_t c = 0; c < row.CellRow.size(); ++c) {
    TCell* cell = row.CellRow[c].get();
    if (cell->IsCombine()) {
      cell->Height = dlh;
      continue;
    }
    const int32_t width = cell->IsWrap() ? block.GetCellWidth(*cell) : kNoWidthLimit;
    // A text without hard breaks too narrow to reach the width stays one line as it is.
    const bool oneLine = !HasLineMark(cell->Value) &&
                         static_cast<int64_t>(cell->Value.size()) * CharUnits(cell->FontSize) <= LineRoom(width, cell->FontSize);
    const int32_t lines = oneLine ? 1 : LineBreak(cell->Value, width, broken, IsCentred(*cell), cell->FontSize);
    if (lines < 2) {
      cell->Height = dlh;
    } else {
      // Lines of a type larger than the base size take room in proportion (a cover's title):
      // the lines of a smaller type keep the base size's.
      const double scale = std::max(1.0, static_cast<double>(CharUnits(cell->FontSize)) / FBaseFontSize);
      cell->Height = static_cast<int32_t>(
          Round(((static_cast<double>(dlh - FBaseFontSize) / 2 + FBaseFontSize) * (lines - 1) + dlh) * scale));
      if (deferred) deferred->push_back(static_cast<int32_t>(c) + 1);
      else cell->Value = broken;
    }
  }
}

void TPrnTable::MeasureLines(int32_t line) {
  if (!CurPage || line != CurPage->RowCount()) return;
  if (FMeasuredBlock != CurPage) {
    // The widths FinishBlock gives the block, set before its first line is measured.
    CurPage->ColWidths = FieldWidths();
    CurPage->ColWidths.resize(static_cast<size_t>(CurPage->ColCount()), kDefaultPrnColWidth);
    ForgetMeasured();
    FMeasuredBlock = CurPage;
    FMeasuredBase = FBaseFontSize;
    FMeasuredLineHi = FDefaultLineHi;
  }
  if (FMeasuredBase != FBaseFontSize || FMeasuredLineHi != FDefaultLineHi) return;
  // The texts stay as they are until the block ends: measured again from them, a block whose
  // sizes have changed by then gives what it gives without this.
  std::string broken;
  std::vector<int32_t> columns;
  for (; FMeasuredRows < line; ++FMeasuredRows) {
    columns.clear();
    MeasureRow(*CurPage, *CurPage->CellList[static_cast<size_t>(FMeasuredRows)], broken, &columns);
    for (int32_t c : columns) FDeferredBreaks.insert(FDeferredBreaks.end(), {FMeasuredRows + 1, c});
  }
}

void TPrnTable::FinishBlock(TPrnPage& block) {
  std::vector<int32_t> widths = FieldWidths();
  widths.resize(static_cast<size_t>(block.ColCount()), kDefaultPrnColWidth);
  const int32_t dlh = FDefaultLineHi;
  const int32_t n = block.RowCount(), cols = block.ColCount();
  // Lines MeasureLines measured with the same sizes and widths keep their heights.
  int32_t measured = 0;  // rows whose cells have their heights
  std::string broken;
  if (FMeasuredBlock == &block) {
    if (FMeasuredBase == FBaseFontSize && FMeasuredLineHi == dlh && block.ColWidths == widths && FMeasuredRows <= n) {
      measured = FMeasuredRows;
      for (size_t i = 0; i + 1 < FDeferredBreaks.size(); i += 2)
        if (TCell* cell = block.GetCell(FDeferredBreaks[i + 1], FDeferredBreaks[i])) {
          LineBreak(cell->Value, cell->IsWrap() ? block.GetCellWidth(*cell) : kNoWidthLimit, broken, IsCentred(*cell),
                    cell->FontSize);
          cell->Value = broken;
        }
    }
    ForgetMeasured();
  }
  block.ColWidths = std::move(widths);
  // The heights of the cells, row by row: each cell's own (its text broken into lines). The
  // row heights below take them as they go, so each row's cells are read while at hand.
  auto measureTo = [&](int32_t last) {
    for (; measured < std::min(last, n); ++measured) {
      // The cells of a block long filled are no longer in the cache: the next row's are fetched
      // while this one is measured.
      if (measured + 1 < n)
        for (const auto& next : block.CellList[static_cast<size_t>(measured) + 1]->CellRow)
          __builtin_prefetch(&next->Style);
      MeasureRow(block, *block.CellList[static_cast<size_t>(measured)], broken);
    }
  };
  // The heights below only fill rows without one: when every row has its height (a template
  // layout sets each line's), the cells' own heights are all that is left to do.
  if (std::none_of(block.CellList.begin(), block.CellList.end(), [](const auto& row) { return row->Height == 0; })) {
    measureTo(n);
    return;
  }
  // Row heights from the cells that end in each row: a merge's height is spread over the rows
  // it spans.
  std::vector<int32_t> H(static_cast<size_t>(n) + 1, 0), L(static_cast<size_t>(cols) + 1, 0),
      C(static_cast<size_t>(cols) + 1, 0);
  std::vector<int32_t> ended;
  ended.reserve(static_cast<size_t>(cols));
  for (int32_t i = 1; i <= n; ++i) {
    measureTo(i);
    // Rows measured as they were made are no longer in the cache: the cells two rows on are
    // fetched while this one is read.
    if (i + 1 < n)
      for (const auto& ahead : block.CellList[static_cast<size_t>(i) + 1]->CellRow) __builtin_prefetch(&ahead->Style);
    H[i] = H[i - 1];
    ended.clear();
    int32_t maxL = 0;
    for (int32_t c = 1; c <= cols; ++c) maxL = std::max(maxL, L[c]);
    int32_t best = -1, second = H[i - 1];
    for (int32_t c = 1; c <= cols; ++c) {
      TCell* cell = block.GetCell(c, i);
      if (!cell || !block.IsEndHiCell(*cell)) continue;
      const TCell* origin = block.GetTopLeftCell(cell);
      // An origin a malformed merge puts below this row is measured first.
      if (origin && cell->IsCombine()) measureTo(cell->Row + cell->Style.OftTop);
      C[c] += origin ? origin->Height : dlh;
      ended.push_back(c);
      if (C[c] > H[i]) {
        second = H[i];  // the maximum it replaces
        H[i] = C[c];
        best = c;
      }
    }
    if (H[i] > H[i - 1] && best > 0) {
      const int32_t l = L[best];
      if (i - l > 1) {
        const int32_t step = (H[i] - second) / (i - l);
        for (int32_t k = l + 1; k < i; ++k) H[k] += (k - l) * step;
      }
      if (maxL + 1 < i)
        for (int32_t k = maxL + 1; k < i; ++k) H[k] = H[maxL] + (k - maxL) * (H[i] - H[maxL]) / (i - maxL);
    }
    for (int32_t c : ended) {
      L[c] = i;
      C[c] = H[i];
    }
  }
  measureTo(n);
  for (int32_t i = 1; i <= n; ++i) {
    TCellRow& row = *block.GetRow(i);
    if (row.Height == 0) row.Height = H[i] - H[i - 1];
  }
}

// -- Filling --------------------------------------------------------------------------------------

TPrnPage* TPrnTable::SetCurrentPage(TPageRangeType typ) {
  DropEmptyContinuation();
  if (CurPage && CurPage->RowCount() == 0 && CurPage->PageType == prtBody) {
    CurPage->PageType = typ;
    return CurPage;
  }
  if (CurPage) {
    FinishBlock(*CurPage);
    StoreFinishedBlock();
  }
  return OpenBlock(typ);
}

TPrnPage* TPrnTable::OpenBlock(TPageRangeType typ) {
  ForgetMeasured();
  auto block = std::make_unique<TPrnPage>();
  SetupBlock(*block, typ);
  block->ShareCellBlocks(FCellBlocks);
  CurPage = block.get();
  PageData.push_back(std::move(block));
  return CurPage;
}

TPrnPage* TPrnTable::SegmentMayEnd() {
  if (!FBlockStore || FBlockStoreFull || !CurPage || SegmentRows <= 0) return CurPage;
  const TPageRangeType type = CurPage->PageType;
  const int32_t n = CurPage->RowCount();
  if ((type != prtBody && type != prtPageBottom) || n < SegmentRows) return CurPage;
  // Every merge of the block ends on its last line: the heights of the segment are then those
  // the whole block gives its rows, as no cell of the rows after it reaches back.
  for (const auto& cell : CurPage->GetRow(n)->CellRow)
    if (cell->Style.ExtRows > 0 || !CurPage->IsEndHiCell(*cell)) return CurPage;
  FinishBlock(*CurPage);
  StoreFinishedBlock();
  // A segment the store refused stays in memory: the block goes on after it all the same.
  OpenBlock(type);
  FContinuing.insert(CurPage);
  return CurPage;
}

// -- Stores ---------------------------------------------------------------------------------------

void TPrnTable::KeepInStores(std::shared_ptr<IPrnStore> blocks, std::shared_ptr<IPrnStore> pages) {
  FBlockStore = std::move(blocks);
  FPageStore = std::move(pages);
  FBlockStoreFull = false;
  LayOutOnce = true;
}

void TPrnTable::StoreFinishedBlock() {
  if (!FBlockStore || FBlockStoreFull || !CurPage || PageData.empty() || PageData.back().get() != CurPage) return;
  TPrnPage& block = *CurPage;
  if (block.RowCount() == 0) return;
  TStoredBlock place;
  {
    // Written and read back in one form, whatever the caller's switches.
    TPacketSwitchGuard switches;
    PacketSwitches.PacketVersionInStream = true;
    if (!FBlockStore->Put([&block](TStream& s) { block.SaveToStream(s); }, place.At, place.Size)) {
      // A full disk: this block and the ones after it stay in memory.
      FBlockStoreFull = true;
      return;
    }
  }
  place.Rows = block.RowCount();
  auto standIn = std::make_unique<TPrnPage>();
  standIn->PageType = block.PageType;
  FStoredBlocks.emplace(standIn.get(), place);
  if (FContinuing.erase(&block)) FContinuing.insert(standIn.get());
  CurPage = standIn.get();
  PageData.back() = std::move(standIn);
}

std::unique_ptr<TPrnPage> TPrnTable::TakeStoredBlock(const TPrnPage& standIn) {
  const auto it = FStoredBlocks.find(&standIn);
  if (it == FStoredBlocks.end()) return nullptr;
  const TStoredBlock place = it->second;
  FStoredBlocks.erase(it);
  TPacketSwitchGuard switches;
  PacketSwitches.PacketVersionInStream = true;
  const std::unique_ptr<TStream> stream = FBlockStore->Open(place.At, place.Size);
  auto block = std::make_unique<TPrnPage>();
  block->LoadFromStream(*stream);
  return block;
}

int32_t TPrnTable::BlockRows(const TPrnPage& block) const {
  const auto it = FStoredBlocks.find(&block);
  return it == FStoredBlocks.end() ? block.RowCount() : it->second.Rows;
}

void TPrnTable::DropBlocks() noexcept {
  PageData.clear();
  FStoredBlocks.clear();
  FContinuing.clear();
}

void TPrnTable::DropEmptyContinuation() {
  if (!CurPage || CurPage->RowCount() > 0 || !FContinuing.contains(CurPage)) return;
  // The segment before ended the block: the empty continuation goes.
  FContinuing.erase(CurPage);
  PageData.pop_back();
  CurPage = nullptr;
}

void TPrnTable::EndPrint() {
  DropEmptyContinuation();
  if (CurPage) FinishBlock(*CurPage);
  CurPage = nullptr;
}

void TPrnTable::StartPrint(bool build) {
  ForgetMeasured();
  DropBlocks();
  // Pages laid out from the blocks just dropped would be printed in place of the new ones.
  Pages.ClearItems();
  FBlocksTaken = false;
  CurPage = nullptr;
  if (build) {
    BuildFixedBlocks();
  } else {
    for (TPrnPage* b : {&Title, &Top, &Head, &Bottom}) b->Clear();
  }
  const std::pair<TPrnPage*, TPageRangeType> fixed[] = {
      {&Title, prtTitle}, {&Top, prtTop}, {&Head, prtHead}, {&Bottom, prtBottom}};
  for (auto [block, type] : fixed) {
    if (block->RowCount() == 0) continue;
    auto copy = std::make_unique<TPrnPage>();
    copy->AssignFrom(block);
    copy->PageType = type;
    FinishBlock(*copy);
    PageData.push_back(std::move(copy));
  }
  SetCurrentPage(prtBody);
}

void TPrnTable::BuildTextRow(TPrnPage& block, const std::string& left, const std::string& right) {
  if (left.empty() && right.empty()) return;
  const int32_t row = block.AddNewLine();
  const int32_t n = block.ColCount();
  if (n < 1) return;
  TCell& l = *block.GetCell(1, row);
  l.Value = left;
  l.Style.Horz = halLeft;
  l.Style.Vert = valCenter;
  TCell& r = *block.GetCell(n, row);
  if (n > 1) r.Value = right;
  else if (!right.empty()) r.Value += (left.empty() ? "" : " ") + right;
  if (n > 1) r.Style.Horz = halRight;
  r.Style.Vert = valCenter;
  block.GetRow(row)->Height = 0;
}

void TPrnTable::BuildFixedBlocks() {
  const int32_t n = static_cast<int32_t>(Fields.size());
  SetupBlock(Title, prtTitle);
  if (!Title1.empty() && n > 0) {
    const int32_t row = Title.AddNewLine();
    Title.GetCell(1, row)->Value = Title1;
    Title.GetCell(1, row)->FontSize = 0;
    Title.GetRow(row)->Height = static_cast<int32_t>(Round(FBaseFontSize * 2.75 + 0.01));
    Title.MergerCells(row, 1, row, n, ftMid, ftCenter, false);
    if (!Title2.empty()) {
      const int32_t row2 = Title.AddNewLine();
      TCell& c = *Title.GetCell(1, row2);
      c.Value = Title2;
      c.FontSize = static_cast<int32_t>(Trunc(1.5 * Title.BaseFontSize + 0.5));
      Title.GetRow(row2)->Height = static_cast<int32_t>(Round(FBaseFontSize * 1.75 + 0.01));
      Title.MergerCells(row2, 1, row2, n, ftMid, ftCenter, false);
    }
  }
  SetupBlock(Top, prtTop);
  BuildTextRow(Top, Top1(), Top2());
  SetupBlock(Head, prtHead);
  BuildHead();
  SetupBlock(Bottom, prtBottom);
  BuildTextRow(Bottom, Bottom1(), Bottom2());
}

// The head cells become a grid: its column edges are the field edges, its row edges the
// distinct tops and bottoms of the cells; each cell covers the grid rectangle between its
// edges.
void TPrnTable::BuildHead() {
  if (Cells.empty() || Fields.empty()) return;
  std::vector<int32_t> colEdges{0};
  for (const auto& f : Fields) colEdges.push_back(colEdges.back() + f->FWidth);
  std::vector<int32_t> rowEdges;
  for (const auto& c : Cells) {
    if (!c->Visible) continue;
    rowEdges.push_back(c->ftop);
    rowEdges.push_back(c->ftop + c->fheight);
  }
  std::sort(rowEdges.begin(), rowEdges.end());
  rowEdges.erase(std::unique(rowEdges.begin(), rowEdges.end()), rowEdges.end());
  if (rowEdges.size() < 2) return;
  const int32_t base = Head.CurRow();
  for (size_t i = 1; i < rowEdges.size(); ++i) {
    const int32_t row = Head.AddNewLine();
    Head.GetRow(row)->Height = rowEdges[i] - rowEdges[i - 1];
  }
  // Last edge index e with edges[e] <= v (start), first index e >= 1 with edges[e] >= v (end).
  auto startIndex = [](const std::vector<int32_t>& edges, int32_t v) -> int32_t {
    int32_t found = -1;
    for (size_t e = 0; e + 1 < edges.size(); ++e)
      if (edges[e] <= v) found = static_cast<int32_t>(e) + 1;
    return found;
  };
  auto endIndex = [](const std::vector<int32_t>& edges, int32_t v) -> int32_t {
    for (size_t e = 1; e < edges.size(); ++e)
      if (edges[e] >= v) return static_cast<int32_t>(e);
    return -1;
  };
  for (const auto& hc : Cells) {
    if (!hc->Visible) continue;
    const int32_t c1 = startIndex(colEdges, hc->fleft), c2 = endIndex(colEdges, hc->fleft + hc->fwidth);
    const int32_t r1 = startIndex(rowEdges, hc->ftop), r2 = endIndex(rowEdges, hc->ftop + hc->fheight);
    if (c1 < 1 || c2 < c1 || r1 < 1 || r2 < r1) continue;
    std::string caption = hc->ftext;
    for (size_t at = caption.find('$'); at != std::string::npos; at = caption.find('$', at + 2))
      caption.replace(at, 1, "\r\n");
    TCell& cell = *Head.GetCell(c1, base + r1);
    cell.Value = caption;
    cell.SetIsWrap(true);
    cell.FontSize = 0;
    cell.FontName = hc->FontName;
    cell.Style.Horz = FieldAlignToHorz(hc->Align);
    cell.Style.Vert = valCenter;
    Head.SetRangeBorder(base + r1, c1, base + r2, c2, hc->bdtTop, hc->bdtLeft, hc->bdtBottom, hc->bdtRight,
                        ::btNone, ::btNone);
    if (r2 > r1 || c2 > c1) Head.MergerCells(base + r1, c1, base + r2, c2, ftMid, ftCenter, false);
  }
}

void TPrnTable::SetAddBottom(std::string_view txt, int32_t align, int32_t rSpace) {
  SetupBlock(AddBottom, prtAddBottom);
  if (txt.empty() || Fields.empty()) return;
  const int32_t n = AddBottom.ColCount();
  int32_t start = 1;
  if (align == 1 || align == 2) {
    int32_t widest = 0;
    size_t from = 0;
    while (from <= txt.size()) {
      const size_t end = txt.find_first_of("\n$", from);
      const std::string_view line = txt.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
      widest = std::max(widest, static_cast<int32_t>(platform::Utf8ToCp936(line).size()));
      if (end == std::string_view::npos) break;
      from = end + 1;
    }
    const int32_t textWidth = widest * FBaseFontSize / 2;
    const int32_t total = AddBottom.TotalWid();
    const int32_t target = align == 1 ? (total - textWidth) / 2 - 2 * FBaseFontSize
                                      : total - textWidth - FBaseFontSize * (rSpace + 2);
    int32_t right = 0;
    start = n;
    for (int32_t c = 1; c <= n; ++c) {
      right += AddBottom.GetColWidth(c);
      if (right >= target) {
        start = c;
        break;
      }
    }
  }
  const int32_t row = AddBottom.AddNewLine();
  TCell& cell = *AddBottom.GetCell(start, row);
  cell.Value = txt;
  AddBottom.MergerCells(row, start, row, n, ftLeft, ftCenter, false);
  FinishBlock(AddBottom);
}
