#include "print/tables/PrintTableBase.h"

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/core/streams/Streams.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/Doc.h"
#include "platform/Exception.h"
#include "platform/ScopeExit.h"
#include "platform/files/FileLookup.h"
#include "platform/settings/Registry.h"
#include "platform/text/DateTime.h"
#include "print/devices/PageInfo.h"
#include "print/devices/PrintRun.h"
#include "print/devices/PrintUnits.h"

namespace {

using print_units::Round;

// Every print table writes at least this page version.
constexpr int32_t kPrintTableMinVersion = 1001;
// Streams above this version carry the merging block, above the second the override texts.
constexpr int32_t kVersionWithMerging = 200;
constexpr int32_t kVersionWithOverrides = 1000;

constexpr const char* kDefaultFont = "宋体";

// The paper limits of a user paper size, tenths of a millimetre.
constexpr int32_t kMinPaperWidth = 76, kMinPaperLength = 127;
constexpr int32_t kMaxPaperWidth = 5000, kMaxPaperLength = 10000;

double ClampExcelRate(double rate) { return std::clamp(rate, kMinExcelRate, kMaxExcelRate); }

int32_t ClampSheets(int32_t value) { return value >= 1 && value <= kMaxMergeSheets ? value : 1; }

// One run of a header or footer text: plain text, a bracketed run printed without its brackets,
// or a picture ("[IMG=" file "]").
struct THeadFootRun {
  std::string Text;  // the run as printed (translated), or the picture file
  bool Picture = false;
};

std::vector<THeadFootRun> SplitHeadFootText(std::string_view text) {
  std::vector<THeadFootRun> runs;
  constexpr std::string_view kImage = "IMG=";
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '[') {
      const size_t open = text.find('[', i);
      runs.push_back({std::string(text.substr(i, open - i)), false});
      i = open == std::string_view::npos ? text.size() : open;
      continue;
    }
    const size_t close = text.find(']', i);
    if (close == std::string_view::npos) {  // no closing bracket: plain text to the end
      runs.push_back({std::string(text.substr(i)), false});
      break;
    }
    std::string_view inner = text.substr(i + 1, close - i - 1);
    if (inner.substr(0, kImage.size()) == kImage)
      runs.push_back({std::string(inner.substr(kImage.size())), true});
    else
      runs.push_back({std::string(inner), false});
    i = close + 1;
  }
  return runs;
}

// Puts the whole device font back when the scope ends.
class TDeviceFontKeeper {
public:
  explicit TDeviceFontKeeper(IPrintDevice& device) : FFont(device.GetFont()), FSaved(FFont) {}
  ~TDeviceFontKeeper() { FFont = FSaved; }
  TDeviceFontKeeper(const TDeviceFontKeeper&) = delete;
  TDeviceFontKeeper& operator=(const TDeviceFontKeeper&) = delete;

private:
  TFont& FFont;
  TFont FSaved;
};

// The text of the error a print run failed with.
std::string ErrorText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace

TPrintTableBase::TPrintTableBase(TDoc* doc) : TDataPageBase(doc) {
  SetMinVersion(kPrintTableMinVersion);
  TPrintTableBase::SetPrintEnv(DefaultPrintEnv());
}

void TPrintTableBase::SetPrintEnv(std::shared_ptr<const TPrintEnv> env) {
  FPrintEnv = env ? std::move(env) : DefaultPrintEnv();
  const TPrintSettings& s = FPrintEnv->Settings;
  FExcelXRate = ClampExcelRate(s.ExcelXRate);
  FExcelYRate = ClampExcelRate(s.ExcelYRate);
  FExcelPageRate = ClampExcelRate(s.ExcelPageRate);
}

TPrintTableBase::~TPrintTableBase() = default;

TObject* TPrintTableBase::CreateInstance(TObject* owner) {
  return new TPrintTableBase(ObjectAs<TDoc>(owner));
}

// -- Page geometry -------------------------------------------------------------------------------

void TPrintTableBase::SetRowCnt(int32_t value) noexcept { FRowCnt = ClampSheets(value); }
void TPrintTableBase::SetColCnt(int32_t value) noexcept { FColCnt = ClampSheets(value); }

void TPrintTableBase::SetUserPaperSize(int32_t width, int32_t length) {
  length = std::max(length, kMinPaperLength);
  width = std::max(width, kMinPaperWidth);
  if (!FDevice) return;
  if (auto paper = FDevice.As<IUserPaperDevice>())
    paper->SetUserPaperSize(std::min(width, kMaxPaperWidth), std::min(length, kMaxPaperLength));
}

void TPrintTableBase::GetPageSetup(TPageInfo& info) const { info.LoadFromFile(FPrintEnv->PageSetupFile, PageTypeNum); }

int32_t TPrintTableBase::PageSetupOrientation() const {
  TPageInfo info;
  GetPageSetup(info);
  return info.Orientation();
}

void TPrintTableBase::LoadPageInfo(IPrintDevice* device) {
  TPageInfo info;
  GetPageSetup(info);
  ApplyPageInfo(info, device);
}

void TPrintTableBase::ApplyPageInfo(const TPageInfo& info, IPrintDevice* device) {
  if (info.EnUserPaper) {
    SetUserPaperSize(static_cast<int32_t>(Round(info.PaperWidth * 100)),
                     static_cast<int32_t>(Round(info.PaperHeight * 100)));
  } else if (FDevice) {
    if (auto paper = FDevice.As<IUserPaperDevice>()) paper->SetUserPaperSize(0, 0);
  }
  if (info.MergePage && FEnMergePaper) {
    FMergeWidth = info.MergeWidth;
    SetRowCnt(info.RowCnt);
    SetColCnt(info.ColCnt);
    FAutoCalcSplitPage = info.MergeUserDef;
    FVirtualPaperWidth = info.MergeUserDef ? info.VPaperWidth : 0;
    FVirtualPaperHeight = info.MergeUserDef ? info.VPaperHeight : 0;
  } else {
    SetRowCnt(1);
    SetColCnt(1);
    FVirtualPaperWidth = FVirtualPaperHeight = 0;
    FAutoCalcSplitPage = false;
  }
  // The orientation goes to the device printed to; the system printer stays as it is.
  if (device) device->SetOrientation(info.Orientation());
  PageNumBase = FDefaultStartPage < 0 ? info.StartPageNum - 1 : FDefaultStartPage;
  FPageHead.AssignFrom(&info.PageHead);
  FPageFoot.AssignFrom(&info.PageFoot);
  FExcelXRate = ClampExcelRate(info.ExcelXRate);
  FExcelYRate = ClampExcelRate(info.ExcelYRate);
  FExcelPageRate = ClampExcelRate(info.ExcelPageRate);
}

// The page size of a table: margins from the page setup at the device's resolution, the sheet
// size less the margins, times the sheets of a merged page (less the gaps kept at the joining
// edges of a user-defined merge), cut to the virtual paper when that is smaller.
void TPrintTableBase::SetCanvas(IPrintDevice* device, int32_t pageHeight, int32_t pageWidth) {
  if (!device) throw Exception(kNoPrintDevice);
  FDevice = device;
  TPageInfo info;
  GetPageSetup(info);
  ApplyPageInfo(info, device);
  TCanvas* canvas = device->GetCanvas();
  if (!canvas) throw Exception(kNoDeviceCanvas);
  const TPageRange range = info.GetPageRange(*canvas);
  FPageTop = range.top;
  FPageBottom = range.bottom;
  FPageOri = range.ori;
  FPageRate = range.rate;
  FPageRight = range.right;
  FPageLeft = range.left;
  AdjustPageSize();

  const int32_t P = device->GetPixelsPerInch();
  const double C = P / print_units::kInchCm;
  FMergeSpace = static_cast<int32_t>(Round(C * FMergeWidth));
  FPosLineLen = static_cast<int32_t>(Round(C / print_units::kInchCm * 0.2));
  const int64_t VW = Round(C * FVirtualPaperWidth);
  const int64_t VH = Round(C * FVirtualPaperHeight);
  if (FAutoCalcSplitPage) {
    auto sheets = [](double need, double per) {
      return per > 0 ? static_cast<int32_t>(print_units::Trunc(need / per + 0.99)) : 1;
    };
    SetColCnt(sheets(double(VW + FPageLeft + FPageRight - 2 * FMergeSpace), double(pageWidth - 2 * FMergeSpace)));
    SetRowCnt(sheets(double(FPageBottom + VH + FPageTop - 2 * FMergeSpace), double(pageHeight - 2 * FMergeSpace)));
  } else {
    FMergeSpace = 0;
  }
  if (FMergeSpace > 0) {
    FPaperHeight = pageHeight;
    FPaperWidth = pageWidth;
    FPageHeight = pageHeight * FRowCnt - FPageBottom - FPageTop - (FRowCnt - 1) * 2 * FMergeSpace;
    FPageWidth = pageWidth * FColCnt - FPageLeft - FPageRight - (FColCnt - 1) * 2 * FMergeSpace;
  } else {
    FPaperHeight = pageHeight - FPageBottom - FPageTop;
    FPaperWidth = pageWidth - FPageLeft - FPageRight;
    FPageHeight = FPaperHeight * FRowCnt;
    FPageWidth = FPaperWidth * FColCnt;
  }
  if (VW > 0 && VW < FPageWidth) FPageWidth = static_cast<int32_t>(VW);
  if (VH > 0 && VH < FPageHeight) FPageHeight = static_cast<int32_t>(VH);
  AdjustPageSize();
  TextWid = FPageRate * P / 100.0 / 180.0 * 24.0;
  TextHi = TextWid;
  LoadPageSetting();
}

void TPrintTableBase::AdjustPageSize() {}

void TPrintTableBase::LoadPageSetting() {
  if (!FDevice) return;
  struct TFontKey {
    const std::string& Name;
    int32_t Size;
    double Factor;
    std::string* FontName;
    int32_t* Height;
  };
  TPageInfo setup;
  GetPageSetup(setup);
  const TFontKey keys[] = {
      {setup.TitleFontName, setup.TitleFontRate, 2.0, &TitleFontName, &FTitleSize},
      {setup.FontName, setup.FontRate, 1.0, &FontName, &FontSize},
      {setup.HeadFontName, setup.HeadFontRate, 1.0, &HeadFontName, &HeadSize},
  };
  for (const TFontKey& k : keys) {
    std::string name = FDevice->TranslateFontName(k.Name);
    *k.FontName = name.empty() ? std::string(kDefaultFont) : std::move(name);
    int32_t size = k.Size;
    // Below the minimum a size counts as 100 %, not as the minimum.
    if (size < kMinFontRate) size = kDefaultFontRate;
    if (size > kMaxFontRate) size = kMaxFontRate;
    *k.Height = -static_cast<int32_t>(Round(TextHi * k.Factor * size / 100.0));
  }
  FDevice->GetFont().Height = FontSize;
}

// -- Page merging --------------------------------------------------------------------------------

int32_t TPrintTableBase::GetSubPageCount(int32_t) { return FEnMergePaper ? FRowCnt * FColCnt : 1; }

void TPrintTableBase::DrawCross(int32_t x, int32_t y) {
  FDevice->MoveTo(x - FPosLineLen, y);
  FDevice->LineTo(x + FPosLineLen, y);
  FDevice->MoveTo(x, y - FPosLineLen);
  FDevice->LineTo(x, y + FPosLineLen);
}

bool TPrintTableBase::ReLoadTable(int32_t, int32_t subPage) {
  if (!FEnMergePaper) return false;
  FCurRow = (subPage - 1) / FColCnt;
  FCurCol = (subPage - 1) % FColCnt;
  if (FMergeSpace > 0) {
    auto offset = [&](int32_t index, int32_t paper, int32_t margin) {
      return index == 0 ? 0 : paper + (paper - 2 * FMergeSpace) * (index - 1) - margin - FMergeSpace;
    };
    YOftPaper = offset(FCurRow, FPaperHeight, FPageTop);
    XOftPaper = offset(FCurCol, FPaperWidth, FPageLeft);
  } else {
    XOftPaper = FCurCol * FPaperWidth;
    YOftPaper = FCurRow * FPaperHeight;
  }
  if (FDrawPosSign && FDevice) {
    FDevice->SetPenColor(clBlack);
    FDevice->SetPenStyle(psSolid);
    const int32_t s = FMergeSpace, right = FPaperWidth - FMergeSpace, bottom = FPaperHeight - FMergeSpace;
    const bool above = FCurRow > 0, below = FCurRow + 1 < FRowCnt;
    const bool before = FCurCol > 0, after = FCurCol + 1 < FColCnt;
    if (before || above) DrawCross(s, s);
    if (before || below) DrawCross(s, bottom);
    if (after || above) DrawCross(right, s);
    if (after || below) DrawCross(right, bottom);
  }
  return false;
}

int32_t TPrintTableBase::GetPageTop() const noexcept {
  if (!FEnMergePaper) return FPageTop;
  return FMergeSpace > 0 && FCurRow != 0 ? FMergeSpace - YOftPaper : FPageTop - YOftPaper;
}

int32_t TPrintTableBase::GetPageLeft() const noexcept {
  if (!FEnMergePaper) return FPageLeft;
  return FMergeSpace > 0 && FCurCol != 0 ? FMergeSpace - XOftPaper : FPageLeft - XOftPaper;
}

// -- Drawing in page coordinates -----------------------------------------------------------------

void TPrintTableBase::DevMoveTo(int32_t x, int32_t y) {
  if (FDevice) FDevice->MoveTo(x + GetPageLeft(), y + GetPageTop());
}

void TPrintTableBase::DevLineTo(int32_t x, int32_t y) {
  if (FDevice) FDevice->LineTo(x + GetPageLeft(), y + GetPageTop());
}

int32_t TPrintTableBase::DevTextOut(int32_t x, int32_t y, std::string_view text) {
  if (!FDevice) return x;
  const int32_t left = GetPageLeft();
  return FDevice->TextOut(x + left, y + GetPageTop(), text) - left;
}

void TPrintTableBase::DevStretchDraw(const TRect& rect, const TGraphic& graphic) {
  if (!FDevice) return;
  const int32_t dx = GetPageLeft(), dy = GetPageTop();
  FDevice->StretchDraw(TRect{rect.Left + dx, rect.Top + dy, rect.Right + dx, rect.Bottom + dy}, graphic);
}

void TPrintTableBase::DrawTextRect(IPrintDevice& device, std::string_view text, int32_t left,
                                   int32_t top, int32_t width, int32_t height, TFieldAlign alignH,
                                   TFieldAlign alignV, bool wrap) {
  const int32_t l = left + GetPageLeft(), t = top + GetPageTop();
  device.TextRect(text, TRect{l, t, l + width - 1, t + height - 1}, alignH, alignV, wrap, false);
}

int32_t TPrintTableBase::TenthMMToPixel(double value) {
  if (!FDevice) return 0;
  return static_cast<int32_t>(Round(value * FDevice->GetPixelsPerInch() / print_units::kInchTenthMm));
}

int32_t TPrintTableBase::DoublePenWidth() {
  return FDevice ? PenPixels(FDevice->GetPixelsPerInch(), DoubleLineWidth) : 1;
}

int32_t TPrintTableBase::SinglePenWidth() {
  return FDevice ? PenPixels(FDevice->GetPixelsPerInch(), SingleLineWidth) : 1;
}

std::optional<TGraphic> TPrintTableBase::LoadPictureFile(const std::string& fileName) {
  const std::filesystem::path path = platform::ResolvePathNoCase(fileName);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const std::string ext = UpperCaseAscii(path.extension().string());
  if (ext == ".GIF") {
    QImage image(QString::fromStdString(path.string()));
    if (image.isNull()) throw Exception(kUnsupportedGraphic);
    return TGraphic(std::move(image));
  }
  if (ext != ".BMP" && ext != ".JPG" && ext != ".JPEG" && ext != ".PNG" && ext != ".EMF")
    throw Exception(kUnsupportedGraphic);
  return TGraphic::LoadFromFile(path.string());
}

void TPrintTableBase::DrawWaterMark(int32_t x, int32_t y, const std::string& fileName) {
  if (!FDevice || fileName.empty()) return;
  std::optional<TGraphic> picture = LoadPictureFile(fileName);
  if (!picture || picture->Empty()) return;
  const QImage& image = picture->Image();
  const double scale = double(FDevice->GetPixelsPerInch()) / kPicturePixelsPerInch;
  const int32_t l = TenthMMToPixel(x), t = TenthMMToPixel(y);
  const auto w = static_cast<int32_t>(Round(image.width() * scale));
  const auto h = static_cast<int32_t>(Round(image.height() * scale));
  DevStretchDraw(TRect{l, t, l + w, t + h}, *picture);
}

// -- Header and footer ---------------------------------------------------------------------------

void TPrintTableBase::SetHeaderDefs(std::string_view left, std::string_view middle, std::string_view right) {
  FHeaderDef1 = left, FHeaderDef2 = middle, FHeaderDef3 = right;
}

void TPrintTableBase::SetFooterDefs(std::string_view left, std::string_view middle, std::string_view right) {
  FFooterDef1 = left, FFooterDef2 = middle, FFooterDef3 = right;
}

void TPrintTableBase::ApplyHeaderFooterDefs() {
  if (!FDevice) return;
  auto override = [](std::string& text, const std::string& def) {
    if (!def.empty()) text = def;
  };
  override(FPageHead.Left, FHeaderDef1);
  override(FPageHead.Mid, FHeaderDef2);
  override(FPageHead.Right, FHeaderDef3);
  override(FPageFoot.Left, FFooterDef1);
  override(FPageFoot.Mid, FFooterDef2);
  override(FPageFoot.Right, FFooterDef3);
  // The translated texts go to copies, so the table keeps its placeholders for the next page.
  // A device that numbers its printed pages itself gets its page fields in place of this
  // page's numbers, which would stand on every page it prints.
  TPageHeadFoot head, foot;
  head.AssignFrom(&FPageHead);
  foot.AssignFrom(&FPageFoot);
  auto fields = FDevice.As<IPageFieldDevice>();
  const TPrnPlaceholderValues values = PlaceholderValues();
  for (TPageHeadFoot* hf : {&head, &foot})
    for (std::string* text : {&hf->Left, &hf->Mid, &hf->Right})
      *text = fields && !text->starts_with('=') ? ExpandPrnPlaceholders(*text, FTransTable, values, fields.Get())
                                                 : TransText(*text);
  if (FDevice->SetHeaderFooter(head, foot) == 0) {
    DrawHeadFoot(false, head);
    DrawHeadFoot(true, foot);
  }
}

// The header's base line lies Pos tenths of a millimetre below the sheet's top edge, the
// footer's Pos above its bottom edge; the rule goes below the base line; header texts stand on
// it, footer texts hang below the rule.
void TPrintTableBase::DrawHeadFoot(bool isFooter, const TPageHeadFootBase& hf) {
  if (!FDevice) return;
  auto D = [this](double v) { return TenthMMToPixel(v); };
  int32_t y = isFooter ? FPaperHeight + FPageBottom - D(hf.Pos) : D(hf.Pos) - FPageTop;
  int32_t ruleY = y;
  auto rule = [&](int32_t weight) {
    ruleY += D(2);
    FDevice->SetPenColor(clBlack);
    FDevice->SetPenStyle(psSolid);
    FDevice->GetPen().Width = D(weight);
    DevMoveTo(0, ruleY);
    DevLineTo(FPageWidth, ruleY);
    ruleY += D(weight);
  };
  switch (hf.LineType) {
    case 1: rule(2); break;
    case 2: rule(4); break;
    case 3:
      rule(2);
      ruleY += D(4);
      rule(2);
      break;
    default: break;
  }
  if (isFooter) y = ruleY;
  if (hf.Left.empty() && hf.Mid.empty() && hf.Right.empty()) return;

  TDeviceFontKeeper keep(*FDevice);
  const double pictureScale = double(FDevice->GetPixelsPerInch()) / kPicturePixelsPerInch;
  const struct {
    const std::string& Text;
    const TFontEx& Font;
    TFieldAlign Align;
  } sections[] = {{hf.Left, hf.FontLeft, ftLeft}, {hf.Mid, hf.FontMid, ftMid}, {hf.Right, hf.FontRight, ftRight}};
  for (const auto& section : sections) {
    if (section.Text.empty()) continue;
    TFont& font = FDevice->GetFont();
    const std::string name = FDevice->TranslateFontName(section.Font.FontName);
    font.Name = name.empty() ? std::string(kDefaultFont) : name;
    font.Style = section.Font.FontStyle;
    font.Color = static_cast<TColor>(section.Font.FontColor);
    if (section.Font.FontSize > 0) font.SetSize(section.Font.FontSize);
    const int32_t fh = std::abs(font.Height);

    struct TPlaced {
      THeadFootRun Run;
      std::optional<TGraphic> Picture;
      int32_t Width = 0, Height = 0;
    };
    std::vector<TPlaced> placed;
    int32_t total = 0;
    for (THeadFootRun& run : SplitHeadFootText(section.Text)) {
      TPlaced p{std::move(run), std::nullopt, 0, 0};
      if (p.Run.Picture) {
        p.Picture = LoadPictureFile(p.Run.Text);
        if (!p.Picture || p.Picture->Empty()) continue;  // a missing picture is left out
        p.Width = static_cast<int32_t>(p.Picture->Image().width() * pictureScale);
        p.Height = static_cast<int32_t>(p.Picture->Image().height() * pictureScale);
      } else {
        p.Run.Text = TransText(p.Run.Text);
        p.Width = FDevice->TextWidth(p.Run.Text);
      }
      total += p.Width;
      placed.push_back(std::move(p));
    }
    int32_t x = section.Align == ftLeft  ? fh / 4
                : section.Align == ftMid ? (FPageWidth - total) / 2
                                         : FPageWidth - total - fh / 4;
    for (const TPlaced& p : placed) {
      if (p.Picture) {
        const int32_t top = isFooter ? y : y - p.Height;
        DevStretchDraw(TRect{x, top, x + p.Width, top + p.Height}, *p.Picture);
        x += p.Width;
      } else {
        x = DevTextOut(x, isFooter ? y : y - fh, p.Run.Text);
      }
    }
  }
}

// -- Text translation ----------------------------------------------------------------------------

void TPrintTableBase::ReplaceField(std::string& text, std::string_view name, std::string_view value) {
  ReplacePrnField(text, name, value);
}

void TPrintTableBase::UpdateTransTable(std::string_view name, std::string_view value) {
  std::string line(name);
  line += '=';
  line += value;
  for (std::string& existing : FTransTable) {
    const size_t eq = existing.find('=');
    if (eq != std::string::npos && platform::SameTextAscii(std::string_view(existing).substr(0, eq), name)) {
      existing = std::move(line);
      return;
    }
  }
  FTransTable.push_back(std::move(line));
}

TPrnPlaceholderValues TPrintTableBase::PlaceholderValues() const {
  TPrnPlaceholderValues values;
  values.PageNum = PageNum;
  values.PageCount = PageCount;
  values.PageNumBase = PageNumBase;
  values.DefaultTotalPage = FDefaultTotalPage;
  values.Date = platform::Today();
  values.Time = platform::Now();
  return values;
}

std::string TPrintTableBase::TransText(std::string_view text) {
  if (text.empty()) return {};
  if (text[0] == '=') return GetExpValue(text.substr(1)).AsString();
  return ExpandPrnPlaceholders(std::string(text), FTransTable, PlaceholderValues());
}

void TPrintTableBase::SetWaterMark(int32_t x, int32_t y, std::string_view fileName) {
  FWaterMarkX = x;
  FWaterMarkY = y;
  FWaterMarkFile = fileName;
}

// -- Overrides and setters -----------------------------------------------------------------------

void TPrintTableBase::SetBotDef1(std::string_view value) { FBotDef1 = value; }
void TPrintTableBase::SetBotDef2(std::string_view value) { FBotDef2 = value; }
void TPrintTableBase::SetTopDef1(std::string_view value) { FTopDef1 = value; }
void TPrintTableBase::SetTopDef2(std::string_view value) { FTopDef2 = value; }
void TPrintTableBase::SetExcelNoPaged(bool value) { FExcelNoPaged = value; }
void TPrintTableBase::SetDataTable(TDataPageBase* value) { FDataTable = value; }
TObjDebugMacro* TPrintTableBase::GetObjMacro() { return nullptr; }
void TPrintTableBase::PrintPage(int32_t, int32_t, int32_t) {}
int32_t TPrintTableBase::ScanTable() { return 0; }
void TPrintTableBase::PrintExcel(bool, int32_t, int32_t, TOutToExcelBase*) {}
void TPrintTableBase::PrintPageExcel(int32_t, int32_t, int32_t) {}

// -- The print driver ----------------------------------------------------------------------------

void TPrintTableBase::DoBeginDoc() {
  bool done = false;
  if (OnBeginDoc) OnBeginDoc(this, FDevice.Get(), done);
  if (!done && FDevice) FDevice->BeginDoc();
}

void TPrintTableBase::DoEndDoc() {
  bool done = false;
  if (OnEndDoc) OnEndDoc(this, FDevice.Get(), done);
  if (!done && FDevice) FDevice->EndDoc();
}

void TPrintTableBase::Print(TPrintRun& run, bool printRange, int32_t fromPage, int32_t toPage, bool quiet) {
  ComPtr<IPrintDevice> device = run.DeviceRef();
  if (!device) throw Exception(kNoPrintDevice);
  if (run.StartPage) SetDefaultStartPage(*run.StartPage);
  if (run.TotalPages) SetDefaultTotalPage(*run.TotalPages);
  FRun = &run;
  auto done = platform::ScopeExit([this] { FRun = nullptr; });
  PrintOnDevice(device.Get(), printRange, fromPage, toPage, quiet);
}

int32_t TPrintTableBase::GetTotalPages(const TPrintRun& run) {
  ComPtr<IPrintDevice> device = run.DeviceRef();
  if (!device) throw Exception(kNoPrintDevice);
  device->SetOrientation(PageSetupOrientation());
  SetCanvas(device.Get(), device->GetPageHeight(), device->GetPageWidth());
  return ScanTable();
}

void TPrintTableBase::RunPages(bool printRange, int32_t fromPage, int32_t toPage, IPrintProgress* progress) {
  for (int32_t page = 1; page <= PageCount; ++page) {
    if ((progress && progress->Cancelled()) || (FRun && FRun->Cancelled())) {
      // The whole run stops with the job it prints into.
      if (FRun) FRun->Cancel();
      FDevice->Abort();
      return;
    }
    if (printRange && (page < fromPage || page > toPage)) continue;
    if (progress) progress->SetPageNum(page);
    int32_t subPages = GetSubPageCount(page);
    if (subPages <= 0) subPages = 1;
    for (int32_t sub = 1; sub <= subPages; ++sub) {
      if (!FIsPrintfirst) FDevice->NewPage();
      PrintPage(0, page, sub);
      FIsPrintfirst = false;
    }
  }
}

// The run: page setup and layout, then BeginDoc, the pages and EndDoc. A failure anywhere puts
// the device's printer back; EndDoc still runs when BeginDoc did. A quiet (batch) caller gets
// the failure raised, an interactive one sees it in a message box.
void TPrintTableBase::PrintOnDevice(IPrintDevice* device, bool printRange, int32_t fromPage,
                                    int32_t toPage, bool quiet) {
  if (!device) throw Exception(kNoPrintDevice);
  ComPtr<IPrintDevice> keep(device);
  FDevice = device;
  device->SetTitle(title);
  const int32_t printerIndex = device->GetPrinterIndex();
  std::unique_ptr<IPrintProgress> progress;
  std::exception_ptr failure;
  bool begun = false;
  try {
    FPageOri = PageSetupOrientation();
    device->SetOrientation(FPageOri);
    SetCanvas(device, device->GetPageHeight(), device->GetPageWidth());

    TPageSetupFile file(FPrintEnv->PageSetupFile);
    const std::string section = PageSetupSection(PageTypeNum);
    const double pixelsPerUnit = device->GetPixelsPerInch() / print_units::kInchCm;
    auto adjust = [&](std::string_view key) {
      const double v = file.ReadReal(section, key, file.ReadReal("EXCEL", key, 0));
      return static_cast<int32_t>(Round(v * pixelsPerUnit));
    };
    const int32_t bottomAdj = adjust("BOTTOMADJ"), rightAdj = adjust("RIGHTADJ");
    device->SetPageLayout(FPageOri, GetPageLeft(), FPageRight - rightAdj, GetPageTop(),
                          FPageBottom - bottomAdj, FPageRate);
    PageCount = ScanTable();
    if (ProgressFactory) {
      progress = ProgressFactory();
      if (progress) {
        progress->SetName(title);
        progress->SetPageCount(PageCount);
        progress->SetPageNum(1);
      }
    }
    DoBeginDoc();
    begun = true;
    FIsPrintfirst = true;
    RunPages(printRange, fromPage, toPage, progress.get());
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (begun) {
    try {
      DoEndDoc();
    } catch (const std::exception&) {
      if (!failure) failure = std::current_exception();
    }
  }
  progress.reset();
  if (!failure) return;
  device->SetPrinterIndex(printerIndex);
  PrintEnv().PumpEvents();
  // An interactive run without a way to tell the user raises, as a quiet one does.
  if (quiet || !FRun || !FRun->ShowFailure) std::rethrow_exception(failure);
  FRun->ShowFailure(kPrintError + ErrorText(failure));
}

// -- Forms ---------------------------------------------------------------------------------------

void TPrintTableBase::SaveToStream(TStream& s) const {
  TDataPageBase::SaveToStream(s);
  StreamWriteStr(s, title);
  StreamWriteStr(s, title2);
  StreamWriteInt(s, PageTypeNum);
  StreamWriteStr(s, FontName);
  StreamWriteStr(s, TitleFontName);
  for (int32_t v : {FSize, FTitleSize, FLineHeight, FPageTop, FPageBottom, FPageLeft, FPageRight,
                    FPageWidth, FPageHeight, FPageRate})
    StreamWriteInt(s, v);
  StreamWriteByte(s, static_cast<uint8_t>(FPageOri));
  StreamWriteBool(s, FEnMergePaper);
  for (int32_t v : {XOftPaper, YOftPaper, FRowCnt, FColCnt, FMergeSpace}) StreamWriteInt(s, v);
  StreamWriteDouble(s, FMergeWidth);
  StreamWriteBool(s, FDrawPosSign);
  StreamWriteInt(s, FPosLineLen);
  StreamWriteDouble(s, FVirtualPaperWidth);
  StreamWriteDouble(s, FVirtualPaperHeight);
  StreamWriteBool(s, FAutoCalcSplitPage);
  FPageHead.SaveToStream(s);
  FPageFoot.SaveToStream(s);
  for (const std::string* text : {&TitleLabel, &FHeaderDef1, &FHeaderDef2, &FHeaderDef3, &FFooterDef1,
                                  &FFooterDef2, &FFooterDef3, &FTopDef1, &FTopDef2, &FBotDef1, &FBotDef2})
    StreamWriteStr(s, *text);
}

void TPrintTableBase::LoadFromStream(TStream& s) {
  TDataPageBase::LoadFromStream(s);
  StreamReadStr(s, title);
  StreamReadStr(s, title2);
  StreamReadInt(s, PageTypeNum);
  StreamReadStr(s, FontName);
  StreamReadStr(s, TitleFontName);
  for (int32_t* v : {&FSize, &FTitleSize, &FLineHeight, &FPageTop, &FPageBottom, &FPageLeft, &FPageRight,
                     &FPageWidth, &FPageHeight, &FPageRate})
    StreamReadInt(s, *v);
  uint8_t ori = 0;
  StreamReadByte(s, ori);
  if (ori > kLandscape) throw EReadError("错误的文件类型");
  FPageOri = ori;
  if (LoadingVer() > kVersionWithMerging) {
    StreamReadBool(s, FEnMergePaper);
    for (int32_t* v : {&XOftPaper, &YOftPaper, &FRowCnt, &FColCnt, &FMergeSpace}) StreamReadInt(s, *v);
    SetRowCnt(FRowCnt);
    SetColCnt(FColCnt);
    StreamReadDouble(s, FMergeWidth);
    StreamReadBool(s, FDrawPosSign);
    StreamReadInt(s, FPosLineLen);
    StreamReadDouble(s, FVirtualPaperWidth);
    StreamReadDouble(s, FVirtualPaperHeight);
    StreamReadBool(s, FAutoCalcSplitPage);
    FPageHead.LoadFromStream(s);
    FPageFoot.LoadFromStream(s);
  }
  if (LoadingVer() > kVersionWithOverrides) {
    for (std::string* text : {&TitleLabel, &FHeaderDef1, &FHeaderDef2, &FHeaderDef3, &FFooterDef1,
                              &FFooterDef2, &FFooterDef3, &FTopDef1, &FTopDef2, &FBotDef1, &FBotDef2})
      StreamReadStr(s, *text);
  }
}

void TPrintTableBase::AssignFrom(const TDataPageBase* source) {
  if (const auto* from = ObjectAs<TPrintTableBase>(source); from && from != this) {
    title = from->title;
    PageTypeNum = from->PageTypeNum;
    FontName = from->FontName;
    TitleFontName = from->TitleFontName;
    FSize = from->FSize;
    FTitleSize = from->FTitleSize;
    FLineHeight = from->FLineHeight;
    FPageTop = from->FPageTop, FPageBottom = from->FPageBottom;
    FPageLeft = from->FPageLeft, FPageRight = from->FPageRight;
    FPageWidth = from->FPageWidth, FPageHeight = from->FPageHeight;
    FPageRate = from->FPageRate;
    FPageOri = from->FPageOri;
    FEnMergePaper = from->FEnMergePaper;
    XOftPaper = from->XOftPaper, YOftPaper = from->YOftPaper;
    FRowCnt = from->FRowCnt, FColCnt = from->FColCnt;
    FMergeSpace = from->FMergeSpace;
    FMergeWidth = from->FMergeWidth;
    FDrawPosSign = from->FDrawPosSign;
    FPosLineLen = from->FPosLineLen;
    FVirtualPaperWidth = from->FVirtualPaperWidth;
    FVirtualPaperHeight = from->FVirtualPaperHeight;
    FAutoCalcSplitPage = from->FAutoCalcSplitPage;
    FPageHead.AssignFrom(&from->FPageHead);
    FPageFoot.AssignFrom(&from->FPageFoot);
  }
  TDataPageBase::AssignFrom(source);
}
