// Feeds arbitrary bytes to the report template readers: the first byte chooses the cell grid
// report (".GPT", even) or the user-defined report template (".pRpt"/".uRpt", odd), the rest is
// the file. What loads is written again, so a template read into an inconsistent state shows.
// Any outcome but a clean result or a raised exception is a finding.
// With LUMTREX_FUZZ_WRITE_SEEDS=<folder> in the environment the program writes its seed inputs
// (templates made by the program's own writers) into that folder and ends.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <memory>
#include <string>

#include "base/core/streams/MemoryStreams.h"
#include "PrintMan/reports/GenReportBase.h"
#include "PrintMan/reports/OptionRecs.h"
#include "PrintMan/reports/UserDefReport.h"
#include "testsupport/FuzzSeeds.h"

namespace {

void WriteSeed(const std::string& folder, const char* name, char kind, const TGenReportBase& report) {
  TMemoryStream s;
  report.SaveToStream(s);
  std::ofstream(folder + "/" + name, std::ios::binary) << kind << s.View();
}

void WriteSeeds(const std::string& folder) {
  TGenReportBase grid(nullptr);
  grid.SetCellValue(1, 1, "项目");
  grid.SetCellValue(2, 1, "2");
  grid.SetCellValue(3, 1, "=B1*3");
  grid.GetCell(3, 1)->SetFormat(".##");
  grid.StoreColSize(2, 120);
  WriteSeed(folder, "grid_report.GPT", '\0', grid);
  printman::TUserDefReportBase user(nullptr);
  user.SetRowCount(3);
  user.SetColCount(4);
  user.SetCellValue(1, 1, "[名称]");
  user.RowRpt(2)->DataSource = "Items.Item";
  user.RowRpt(2)->Level = 1;
  user.Title = "分部分项工程量清单";
  user.FunName = "GETDATA";
  auto option = std::make_unique<printman::TOptionTblRec>();
  option->VarName = "rate";
  user.AttribItems.AddItem(std::move(option));
  auto range = std::make_unique<printman::TCellRangeRpt>();
  range->Top = range->Bottom = 2;
  range->Left = 2;
  range->Right = 4;
  range->DataSource = "VqDataPacket.Items.Item";
  user.RangeDefs.AddItem(std::move(range));
  WriteSeed(folder, "user_report.uRpt", '\1', user);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] % 2 == 0) {
    TGenReportBase report(nullptr);
    testing_support::LoadFuzzBytesAndSave(report, data + 1, size - 1);
  } else {
    printman::TUserDefReportBase report(nullptr);
    testing_support::LoadFuzzBytesAndSave(report, data + 1, size - 1);
  }
  return 0;
}
