// The cell report of the layout tests: three 20-quarter columns "甲", "乙", "丙" (left,
// centred, right), the title "工程", the bottom-left text "编制", and no records of its own, so
// its lines are the lines a test adds. It works from the print environment of the stores as
// they are when it is made (the tests' page-setup file and system folder).
#pragma once

#include "print/devices/PrintEnvStores.h"
#include "print/tables/PrintTable.h"

namespace print_test {

class TLinesTable : public TPrintTable {
public:
  TLinesTable() : TPrintTable(nullptr) {
    Add(20, ftLeft, 1, "a", "甲");
    Add(20, ftMid, 0, "b", "乙");
    Add(20, ftRight, 2, "c", "丙");
    title = "工程";
    botb1 = "编制";
    SetPrintEnv(PrintEnvFromStores());
  }
  int32_t GetRecCount() override { return 0; }
};

}  // namespace print_test
