/*
 * Prints a grid report: a macro fills a context with rows, the context divides them into pages,
 * and the pages are drawn cell by cell on the print device. Initial runs the macro, SetCanvas
 * derives the pixel scale, ScanTable lays out the pages or counts those of a page source, and
 * PrintPage draws one of them, so the steps belong in that order. Layout sizes are in base font
 * units and become pixels through TextWid, TextHi and FBaseFont. A table read back from a record
 * draws finished pages fetched from its stream on demand, one held in memory at a time.
 */
#include "print/tables/GenGridPrintTbl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/core/records/PacketSwitches.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "host/ObjDebugMacro.h"
#include "macro/funcs/SupperMacro.h"
#include "platform/text/AsciiCase.h"
#include "print/devices/PageInfo.h"
#include "print/tables/PrintTable.h"
#include "print/devices/PrintUnits.h"

namespace {

using print_units::Round;

// The spreadsheet output kind of grid print tables.
constexpr int32_t kGridOutExcelType = 3;
// LINEHEIGHT of the page setup: default and limits, in base font sizes.
constexpr double kGridDefaultLineHeight = 1.75, kGridMinLineHeight = 0.75, kGridMaxLineHeight = 5;
// The page height of a report laid out as one page.
constexpr int32_t kOnePageHeight = std::numeric_limits<int32_t>::max();

// The printed text of a cell whose text is translated: line feeds dropped, carriage returns
// doubled with a line feed.
std::string TransStrText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    // Dropping the feed here and adding one after each return leaves "a\r\nb" unchanged, turns a
    // lone "\r" into "\r\n", and joins "a\nb" to "ab".
    if (c == '\n') continue;
    out += c;
    if (c == '\r') out += '\n';
  }
  return out;
}

// The soft breaks of the layout (a line feed without carriage return) removed.
void DropSoftBreaks(std::string& text) {
  std::string out;
  out.reserve(text.size());
  // The look back reads the untouched input, not the output: "a\nb\r\nc" becomes "ab\r\nc".
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != '\n' || (i > 0 && text[i - 1] == '\r')) out += text[i];
  text.swap(out);
}

}  // namespace

TGenGridPrintTbl::TGenGridPrintTbl(TDoc* doc)
    : TPrintTableBase(doc),
      FMacro(std::make_unique<TSupperMacro>()),
      FContext(std::make_unique<TPrnTable>(nullptr)),
      FObjMacro(std::make_unique<TObjDebugMacro>()) {
  FBaseFont = GetDefaultBaseFontSize();
  FContext->SetBaseFontSize(FBaseFont);
  // FObjMacro gets a raw pointer to a macro owned by this table; the destructor takes it back
  // before the members are destroyed.
  FObjMacro->SetMacro(FMacro.get());
  SetOutExcelType(kGridOutExcelType);
}

void TGenGridPrintTbl::SetPrintEnv(std::shared_ptr<const TPrintEnv> env) {
  TPrintTableBase::SetPrintEnv(std::move(env));
  FObjMacro->SetEnv(PrintEnv().MacroHost);
  FMacro->SetXmlMan(FObjMacro->Env().XmlManager);
  // The macro library is loaded again only when the system directory changes; otherwise the loaded
  // macros and FMacroLoad stay as they are.
  if (PrintEnv().SystemDir == FLibraryDir) return;
  FLibraryDir = PrintEnv().SystemDir;
  FMacro->SetLibdir(FLibraryDir);
  FMacroLoad = LoadPrintMacroLibrary(*FMacro, FLibraryDir);
}

TGenGridPrintTbl::~TGenGridPrintTbl() { FObjMacro->SetMacro(nullptr); }

TObject* TGenGridPrintTbl::CreateInstance(TObject* owner) { return new TGenGridPrintTbl(ObjectAs<TDoc>(owner)); }

int32_t TGenGridPrintTbl::GetDefaultBaseFontSize() { return 4; }

TObjDebugMacro* TGenGridPrintTbl::GetObjMacro() { return FObjMacro.get(); }

// -- Forms ----------------------------------------------------------------------------------------

void TGenGridPrintTbl::SaveToStream(TStream& stream) const {
  // LoadFromStream reads the parent's part and then the context, so the two must keep the same
  // order.
  TPrintTableBase::SaveToStream(stream);
  FContext->SaveToStream(stream);
}

void TGenGridPrintTbl::LoadFromStream(TStream& stream) {
  TPrintTableBase::LoadFromStream(stream);
  FContext->LoadFromStream(stream);
  FPageSource.reset();
  // -1 marks the pages as not laid out here, so ScanTable prints the ones that came with the form
  // instead of fitting them to the current page size.
  FScanWidth = FScanHeight = -1;
}

void TGenGridPrintTbl::AssignFrom(const TDataPageBase* source) {
  // A source of another class hands over just the parent's part and leaves the context and its
  // pages alone.
  if (const auto* t = ObjectAs<TGenGridPrintTbl>(source)) {
    FContext->AssignFrom(t->FContext.get());
    FPageSource.reset();
    FScanWidth = FScanHeight = -1;
  }
  TPrintTableBase::AssignFrom(source);
}

// -- Macros ---------------------------------------------------------------------------------------

bool TGenGridPrintTbl::CallMacroFunction(const std::string& name, std::span<const Variant> args, Variant& result) {
  // Without a loaded library nothing is run and the answer is false.
  return FMacroLoad && RunPrintMacro(*FMacro, *FObjMacro, *this, name, args, result);
}

bool TGenGridPrintTbl::Initial() {
  FBaseFont = GetDefaultBaseFontSize();
  Variant result;
  // With no FunName the macro is chosen by type number: PageTypeNum 3 runs "PrintDef3". Its result
  // and a failed call are both ignored; the parent's Initial alone decides the return value.
  CallMacroFunction(FunName.empty() ? "PrintDef" + std::to_string(PageTypeNum) : FunName, {}, result);
  const bool ok = TPrintTableBase::Initial();
  // Runs even when the parent's Initial fails, and has to follow the macro, whose script calls
  // reach the context through ExpGetFunc.
  FContext->EndPrint();
  return ok;
}

bool TGenGridPrintTbl::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  // The context is asked first, so a function it answers hides one of the same name below or in
  // the parent. A known name with another number of parameters falls through to the parent.
  if (FContext->CallScriptFunc(name, params, value, FMacro.get())) return true;
  if (params.size() == 3 && platform::SameTextAscii(name, "AddWatermark")) {
    SetWaterMark(params[0].AsInteger(), params[1].AsInteger(), params[2].AsString());
    value = Variant(true);
    return true;
  }
  if (name == "PRINTTABLENAME" && params.empty()) {
    value = Variant(!FDataTableName.empty() ? FDataTableName : FDataTable ? FDataTable->TableName : std::string());
    return true;
  }
  if (name == "SETTYPENUM" && params.size() == 1) {
    // Initial builds the default macro name before running the macro, so a number set from inside
    // that macro takes effect at the next Initial.
    PageTypeNum = params[0].AsInteger();
    value = Variant(int32_t{0});
    return true;
  }
  return TPrintTableBase::ExpGetFunc(name, params, value);
}

// -- Texts of the page setup ----------------------------------------------------------------------

void TGenGridPrintTbl::SetBotDef1(std::string_view value) {
  TPrintTableBase::SetBotDef1(value);
  // The context keeps its own copy of these default texts, so each of the four setters writes both
  // places.
  FContext->FDefBottom1 = value;
}
void TGenGridPrintTbl::SetBotDef2(std::string_view value) {
  TPrintTableBase::SetBotDef2(value);
  FContext->FDefBottom2 = value;
}
void TGenGridPrintTbl::SetTopDef1(std::string_view value) {
  TPrintTableBase::SetTopDef1(value);
  FContext->FDefTop1 = value;
}
void TGenGridPrintTbl::SetTopDef2(std::string_view value) {
  TPrintTableBase::SetTopDef2(value);
  FContext->FDefTop2 = value;
}
void TGenGridPrintTbl::SetExcelNoPaged(bool value) {
  TPrintTableBase::SetExcelNoPaged(value);
  FContext->NoPaged = value;
}

// -- Layout ---------------------------------------------------------------------------------------

int32_t TGenGridPrintTbl::LineHeightSetting() {
  TPageInfo setup;
  GetPageSetup(setup);
  double v = setup.LineHeight;
  // Must come before the clamp, which would let a NaN through.
  if (!std::isfinite(v)) v = kGridDefaultLineHeight;
  v = std::clamp(Round(v * 100) / 100.0, kGridMinLineHeight, kGridMaxLineHeight);
  // The answer is in base font units: the default 1.75 with a base font of 4 gives 7, and a
  // setting of 0 is raised to 0.75 and gives 3.
  return static_cast<int32_t>(Round(v * FBaseFont));
}

void TGenGridPrintTbl::SetCanvas(IPrintDevice* device, int32_t pageHeight, int32_t pageWidth) {
  FBaseFont = GetDefaultBaseFontSize();
  TPrintTableBase::SetCanvas(device, pageHeight, pageWidth);
  // Needs FBaseFont, which is set above, and feeds LineHi below.
  FLineHeight = LineHeightSetting();
  // The pixels of 9 points at the page rate, which stand for FBaseFont layout units. At 600 pixels
  // per inch and rate 100 this is 75, so a line height of 7 units gives LineHi = 7 * 75 / 4,
  // rounded to 131.
  TextWid = TextHi = device->GetPixelsPerInch() * FPageRate / 100.0 / 72.0 * 9.0;
  LineHi = static_cast<int32_t>(Round(FLineHeight * TextWid / FBaseFont));
}

void TGenGridPrintTbl::SetPageSource(std::unique_ptr<IPrnPageSource> source) {
  // Takes ownership. While a source is set, ScanTable and PrintPage use it in place of the
  // context's pages.
  FPageSource = std::move(source);
  FScanWidth = FScanHeight = -1;
}

int32_t TGenGridPrintTbl::ScanTable() {
  FBaseFont = GetDefaultBaseFontSize();
  if (FPageSource) return PageCount = FPageSource->Count();
  // Pixels back to layout units: 4500 pixels with TextWid 75 and base font 4 are 240 units. A
  // scale not yet set gives 0 rather than a division by zero.
  const int64_t width = TextWid > 0 ? Round(FPageWidth / TextWid * FBaseFont) : 0;
  const int64_t height = TextHi > 0 ? Round(FPageHeight / TextHi * FBaseFont) : 0;
  TPageInfo setup;
  GetPageSetup(setup);
  const bool bgmy = setup.Bgmy;
  TPrnPages& pages = FContext->Pages;
  // Pages laid out here for another page size are laid out anew; pages the context brought
  // along (loaded or assigned) are printed as they are.
  const bool laidOutHere = FScanHeight >= 0;
  // Whatever GetPages was given last time is compared, so a new value that affects the layout must
  // be added here and to the FScan fields stored below.
  const bool stale = laidOutHere && (FScanWidth != width || FScanHeight != height || FScanBgmy != bgmy || FScanNoPaged != FExcelNoPaged);
  if (pages.AllCount() == 0 || stale) {
    if (FExcelNoPaged) FContext->GetPages(static_cast<int32_t>(width), kOnePageHeight, false);
    else FContext->GetPages(static_cast<int32_t>(width), static_cast<int32_t>(std::clamp<int64_t>(height, 0, kOnePageHeight)), bgmy);
    pages.PreProcessBound();
    FScanWidth = width;
    FScanHeight = height;
    FScanBgmy = bgmy;
    FScanNoPaged = FExcelNoPaged;
  }
  PageCount = pages.AllCount();
  return PageCount;
}

void TGenGridPrintTbl::PrintOnDevice(IPrintDevice* device, bool printRange, int32_t fromPage, int32_t toPage,
                                     bool quiet) {
  FBaseFont = GetDefaultBaseFontSize();
  TPrintTableBase::PrintOnDevice(device, printRange, fromPage, toPage, quiet);
}

// -- Drawing --------------------------------------------------------------------------------------

void TGenGridPrintTbl::PrintPage(int32_t top, int32_t page, int32_t subPage) {
  FBaseFont = GetDefaultBaseFontSize();
  PageNum = page;
  SubPageNum = subPage;
  const int32_t held = FPageSource ? FPageSource->Count() : FContext->Pages.Count();
  // PageCount may come from AllCount while the page is fetched by its place within Count, so the
  // number, which starts at 1, is checked against both.
  if (page < 1 || page > PageCount || page > held || !FDevice) return;
  ReLoadTable(page, subPage);
  ApplyHeaderFooterDefs();
  DrawWaterMark(FWaterMarkX, FWaterMarkY, FWaterMarkFile);
  IPrintDevice& device = *FDevice;
  // The reference into a page source holds until another page is asked for, so it must not be kept
  // beyond this call.
  TPrnPage& p = FPageSource ? FPageSource->Page(page - 1) : *FContext->Pages.Page(page - 1);
  const int32_t rows = p.RowCount(), cols = p.ColCount();
  // Running edges, one more than there are rows or columns: row i lies between Y[i - 1] and Y[i].
  // Neighbours share the same rounded edge, so rounding leaves no gap between them.
  std::vector<int32_t> Y(static_cast<size_t>(rows) + 1), X(static_cast<size_t>(cols) + 1);
  Y[0] = top + GetPageTop();
  // A row taller than the page stands alone on its page and is cut at the page's foot (a
  // report laid out as one page for spreadsheets is not cut).
  const int32_t foot = FExcelNoPaged ? std::numeric_limits<int32_t>::max() : Y[0] + std::max(FPageHeight, 0);
  // Rows beyond the foot end up with both edges on it, and so with no height.
  for (int32_t i = 1; i <= rows; ++i)
    Y[i] = std::min(foot, Y[i - 1] + static_cast<int32_t>(Round(p.GetRowHeight(i) * TextHi / FBaseFont)));
  X[0] = GetPageLeft();
  for (int32_t j = 1; j <= cols; ++j)
    X[j] = X[j - 1] + static_cast<int32_t>(Round(p.GetColWidth(j) * TextWid / FBaseFont));
  TFont& font = device.GetFont();
  for (int32_t i = 1; i <= rows; ++i) {
    TCellRow& row = *p.GetRow(i);
    switch (row.PageType) {
      // The row's type sets the font its cells start from; DrawCell puts back name and height
      // after a cell that changes them.
      case prtTitle: font.Name = TitleFontName, font.Height = FTitleSize; break;
      case prtHead: font.Name = HeadFontName, font.Height = HeadSize; break;
      default: font.Name = FontName, font.Height = FontSize; break;
    }
    const bool trans = row.PageType == prtTop || row.PageType == prtHead || row.PageType == prtBottom;
    for (int32_t j = 1; j <= std::min(cols, row.ColCount()); ++j) {
      TCell& cell = *row.Cell(j);
      cell.SetNeedTransStr(trans);
      if (cell.IsCombine()) continue;
      // A span is cut at the page's last row and column. A cell at row 2, column 3 with ExtRows 1
      // and ExtCols 2 fills X[2]..X[5] and Y[1]..Y[3] if the page is large enough.
      const int32_t lastRow = std::min(i + cell.Style.ExtRows, rows), lastCol = std::min(j + cell.Style.ExtCols, cols);
      const TRect rect{X[static_cast<size_t>(j - 1)], Y[static_cast<size_t>(i - 1)], X[static_cast<size_t>(lastCol)],
                       Y[static_cast<size_t>(lastRow)]};
      // Works on a copy, so the page's own style stays as it was. The right and bottom lines of a
      // span come from its last cell; note that GetCell takes the column before the row.
      TCellStyle style = cell.Style;
      if (cell.IsExtCell())
        if (const TCell* end = p.GetCell(lastCol, lastRow)) {
          style.BRight = end->Style.BRight;
          style.BBottom = end->Style.BBottom;
        }
      DrawCell(device, cell, rect, style);
    }
  }
}

void TGenGridPrintTbl::DrawCell(IPrintDevice& device, TCell& cell, const TRect& rect, const TCellStyle& style) {
  const int32_t ppi = device.GetPixelsPerInch();
  auto line = [&](grid::TBoundType b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const print::TBoundType kind = GridBoundToPrintBound(b);
    // Bounds of other kinds draw nothing. A double bound is one line with a different pen width,
    // not two lines.
    if (kind != ::btDouble && kind != ::btSingle) return;
    device.GetPen().Width = PenPixels(ppi, kind == ::btDouble ? DoubleLineWidth : SingleLineWidth);
    device.MoveTo(x1, y1);
    device.LineTo(x2, y2);
  };
  line(style.BLeft, rect.Left, rect.Top, rect.Left, rect.Bottom);
  line(style.BRight, rect.Right, rect.Top, rect.Right, rect.Bottom);
  line(style.BTop, rect.Left, rect.Top, rect.Right, rect.Top);
  line(style.BBottom, rect.Left, rect.Bottom, rect.Right, rect.Bottom);

  TFont& font = device.GetFont();
  const int savedHeight = font.Height;
  std::string savedName;
  if (cell.FontSize > 0) font.SetSize(cell.FontSize);
  if (!cell.FontName.empty()) savedName = std::exchange(font.Name, device.TranslateFontName(cell.FontName));
  // The style is not restored afterwards; it is set anew for each cell.
  font.Style = cell.FontStyle;
  // Most cells print their text as it is; only translated texts and texts with soft breaks
  // are rewritten.
  const bool wrap = cell.IsWrap();
  std::string rewritten;
  // A view of the cell's value or of rewritten, so it must be pointed at rewritten again after
  // each change to that string.
  std::string_view text = cell.Value;
  if (cell.NeedTransStr()) {
    rewritten = TransText(TransStrText(cell.Value));
    text = rewritten;
  }
  if (wrap && text.find('\n') != std::string_view::npos) {
    // The text holds a line feed here, so an empty rewritten means no translation took place and
    // the cell's value still has to be copied.
    if (rewritten.empty()) rewritten = text;
    DropSoftBreaks(rewritten);
    text = rewritten;
  }
  device.TextRect(text, rect, HorzToFieldAlign(style.Horz), VertToFieldAlign(style.Vert), wrap, false);
  font.Height = savedHeight;
  if (!cell.FontName.empty()) font.Name = std::move(savedName);
}

// -- Records read back ----------------------------------------------------------------------------

namespace {

// The finished pages of a table's record, read from it as they are asked for: a new stream of
// the record is opened for a page before the one last read.
class TRecordPageSource final : public IPrnPageSource {
public:
  TRecordPageSource(std::function<std::unique_ptr<TStream>()> open, bool compressed, std::vector<int64_t> starts)
      : FOpen(std::move(open)), FCompressed(compressed), FStarts(std::move(starts)), FSwitches(PacketSwitches) {}

  // The last entry of FStarts is the end of the last page: starts 100, 250, 400 describe two
  // pages.
  int32_t Count() const override { return static_cast<int32_t>(FStarts.size()) - 1; }

  TPrnPage& Page(int32_t index) override {
    if (FPage && index == FIndex) return *FPage;
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    // The old page is freed before the next is read, and a failed read leaves none behind to be
    // returned as if it were complete.
    FPage.reset();
    const auto at = static_cast<size_t>(index);
    // Reading forward reuses the open record. With starts 100, 250, 400 page 1 follows page 0
    // directly, while going back to page 0 opens the record again.
    if (!FRecord || FRecord->Body().Position() > FStarts[at]) {
      // The record reads over FStream, so it must go before the stream is replaced.
      FRecord.reset();
      FStream = FOpen();
      FRecord = std::make_unique<TPageRecordBody>(*FStream, FCompressed, true);
    }
    TStream& body = FRecord->Body();
    body.SetPosition(FStarts[at]);
    // The pages are read as the table's load read them.
    TPacketSwitchGuard switches;
    PacketSwitches = FSwitches;
    auto page = std::make_unique<TPrnPage>();
    page->LoadFromStream(body);
    // A page has to end exactly where the next one starts; otherwise the switches or the offsets
    // do not fit the data.
    if (body.Position() != FStarts[at + 1]) throw EReadError("错误的文件类型");
    FPage = std::move(page);
    FIndex = index;
    return *FPage;
  }

private:
  std::function<std::unique_ptr<TStream>()> FOpen;
  bool FCompressed;
  std::vector<int64_t> FStarts;
  TPacketSwitches FSwitches;
  // Declared before FRecord so that it is destroyed after it.
  std::unique_ptr<TStream> FStream;
  std::unique_ptr<TPageRecordBody> FRecord;  // over FStream
  std::unique_ptr<TPrnPage> FPage;
  int32_t FIndex = -1;
};

}  // namespace

std::unique_ptr<TDataPageBase> ReadPrintTableRecord(std::function<std::unique_ptr<TStream>()> open, TDoc* doc,
                                                    bool compressed) {
  const std::unique_ptr<TStream> stream = open();
  TPageRecordBody record(*stream, compressed, true);
  if (record.ClassID() == 0) return nullptr;
  std::unique_ptr<TDataPageBase> page = GlobalObjManager().CreateTable(record.ClassID(), doc);
  auto* grid = dynamic_cast<TGenGridPrintTbl*>(page.get());
  // Other kinds of table are read from the beginning through a second stream, as this one has
  // already been read past the class number.
  if (!grid) return ReadDataPageFromStream(*open(), doc, compressed, true);
  grid->Context().PagesOnDemand = true;
  grid->LoadFromStream(record.Body());
  grid->Context().PagesOnDemand = false;
  // The starts are moved to the page source and the context's list is left empty.
  std::vector<int64_t> starts = std::move(grid->Context().PageStarts);
  grid->Context().PageStarts.clear();
  if (starts.empty()) return page;  // a record of a version without pages
  // Has to follow LoadFromStream, which drops any page source. The source captures PacketSwitches
  // as the load left them and opens streams of its own, so the one used here may close on return.
  grid->SetPageSource(std::make_unique<TRecordPageSource>(std::move(open), compressed, std::move(starts)));
  return page;
}
