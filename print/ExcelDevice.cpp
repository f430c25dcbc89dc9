/*
 * Records what a print job draws and turns it into the cells, borders and pictures of a
 * spreadsheet. The drawing calls only add entries to the pages in FPages, with the font and pen
 * width of that moment; nothing drawn reaches the sheet until EndSheet or EndDoc runs WritePages.
 * That derives one column grid from the texts of all recorded pages, and WritePage then derives
 * the rows of each page and places its entries. BeginDoc comes first, BeginSheet picks the sheet
 * before EndSheet writes to it, and Save comes last. Positions are device dots, and rectangles
 * include their right and bottom dots.
 */
#include "print/ExcelDevice.h"

#include <algorithm>
#include <set>

#include "base/core/services/LogServer.h"
#include "base/core/services/PrinterInfo.h"
#include "base/core/settings/SysIni.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "platform/AsciiCase.h"
#include "platform/Base64.h"
#include "platform/Exception.h"
#include "print/OutToExcel.h"
#include "print/PageRecords.h"
#include "print/PrintUnits.h"

using excel_server::Check;

namespace {

constexpr VARIANT_BOOL kBorderCache = VARIANT_TRUE;

// Where an item lies in the grid of one axis: the first and last cell (0-based edge indexes)
// and how far into them its sides are (0 when unknown).
struct TSpan {
  bool Found = false;
  int32_t Lo = 0, Hi = 0;
  double FracLo = 0, FracHi = 0;
};

// The cells an item from `lo` to `hi` (inclusive) covers among the sorted edges: the first
// is the last edge at or before lo (within eps), the last is the first whose next edge reaches
// hi + 1 (within eps), or the final cell when none does.
TSpan Locate(const std::vector<int32_t>& edges, int32_t lo, int32_t hi, int32_t eps) {
  TSpan s;
  const auto count = static_cast<int32_t>(edges.size());
  if (count < 2) return s;
  // The final edge is left out of the search because no cell starts there. With edges 0, 100, 200
  // and eps 5, lo 98 looks for the first edge above 103, finds none before 200 and so gives cell
  // 1.
  auto first = std::upper_bound(edges.begin(), edges.begin() + (count - 1), lo + eps);
  if (first == edges.begin()) return s;
  s.Found = true;
  s.Lo = static_cast<int32_t>(first - edges.begin()) - 1;
  // hi is inclusive, so the item ends at hi + 1. With edges 0, 100, 200 and eps 5, hi 199 searches
  // for 195 and finds 200, the far side of cell 1.
  auto last = std::lower_bound(edges.begin() + 1, edges.end(), hi + 1 - eps);
  s.Hi = std::max(s.Lo, static_cast<int32_t>(last - (edges.begin() + 1)));
  auto fraction = [&](int32_t i, int32_t v) {
    int32_t size = edges[i + 1] - edges[i];
    return size > 0 ? double(v - edges[i]) / size : 0.0;
  };
  // Slightly negative when lo lies up to eps before the edge; Anchor clamps that to 0.
  s.FracLo = fraction(s.Lo, lo);
  // When no edge reaches hi, Hi is the index of the last edge, which has no next edge to measure
  // against, so FracHi stays 0.
  if (last != edges.end() && s.Hi + 1 < count) s.FracHi = fraction(s.Hi, hi);
  return s;
}

// The first edge within eps of v; -1 when none.
int32_t FirstNear(const std::vector<int32_t>& edges, int32_t v, int32_t eps) {
  auto it = std::lower_bound(edges.begin(), edges.end(), v - eps);
  return it != edges.end() && *it <= v + eps ? static_cast<int32_t>(it - edges.begin()) : -1;
}

// The last edge at or before index `upTo` within eps of v; -1 when none.
int32_t LastNearUpTo(const std::vector<int32_t>& edges, int32_t v, int32_t eps, int32_t upTo) {
  // The range ends just after upTo, so the result cannot exceed it. Edges 0 and 6 with eps 5 are
  // both near 3; this gives index 1 where FirstNear gives 0, so a line's start snaps inwards.
  auto end = edges.begin() + upTo + 1;
  auto it = std::upper_bound(edges.begin(), end, v + eps);
  return it != edges.begin() && *(it - 1) >= v - eps ? static_cast<int32_t>(it - edges.begin()) - 1 : -1;
}

// Anchor value of a picture side: the 1-based cell and the offset into it in thousandths.
int32_t Anchor(int32_t cell, double fraction) {
  // Rounds to thousandths and caps at 1000, which stays below 1024 and so cannot spill into the
  // cell number. Cell 3 with fraction 0.25 gives -(3 * 1024 + 250) = -3322.
  auto k = static_cast<int32_t>(print_units::Trunc(std::max(0.0, fraction) * 1000 + 0.5));
  return -(cell * 1024 + std::min(k, 1000));
}

// The header or footer text of the spreadsheet: each non-empty section with its font codes.
std::string HeadFootCode(const TPageHeadFootBase& r) {
  // Holds references into the caller's record, so a section must not outlive this call.
  struct TSection {
    const std::string& Text;
    const TFontEx& Font;
    const char* Code;
  };
  const TSection sections[] = {{r.Left, r.FontLeft, "&L"}, {r.Mid, r.FontMid, "&C"}, {r.Right, r.FontRight, "&R"}};
  std::string out;
  for (const TSection& s : sections) {
    if (s.Text.empty()) continue;
    std::string text;
    for (size_t i = 0; i < s.Text.size(); ++i) {
      // A CR LF pair is dropped and the lines are joined; a lone CR or LF is kept.
      if (s.Text.compare(i, 2, "\r\n") == 0) ++i;
      else text += s.Text[i];
    }
    for (auto [from, to] : {std::pair{"%页码%", "&P"}, std::pair{"%总页数%", "&N"}})
      if (size_t at = text.find(from); at != std::string::npos) text.replace(at, std::string_view(from).size(), to);
    // The space after the size keeps a text that starts with a digit from being read as part of
    // the size. A left text "%页码%" in Arial 9 becomes &L&"Arial"&9 &P.
    out += std::string(s.Code) + "&\"" + s.Font.FontName + "\"&" + std::to_string(s.Font.FontSize) + " " + text;
  }
  return out;
}

}  // namespace

// Edges of one axis: a value within eps of one already kept is dropped. Kept in order, so the
// test is a lookup and the sorted list comes for free.
class TExcelDevice::TEdgeList {
public:
  explicit TEdgeList(int32_t eps) : FEps(eps) {}
  void Add(int32_t v) {
    // The first edge at or above v - FEps decides alone: if it is beyond v + FEps, no kept edge is
    // near. The first value added wins: with eps 5, after 100 a 103 is dropped and a 106 is kept.
    auto it = FEdges.lower_bound(v - FEps);
    if (it == FEdges.end() || *it > v + FEps) FEdges.insert(v);
  }
  std::vector<int32_t> Sorted() const { return {FEdges.begin(), FEdges.end()}; }

private:
  int32_t FEps;
  std::set<int32_t> FEdges;
};

TOrgDrawCell& TOrgPage::Add(int32_t type, const TRect& position, std::string_view value, std::string_view name,
                           TFieldAlign alignH, TFieldAlign alignV) {
  // One record serves all kinds: for a picture, Value holds the Base64 bytes and FontName the
  // picture's name. Callers fill in the remaining fields through the returned reference.
  TOrgDrawCell& c = FCells.emplace_back();
  c.DrawType = type;
  c.Position = position;
  c.Value = value;
  c.FontName = name;
  c.AlignH = alignH;
  c.AlignV = alignV;
  return c;
}

void TOrgPage::AddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width) {
  // Puts the ends of upright and level lines in ascending order, which the edge look-ups in
  // WritePage rely on. A slanted line is stored as given and is not drawn there.
  if (x1 == x2 && y1 > y2) std::swap(y1, y2);
  else if (y1 == y2 && x1 > x2) std::swap(x1, x2);
  Add(dtLine, {x1, y1, x2, y2}, {}, {}, ftLeft, ftTop).LineWidth = width;
}

void TOrgPage::AddText(std::string_view txt, int32_t left, int32_t top, int32_t right, int32_t bottom,
                       TFieldAlign AlignH, TFieldAlign AlignV, int32_t FontSize, std::string_view FontName, bool Wrap,
                       bool DefaultFmt, TFontStyles FontStyles) {
  TOrgDrawCell& c = Add(dtText, {left, top, right, bottom}, txt, FontName, AlignH, AlignV);
  c.FontSize = FontSize;
  c.Wrap = Wrap;
  c.DefaultFmt = DefaultFmt;
  c.FontStyles = FontStyles;
}

void TOrgPage::AddImage(int32_t typ, std::string_view name, const std::string& image, int32_t left, int32_t top,
                        int32_t right, int32_t bottom) {
  // The type is the graphic's own kind; WritePage takes any type other than dtLine and dtText for
  // a picture.
  Add(typ, {left, top, right, bottom}, image, name, ftMid, ftCenter);
}

TExcelDevice::TExcelDevice(std::string FileName, bool NoPaged)
    : TExcelDevice(std::move(FileName), NoPaged, excel_server::CreateExcelFile(kNoTabulexClass)) {}

TExcelDevice::TExcelDevice(std::string FileName, bool NoPaged, ComPtr<IExcelFile> xls)
    : FFileName(std::move(FileName)), FXLS(std::move(xls)), FExcelNoPaged(NoPaged) {
  if (!FXLS) throw Exception(kNoTabulexClass);
  TPrinterPageInfo page = PrinterInfoService()->PageInfo("");
  // At least 1, since both are divisors below.
  int32_t dpiX = std::max(page.DpiX, 1), dpiY = std::max(page.DpiY, 1);
  FPageWidth = page.PageWidth;
  FPageHeight = page.PageHeight;
  FOrientation = page.Orientation == TPrinterOrientation::poLandscape ? kLandscape : kPortrait;
  // A tiny image that only gives the canvas a device with the printer's resolution. The resolution
  // must be set before the canvas is built on it.
  FBitmap = QImage(8, 8, QImage::Format_RGB32);
  FBitmap.setDotsPerMeterX(qRound(dpiX / 0.0254));
  FBitmap.setDotsPerMeterY(qRound(dpiX / 0.0254));  // the font resolution is the horizontal one
  FCanvas = std::make_unique<TCanvas>(static_cast<QPaintDevice&>(FBitmap));
  // Turns dots into pixels of 96 per inch: at 600 dpi the rate is 0.16, so 600 dots become 96
  // pixels.
  FExcelXRate = 96.0 / dpiX;
  FExcelYRate = 96.0 / dpiY;
  FFontRate = 72.0 / std::max(GetPixelsPerInch(), 1);
  FPosEpsilon = RegSysIni().ReadInteger("System", "PrintPosEpsilon", 5);
  FDefaultExcelRate = RegSysIni().ReadInteger("System", "DefaultExcelRate", 98);
  FPages.emplace_back();
}

TExcelDevice::~TExcelDevice() {
  // The canvas was built on FBitmap, so it has to go before the bitmap does.
  FCanvas.reset();
  if (!FSaved) TLogUtils::Warn("", "Excel", "电子表格未保存即释放: " + FFileName);
}

void TExcelDevice::SetPageLayout(int32_t orientation, int32_t left, int32_t right, int32_t top, int32_t bottom,
                                 int32_t) {
  // Must come first, because InitPageSetup below is given the updated FOrientation.
  SetOrientation(orientation);
  const double toPoints = 72.0 / std::max(GetPixelsPerInch(), 1);
  // Margins go from dots to points: at 600 pixels per inch, 300 dots become 36.
  auto pt = [&](int32_t dots) { return static_cast<int32_t>(print_units::Round(dots * toPoints)); };
  Check(FXLS->InitPageSetup(FOrientation, pt(left), pt(right), pt(top), pt(bottom), FDefaultExcelRate));
}

int32_t TExcelDevice::SetHeaderFooter(const TPageHeadFootBase& header, const TPageHeadFootBase& footer) {
  ComPtr<IExcelFile2> x2 = platform::com::QueryAs<IExcelFile2>(FXLS.Get());
  // Headers need the extended interface; without it they are left out and the result is still 1.
  if (!x2) return 1;
  Check(x2->put_PageHeader(HeadFootCode(header)));
  Check(x2->put_PageFooter(HeadFootCode(footer)));
  Check(x2->put_HeaderMargin(header.Pos / print_units::kInchTenthMm));
  Check(x2->put_FooterMargin(footer.Pos / print_units::kInchTenthMm));
  return 1;
}

void TExcelDevice::TextRect(std::string_view text, const TRect& rect, TFieldAlign alignH, TFieldAlign alignV,
                            bool wrap, bool defaultFmt) {
  CurPage().AddText(text, rect.Left, rect.Top, rect.Right, rect.Bottom, alignH, alignV, GetFontHeight(),
                    GetFontName(), wrap, defaultFmt, GetFontStyle());
}

void TExcelDevice::LineTo(int32_t x, int32_t y) {
  CurPage().AddLine(FPenX, FPenY, x, y, GetPen().Width);
  FPenX = x;
  FPenY = y;
}

void TExcelDevice::MoveTo(int32_t x, int32_t y) {
  FPenX = x;
  FPenY = y;
}

void TExcelDevice::StretchDraw(const TRect& rect, const TGraphic& graphic) { DrawNamedImage("", rect, graphic); }

void TExcelDevice::DrawNamedImage(std::string_view name, const TRect& rect, const TGraphic& graphic) {
  std::string bytes = graphic.StreamBytes();
  // A graphic without bytes gives an empty value, which WritePage skips. Within one write a name
  // must stand for one picture, since a later use places the first one again by its id.
  CurPage().AddImage(graphic.Kind(), name, bytes.empty() ? std::string() : platform::Base64Encode(bytes, false),
                     rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TExcelDevice::NewPage() { FPages.emplace_back(); }

void TExcelDevice::StartPages() {
  FPages.clear();
  FPages.emplace_back();
  FAixeList_X.clear();
  FAixeList_Y.clear();
  // Picture ids are forgotten with the pages, so the next sheet inserts its named pictures anew.
  FXlsPicIndex.clear();
}

void TExcelDevice::BeginDoc() {
  StartPages();
  // Tells BeginSheet that no sheet has been named yet.
  FCurSheetIndex = -1;
  FWrittenSheets.clear();
}

void TExcelDevice::EndDoc() { WritePages(); }

void TExcelDevice::BeginSheet(std::string_view name) {
  std::string clean = excel_server::CleanSheetName(name);
  if (clean != name) TLogUtils::Warn("", "Excel", "工作表名称" + std::string(name) + "不能使用, 改为" + clean);
  for (const std::string& done : FWrittenSheets)
    if (platform::SameTextAscii(done, clean))
      TLogUtils::Warn("", "Excel", "工作表" + clean + "再次输出, 将从第一行起覆盖");
  FWrittenSheets.push_back(clean);
  // The first sheet of a document takes over the existing sheet 0 by renaming it. Later ones are
  // looked up by name, added when not found, and selected.
  if (FCurSheetIndex == -1) {
    Check(FXLS->put_SheetNames(0, clean));
    FCurSheetIndex = 0;
    return;
  }
  VARIANT_BOOL found = VARIANT_FALSE;
  Check(FXLS->FindSheet(clean, &found));
  if (found == VARIANT_FALSE) Check(FXLS->AddSheet(clean, &found));
  Check(FXLS->SelectSheet(clean, &found));
  FCurSheetIndex = 1;
}

void TExcelDevice::EndSheet() {
  WritePages();
  StartPages();
}

void TExcelDevice::SetOrientation(int32_t orientation) {
  // Without this test, setting the same orientation twice would swap the page sides back.
  if (orientation == FOrientation) return;
  FOrientation = orientation;
  std::swap(FPageWidth, FPageHeight);
}

void TExcelDevice::Save() {
  excel_server::Save(*FXLS, FFileName);
  // Set only once Save has returned, so an exception there leaves the destructor's warning in
  // force.
  FSaved = true;
}

// Columns are derived once from the texts of all pages, so every page of one write shares the
// column grid; rows are derived per page.
void TExcelDevice::WritePages() {
  TEdgeList xs(FPosEpsilon);
  for (const TOrgPage& page : FPages)
    for (const TOrgDrawCell& c : page.Cells())
      if (c.DrawType == dtText) {
        xs.Add(c.Position.Left);
        // One past the inclusive right side, so a text over 0 to 99 and its neighbour starting at
        // 100 share the edge 100.
        xs.Add(c.Position.Right + 1);
      }
  FAixeList_X = xs.Sorted();
  const auto count = static_cast<int32_t>(FAixeList_X.size());
  Check(FXLS->put_ColWidths(ExcelCol - 1, 1));
  for (int32_t i = 1; i < count; ++i)
    Check(FXLS->put_ColWidths(ExcelCol + i - 1, (FAixeList_X[i] - FAixeList_X[i - 1]) * 0.125 * FExcelXRate));
  // The column after the last edge is kept narrow; a vertical line on that edge is drawn as its
  // left border.
  Check(FXLS->put_ColWidths(ExcelCol + count - 1, 1));

  int32_t a = ExcelRow;
  for (const TOrgPage& page : FPages) {
    a = WritePage(page, a);
    ProcessPendingEvents();
    // Here a is already the row where the next page starts.
    if (!FExcelNoPaged) Check(FXLS->SetPageBreak(a, ExcelCol));
  }
}

int32_t TExcelDevice::WritePage(const TOrgPage& page, int32_t a) {
  TEdgeList ys(FPosEpsilon);
  for (const TOrgDrawCell& c : page.Cells())
    if (c.DrawType == dtText) {
      ys.Add(c.Position.Top);
      ys.Add(c.Position.Bottom + 1);
    }
  FAixeList_Y = ys.Sorted();
  const std::vector<int32_t>& X = FAixeList_X;
  const std::vector<int32_t>& Y = FAixeList_Y;
  const auto rows = static_cast<int32_t>(Y.size());
  // Pixels become points at 72 to 96: 600 dots at 600 dpi give 96 pixels and a height of 72.
  for (int32_t i = 1; i < rows; ++i) Check(FXLS->put_RowHeights(a + i - 1, (Y[i] - Y[i - 1]) * 0.75 * FExcelYRate));

  const int32_t eps = FPosEpsilon;
  for (const TOrgDrawCell& c : page.Cells()) {
    const TRect& p = c.Position;
    if (c.DrawType == dtLine) {
      const int32_t kind = c.LineWidth < 2 ? btSingle : btDouble;
      if (p.Left == p.Right) {
        int32_t i = FirstNear(X, p.Left, eps);
        int32_t r2 = FirstNear(Y, p.Bottom, eps);
        int32_t r1 = r2 < 0 ? -1 : LastNearUpTo(Y, p.Top, eps, r2);
        // A line with an end near no edge, or with both ends on one edge, is left out.
        if (i < 0 || r1 < 0 || r2 <= r1) continue;
        Check(FXLS->SetRangeBorder(a + r1, ExcelCol + i, a + r2 - 1, ExcelCol + i, btNoChange, kind, btNoChange,
                                   btNoChange, btNoChange, btNoChange, kBorderCache));
      } else if (p.Top == p.Bottom) {
        int32_t r = FirstNear(Y, p.Top, eps);
        int32_t i2 = FirstNear(X, p.Right, eps);
        int32_t i1 = i2 < 0 ? -1 : LastNearUpTo(X, p.Left, eps, i2);
        if (r < 0 || i1 < 0 || i2 <= i1) continue;
        // Lines in the upper half become the top border of the row below, the others the bottom
        // border of the row above. This keeps a line on the page's last edge off the first row of
        // the next page.
        if (r < rows / 2)
          Check(FXLS->SetRangeBorder(a + r, ExcelCol + i1, a + r, ExcelCol + i2 - 1, kind, btNoChange, btNoChange,
                                     btNoChange, btNoChange, btNoChange, kBorderCache));
        else
          Check(FXLS->SetRangeBorder(a + r - 1, ExcelCol + i1, a + r - 1, ExcelCol + i2 - 1, btNoChange, btNoChange,
                                     kind, btNoChange, btNoChange, btNoChange, kBorderCache));
      }
      continue;
    }
    if (c.Value.empty()) continue;
    TSpan sx = Locate(X, p.Left, p.Right, eps);
    TSpan sy = Locate(Y, p.Top, p.Bottom, eps);
    // Not found means that the item starts more than eps before the first edge, or that the axis
    // has fewer than two edges.
    if (!sx.Found || !sy.Found) continue;
    if (c.DrawType != dtText) {
      WritePicture(c, Anchor(a + sy.Lo, sy.FracLo), Anchor(ExcelCol + sx.Lo, sx.FracLo), Anchor(a + sy.Hi, sy.FracHi),
                   Anchor(ExcelCol + sx.Hi, sx.FracHi));
      continue;
    }
    const int32_t row = a + sy.Lo;
    // Unwrapped right-aligned text goes into its last cell, from where it can run out to the left
    // over empty cells. Wrapped text uses the first cell, which holds the content of the merged
    // range.
    const int32_t col = ExcelCol + (c.AlignH == ftRight && !c.Wrap ? sx.Hi : sx.Lo);
    if (c.Wrap && (sx.Hi > sx.Lo || sy.Hi > sy.Lo))
      Check(FXLS->SetMergeCell(a + sy.Lo, ExcelCol + sx.Lo, a + sy.Hi, ExcelCol + sx.Hi));
    const int32_t h = ExcelHAlign(c.AlignH), v = ExcelVAlign(c.AlignV);
    // The recorded size is a height in dots; FFontRate makes it points, so 100 dots at 600 per
    // inch become 12.
    Check(FXLS->SetCellFont(row, col, c.FontName, c.FontSize * FFontRate,
                            (c.FontStyles & fsBold) ? VARIANT_TRUE : VARIANT_FALSE, h, v));
    std::string text;
    text.reserve(c.Value.size());
    for (char ch : c.Value) {
      // A dollar sign stands for a line break: "a$b" becomes two lines.
      if (ch == '$') text += "\r\n";
      else text += ch;
    }
    Check(FXLS->PutStr(row, col, text, c.Wrap ? VARIANT_TRUE : VARIANT_FALSE, h, v));
    // The device-wide number format takes precedence over the DefaultFmt of the single text.
    if (!FNumDefaultFmt.empty()) {
      Check(FXLS->put_CellsEx(row, col, text));
      Check(FXLS->put_NumberFormat(row, col, FNumDefaultFmt));
    } else if (c.DefaultFmt) {
      Check(FXLS->put_NumberFormat(row, col, ""));
    }
  }
  // The edges bound one row fewer than their number: three edges from row 1 fill rows 1 and 2 and
  // return 3. A page without texts takes no rows.
  return rows > 0 ? a + rows - 1 : a;
}

// An unnamed picture is added each time; a named one is added once per write and placed again
// by its id.
void TExcelDevice::WritePicture(const TOrgDrawCell& cell, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  ComPtr<IExcelFile3> x3 = platform::com::QueryAs<IExcelFile3>(FXLS.Get());
  // A missing interface costs only the picture: the warning is logged and the rest of the page is
  // still written.
  if (!x3) {
    TLogUtils::Warn("", "Excel", "电子表格组件不能插入图片");
    return;
  }
  if (!cell.FontName.empty()) {
    if (auto it = FXlsPicIndex.find(cell.FontName); it != FXlsPicIndex.end()) {
      Check(x3->InsertPicId(top, left, bottom, right, it->second));
      return;
    }
  }
  std::vector<uint8_t> bytes;
  // Undoes the Base64 encoding done in DrawNamedImage.
  platform::Base64Decode(cell.Value, bytes);
  int32_t id = 0;
  Check(x3->InsertPicBuf(top, left, bottom, right, cell.DrawType, Variant::FromBytes(bytes), &id));
  if (!cell.FontName.empty()) FXlsPicIndex[cell.FontName] = id;
}
