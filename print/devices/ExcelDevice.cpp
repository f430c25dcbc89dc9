#include "print/devices/ExcelDevice.h"
#include "print/devices/PdfDevice.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <tuple>

#include "base/core/services/LogServer.h"
#include "base/core/services/PrinterInfo.h"
#include "platform/Exception.h"
#include "platform/files/PackedBytes.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Base64.h"
#include "print/devices/LineBreaking.h"
#include "print/devices/OutToExcel.h"
#include "print/devices/PageRecords.h"
#include "print/devices/PrintUnits.h"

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
  auto first = std::upper_bound(edges.begin(), edges.begin() + (count - 1), lo + eps);
  if (first == edges.begin()) return s;
  s.Found = true;
  s.Lo = static_cast<int32_t>(first - edges.begin()) - 1;
  auto last = std::lower_bound(edges.begin() + 1, edges.end(), hi + 1 - eps);
  s.Hi = std::max(s.Lo, static_cast<int32_t>(last - (edges.begin() + 1)));
  auto fraction = [&](int32_t i, int32_t v) {
    int32_t size = edges[i + 1] - edges[i];
    return size > 0 ? double(v - edges[i]) / size : 0.0;
  };
  s.FracLo = fraction(s.Lo, lo);
  if (last != edges.end() && s.Hi + 1 < count) s.FracHi = fraction(s.Hi, hi);
  return s;
}

// A drawn text as a cell's text: every line break of the drawing (CR LF, CR, LF, "$") one LF,
// the line break a spreadsheet keeps inside a cell.
std::string CellText(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (const size_t mark = print_text::HardBreakAt(value, i)) {
      text += '\n';
      i += mark - 1;
    } else {
      text += value[i];
    }
  }
  return text;
}

// Anchor value of a picture side: the 1-based cell and the offset into it in thousandths.
int32_t Anchor(int32_t cell, double fraction) {
  auto k = static_cast<int32_t>(print_units::Trunc(std::max(0.0, fraction) * 1000 + 0.5));
  return -(cell * 1024 + std::min(k, 1000));
}

// The header or footer text of the spreadsheet: each non-empty section with its font codes.
std::string HeadFootCode(const TPageHeadFootBase& r) {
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
      if (s.Text.compare(i, 2, "\r\n") == 0) ++i;
      else text += s.Text[i];
    }
    for (auto [from, to] : {std::pair{"%页码%", "&P"}, std::pair{"%总页数%", "&N"}})
      if (size_t at = text.find(from); at != std::string::npos) text.replace(at, std::string_view(from).size(), to);
    out += std::string(s.Code) + "&\"" + s.Font.FontName + "\"&" + std::to_string(s.Font.FontSize) + " " + text;
  }
  return out;
}

}  // namespace

TOrgDrawCell& TOrgPage::Add(int32_t type, const TRect& position, std::string_view value, std::string_view name,
                           TFieldAlign alignH, TFieldAlign alignV) {
  TOrgDrawCell& c = FCells.emplace_back();
  c.DrawType = type;
  c.Position = position;
  c.Value = value;
  c.FontName = name;
  c.AlignH = alignH;
  c.AlignV = alignV;
  FBytes += sizeof(TOrgDrawCell) + value.size() + name.size();
  return c;
}

void TOrgPage::Save(std::string& out) const {
  platform::TPackWriter w;
  w.Put(static_cast<uint32_t>(FCells.size()));
  for (const TOrgDrawCell& c : FCells) {
    w.Put(c.DrawType);
    for (int32_t v : {c.Position.Left, c.Position.Top, c.Position.Right, c.Position.Bottom}) w.Put(v);
    w.Put(c.LineWidth);
    w.Text(c.Value);
    w.Put(c.FontSize);
    w.Text(c.FontName);
    w.Put(static_cast<int32_t>(c.AlignH));
    w.Put(static_cast<int32_t>(c.AlignV));
    w.Put(static_cast<uint8_t>((c.Wrap ? 1 : 0) | (c.DefaultFmt ? 2 : 0)));
    w.Put(c.FontStyles);
  }
  out += w.Bytes;
}

size_t TOrgPage::Load(std::string_view in) {
  platform::TPackReader r(in);
  FCells.clear();
  FBytes = 0;
  for (auto n = r.Get<uint32_t>(); n > 0; --n) {
    TOrgDrawCell c;
    c.DrawType = r.Get<int32_t>();
    c.Position.Left = r.Get<int32_t>();
    c.Position.Top = r.Get<int32_t>();
    c.Position.Right = r.Get<int32_t>();
    c.Position.Bottom = r.Get<int32_t>();
    c.LineWidth = r.Get<int32_t>();
    c.Value = r.Text();
    c.FontSize = r.Get<int32_t>();
    c.FontName = r.Text();
    c.AlignH = static_cast<TFieldAlign>(r.Get<int32_t>());
    c.AlignV = static_cast<TFieldAlign>(r.Get<int32_t>());
    const auto flags = r.Get<uint8_t>();
    c.Wrap = flags & 1;
    c.DefaultFmt = flags & 2;
    c.FontStyles = r.Get<TFontStyles>();
    FBytes += sizeof(TOrgDrawCell) + c.Value.size() + c.FontName.size();
    FCells.push_back(std::move(c));
  }
  return r.Used();
}

void TOrgPage::AddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width) {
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
  Add(typ, {left, top, right, bottom}, image, name, ftMid, ftCenter);
}

TExcelDevice::TExcelDevice(std::string FileName, bool NoPaged, const TPrintEnv& env)
    : TExcelDevice(std::move(FileName), NoPaged, excel_server::CreateExcelFile(kNoTabulexClass, env.ExcelServerSetup),
                   env) {}

TExcelDevice::TExcelDevice(std::string FileName, bool NoPaged, ComPtr<IExcelFile> xls, const TPrintEnv& env)
    : FFileName(std::move(FileName)), FXLS(std::move(xls)), FExcelNoPaged(NoPaged) {
  if (!FXLS) throw Exception(kNoTabulexClass);
  FHandleEvents = env.HandleEvents;
  const TPrintSettings& settings = env.Settings;
  TPrinterPageInfo page = env.PrinterPage();
  int32_t dpiX = std::max(page.DpiX, 1), dpiY = std::max(page.DpiY, 1);
  FPageWidth = page.PageWidth;
  FPageHeight = page.PageHeight;
  FOrientation = page.Orientation == TPrinterOrientation::poLandscape ? kLandscape : kPortrait;
  FBitmap = QImage(8, 8, QImage::Format_RGB32);
  FBitmap.setDotsPerMeterX(qRound(dpiX / 0.0254));
  FBitmap.setDotsPerMeterY(qRound(dpiX / 0.0254));  // the font resolution is the horizontal one
  FCanvas = std::make_unique<TCanvas>(static_cast<QPaintDevice&>(FBitmap));
  FExcelXRate = 96.0 / dpiX;
  FExcelYRate = 96.0 / dpiY;
  FFontRate = 72.0 / std::max(GetPixelsPerInch(), 1);
  FPosEpsilon = settings.PrintPosEpsilon;
  FDefaultExcelRate = settings.DefaultExcelRate;
  FSheetRows = IsExcel2007FileName(FFileName) ? kExcel2007SheetRows : kBinarySheetRows;
  FPages.emplace_back();
}

TExcelDevice::~TExcelDevice() {
  FCanvas.reset();
  if (!FSaved) TLogUtils::Warn("", "Excel", "电子表格未保存即释放: " + FFileName);
}

void TExcelDevice::SetPageLayout(int32_t orientation, int32_t left, int32_t right, int32_t top, int32_t bottom,
                                 int32_t) {
  SetOrientation(orientation);
  const double toPoints = 72.0 / std::max(GetPixelsPerInch(), 1);
  auto pt = [&](int32_t dots) { return static_cast<int32_t>(print_units::Round(dots * toPoints)); };
  FSheetSetup.HasLayout = true;
  FSheetSetup.Orientation = FOrientation;
  FSheetSetup.Left = pt(left);
  FSheetSetup.Right = pt(right);
  FSheetSetup.Top = pt(top);
  FSheetSetup.Bottom = pt(bottom);
  Check(FXLS->InitPageSetup(FOrientation, FSheetSetup.Left, FSheetSetup.Right, FSheetSetup.Top, FSheetSetup.Bottom,
                            FDefaultExcelRate));
}

int32_t TExcelDevice::SetHeaderFooter(const TPageHeadFootBase& header, const TPageHeadFootBase& footer) {
  ComPtr<IExcelFile2> x2 = platform::com::QueryAs<IExcelFile2>(FXLS.Get());
  if (!x2) return 1;
  FSheetSetup.HasHeadFoot = true;
  FSheetSetup.Header = HeadFootCode(header);
  FSheetSetup.Footer = HeadFootCode(footer);
  FSheetSetup.HeaderMargin = header.Pos / print_units::kInchTenthMm;
  FSheetSetup.FooterMargin = footer.Pos / print_units::kInchTenthMm;
  PutHeaderFooter(*x2);
  return 1;
}

std::string TExcelDevice::PageNumberField(int32_t offset) {
  if (offset == 0) return "&P";
  return (offset > 0 ? "&P+" : "&P-") + std::to_string(offset > 0 ? int64_t{offset} : -int64_t{offset});
}

std::string TExcelDevice::LiteralText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

void TExcelDevice::PutHeaderFooter(IExcelFile2& x2) {
  Check(x2.put_PageHeader(FSheetSetup.Header));
  Check(x2.put_PageFooter(FSheetSetup.Footer));
  Check(x2.put_HeaderMargin(FSheetSetup.HeaderMargin));
  Check(x2.put_FooterMargin(FSheetSetup.FooterMargin));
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
  CurPage().AddImage(graphic.Kind(), name, bytes.empty() ? std::string() : platform::Base64Encode(bytes, false),
                     rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TExcelDevice::NewPage() {
  MovePagesOut();
  FPages.emplace_back();
}

void TExcelDevice::MovePagesOut() {
  FPagesBytes += FPages.back().Bytes();
  if (FPagesBytes <= FPagesInMemory) return;
  std::string bytes;
  for (const TOrgPage& page : FPages) {
    bytes.clear();
    page.Save(bytes);
    FPageStore.Append(bytes);
    FStoredPageEnds.push_back(FPageStore.Size());
  }
  FPages.clear();
  FPagesBytes = 0;
}

void TExcelDevice::ForEachPage(const std::function<void(const TOrgPage&)>& visit) const {
  TOrgPage page;
  std::string bytes;
  uint64_t at = 0;
  for (uint64_t end : FStoredPageEnds) {
    bytes.resize(static_cast<size_t>(end - at));
    FPageStore.Read(at, bytes.size(), bytes.data());
    page.Load(bytes);
    visit(page);
    at = end;
  }
  for (const TOrgPage& p : FPages) visit(p);
}

void TExcelDevice::StartPages() {
  FPages.clear();
  FPageStore.Clear();
  FStoredPageEnds.clear();
  FPagesBytes = 0;
  FPages.emplace_back();
  FAixeList_X.clear();
  FAixeList_Y.clear();
  FXlsPicIndex.clear();
}

void TExcelDevice::BeginDoc() {
  StartPages();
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
  if (orientation == FOrientation) return;
  FOrientation = orientation;
  std::swap(FPageWidth, FPageHeight);
}

void TExcelDevice::Save() {
  // The workbook carries the title and the creator as the PDF does.
  if (ComPtr<IExcelDocProps> props = platform::com::QueryAs<IExcelDocProps>(FXLS.Get())) {
    excel_server::Check(props->put_DocTitle(GetTitle()));
    excel_server::Check(props->put_DocCreator(kPdfCreator));
  }
  excel_server::Save(*FXLS, FFileName);
  FSaved = true;
}

// -- The grid of a write ---------------------------------------------------------------------
//
// Each text goes into the cell that the ruling around it forms: on each axis its sides move out
// to the nearest lines of the page that run past it (a text sitting slightly inside its ruled
// cell takes the whole cell); a side with no such line snaps to the nearest line of the other
// texts' rulings that encloses it, and keeps its own edge only where there is none. Texts that
// would then share a cell keep their own edges on the axis that separates them. The edges of
// all texts and lines make the grid; edges closer than half a character are folded into one,
// so near-misses of a few dots make no sliver columns. Columns are shared by all pages of a
// write, rows are per page.

namespace {

using excel_grid::TRule;
using excel_grid::TSide;

// Where the text's sides go on one axis: out to the nearest covering rules of the page, else to
// the enclosing document rules, else their own edges. `pageRules` is sorted by position, so the
// search walks out from the text's edges and stops at the first rule that runs past the text.
TSide RuledSide(const std::vector<TRule>& pageRules, const std::vector<int32_t>& allRules, int32_t lo, int32_t hi,
                int32_t crossLo, int32_t crossHi, int32_t eps) {
  auto covers = [&](const TRule& r) { return r.From <= crossLo + eps && r.To >= crossHi - eps; };
  auto byPos = [](const TRule& r, int32_t v) { return r.Pos < v; };
  std::optional<int32_t> left, right;
  for (auto it = std::lower_bound(pageRules.begin(), pageRules.end(), lo + eps + 1, byPos); it != pageRules.begin();)
    if (covers(*--it)) {
      left = it->Pos;
      break;
    }
  for (auto it = std::lower_bound(pageRules.begin(), pageRules.end(), hi - eps, byPos); it != pageRules.end(); ++it)
    if (covers(*it)) {
      right = it->Pos;
      break;
    }
  if (!left) {
    auto it = std::upper_bound(allRules.begin(), allRules.end(), lo + eps);
    if (it != allRules.begin()) left = *std::prev(it);
  }
  if (!right) {
    auto it = std::lower_bound(allRules.begin(), allRules.end(), hi - eps);
    if (it != allRules.end()) right = *it;
  }
  TSide s{left.value_or(lo), right.value_or(hi)};
  if (s.Hi <= s.Lo) s = {lo, hi};
  return s;
}

// Sorted positions with values closer than `minGap` folded into one; ruling positions win over
// text edges, and the outermost positions are kept.
std::vector<int32_t> FoldEdges(std::vector<std::pair<int32_t, bool>> edges, int32_t minGap) {
  std::sort(edges.begin(), edges.end());
  std::vector<int32_t> kept;
  std::vector<bool> rule;
  for (const auto& [pos, isRule] : edges) {
    if (!kept.empty() && pos - kept.back() < minGap) {
      // Keep the first edge of a document, a rule over a text edge, and the last edge.
      if ((isRule && !rule.back() && kept.size() > 1) || (&pos == &edges.back().first && kept.size() > 1)) {
        kept.back() = pos;
        rule.back() = isRule || rule.back();
      }
      continue;
    }
    kept.push_back(pos);
    rule.push_back(isRule);
  }
  // Edges that all lie within one gap still make one cell.
  if (kept.size() == 1 && edges.back().first > kept.front()) kept.push_back(edges.back().first);
  return kept;
}

// The index of the kept edge nearest to v.
int32_t Nearest(const std::vector<int32_t>& edges, int32_t v) {
  auto it = std::lower_bound(edges.begin(), edges.end(), v);
  if (it == edges.end()) return static_cast<int32_t>(edges.size()) - 1;
  if (it != edges.begin() && v - *std::prev(it) < *it - v) --it;
  return static_cast<int32_t>(it - edges.begin());
}

// The spreadsheet border kind of a line `width` dots wide at `dpi`: thin up to 1 point, medium
// up to 1.75 points, thick beyond (the widths a spreadsheet offers).
int32_t BorderKind(int32_t width, int32_t dpi) {
  const double points = width * 72.0 / std::max(dpi, 1);
  return points <= 1.0 ? btSingle : points <= 1.75 ? btMedium : btThick;
}

// How strongly a border kind wins when two lines land on one cell side.
int32_t Strength(int32_t kind) { return kind == btSingle ? 0 : kind == btMedium ? 1 : kind == btThick ? 2 : 3; }

}  // namespace

excel_grid::TPlacedPage TExcelDevice::PlacePage(const TOrgPage& page, const std::vector<int32_t>& allX,
                                                  const std::vector<int32_t>& allY) const {
  const int32_t eps = FPosEpsilon;
  excel_grid::TPlacedPage placed;
  const std::vector<TOrgDrawCell>& cells = page.Cells();
  for (const TOrgDrawCell& c : cells) {
    if (c.DrawType != dtLine) continue;
    const TRect& p = c.Position;
    if (p.Left == p.Right && p.Top != p.Bottom) placed.VRules.push_back({p.Left, p.Top, p.Bottom});
    else if (p.Top == p.Bottom && p.Left != p.Right) placed.HRules.push_back({p.Top, p.Left, p.Right});
  }
  auto byPos = [](const TRule& a, const TRule& b) { return a.Pos < b.Pos; };
  std::stable_sort(placed.VRules.begin(), placed.VRules.end(), byPos);
  std::stable_sort(placed.HRules.begin(), placed.HRules.end(), byPos);
  placed.X.resize(cells.size());
  placed.Y.resize(cells.size());
  std::vector<size_t> texts;
  for (size_t i = 0; i < cells.size(); ++i) {
    const TOrgDrawCell& c = cells[i];
    if (c.DrawType != dtText || c.Value.empty()) continue;
    const TRect& p = c.Position;
    placed.X[i] = RuledSide(placed.VRules, allX, p.Left, p.Right + 1, p.Top, p.Bottom, eps);
    placed.Y[i] = RuledSide(placed.HRules, allY, p.Top, p.Bottom + 1, p.Left, p.Right, eps);
    texts.push_back(i);
  }
  // Texts that would share a cell keep their own edges on the axis that separates them; texts
  // that overlap on both axes keep their own edges on both (each of them: a title whose ruled
  // cell reaches down over the project-name line below it keeps its own row). The pairs are
  // those of the ruled sides, so the outcome does not depend on the order they are met in.
  std::sort(texts.begin(), texts.end(), [&](size_t a, size_t b) { return placed.Y[a].Lo < placed.Y[b].Lo; });
  const std::vector<TSide> ruledX = placed.X, ruledY = placed.Y;
  auto overlaps = [](TSide a, TSide b) { return a.Lo < b.Hi && b.Lo < a.Hi; };
  for (size_t k = 0; k < texts.size(); ++k)
    for (size_t m = k + 1; m < texts.size() && ruledY[texts[m]].Lo < ruledY[texts[k]].Hi; ++m) {
      const size_t a = texts[k], b = texts[m];
      if (!overlaps(ruledX[a], ruledX[b]) || !overlaps(ruledY[a], ruledY[b])) continue;
      const TRect &pa = cells[a].Position, &pb = cells[b].Position;
      const TSide ownYa{pa.Top, pa.Bottom + 1}, ownYb{pb.Top, pb.Bottom + 1};
      const TSide ownXa{pa.Left, pa.Right + 1}, ownXb{pb.Left, pb.Right + 1};
      const bool apartY = !overlaps(ownYa, ownYb), apartX = !apartY && !overlaps(ownXa, ownXb);
      if (!apartX) {
        placed.Y[a] = ownYa;
        placed.Y[b] = ownYb;
      }
      if (!apartY) {
        placed.X[a] = ownXa;
        placed.X[b] = ownXb;
      }
    }
  return placed;
}

excel_grid::TPlacedPage TExcelDevice::PlacePageOfWrite(const TOrgPage& page, const std::vector<int32_t>& allX) const {
  std::vector<int32_t> pageY;
  for (const TOrgDrawCell& c : page.Cells())
    if (c.DrawType == dtLine && c.Position.Top == c.Position.Bottom && c.Position.Left != c.Position.Right)
      pageY.push_back(c.Position.Top);
  std::sort(pageY.begin(), pageY.end());
  pageY.erase(std::unique(pageY.begin(), pageY.end()), pageY.end());
  return PlacePage(page, allX, pageY);
}

// Three passes over the pages, which may lie outside memory: the vertical rules of the whole
// write and the texts' font heights; the column edges of the placed texts; then each page is
// placed again and written. The edges are kept as distinct values, which fold as the whole list
// would: a page is at most a few thousand dots wide, so they stay few however many pages.
void TExcelDevice::WritePages() {
  // Vertical rules of the whole write (columns are shared), horizontal ones per page (rows are
  // not), for text sides that no line of their own page encloses.
  std::set<int32_t> rules;
  std::map<int32_t, size_t> heights;  // font height -> texts
  size_t texts = 0;
  ForEachPage([&](const TOrgPage& page) {
    for (const TOrgDrawCell& c : page.Cells()) {
      if (c.DrawType == dtLine && c.Position.Left == c.Position.Right && c.Position.Top != c.Position.Bottom)
        rules.insert(c.Position.Left);
      if (c.DrawType == dtText && c.FontSize != 0) {
        ++heights[std::abs(c.FontSize)];
        ++texts;
      }
    }
  });
  const std::vector<int32_t> allX(rules.begin(), rules.end());

  std::set<std::pair<int32_t, bool>> xs;
  ForEachPage([&](const TOrgPage& page) {
    const excel_grid::TPlacedPage pp = PlacePageOfWrite(page, allX);
    const std::vector<TOrgDrawCell>& cells = page.Cells();
    bool hasText = false;
    for (size_t i = 0; i < cells.size(); ++i)
      if (cells[i].DrawType == dtText && !cells[i].Value.empty()) {
        xs.emplace(pp.X[i].Lo, false);
        xs.emplace(pp.X[i].Hi, false);
        hasText = true;
      }
    // Lines count only on pages that have texts (a page of lines alone takes no rows).
    if (hasText)
      for (const TRule& r : pp.VRules) xs.emplace(r.Pos, true);
  });
  // Half the height of the texts' usual font (the median's) is the narrowest column or row kept.
  FMinCell = FPosEpsilon + 1;
  for (size_t seen = 0; const auto& [height, count] : heights) {
    seen += count;
    if (seen > texts / 2) {
      FMinCell = std::max(height / 2, FPosEpsilon + 1);
      break;
    }
  }
  FAixeList_X = FoldEdges({xs.begin(), xs.end()}, FMinCell);
  WriteColumnWidths();

  // A page that would reach beyond the last row of the sheet (or leave its page break there)
  // goes on to a continuation sheet; the file's format takes no longer sheet.
  std::string first;
  int32_t a = ExcelRow;
  ForEachPage([&](const TOrgPage& page) {
    const excel_grid::TPlacedPage pp = PlacePageOfWrite(page, allX);
    FAixeList_Y = PageRowEdges(page, pp);
    const auto rows = static_cast<int32_t>(FAixeList_Y.size()) - 1;
    if (rows > 0 && a > ExcelRow && int64_t{a} + rows > FSheetRows) {
      ContinueOnNewSheet(first);
      a = ExcelRow;
    }
    a = WritePage(page, pp, a);
    if (FHandleEvents) FHandleEvents();
    if (!FExcelNoPaged) Check(FXLS->SetPageBreak(a, ExcelCol));
  });
}

void TExcelDevice::WriteColumnWidths() {
  const auto count = static_cast<int32_t>(FAixeList_X.size());
  Check(FXLS->put_ColWidths(ExcelCol - 1, 1));
  for (int32_t i = 1; i < count; ++i)
    Check(FXLS->put_ColWidths(ExcelCol + i - 1, (FAixeList_X[i] - FAixeList_X[i - 1]) * 0.125 * FExcelXRate));
  Check(FXLS->put_ColWidths(ExcelCol + count - 1, 1));
}

void TExcelDevice::ContinueOnNewSheet(std::string& first) {
  int32_t count = 0;
  Check(FXLS->get_SheetCount(&count));
  std::vector<std::string> names(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) Check(FXLS->get_SheetNames(i, &names[static_cast<size_t>(i)]));
  if (first.empty()) {
    int32_t current = -1;
    if (ComPtr<IExcelCurrentSheet> sheet = platform::com::QueryAs<IExcelCurrentSheet>(FXLS.Get()))
      Check(sheet->get_CurrentSheet(&current));
    first = current >= 0 && current < count ? names[static_cast<size_t>(current)] : std::string("Sheet");
  }
  const std::string name = excel_server::CleanSheetName(first, names);
  TLogUtils::Warn("", "Excel", "工作表" + first + "超过" + std::to_string(FSheetRows) + "行, 续于工作表" + name);
  VARIANT_BOOL ok = VARIANT_FALSE;
  Check(FXLS->AddSheet(name, &ok));
  Check(FXLS->SelectSheet(name, &ok));
  if (FSheetSetup.HasLayout)
    Check(FXLS->InitPageSetup(FSheetSetup.Orientation, FSheetSetup.Left, FSheetSetup.Right, FSheetSetup.Top,
                              FSheetSetup.Bottom, FDefaultExcelRate));
  if (ComPtr<IExcelFile2> x2 = platform::com::QueryAs<IExcelFile2>(FXLS.Get()); x2 && FSheetSetup.HasHeadFoot)
    PutHeaderFooter(*x2);
  WriteColumnWidths();
}

std::vector<int32_t> TExcelDevice::PageRowEdges(const TOrgPage& page, const excel_grid::TPlacedPage& pp) const {
  const std::vector<TOrgDrawCell>& cells = page.Cells();
  std::vector<std::pair<int32_t, bool>> ys;
  for (size_t i = 0; i < cells.size(); ++i)
    if (cells[i].DrawType == dtText && !cells[i].Value.empty()) {
      ys.emplace_back(pp.Y[i].Lo, false);
      ys.emplace_back(pp.Y[i].Hi, false);
    }
  if (ys.empty()) return {};
  for (const TRule& r : pp.HRules) ys.emplace_back(r.Pos, true);
  std::vector<int32_t> edges = FoldEdges(std::move(ys), FMinCell);
  // A sheet row is at most 409 points high: a taller gap (the empty foot of a page merged from
  // several sheets) is spread over as many rows as it needs.
  const double pointsPerUnit = 0.75 * FExcelYRate;
  if (pointsPerUnit > 0) {
    const auto most = static_cast<int32_t>(409 / pointsPerUnit);
    std::vector<int32_t> split;
    split.reserve(edges.size());
    for (size_t i = 0; i < edges.size(); ++i) {
      if (i > 0 && most > 0)
        for (int32_t y = split.back() + most; y < edges[i]; y += most) split.push_back(y);
      split.push_back(edges[i]);
    }
    edges = std::move(split);
  }
  return edges;
}

int32_t TExcelDevice::WritePage(const TOrgPage& page, const excel_grid::TPlacedPage& pp, int32_t a) {
  const std::vector<TOrgDrawCell>& cells = page.Cells();
  const std::vector<TSide>& sidesX = pp.X;
  if (FAixeList_Y.empty()) return a;
  const std::vector<int32_t>& X = FAixeList_X;
  const std::vector<int32_t>& Y = FAixeList_Y;
  const auto rows = static_cast<int32_t>(Y.size());
  for (int32_t i = 1; i < rows; ++i) Check(FXLS->put_RowHeights(a + i - 1, (Y[i] - Y[i - 1]) * 0.75 * FExcelYRate));

  WriteBorders(page, a);
  const int32_t eps = FPosEpsilon;
  for (size_t i = 0; i < cells.size(); ++i) {
    const TOrgDrawCell& c = cells[i];
    const TRect& p = c.Position;
    if (c.DrawType == dtLine || c.Value.empty()) continue;
    if (c.DrawType != dtText) {
      TSpan sx = Locate(X, p.Left, p.Right, eps);
      TSpan sy = Locate(Y, p.Top, p.Bottom, eps);
      if (sx.Found && sy.Found)
        WritePicture(c, Anchor(a + sy.Lo, sy.FracLo), Anchor(ExcelCol + sx.Lo, sx.FracLo), Anchor(a + sy.Hi, sy.FracHi),
                     Anchor(ExcelCol + sx.Hi, sx.FracHi));
      continue;
    }
    const int32_t c1 = Nearest(X, sidesX[i].Lo), c2 = std::max(c1 + 1, Nearest(X, sidesX[i].Hi));
    const int32_t r1 = Nearest(Y, pp.Y[i].Lo), r2 = std::max(r1 + 1, Nearest(Y, pp.Y[i].Hi));
    if (c1 >= static_cast<int32_t>(X.size()) - 1 || r1 >= rows - 1) continue;
    const int32_t row = a + r1, col = ExcelCol + c1;
    if (c2 - c1 > 1 || r2 - r1 > 1) Check(FXLS->SetMergeCell(row, col, a + r2 - 1, ExcelCol + c2 - 1));
    const int32_t h = ExcelHAlign(c.AlignH), v = ExcelVAlign(c.AlignV);
    Check(FXLS->SetCellFont(row, col, c.FontName, c.FontSize * FFontRate,
                            (c.FontStyles & fsBold) ? VARIANT_TRUE : VARIANT_FALSE, h, v));
    const std::string text = CellText(c.Value);
    Check(FXLS->PutStr(row, col, text, c.Wrap ? VARIANT_TRUE : VARIANT_FALSE, h, v));
    if (!FNumDefaultFmt.empty()) {
      Check(FXLS->put_CellsEx(row, col, text));
      Check(FXLS->put_NumberFormat(row, col, FNumDefaultFmt));
    } else if (c.DefaultFmt) {
      Check(FXLS->put_NumberFormat(row, col, ""));
    }
  }
  return a + rows - 1;
}

// Lines become borders of the cells they run along: thin, medium or thick by their printed
// width, double where two parallel lines fold onto one cell side. A horizontal line in the top
// half of the page is the top border of the row below it, else the bottom border of the row
// above. Stronger kinds are written last, so they win where lines meet on one side.
void TExcelDevice::WriteBorders(const TOrgPage& page, int32_t a) {
  const std::vector<int32_t>& X = FAixeList_X;
  const std::vector<int32_t>& Y = FAixeList_Y;
  const auto rows = static_cast<int32_t>(Y.size());
  const auto cols = static_cast<int32_t>(X.size());
  const int32_t tolerance = FMinCell;
  struct TBorder {
    bool Vertical;
    int32_t Edge, From, To;  // edge index; cells From..To-1 along it
    int32_t Pos;             // the line's own position
    int32_t Kind;
  };
  std::vector<TBorder> borders;
  const int32_t dpi = static_cast<int32_t>(print_units::Round(96.0 / FExcelXRate));
  for (const TOrgDrawCell& c : page.Cells()) {
    if (c.DrawType != dtLine) continue;
    const TRect& p = c.Position;
    const int32_t kind = BorderKind(c.LineWidth, dpi);
    if (p.Left == p.Right && p.Top != p.Bottom) {
      const int32_t i = Nearest(X, p.Left), r1 = Nearest(Y, p.Top), r2 = Nearest(Y, p.Bottom);
      if (std::abs(X[i] - p.Left) > tolerance || r2 <= r1) continue;
      borders.push_back({true, i, r1, r2, p.Left, kind});
    } else if (p.Top == p.Bottom && p.Left != p.Right) {
      const int32_t r = Nearest(Y, p.Top), i1 = Nearest(X, p.Left), i2 = Nearest(X, p.Right);
      if (std::abs(Y[r] - p.Top) > tolerance || i2 <= i1) continue;
      borders.push_back({false, r, i1, i2, p.Top, kind});
    }
  }
  // Two lines at different places that fold onto one side, running alongside: a double line.
  std::vector<size_t> order(borders.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    const TBorder &b1 = borders[x], &b2 = borders[y];
    return std::tie(b1.Vertical, b1.Edge, b1.From) < std::tie(b2.Vertical, b2.Edge, b2.From);
  });
  for (size_t k = 0; k < order.size(); ++k)
    for (size_t m = k + 1; m < order.size(); ++m) {
      TBorder &b1 = borders[order[k]], &b2 = borders[order[m]];
      if (b2.Vertical != b1.Vertical || b2.Edge != b1.Edge || b2.From >= b1.To) break;
      if (std::abs(b2.Pos - b1.Pos) > FPosEpsilon) b1.Kind = b2.Kind = btDouble;
    }
  std::stable_sort(borders.begin(), borders.end(),
                   [](const TBorder& x, const TBorder& y) { return Strength(x.Kind) < Strength(y.Kind); });
  for (const TBorder& b : borders) {
    if (b.Vertical) {
      if (b.Edge < cols - 1)
        Check(FXLS->SetRangeBorder(a + b.From, ExcelCol + b.Edge, a + b.To - 1, ExcelCol + b.Edge, btNoChange, b.Kind,
                                   btNoChange, btNoChange, btNoChange, btNoChange, kBorderCache));
      else
        Check(FXLS->SetRangeBorder(a + b.From, ExcelCol + b.Edge - 1, a + b.To - 1, ExcelCol + b.Edge - 1,
                                   btNoChange, btNoChange, btNoChange, b.Kind, btNoChange, btNoChange, kBorderCache));
    } else if (b.Edge < rows / 2 || b.Edge == 0) {
      Check(FXLS->SetRangeBorder(a + b.Edge, ExcelCol + b.From, a + b.Edge, ExcelCol + b.To - 1, b.Kind, btNoChange,
                                 btNoChange, btNoChange, btNoChange, btNoChange, kBorderCache));
    } else {
      Check(FXLS->SetRangeBorder(a + b.Edge - 1, ExcelCol + b.From, a + b.Edge - 1, ExcelCol + b.To - 1, btNoChange,
                                 btNoChange, b.Kind, btNoChange, btNoChange, btNoChange, kBorderCache));
    }
  }
}

// An unnamed picture is added each time; a named one is added once per write and placed again
// by its id.
void TExcelDevice::WritePicture(const TOrgDrawCell& cell, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  ComPtr<IExcelFile3> x3 = platform::com::QueryAs<IExcelFile3>(FXLS.Get());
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
  platform::Base64Decode(cell.Value, bytes);
  int32_t id = 0;
  Check(x3->InsertPicBuf(top, left, bottom, right, cell.DrawType, Variant::FromBytes(bytes), &id));
  if (!cell.FontName.empty()) FXlsPicIndex[cell.FontName] = id;
}
