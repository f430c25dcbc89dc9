#include "PrintMan/preview/PreviewModel.h"

#include <QPainter>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>

#include "base/core/text/TextHelpers.h"
#include "platform/text/AsciiCase.h"
#include "platform/Exception.h"
#include "platform/gfx/Canvas.h"
#include "print/devices/ExcelDevice.h"
#include "print/devices/ExcelServer.h"
#include "print/tables/GenGridPrintTbl.h"
#include "print/devices/PageInfo.h"
#include "print/devices/PdfDevice.h"
#include "print/devices/PrintRun.h"
#include "print/tables/PrintTableBase.h"

namespace printman {

namespace {

int32_t RoundInt(double v) { return static_cast<int32_t>(std::lround(v)); }

// The text read as a Boolean the way the class library reads one: "true"/"false" in any
// letter case or a number (not zero: true); anything else is false.
bool TextToBoolean(std::string_view text) {
  const std::string t = TrimStr(text);
  if (platform::SameTextAscii(t, "true")) return true;
  if (t.empty() || platform::SameTextAscii(t, "false")) return false;
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && end == t.data() + t.size() && v != 0;
}

// The progress box the preview is given, for the table while one print or export runs, when it
// has one; the table's own factory comes back afterwards.
class TRunProgress {
public:
  TRunProgress(TPrintTableBase& table, const TPrintProgressFactory& progress)
      : FTable(table), FOld(std::move(table.ProgressFactory)) {
    if (progress) FTable.ProgressFactory = progress;
  }
  ~TRunProgress() { FTable.ProgressFactory = std::move(FOld); }
  TRunProgress(const TRunProgress&) = delete;
  TRunProgress& operator=(const TRunProgress&) = delete;

private:
  TPrintTableBase& FTable;
  TPrintProgressFactory FOld;
};

}  // namespace

int32_t ZoomFromText(std::string_view text) {
  const std::string t = TrimStr(text);
  int32_t zoom = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), zoom);
  if (ec != std::errc() || end != t.data() + t.size()) zoom = kMinZoom;
  return std::clamp(zoom, kMinZoom, kMaxZoom);
}

TPreviewLayout ComputePreviewLayout(int32_t screenDpi, double prate, int32_t devDpi, int32_t devW, int32_t devH,
                                    int32_t clientW, int32_t clientH) {
  TPreviewLayout l;
  l.Resolution = RoundInt(screenDpi / prate);
  const double b = devDpi > 0 ? static_cast<double>(l.Resolution) / devDpi : 1.0;
  l.Wid = std::max(1, RoundInt(devW * b));
  l.Hi = std::max(1, RoundInt(b * devH));
  l.ShowColCnt = RoundInt((clientW - 100 + 0.1 * l.Wid) / l.Wid);
  l.ShowRowCnt = RoundInt((clientH - 50 + 0.1 * l.Hi) / l.Hi);
  if (l.ShowColCnt < 2 || l.ShowRowCnt < 2) {
    l.ShowColCnt = l.ShowRowCnt = 1;
    l.Single = true;
    return l;
  }
  l.Single = false;
  l.Boxes.reserve(static_cast<size_t>(l.ShowRowCnt * l.ShowColCnt));
  for (int32_t r = 0; r < l.ShowRowCnt; ++r)
    for (int32_t c = 0; c < l.ShowColCnt; ++c) {
      const int32_t left = RoundInt(c * l.Wid * 1.1 + 50), top = RoundInt(r * l.Hi * 1.1 + 25);
      l.Boxes.push_back(TRect{left, top, left + l.Wid, top + l.Hi});
    }
  return l;
}

int32_t FitPageZoom(int32_t clientW, int32_t clientH, int32_t screenDpi, int32_t printerDpi, int32_t pageW,
                    int32_t pageH) {
  const double wid = clientW - 100, hi = clientH - 50;
  const double s = printerDpi > 0 ? static_cast<double>(screenDpi) / printerDpi : 1.0;
  if (pageW <= 0 || pageH <= 0) return 100;
  return RoundInt(std::min(wid / (pageW * s), hi / (s * pageH)) * 100);
}

// -- The model ----------------------------------------------------------------------------------

TPreviewModel::TPreviewModel() = default;
TPreviewModel::~TPreviewModel() = default;

void TPreviewModel::SetTable(TPrintTableBase* table) {
  FTable = table;
  FNote.clear();
  FLayoutValid = false;
  FPrintSucess = true;
  if (table) {
    table->Fpage = 1;
    table->FSubPage = 1;
    FPage = 1;
    FSubPage = 1;
  } else {
    FPage = 0;
    FSubPage = 1;
    FPageCount = 0;
  }
}

int32_t TPreviewModel::Zoom() const { return RoundInt(100 / FPrate); }

int32_t TPreviewModel::SetZoomText(std::string_view text) {
  const int32_t zoom = ZoomFromText(text);
  FPrate = 100.0 / zoom;
  return zoom;
}

std::string TPreviewModel::ToggleZoom() {
  const bool atFull = std::abs(FPrate - 1.0) < 1e-9;
  FPrate = atFull ? 2.0 : 1.0;
  if (FTable) FTable->FRate = atFull ? 0.5 : 1.0;
  return atFull ? "50" : "100";
}

int32_t TPreviewModel::FitZoom(int32_t clientW, int32_t clientH, int32_t screenDpi) {
  if (!FLayoutValid) LayoutTable();
  // Rounded down, so the page never comes out a pixel larger than the room.
  const int32_t fit = FitPageZoom(clientW, clientH, screenDpi, FDeviceDpi, FDeviceWidth, FDeviceHeight) - 1;
  return std::clamp(fit, kMinZoom, kMaxZoom);
}

ComPtr<IPrintDevice> TPreviewModel::MeasuringDevice() const {
  if (!FPrinter) throw Exception(kNoPrintDevice);
  return LayoutDevice ? LayoutDevice(FPrinter) : FPrinter;
}

// The table laid out on the preview's printer: its page setup's orientation, the device's page,
// the page count. The page boxes are worked out from the device's page size and resolution.
void TPreviewModel::LayoutTable() {
  ComPtr<IPrintDevice> device = MeasuringDevice();
  TCanvas* canvas = device->GetCanvas();
  TPageInfo setup;
  if (FTable) FTable->GetPageSetup(setup);
  else setup.LoadFromFile(Env()->PageSetupFile, 0);
  const TPageRange range = canvas ? setup.GetPageRange(*canvas) : setup.GetPageRange(device->GetPixelsPerInch());
  device->SetOrientation(range.ori);
  FDeviceDpi = canvas ? canvas->PixelsPerInch() : device->GetPixelsPerInch();
  FDeviceWidth = device->GetPageWidth();
  FDeviceHeight = device->GetPageHeight();
  if (FTable) {
    FTable->SetCanvas(device.Get(), FDeviceHeight, FDeviceWidth);
    FPageCount = FTable->ScanTable();
    SetPageBtn(FPage);
  } else {
    FPageCount = 0;
    SetPageBtn(0);
  }
  FLayoutValid = true;
}

void TPreviewModel::ReCalSize(int32_t clientW, int32_t clientH, int32_t screenDpi) {
  if (!FLayoutValid) LayoutTable();
  FLayout = ComputePreviewLayout(screenDpi, FPrate, FDeviceDpi, FDeviceWidth, FDeviceHeight, clientW, clientH);
  if (FTable) SetPageBtn(FPage);
}

// -- Paging -------------------------------------------------------------------------------------

TNavButtons TPreviewModel::SetPageBtn(int32_t n) {
  if (!FTable || n < 1 || n > FPageCount) {
    FButtons = {};
    return FButtons;
  }
  const int32_t subCount = FTable->GetSubPageCount(n);
  FButtons.Prev = n > 1 || FSubPage > 1;
  FButtons.Next = n < FPageCount || FSubPage < subCount;
  FButtons.First = FButtons.Prev;
  FButtons.Last = FButtons.Next;
  FPage = n;
  FTable->Fpage = n;
  FTable->FSubPage = FSubPage;
  return FButtons;
}

void TPreviewModel::First() {
  FSubPage = 1;
  SetPageBtn(1);
}

void TPreviewModel::Prev() {
  if (!FTable) return;
  if (FSubPage < 2) {
    if (FPage <= 1) return;
    FSubPage = FTable->GetSubPageCount(FPage - 1);
    SetPageBtn(FPage - 1);
  } else {
    --FSubPage;
    SetPageBtn(FPage);
  }
}

void TPreviewModel::Next() {
  if (!FTable) return;
  if (FSubPage < FTable->GetSubPageCount(FPage)) {
    ++FSubPage;
    SetPageBtn(FPage);
  } else if (FPage < FPageCount) {
    FSubPage = 1;
    SetPageBtn(FPage + 1);
  }
}

void TPreviewModel::Last() {
  if (!FTable || FPageCount < 1) return;
  FSubPage = FTable->GetSubPageCount(FPageCount);
  SetPageBtn(FPageCount);
}

std::optional<std::pair<int32_t, int32_t>> TPreviewModel::BoxPage(int32_t tag) const {
  if (!FTable || FPage < 1) return std::nullopt;
  int32_t page = FPage, sub = FSubPage;
  for (int32_t i = 0; i < tag && page <= FPageCount; ++i) {
    if (sub < FTable->GetSubPageCount(page)) {
      ++sub;
    } else {
      ++page;
      sub = 1;
    }
  }
  if (page > FPageCount) return std::nullopt;
  return std::make_pair(page, sub);
}

std::string TPreviewModel::StatusText() const {
  if (!FTable) return FNote.empty() ? kNoReportToPreview : FNote;
  return "打印预览第 " + std::to_string(FPage) + " 页，共 " + std::to_string(FPageCount) + " 页" +
         (FNote.empty() ? "" : "　" + FNote);
}

// -- Drawing ------------------------------------------------------------------------------------

QImage TPreviewModel::RenderPage(int32_t page, int32_t subPage, int32_t w, int32_t h) {
  w = std::max(w, 3);
  h = std::max(h, 3);
  const int dpi = std::max(FLayout.Resolution, 1);
  if (FImage.width() != w || FImage.height() != h || FImage.logicalDpiY() != dpi || !FCanvas) {
    // A new canvas only after the table was last bound to the old one for a page drawn here:
    // every drawing below binds the table first.
    FCanvas.reset();
    FImage = QImage(w, h, QImage::Format_RGB32);
    FImage.setDotsPerMeterX(std::lround(dpi / 0.0254));
    FImage.setDotsPerMeterY(std::lround(dpi / 0.0254));
    FCanvas = std::make_unique<TCanvas>(FImage);
  }
  FImage.fill(Qt::white);
  TCanvas& canvas = *FCanvas;
  const bool inRange = FTable && page >= 1 && page <= FPageCount;
  if (inRange && FPrintSucess && !FInPrinting) {
    try {
      ComPtr<TCanvasDevice> device(new TCanvasDevice(&canvas, w, h));
      FTable->SetCanvas(device.Get(), h, w);
      FTable->FontSize = RoundInt(FTable->FontSize * 0.95);
      FTable->PrintPage(0, page, subPage);
    } catch (const std::exception&) {
      FPrintSucess = false;
    }
  }
  // Without a table the empty page says why there is none (the note), where nothing else is.
  if (!FTable && !FNote.empty()) {
    const TFont old = canvas.Font();
    canvas.Font().Height = -std::clamp(w / 36, 12, 24);
    const int margin = w / 12;
    TRect r{margin, h / 8, w - margin, h - h / 8};
    // A path, which the lines keep whole as a code, breaks after a slash where it is too wide.
    std::string shown, line;
    for (size_t from = 0; from < FNote.size();) {
      const size_t slash = FNote.find('/', from);
      const size_t to = slash == std::string::npos ? FNote.size() : slash + 1;
      const std::string_view piece = std::string_view(FNote).substr(from, to - from);
      if (!line.empty() && canvas.TextWidth(line + std::string(piece)) > r.Right - r.Left) {
        shown += line + "\n";
        line.clear();
      }
      line += piece;
      from = to;
    }
    canvas.DrawText(shown + line, r, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    canvas.SetFont(old);
  }
  if (FTable && !FPrintSucess) {
    canvas.Brush().Color = clWhite;
    canvas.FillRect(TRect{0, 0, w, h});
    const TFont old = canvas.Font();
    canvas.Font().Height = -32;
    const TRect r{0, 0, w, h};
    const int tw = canvas.TextWidth(kBadTableDefinition);
    canvas.TextRect(r, (w - tw) / 2, (h - std::abs(canvas.Font().Height)) / 2, kBadTableDefinition);
    canvas.SetFont(old);
  }
  // The frame and its shadow.
  canvas.Pen().Color = clBlack;
  canvas.Pen().Width = 1;
  canvas.MoveTo(0, h - 2);
  canvas.LineTo(0, 0);
  canvas.LineTo(w - 2, 0);
  canvas.LineTo(w - 2, h - 2);
  canvas.LineTo(0, h - 2);
  canvas.MoveTo(2, h - 1);
  canvas.LineTo(w - 1, h - 1);
  canvas.LineTo(w - 1, 2);
  return FImage.copy();
}

// -- Printing and export ------------------------------------------------------------------------

bool TPreviewModel::Print(bool range, int32_t fromPage, int32_t toPage, int32_t copies) {
  if (!FTable) return false;
  FInPrinting = true;
  struct TEnd {
    TPreviewModel& M;
    ~TEnd() {
      M.FInPrinting = false;
      M.FLayoutValid = false;
    }
  } end{*this};
  TRunProgress progress(*FTable, RunProgress);
  TPrintRun run(FPrinter);
  run.ShowFailure = ShowPrintFailure;
  // The copies are one job (one file when printed to a file), each starting on a page of its own.
  const int32_t orientation = FTable->PageSetupOrientation();
  try {
    for (int32_t i = 0; i < std::max(copies, 1) && !run.Cancelled(); ++i) {
      run.NextTableInJob(orientation);
      FTable->Print(run, range, fromPage, toPage, false);
    }
    run.EndJob();
    return !run.Cancelled();
  } catch (const std::exception& e) {
    run.AbortJob();
    if (!ShowPrintFailure) throw;
    ShowPrintFailure(kPrintError + std::string(e.what()));
    return false;
  }
}

void TPreviewModel::InitialOnPrinter() {
  ComPtr<IPrintDevice> device = MeasuringDevice();
  FTable->SetCanvas(device.Get(), device->GetPageHeight(), device->GetPageWidth());
  FTable->Initial();
}

ComPtr<IPrintDevice> TPreviewModel::MakeDevice(TExportKind kind, const std::string& file, bool noPaged) {
  if (DeviceMaker) return DeviceMaker(kind, file, noPaged);
  // The device follows the printer page and settings as they stand when the export starts.
  const std::shared_ptr<const TPrintEnv> env = Env();
  if (kind == ekPdf) return ComPtr<IPrintDevice>(new TPdfEmfDevice(file, *env));
  return ComPtr<IPrintDevice>(new TExcelDevice(file, noPaged, *env));
}

// The export devices write their file here, right after the pages, so that a failure is seen
// while the export still runs.
void TPreviewModel::FinishDevice(IPrintDevice& device) {
  if (auto* pdf = dynamic_cast<TPdfEmfDevice*>(&device)) pdf->Finish();
  if (auto* excel = dynamic_cast<TExcelDevice*>(&device)) excel->Save();
}

bool TPreviewModel::ExportToFile(const std::string& fileName, TExportKind kind, const TRangeAsk& askRange) {
  if (!FTable) return false;
  FInPrinting = true;
  ComPtr<IPrintDevice> device;
  bool noPagedSet = false;
  // Whatever happens: the export device is dropped unfinished (it leaves no file then), the
  // table shows pages again and painting resumes.
  struct TRestore {
    TPreviewModel& M;
    ComPtr<IPrintDevice>& Device;
    bool& NoPaged;
    ~TRestore() {
      if (Device) {
        try {
          Device->Abort();
        } catch (...) {
        }
      }
      if (NoPaged) {
        try {
          M.FTable->SetExcelNoPaged(false);
          M.FTable->ClearAll();
          M.InitialOnPrinter();
          if (auto* grid = dynamic_cast<TGenGridPrintTbl*>(M.FTable)) grid->Context().Pages.Clear();
        } catch (...) {
        }
      }
      M.FInPrinting = false;
      M.FLayoutValid = false;
    }
  } restore{*this, device, noPagedSet};

  FTable->Head.Name = fileName;
  const std::optional<TOutputRange> range = askRange(kind == ekPdf ? "输出到PDF" : "输出到Excel");
  if (!range) return false;
  if (kind == ekPdf) {
    device = MakeDevice(ekPdf, fileName, false);
  } else {
    const bool noPaged = range->NoPage && !TextToBoolean(FTable->GetAttrib("PRINTFORCESPLTPAGE"));
    FTable->SetExcelNoPaged(noPaged);
    noPagedSet = noPaged;
    InitialOnPrinter();
    if (auto* grid = dynamic_cast<TGenGridPrintTbl*>(FTable)) grid->Context().Pages.Clear();
    device = MakeDevice(ekExcel, fileName, FTable->ExcelNoPaged());
    auto* excel = dynamic_cast<IExcelPrintDevice*>(device.Get());
    if (excel && Env()->Settings.OutExcelNumString) excel->SetNumDefaultFmt("@");
    if (auto* book = dynamic_cast<TExcelDevice*>(device.Get()); book && !FTable->TitleLabel.empty())
      excel_server::Check(book->ExcelFile().put_SheetNames(0, excel_server::CleanSheetName(FTable->TitleLabel)));
  }
  TRunProgress progress(*FTable, RunProgress);
  TPrintRun run(device);
  FTable->Print(run, !range->All, range->From, range->To, true);
  FinishDevice(*device);
  device = nullptr;
  return true;
}

std::string TPreviewModel::DefaultExportName(std::string_view activeCaption) const {
  const std::string stem = std::filesystem::path(std::string(activeCaption)).stem().string();
  std::string label;
  if (FTable)
    for (unsigned char c : FTable->TitleLabel)
      if (c > 32) label += static_cast<char>(c);
  return stem + "_" + label;
}

}  // namespace printman
