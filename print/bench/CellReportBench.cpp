// A cell report of 10^4 lines in three columns of Chinese text printed by the print driver to
// a canvas device (A4 at 150 dpi), against the floor: the same head cells, texts, lines and page
// numbers drawn straight through the canvas. The report's pages are laid out here with a plain
// fixed-height line layout (head on every page, one line per added line, a grid line under
// each), so what is measured is the print driver, the page geometry, header and footer
// translation, head-cell drawing and the device's text in rectangles. On a busy machine compare
// the two with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <QImage>

#include "print/bench/CellReportSetup.h"
#include "print/devices/PrintRun.h"
#include "print/tables/PrintTable.h"
#include "print/devices/PrintUnits.h"

namespace {

constexpr int kLines = print_bench::kReportLines;
constexpr int kDpi = 150;
constexpr int kPageW = 1240, kPageH = 1754;  // A4 at 150 dpi

using print_bench::LineText;
using print_bench::TBenchSetup;

// The report: three columns, the lines added as a report script adds them, laid out at a fixed
// line height below the head on every page.
class TBenchReport : public TPrintTable {
public:
  TBenchReport() : TPrintTable(nullptr) {
    Add(24, ftLeft, 1, {}, "项目编码");
    Add(64, ftLeft, 0, {}, "项目名称");
    Add(32, ftRight, 2, {}, "金额(元)");
    for (int i = 0; i < kLines; ++i) AddLine(LineText(i), 0, 0, {});
  }

  int32_t ScanTable() override {
    SizeTitle();
    LineHi = static_cast<int32_t>(print_units::Round(7 * TextHi / 4));
    FHead = 0;
    for (const auto& c : Cells) FHead = std::max(FHead, c->top + c->height);
    FPerPage = std::max(1, (FPageHeight - FHead) / LineHi);
    const int32_t pages = (AddedLineCount() + FPerPage - 1) / FPerPage;
    EnsurePageSlots(pages);
    for (int32_t p = 0; p <= pages; ++p) PageStarts[static_cast<size_t>(p)] = std::min(p * FPerPage, AddedLineCount());
    return pages;
  }

  void PrintPage(int32_t top, int32_t page, int32_t subPage) override {
    PageNum = page;
    SubPageNum = subPage;
    ReLoadTable(page, subPage);
    ApplyHeaderFooterDefs();
    IPrintDevice& device = *GetDevice();
    device.GetFont().Height = FontSize;
    for (const auto& c : Cells) c->Draw(device, GetPageTop() + top, GetPageLeft(), false, LineWidths());
    int32_t y = top + FHead;
    const int32_t first = PageStarts[static_cast<size_t>(page - 1)], next = PageStarts[static_cast<size_t>(page)];
    device.GetPen().Width = SinglePenWidth();
    for (int32_t i = first; i < next; ++i) {
      const std::vector<std::string>& texts = AddedLine(i);
      for (size_t f = 0; f < Fields.size(); ++f) DrawCellText(*Fields[f], LineHi, y, texts[f]);
      y += LineHi;
      DevMoveTo(0, y);
      DevLineTo(Tablewidth, y);
    }
    for (const auto& f : Fields) {
      DevMoveTo(f->Left, top + FHead);
      DevLineTo(f->Left, y);
    }
    DevMoveTo(Tablewidth, top + FHead);
    DevLineTo(Tablewidth, y);
  }

  int32_t FHead = 0, FPerPage = 0;
};

struct TPage {
  QImage Image{kPageW, kPageH, QImage::Format_RGB32};
  TPage() {
    Image.setDotsPerMeterX(qRound(kDpi / 0.0254));
    Image.setDotsPerMeterY(qRound(kDpi / 0.0254));
  }
};

void BM_CellReportToCanvas(benchmark::State& state) {
  TBenchSetup setup;
  TPage page;
  TCanvas canvas(page.Image);
  TBenchReport report;
  ComPtr<TCanvasDevice> device(new TCanvasDevice(&canvas, kPageW, kPageH));
  TPrintRun run{ComPtr<IPrintDevice>(device.Get())};
  for (auto _ : state) report.Print(run, false, 0, 0, true);
  state.counters["pages"] = report.PageCount;
  state.counters["lines_per_s"] = benchmark::Counter(double(kLines) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CellReportToCanvas)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same report drawn straight through the canvas with the geometry the table
// worked out: each text put at its place with one TextOut (measured first only where its
// alignment needs the width), the same lines, the same page numbers.
void BM_CellReportCanvasFloor(benchmark::State& state) {
  TBenchSetup setup;
  TPage page;
  TCanvas canvas(page.Image);
  TBenchReport report;
  ComPtr<TCanvasDevice> device(new TCanvasDevice(&canvas, kPageW, kPageH));
  report.SetCanvas(device.Get(), kPageH, kPageW);
  const int32_t pages = report.ScanTable();
  const int32_t left = report.PageLeft(), top = report.PageTop(), lineHi = report.LineHi;
  const int32_t pen = report.SinglePenWidth(), fontSize = report.FontSize;
  std::vector<std::vector<std::string>> lines;
  for (int i = 0; i < kLines; ++i) lines.push_back(report.AddedLine(i));
  const int h = -fontSize, inset = h / 4;
  // The text's place in a cell rectangle, vertically centred.
  auto put = [&](const std::string& text, int l, int t, int w, int hi, TFieldAlign align) {
    const int x = align == ftLeft ? inset
                  : align == ftMid ? (w - canvas.TextWidth(text)) / 2
                                   : w - canvas.TextWidth(text) - inset;
    canvas.TextOut(l + x, t + (hi - h) / 2, text);
  };
  for (auto _ : state) {
    for (int32_t p = 1; p <= pages; ++p) {
      canvas.Font().Height = fontSize;
      canvas.Brush().Style = bsClear;
      for (const auto& c : report.Cells) {
        canvas.Pen().Width = pen;
        const int l = left + c->left, t = top + c->top, r = l + c->width, b = t + c->height;
        canvas.Line(l, t, l, b);
        canvas.Line(l, t, r, t);
        if (c->bdtRight != btNone) canvas.Line(r, t, r, b);
        put(c->text, l, t, c->width, c->height, ftMid);
      }
      int y = top + report.FHead;
      canvas.Pen().Width = pen;
      for (int32_t i = report.PageStarts[p - 1]; i < report.PageStarts[p]; ++i) {
        for (size_t f = 0; f < report.Fields.size(); ++f) {
          const TDataField& field = *report.Fields[f];
          put(lines[static_cast<size_t>(i)][f], left + field.Left, y, field.Width, lineHi, field.Align);
        }
        y += lineHi;
        canvas.Line(left, y, left + report.Tablewidth, y);
      }
      for (const auto& f : report.Fields) canvas.Line(left + f->Left, top + report.FHead, left + f->Left, y);
      canvas.Line(left + report.Tablewidth, top + report.FHead, left + report.Tablewidth, y);
      canvas.Font().SetSize(9);
      const std::string number = "第" + std::to_string(p) + "/" + std::to_string(pages) + "页";
      canvas.TextOut(left + (report.PageWidth() - canvas.TextWidth(number)) / 2, kPageH - 59, number);
    }
  }
  state.counters["pages"] = pages;
  state.counters["lines_per_s"] = benchmark::Counter(double(kLines) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CellReportCanvasFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
