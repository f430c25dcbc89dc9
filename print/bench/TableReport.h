// The report the print benchmarks draw: 200 pages of a table of 40 rows x 8 columns of
// Chinese text and numbers, with lines between the cells, in printer dots at 600 dpi.
#pragma once

#include <string>

#include "print/devices/PrintDevice.h"

namespace print_bench {

inline constexpr int kPages = 200, kRows = 40, kCols = 8;

inline void DrawReport(IPrintDevice& device) {
  const int left = 300, top = 400, rowH = 150, colW = 540;
  const char* names[] = {"挖一般土方", "混凝土垫层", "砖基础", "现浇构件钢筋", "矩形柱", "有梁板"};
  device.SetTitle("分部分项工程量清单与计价表");
  device.BeginDoc();
  for (int page = 0; page < kPages; ++page) {
    if (page > 0) device.NewPage();
    device.SetFont("", 0, -60);
    device.SetPenWidth(1);
    for (int r = 0; r <= kRows; ++r) {
      device.MoveTo(left, top + r * rowH);
      device.LineTo(left + kCols * colW, top + r * rowH);
    }
    for (int c = 0; c <= kCols; ++c) {
      device.MoveTo(left + c * colW, top);
      device.LineTo(left + c * colW, top + kRows * rowH);
    }
    for (int r = 0; r < kRows; ++r) {
      int n = page * kRows + r;
      for (int c = 0; c < kCols; ++c) {
        TRect cell{left + c * colW, top + r * rowH, left + (c + 1) * colW - 1, top + (r + 1) * rowH - 1};
        std::string text = c == 0   ? std::to_string(n + 1)
                           : c < 3 ? std::string(names[(n + c) % 6])
                           : c == 3 ? "m3"
                                    : std::to_string((n * 37 + c * 101) % 100000) + ".25";
        device.TextRect(text, cell, c < 3 ? ftLeft : ftRight, ftCenter, false, false);
      }
    }
  }
  device.EndDoc();
}

}  // namespace print_bench
