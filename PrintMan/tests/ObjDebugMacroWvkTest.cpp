// The print-macro host: a failing macro gets the host's error report and then the hint to
// define the table again; PreViewing starts off.
#include <gtest/gtest.h>

#include "PrintMan/preview/ObjDebugMacroWvk.h"
#include "macro/lang/Macro.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

TEST(ObjDebugMacroWvk, AMacroErrorAlsoAsksToDefineTheTableAgain) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  TObjDebugMacro_Wvk host;
  EXPECT_FALSE(host.PreViewing());
  TMacro macro;
  host.DoMacError(macro);
  const auto calls = box->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Text.rfind("运行错误:", 0), 0u);
  EXPECT_EQ(calls[1].Text, "表格定义错误，请用打印预览重新定义！");
  host.SetPreViewing(true);
  EXPECT_TRUE(host.PreViewing());
}
