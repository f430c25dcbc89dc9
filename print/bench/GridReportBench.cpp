// A script-built report of 1,000 pages (three columns, title, top texts, head, bottom, page
// totals) paginated and printed by the grid print table to a canvas device (A4 at 150 dpi),
// against the floor: the same finished cells (rectangles, borders, texts) drawn straight
// through the canvas. Each run of the first lays the pages out again. On a busy machine compare
// the two with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <QImage>
#include <fstream>

#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "platform/text/CodePage.h"
#include "print/devices/PrintRun.h"
#include "print/tables/GenGridPrintTbl.h"
#include "print/devices/PrintUnits.h"
#include "testsupport/TestFolders.h"

namespace {

constexpr int kGridDpi = 150;
constexpr int kGridPageW = 1240, kGridPageH = 1754;  // A4 at 150 dpi
constexpr int kTargetPages = 1000;

const char* const kNames[] = {"挖一般土方", "现浇混凝土矩形柱", "砖基础", "现浇构件钢筋",
                              "有梁板", "块料楼地面", "墙面一般抹灰", "木质门安装"};

class TGridBenchSetup {
public:
  TGridBenchSetup() : FOldIni(SysIni().IniFileName), FOldSystem(SysDir().System()) {
    SysIni().IniFileName = FUser.Root / "X.INI";
    SysDir().SetSystem(FUser.Root.Path() + "/");
    const std::string text = "[PRINTER0]\r\nTOP=1.5\r\nBOTTOM=1.5\r\nLEFT=1.5\r\nRIGHT=1.5\r\nRATE=100\r\n";
    std::ofstream(FUser.Root / "X_PD.ini", std::ios::binary) << platform::Utf8ToCp936(text);
  }
  ~TGridBenchSetup() {
    SysIni().IniFileName = FOldIni;
    SysDir().SetSystem(FOldSystem);
  }

private:
  testing_support::TempUserFolders FUser;
  std::string FOldIni, FOldSystem;
};

Variant Call(TPrnTable& t, const std::string& name, TVarList args = {}) {
  Variant v;
  t.ExpGetFunc(name, args, v);
  return v;
}

// The report as its script builds it; `rows` body rows.
void BuildReport(TPrnTable& t, int rows) {
  Call(t, "ADDFIELD", {1, 24, "L", 1, "项目编码"});
  Call(t, "ADDFIELD", {2, 64, "L", 0, "项目名称"});
  Call(t, "ADDFIELD", {3, 32, "R", 2, "金额(元)"});
  Call(t, "SETTITLE", {"分部分项工程量清单"});
  Call(t, "SETTOP", {"工程名称:教学楼", "第%页码%页 共%总页数%页"});
  Call(t, "SETBOTTOM", {"编制人:", "复核人:"});
  Call(t, "SETPAGETOTAL", {true});
  Call(t, "ADDTOTALCOL", {2, 2});
  Call(t, "STARTPRINT", {true});
  for (int i = 0; i < rows; ++i)
    t.AddLine("0101" + std::to_string(100000 + i) + "|" + kNames[i % 8] + "(第" + std::to_string(i % 97) + "段)|" +
                  std::to_string((i * 37) % 100000) + ".25",
              0);
  t.EndPrint();
}

struct TGridPage {
  QImage Image{kGridPageW, kGridPageH, QImage::Format_RGB32};
  TGridPage() {
    Image.setDotsPerMeterX(qRound(kGridDpi / 0.0254));
    Image.setDotsPerMeterY(qRound(kGridDpi / 0.0254));
  }
};

// Body rows per page of this layout, found once with a small report.
int RowsFor1000Pages(TGenGridPrintTbl& probe, IPrintDevice* device) {
  BuildReport(probe.Context(), 200);
  probe.SetCanvas(device, kGridPageH, kGridPageW);
  probe.ScanTable();
  int perPage = 0;
  for (const auto& r : probe.Context().Pages.Page(0)->CellList) perPage += r->PageType == prtBody;
  return (perPage - 1) * kTargetPages;  // one row of each page is its total
}

// The page, canvas, device and the report of 1,000 pages both runs share.
struct TBench {
  TGridBenchSetup Setup;
  TGridPage Page;
  TCanvas Canvas{Page.Image};
  ComPtr<TCanvasDevice> Device{new TCanvasDevice(&Canvas, kGridPageW, kGridPageH)};
  TGenGridPrintTbl Probe{nullptr};
  int Rows = RowsFor1000Pages(Probe, Device.Get());
  TGenGridPrintTbl Report{nullptr};
  TBench() { BuildReport(Report.Context(), Rows); }
};

void BM_GridReportToCanvas(benchmark::State& state) {
  TBench b;
  TGenGridPrintTbl& report = b.Report;
  const int rows = b.Rows;
  TPrintRun run{ComPtr<IPrintDevice>(b.Device.Get())};
  for (auto _ : state) {
    report.Context().Pages.ClearItems();
    report.Print(run, false, 0, 0, true);
  }
  state.counters["pages"] = report.PageCount;
  state.counters["rows"] = rows;
}
BENCHMARK(BM_GridReportToCanvas)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the finished cells drawn straight through the canvas with the geometry the table
// uses: per cell its borders as lines and its text put in its rectangle with one TextOut.
void BM_GridReportCanvasFloor(benchmark::State& state) {
  TBench b;
  TCanvas& canvas = b.Canvas;
  TGenGridPrintTbl& report = b.Report;
  const int rows = b.Rows;
  IPrintDevice* device = b.Device.Get();
  report.SetCanvas(device, kGridPageH, kGridPageW);
  const int32_t pages = report.ScanTable();
  const double unit = report.TextWid / report.BaseFont();
  const int pen = report.SinglePenWidth(), fontSize = report.FontSize;
  std::vector<int> X, Y;
  const int h = -fontSize, inset = h / 4;
  for (auto _ : state) {
    for (int32_t n = 0; n < pages; ++n) {
      const TPrnPage& p = *report.Context().Pages.Page(n);
      X.assign(1, report.PageLeft());
      for (int32_t c = 1; c <= p.ColCount(); ++c) X.push_back(X.back() + static_cast<int>(print_units::Round(p.GetColWidth(c) * unit)));
      Y.assign(1, report.PageTop());
      for (int32_t r = 1; r <= p.RowCount(); ++r) Y.push_back(Y.back() + static_cast<int>(print_units::Round(p.GetRowHeight(r) * unit)));
      canvas.Font().Height = fontSize;
      canvas.Brush().Style = bsClear;
      canvas.Pen().Width = pen;
      for (int32_t r = 1; r <= p.RowCount(); ++r)
        for (int32_t c = 1; c <= p.ColCount(); ++c) {
          const TCell& cell = *p.GetCell(c, r);
          if (cell.IsCombine()) continue;
          TRect rect{X[static_cast<size_t>(c - 1)], Y[static_cast<size_t>(r - 1)],
                     X[static_cast<size_t>(std::min(c + cell.Style.ExtCols, p.ColCount()))],
                     Y[static_cast<size_t>(std::min(r + cell.Style.ExtRows, p.RowCount()))]};
          const TCellStyle& s = cell.Style;
          if (s.BLeft == grid::btSingle || s.BLeft == grid::btDouble) canvas.Line(rect.Left, rect.Top, rect.Left, rect.Bottom);
          if (s.BRight == grid::btSingle || s.BRight == grid::btDouble) canvas.Line(rect.Right, rect.Top, rect.Right, rect.Bottom);
          if (s.BTop == grid::btSingle || s.BTop == grid::btDouble) canvas.Line(rect.Left, rect.Top, rect.Right, rect.Top);
          if (s.BBottom == grid::btSingle || s.BBottom == grid::btDouble) canvas.Line(rect.Left, rect.Bottom, rect.Right, rect.Bottom);
          // The text at its place with one TextOut, measured first only where its alignment
          // needs the width (the report's texts fit their cells on one line).
          if (cell.Value.empty()) continue;
          const int w = rect.Right - rect.Left;
          const int x = s.Horz == halLeft ? inset
                        : s.Horz == halCenter ? (w - canvas.TextWidth(cell.Value)) / 2
                                              : w - canvas.TextWidth(cell.Value) - inset;
          canvas.TextOut(rect.Left + x, rect.Top + (rect.Bottom - rect.Top - h) / 2, cell.Value);
        }
    }
  }
  state.counters["pages"] = pages;
  state.counters["rows"] = rows;
}
BENCHMARK(BM_GridReportCanvasFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
