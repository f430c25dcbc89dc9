// The small helpers without a family of their own: dates, the string builder, the lock helper,
// the message-box service and its default.
#include <gtest/gtest.h>

#include <thread>

#include "base/core/text/DateHelpers.h"
#include "testsupport/RecordingUiServices.h"
#include "base/core/threads/RunLocked.h"
#include "base/core/streams/StringBuilderEx.h"
#include "testsupport/TestBindings.h"

// The settings are fixed values for Chinese, whatever the locale of the machine. The single M and
// d give dates without leading zeros, such as 2024-3-5.
TEST(DateHelpers, ChineseFormatSettings) {
  TFormatSettings fs = GetChsFormatSettings();
  EXPECT_EQ(fs.CodePage, 936);
  EXPECT_EQ(fs.ShortDateFormat, "yyyy-M-d");
  EXPECT_EQ(fs.ShortTimeFormat, "hh:mm");
  EXPECT_EQ(fs.LongTimeFormat, "hh:mm:ss");
  EXPECT_EQ(fs.DateSeparator, '-');
  EXPECT_EQ(fs.TimeSeparator, ':');
  EXPECT_EQ(fs.TimeAMString, "上午");
  EXPECT_EQ(fs.TimePMString, "下午");
}

// An hour has 3,600,000 ms, so the value starts again at 0 with each hour: 14:02:03.004 gives
// 120000 + 3000 + 4 = 123004. Two readings can be compared only within the same hour.
TEST(DateHelpers, TimeMSecCountsFromTheHour) {
  int32_t ms = GetTimeMSec();
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 3600000);
}

TEST(TStringBuilderEx, AppendsInOneBuffer) {
  TStringBuilderEx b;
  b.AppendStr("工程");
  b.AppendStr(std::string_view("ab\0c", 4));
  // A null pointer appends nothing. The length is then 6 bytes for the two Chinese characters and
  // 4 for the view, whose NUL counts like other bytes.
  b.AppendStr(static_cast<const char*>(nullptr));
  EXPECT_EQ(b.Length(), 10u);
  EXPECT_EQ(b.Text(), std::string("工程ab\0c", 10));
  b.Clear();
  EXPECT_EQ(b.Text(), "");
}

TEST(RunLocked, ReentersAndReleasesOnThrow) {
  std::recursive_mutex lock;
  // The inner call locks again on the same thread, which a recursive mutex allows and a plain one
  // does not.
  int value = RunLocked(lock, [&] { return RunLocked(lock, [] { return 7; }); });
  EXPECT_EQ(value, 7);
  EXPECT_THROW(RunLocked(lock, []() -> int { throw std::runtime_error("x"); }), std::runtime_error);
  // The lock is free again: another thread can take it.
  bool taken = false;
  // A second thread has to try, because this one could take a recursive mutex again even if it
  // were still held.
  std::thread other([&] { taken = lock.try_lock(); if (taken) lock.unlock(); });
  other.join();
  EXPECT_TRUE(taken);

  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Four threads adding 10000 each must reach 40000; an unprotected increment could lose some.
      for (int i = 0; i < 10000; ++i) RunLocked(lock, [&] { ++counter; });
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
}

TEST(UiServices, DefaultDeclinesAndFakeRecords) {
  // Without a bound service the answer comes from the buttons alone: No, OK or Cancel here. The
  // default is kept to compare with at the end.
  auto box = MessageBoxService();
  EXPECT_EQ(box->MessageBox("?", kCaptionConfirm, TMsgDlgButtons::mbYesNo, TMsgDlgType::mtConfirmation),
            TModalResult::mrNo);
  EXPECT_EQ(DefaultMessageBoxAnswer(TMsgDlgButtons::mbOK), TModalResult::mrOk);
  EXPECT_EQ(DefaultMessageBoxAnswer(TMsgDlgButtons::mbYesNoCancel), TModalResult::mrCancel);
  {
    TScopedBindings scope;
    auto fake = BindNew<BMessageBox, TRecordingMessageBox>();
    fake->QueueAnswer(TModalResult::mrYes);
    EXPECT_EQ(MessageBoxService()->MessageBox("a", kCaptionConfirm, TMsgDlgButtons::mbYesNo,
                                              TMsgDlgType::mtConfirmation),
              TModalResult::mrYes);
    // The one queued answer is used up, so the fake falls back to the default for these buttons,
    // Cancel.
    EXPECT_EQ(MessageBoxService()->MessageBox("b", kCaptionError, TMsgDlgButtons::mbOKCancel,
                                              TMsgDlgType::mtError),
              TModalResult::mrCancel);
    auto calls = fake->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].Caption, "错误");
  }
  EXPECT_EQ(MessageBoxService(), box);  // restored
}
