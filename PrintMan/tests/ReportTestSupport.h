// What the tests of the grid report share: a report with handy accessors, a recording warning
// box, and the report's registration with the class registry (undo needs it).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testsupport/TestBindings.h"
#include "PrintMan/reports/GenReportBase.h"
#include "PrintMan/PrintManModule.h"
#include "base/core/services/UiServices.h"
#include "doc/model/ObjManager.h"

namespace report_test {

// Records every warning box and answers as if the user confirmed.
class TRecordingWarningBox : public IWarningBoxService {
public:
  void ShowWarningMsg(const std::string& text, int32_t) override { Texts.push_back(text); }
  bool ShowMsgEx(const std::string& text) override {
    Texts.push_back(text);
    return true;
  }
  std::vector<std::string> Texts;
};

// Registers the report's class once per test program.
inline void RegisterReportClass() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterPrintManPages(GlobalObjManager()); });
}

// Every cell's entry, row by row, as "A1=..." lines for the cells that have one.
inline std::string Entries(const TGenReportBase& report) {
  std::string out;
  for (int r = 1; r <= const_cast<TGenReportBase&>(report).RowCount(); ++r)
    for (int c = 1; c <= const_cast<TGenReportBase&>(report).ColCount(); ++c)
      if (const printman::TCell* cell = report.GetCell(c, r); cell && !cell->Express().empty())
        out += printman::CellName(c, r) + "=" + cell->Express() + "\n";
  return out;
}

// The merge data of a cell as "OftTop,OftLeft,ExtRows,ExtCols".
inline std::string MergeOf(const TGenReportBase& report, int col, int row) {
  const printman::TCell* cell = report.GetCell(col, row);
  if (!cell) return "none";
  const TCellStyle& s = cell->Style();
  return std::to_string(s.OftTop) + "," + std::to_string(s.OftLeft) + "," + std::to_string(s.ExtRows) + "," +
         std::to_string(s.ExtCols);
}

// True when every covered cell points to an origin whose area covers it, and every cell of an
// origin's area points back to it.
inline ::testing::AssertionResult MergesConsistent(TGenReportBase& report) {
  for (int r = 1; r <= report.RowCount(); ++r) {
    for (int c = 1; c <= report.ColCount(); ++c) {
      const printman::TCell* cell = report.GetCell(c, r);
      if (!cell) continue;
      const TCellStyle& s = cell->Style();
      if (s.IsCovered()) {
        const printman::TCell* origin = report.GetCell(c + s.OftLeft, r + s.OftTop);
        if (!origin || !origin->IsExtCell() || r > r + s.OftTop + origin->Style().ExtRows ||
            c > c + s.OftLeft + origin->Style().ExtCols)
          return ::testing::AssertionFailure() << printman::CellName(c, r) << " points to no origin covering it";
      }
      if (!cell->IsExtCell()) continue;
      for (int rr = r; rr <= r + s.ExtRows; ++rr) {
        for (int cc = c; cc <= c + s.ExtCols; ++cc) {
          if (rr == r && cc == c) continue;
          const printman::TCell* covered = report.GetCell(cc, rr);
          if (!covered || covered->Style().OftTop != r - rr || covered->Style().OftLeft != c - cc)
            return ::testing::AssertionFailure() << printman::CellName(cc, rr) << " does not point to "
                                                 << printman::CellName(c, r);
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace report_test
