// The program's dispatch: an exception escaping a queued call, a button's guarded handler reached
// by a real mouse click, or a handler throwing something that is no exception class is logged and
// shown in the error box; the program goes on and the next event runs. A guarded slot takes the
// signal's arguments as its callable does.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "base/ui/SafeApplication.h"
#include "base/ui/kit/GuardedSlot.h"
#include "platform/Exception.h"
#include "testsupport/LevelRecordingLog.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

TEST(SafeApplication, ExceptionsEscapingHandlersAreLoggedAndShown) {
  EnsureQtApp();
  ASSERT_NE(qobject_cast<TSafeApplication*>(qApp), nullptr) << "tests run the program's own dispatch";
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  ComPtr<TLevelRecordingLog> log(new TLevelRecordingLog);
  Bindings().Bind<BLogServer>(ComPtr<ILogServer>(log.Get()));

  bool after = false;
  QTimer::singleShot(0, qApp, [] { throw Exception("队列中的调用失败"); });
  QTimer::singleShot(0, qApp, [] { throw 42; });
  QTimer::singleShot(0, qApp, [&] { after = true; });
  QPushButton button(QStringLiteral("按钮"));
  // The handler's exception stops in its guard, before Qt's frames (the sanitizer run shows that
  // nothing of the click is lost on the way).
  QObject::connect(&button, &QPushButton::clicked, Guarded([] { throw Exception("按钮的命令失败"); }));
  button.show();
  QTest::mouseClick(&button, Qt::LeftButton);
  for (int i = 0; i < 20 && !after; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(after) << "the events after a failing one still run";

  std::vector<std::string> texts;
  for (const TRecordingMessageBox::TCall& call : boxes->Calls()) {
    texts.push_back(call.Text);
    EXPECT_EQ(call.Caption, "错误");
    EXPECT_EQ(call.Type, TMsgDlgType::mtError);
    EXPECT_EQ(call.Buttons, TMsgDlgButtons::mbOK);
  }
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"按钮的命令失败", "未知错误", "队列中的调用失败"}));
  int errors = 0;
  for (const TLevelRecordingLog::TEntry& e : log->Entries()) errors += e.Level == llError ? 1 : 0;
  EXPECT_EQ(errors, 3) << "each one is logged";
}

namespace {

struct TIndexRecorder {
  std::vector<int> Seen;
  void Take(int index) {
    if (index < 0) throw Exception("没有选中的项");
    Seen.push_back(index);
  }
};

}  // namespace

TEST(SafeApplication, GuardedSlotsTakeTheSignalsArguments) {
  EnsureQtApp();
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  ComPtr<TLevelRecordingLog> log(new TLevelRecordingLog);
  Bindings().Bind<BLogServer>(ComPtr<ILogServer>(log.Get()));

  QComboBox combo;
  combo.addItems({QStringLiteral("甲"), QStringLiteral("乙")});
  TIndexRecorder recorder;
  int withoutArguments = 0;
  QObject::connect(&combo, &QComboBox::currentIndexChanged, Guarded(&recorder, &TIndexRecorder::Take));
  QObject::connect(&combo, &QComboBox::currentIndexChanged, Guarded([&] { ++withoutArguments; }));
  combo.setCurrentIndex(1);
  combo.setCurrentIndex(-1);
  combo.setCurrentIndex(0);

  EXPECT_EQ(recorder.Seen, (std::vector<int>{1, 0})) << "the member slot gets the index; the failing call ends alone";
  EXPECT_EQ(withoutArguments, 3) << "a slot that takes fewer arguments than the signal is called every time";
  ASSERT_EQ(boxes->Calls().size(), 1u);
  EXPECT_EQ(boxes->Calls()[0].Text, "没有选中的项");
}
