#include "base/core/services/UiServices.h"

#include <gtest/gtest.h>

#include "base/core/threads/MainThreadDispatcher.h"
#include "testsupport/RecordingUiServices.h"

namespace {

TEST(RunMsgWindow, DefaultWindowNobodySees) {
  std::unique_ptr<IRunMsgWindow> window = RunMsgWindowService()->CreateRunMsgWindow();
  ASSERT_NE(window, nullptr);
  window->SetName("正在运行");
  window->SetMax(10);
  window->SetProgress(3);
  EXPECT_FALSE(window->Visible());  // created hidden
  window->Show();
  EXPECT_TRUE(window->Visible());   // and never stopped
  // Setting the message line processes pending events.
  TRecordingProcessEventsGuard pump;
  window->SetMsg("已经完成");
  EXPECT_EQ(pump->Count(), 1);
}

TEST(RunMsgWindow, RecordingWindows) {
  TRecordingRunMsgWindowsGuard windows;
  TRecordingProcessEventsGuard pump;
  {
    std::unique_ptr<IRunMsgWindow> window = RunMsgWindowService()->CreateRunMsgWindow();
    window->SetName("导出");
    window->SetMax(5);
    window->Show();
    window->SetProgress(2);
    window->SetMsg("第一步");
    window->SetMsg("第二步");
    EXPECT_TRUE(window->Visible());
    windows->ClickCancel(0);  // the stop button hides the window
    EXPECT_FALSE(window->Visible());
  }
  auto states = windows->Windows();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0]->Name, "导出");
  EXPECT_EQ(states[0]->Max, 5);
  EXPECT_EQ(states[0]->Progress, 2);
  EXPECT_EQ(states[0]->Msgs, (std::vector<std::string>{"第一步", "第二步"}));
  EXPECT_EQ(states[0]->ShowCount, 1);
  EXPECT_TRUE(states[0]->Freed);
  EXPECT_EQ(pump->Count(), 2);
}

TEST(ProcessEvents, RecordingPumpRunsItsAction) {
  TRecordingProcessEventsGuard pump;
  int runs = 0;
  pump->SetAction([&] { ++runs; });
  ProcessPendingEvents();
  ProcessPendingEvents();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(pump->Count(), 2);
}

}  // namespace
