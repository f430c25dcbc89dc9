// The batch request and its edge: what ProcessBatchRequest reads from the process. (That
// nothing below the edge reads them is checked by structure/BatchStructureTest.cpp.)
#include <gtest/gtest.h>

#include "BatchTestSupport.h"
#include "PrintMan/batch/BatchRequest.h"
#include "base/core/settings/SettingsFuncs.h"
#include "base/core/settings/SysIni.h"
#include "platform/ScopeExit.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

namespace {

// -- The edge -------------------------------------------------------------------------------------

class TNamingHost : public IBatchMacroHost {
public:
  // The test needs the host's address and not its macros, so both answers can be false.
  bool HasFunction(std::string_view) override { return false; }
  bool CallFunc(std::string_view, const std::vector<Variant>&, Variant&) override { return false; }
};

// Two cases go through the setting stores. The first uses the same values that the exit block
// writes back and the second differs from it in each field, so a value that is fixed in the code
// or read from a wrong key shows up in at least one of them.
TEST(BatchRequest, TheEdgeReadsSettingsOnce) {
  struct Case {
    bool numText;
    int32_t rightLen;
    bool label;
    bool labelRight;
    int32_t rightWid;
  };
  // The settings live outside the test body, so fixed values are written back when the scope ends,
  // also when a check has failed.
  auto restore = platform::ScopeExit([] {
    RegSysIni().WriteBoolean("System\\Print", "OutExcelNumString", true);
    RegSysIni().WriteInteger("System\\Print", "SheetNameRightLen", 3);
    SysIni().WriteBoolean("SYSTEM", "PrintLabel", false);
    SysIni().WriteBoolean("SYSTEM", "PrintLabelRight", false);
    SysIni().WriteInteger("SYSTEM", "TBRRIGHTWID", 12);
  });
  for (const Case& c : {Case{true, 3, false, false, 12}, Case{false, 5, true, true, 20}}) {
    RegSysIni().WriteBoolean("System\\Print", "OutExcelNumString", c.numText);
    RegSysIni().WriteInteger("System\\Print", "SheetNameRightLen", c.rightLen);
    SysIni().WriteBoolean("SYSTEM", "PrintLabel", c.label);
    SysIni().WriteBoolean("SYSTEM", "PrintLabelRight", c.labelRight);
    SysIni().WriteInteger("SYSTEM", "TBRRIGHTWID", c.rightWid);
    const TBatchRequest request = ProcessBatchRequest("/out/a.pdf", btPdf, bmPerReport);
    // One joined string checks three fields: btPdf counts as 1 and bmPerReport as 2.
    EXPECT_EQ(request.Path + "|" + std::to_string(request.Target) + "|" + std::to_string(request.Mode), "/out/a.pdf|1|2");
    EXPECT_EQ(request.Settings.ExcelNumText, c.numText);
    EXPECT_EQ(request.Settings.SheetNameRightLen, c.rightLen);
    EXPECT_EQ(request.Settings.PrintLabel, c.label);
    // The stored flag is a boolean but the request holds a number: true arrives as 2, false as 0.
    EXPECT_EQ(request.Settings.PrintLabelRight, c.labelRight ? 2 : 0);
    EXPECT_EQ(request.Settings.TbrRightWid, c.rightWid);
    // A setting changed after the request was made does not reach the run.
    RegSysIni().WriteInteger("System\\Print", "SheetNameRightLen", c.rightLen + 1);
    EXPECT_EQ(request.Settings.SheetNameRightLen, c.rightLen);
  }
}

TEST(BatchRequest, TheEdgeTakesTheBoundServices) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  auto host = std::make_shared<TNamingHost>();
  // The factory captures the shared pointer, so the request's host can be compared by address with
  // the one made above.
  Bindings().Bind<BBatchMacroHost>([host] { return host; });
  Bindings().Bind<BWorkingSetProbe>([] { return int64_t{4321}; });
  auto unbind = platform::ScopeExit([] {
    Bindings().Unbind<BBatchMacroHost>();
    Bindings().Unbind<BWorkingSetProbe>();
  });
  const TBatchRequest request = ProcessBatchRequest("", btPrinter, bmMerged);
  EXPECT_EQ(request.Host.get(), host.get());
  // ASSERT and not EXPECT, because the next line calls the member and an empty callable must not
  // be called.
  ASSERT_TRUE(request.WorkingSetProbe);
  EXPECT_EQ(request.WorkingSetProbe(), 4321);
  ASSERT_TRUE(request.Progress);
  EXPECT_NE(request.Progress(), nullptr);
  EXPECT_NE(request.Devices, nullptr);
  ASSERT_TRUE(request.Inform);
  // Inform has to end in the bound message box, with the text unchanged and the information type.
  request.Inform(kMsgNoReportsTicked);
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_EQ(box->Calls()[0].Text, kMsgNoReportsTicked);
  EXPECT_EQ(box->Calls()[0].Type, TMsgDlgType::mtInformation);
}

}  // namespace
