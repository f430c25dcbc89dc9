#include "base/ui/QtUiServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <thread>

#include "base/ui/QtMainThreadDispatcher.h"
#include "base/ui/dialogs/RunMsgDlg.h"
#include "base/ui/dialogs/WarningBoxes.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestBindings.h"

namespace {

QStringList ButtonCaptions(const QMessageBox& box) {
  QStringList captions;
  for (QAbstractButton* button : box.buttons()) captions << button->text();
  captions.sort();
  return captions;
}

QPushButton* ButtonWithText(QWidget* dialog, const QString& text) {
  for (auto* button : dialog->findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

}  // namespace

TEST(QtMessageBox, ButtonSetsHaveTheSystemsCaptionsAndAnswers) {
  EnsureQtApp();
  struct Case {
    TMsgDlgButtons Buttons;
    QStringList Captions;
    bool EscapeCloses;
  } cases[] = {
      {TMsgDlgButtons::mbOK, {"确定"}, true},
      {TMsgDlgButtons::mbOKCancel, {"取消", "确定"}, true},
      {TMsgDlgButtons::mbYesNo, {"否(&N)", "是(&Y)"}, false},
      {TMsgDlgButtons::mbYesNoCancel, {"取消", "否(&N)", "是(&Y)"}, true},
      {TMsgDlgButtons::mbRetryCancel, {"取消", "重试(&R)"}, true},
      {TMsgDlgButtons::mbAbortRetryIgnore, {"中止(&A)", "忽略(&I)", "重试(&R)"}, false},
  };
  for (const Case& c : cases) {
    auto box = CreateMessageBox("文本", kCaptionConfirm, c.Buttons, TMsgDlgType::mtConfirmation);
    QStringList expected = c.Captions;
    expected.sort();
    EXPECT_EQ(ButtonCaptions(*box), expected);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("确认"));
    EXPECT_EQ(box->escapeButton() != nullptr, c.EscapeCloses) << static_cast<int>(c.Buttons);
  }
  auto box = CreateMessageBox("t", "c", TMsgDlgButtons::mbYesNoCancel, TMsgDlgType::mtError);
  EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("是(&Y)"));  // the first button
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
}

TEST(QtMessageBox, TheServiceAnswersTheButtonPressedAlsoFromAWorker) {
  EnsureQtApp();
  auto dispatcher = BindNew<BMainThreadDispatcher, TQtMainThreadDispatcher>();
  Bindings().Bind<BProcessEvents>(dispatcher);
  TQtMessageBox service;
  WhenModal([](QWidget* modal) { ButtonWithText(modal, QStringLiteral("否(&N)"))->click(); });
  EXPECT_EQ(service.MessageBox("继续?", kCaptionConfirm, TMsgDlgButtons::mbYesNo,
                               TMsgDlgType::mtConfirmation),
            TModalResult::mrNo);

  // Escape answers Cancel where the set has one.
  WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  EXPECT_EQ(service.MessageBox("保存?", kCaptionConfirm, TMsgDlgButtons::mbYesNoCancel,
                               TMsgDlgType::mtConfirmation),
            TModalResult::mrCancel);

  // From a worker the box still opens on the GUI thread.
  std::atomic<TModalResult> answer{TModalResult::mrNone};
  const QThread* shownOn = nullptr;
  WhenModal([&](QWidget* modal) {
    shownOn = QThread::currentThread();
    ButtonWithText(modal, QStringLiteral("重试(&R)"))->click();
  });
  std::thread worker([&] {
    answer = service.MessageBox("失败", kCaptionError, TMsgDlgButtons::mbRetryCancel,
                                TMsgDlgType::mtError);
  });
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (answer != TModalResult::mrNone) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  worker.join();
  EXPECT_EQ(answer.load(), TModalResult::mrRetry);
  EXPECT_EQ(shownOn, qApp->thread());
}

TEST(QtInputBoxes, InputAndPasswordQueries) {
  EnsureQtApp();
  TQtInputBoxes boxes;
  WhenModal([](QWidget* modal) {
    auto* dialog = qobject_cast<QInputDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->labelText(), QStringLiteral("数量"));
    EXPECT_EQ(dialog->textValue(), QStringLiteral("12"));
    dialog->setTextValue(QStringLiteral("24"));
    dialog->accept();
  });
  std::string value = "12";
  EXPECT_TRUE(boxes.InputQuery("输入表格行数", "数量", value));
  EXPECT_EQ(value, "24");

  WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_FALSE(boxes.InputQuery("c", "p", value));
  EXPECT_EQ(value, "24");

  WhenModal([](QWidget* modal) {
    auto* edit = modal->findChild<QLineEdit*>();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(edit->text().isEmpty());
    edit->insert(QStringLiteral("口令"));
    QTest::keyClicks(edit, QStringLiteral("abc"));
    QTest::keyClick(edit, Qt::Key_Return);
  });
  std::string password = "old";
  EXPECT_TRUE(boxes.PasswordQuery("输入口令", "口令:", password));
  EXPECT_EQ(password, "口令abc");
}

TEST(QtRunMsgWindow, LaidOutAsDesignedAndTheStopButtonHidesIt) {
  EnsureQtApp();
  TRunMsgDlg dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("正在运行"));
  EXPECT_EQ(dialog.size(), QSize(347, 106));
  EXPECT_EQ(dialog.Gauge1->geometry(), QRect(16, 36, 317, 21));
  EXPECT_EQ(dialog.CancelBtn->geometry(), QRect(140, 72, 70, 24));
  EXPECT_EQ(dialog.CancelBtn->text(), QStringLiteral("中断"));

  TQtRunMsgWindows windows;
  auto window = windows.CreateRunMsgWindow();
  EXPECT_FALSE(window->Visible());
  window->SetName("计算报表");
  window->SetMax(10);
  window->SetProgress(4);
  window->Show();
  EXPECT_TRUE(window->Visible());
  window->SetMsg("第4页");
  TRunMsgDlg* shown = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* dlg = qobject_cast<TRunMsgDlg*>(top); dlg && dlg->isVisible()) shown = dlg;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->windowTitle(), QStringLiteral("计算报表"));
  EXPECT_EQ(shown->Gauge1->value(), 4);
  EXPECT_EQ(shown->Label1->text(), QStringLiteral("第4页"));
  EXPECT_TRUE(RenderToPng(*shown, PngPath(QStringLiteral("RunMsgDlg"))));
  QTest::mouseClick(shown->CancelBtn, Qt::LeftButton);
  EXPECT_FALSE(window->Visible());
  window.reset();  // frees the window
}

TEST(QtClipboard, TextAndNamedBlocksRoundTrip) {
  EnsureQtApp();
  TQtClipboard clip;
  const std::string block("\x00\x01\xff" "数据", 9);
  clip.SetData("Velmoran System Clipboard", block);
  EXPECT_TRUE(clip.HasFormat("Velmoran System Clipboard"));
  EXPECT_FALSE(clip.HasFormat("Velmoran Doc Clipboard"));
  std::string read;
  ASSERT_TRUE(clip.GetData("Velmoran System Clipboard", read));
  EXPECT_EQ(read, block);
  clip.SetText("单元格");
  EXPECT_EQ(clip.GetText(), "单元格");
  EXPECT_FALSE(clip.HasFormat("Velmoran System Clipboard"));
  read = "kept";
  EXPECT_FALSE(clip.GetData("Velmoran System Clipboard", read));
  EXPECT_EQ(read, "kept");
}

TEST(QtDesktop, BusyCursorNestsAndComesBack) {
  EnsureQtApp();
  TQtDesktop desktop;
  desktop.BeginBusyCursor();
  desktop.BeginBusyCursor();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  desktop.EndBusyCursor();
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  desktop.EndBusyCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  desktop.Beep();
}

// The request is queued: the caller returns first, then the running loop ends with 0.
TEST(QtDesktop, QuitRequestEndsTheEventLoopAfterTheCaller) {
  EnsureQtApp();
  TQtDesktop desktop;
  desktop.RequestQuit();
  QTimer safety;
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  safety.start(5000);
  EXPECT_EQ(QApplication::exec(), 0) << "7: the quit never came";
}

TEST(WarningBoxes, ShowMsgExWidensToALongMessageAndAnswersTheTick) {
  EnsureQtApp();
  TShowMsgExDlg small(QStringLiteral("表格计算失败"));
  small.show();
  EXPECT_EQ(small.width(), 386);  // a short message keeps the designed width
  EXPECT_EQ(small.Label1->x(), 32);
  EXPECT_EQ(small.height(), small.Label1->height() + 133 - TShowMsgExDlg::kFrameHeight);
  EXPECT_EQ(small.OKBtn->x(), (386 - 65) / 2);
  EXPECT_EQ(small.height() - small.ShowNext->y(), 111 - 88);  // the tick keeps to the bottom
  EXPECT_TRUE(small.OKBtn->hasFocus() || !small.isActiveWindow());

  const QString longText(QStringLiteral("自动保存失败\r\n") + QString(60, QChar(u'长')));
  TShowMsgExDlg wide(longText);
  wide.show();
  const int labelWidth = wide.Label1->width();
  ASSERT_GT(labelWidth, 386);
  EXPECT_EQ(wide.width() + TShowMsgExDlg::kFrameWidth, labelWidth + 30);
  EXPECT_EQ(wide.Label1->x(), (wide.width() - labelWidth) / 2);
  EXPECT_EQ(wide.OKBtn->x(), (wide.width() - wide.OKBtn->width()) / 2);
  EXPECT_TRUE(RenderToPng(wide, PngPath(QStringLiteral("ShowMsgExDlg"))));

  WhenModal([](QWidget* modal) {
    modal->findChild<QCheckBox*>()->setChecked(true);
    qobject_cast<QDialog*>(modal)->accept();
  });
  EXPECT_FALSE(ShowMsgEx(QStringLiteral("只读文件不能运行宏")));
  WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Return); });
  EXPECT_TRUE(ShowMsgEx(QStringLiteral("错误: 文件不存在")));
}

TEST(WarningBoxes, HelpButtonShowsTheTopicOfTheContext) {
  EnsureQtApp();
  int shownTopic = -1;
  Bindings().Bind<BHelpHandler>([&](int32_t context) { shownTopic = context; });
  TShowMsgDlg box(QStringLiteral("致命错误, 立即退出程序"), 1102);
  box.show();
  EXPECT_EQ(box.windowTitle(), QStringLiteral("警告"));
  EXPECT_EQ(box.Label1->x(), (box.width() - box.Label1->width()) / 2);
  QTest::mouseClick(box.HelpBtn, Qt::LeftButton);
  EXPECT_EQ(shownTopic, 1102);
  Bindings().Unbind<BHelpHandler>();
  TShowMsgDlg without(QStringLiteral("x"), 5);
  EXPECT_FALSE(without.HelpBtn->isEnabled());
  EXPECT_TRUE(RenderToPng(box, PngPath(QStringLiteral("ShowMsgDlg"))));
}

// The box as it shows, drawn on white and saved as the PNG `name`; hidden again.
static QImage ShownBox(QMessageBox& box, const char* name) {
  box.show();
  QApplication::processEvents();
  QImage image(box.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  box.render(&image);
  image.save(PngPath(name));
  box.hide();
  return image;
}

// Underscores in a message box of two lines (file names such as "a_b.ZWQ") show on both lines:
// the label gives the text the room its lines take, the underscores below the baseline included.
TEST(QtMessageBox, UnderscoresShowOnEveryLine) {
  EnsureQtApp();
  auto box = CreateMessageBox("文件 a_____b.ZWQ\r\n文件 c_____d.ZWQ", "错误", TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
  const QImage image = ShownBox(*box, "MessageBox-underscores");
  // Between the letters around them only the underscores draw: a row of ink across that span
  // for each line, one line apart.
  auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  ASSERT_NE(label, nullptr);
  const QFontMetrics metrics(label->font());
  const QPoint at = label->mapTo(box.get(), QPoint(0, 0));
  const int left = at.x() + metrics.horizontalAdvance(QStringLiteral("文件 c")) + 1;
  const int right = at.x() + metrics.horizontalAdvance(QStringLiteral("文件 c_____")) - 1;
  std::vector<int> rows;
  for (int y = at.y(); y < std::min(image.height(), at.y() + label->height() + 4); ++y) {
    int ink = 0;
    for (int x = left; x < right; ++x) ink += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
    if (ink >= right - left - 2 && (rows.empty() || y > rows.back() + 1)) rows.push_back(y);
  }
  ASSERT_EQ(rows.size(), 2u) << "an underscore row for each of the two lines";
  EXPECT_GE(rows[1] - rows[0], metrics.lineSpacing() - 2);
}

// A file name in a long message that wraps over several lines keeps its underscore, also on a
// line with another below it (the dialog font draws "_" below the line its metrics give): a row
// of ink under the underscore's place, with a clear row below it. The text reads back as given
// (the box's text is still plain text) and can be selected.
TEST(QtMessageBox, AnUnderscoreBetweenWrappedLinesShows) {
  EnsureQtApp();
  const QString text = QString::fromUtf8(
      "设置文件 /home/tester/.local/share/Velmoran/LumtrexPrinter/LumtrexPrinter_PD.ini 不能写入（Permission "
      "denied），程序的设置不会保存");
  auto box = CreateMessageBox(text.toStdString(), "提示", TMsgDlgButtons::mbOK, TMsgDlgType::mtWarning);
  const QImage image = ShownBox(*box, "MessageBox-wrapped-underscore");
  EXPECT_EQ(box->text(), text);
  auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
  // Where the underscore is: the line of the label's text document that holds it.
  auto* document = label->findChild<QTextDocument*>();
  ASSERT_NE(document, nullptr);
  const int at = static_cast<int>(text.indexOf('_'));
  const QTextBlock block = document->findBlock(at);
  const QTextLine line = block.layout()->lineForTextPosition(at - block.position());
  ASSERT_TRUE(line.isValid());
  ASSERT_LT(line.lineNumber(), block.layout()->lineCount() - 1) << "the underscore is on a line with another below it";
  const QPointF blockAt = document->documentLayout()->blockBoundingRect(block).topLeft();
  const QPoint origin = label->mapTo(box.get(), label->contentsRect().topLeft());
  const int left = origin.x() + static_cast<int>(blockAt.x() + line.cursorToX(at - block.position())) + 1;
  const int right = origin.x() + static_cast<int>(blockAt.x() + line.cursorToX(at + 1 - block.position())) - 1;
  auto inked = [&](int y) {
    int ink = 0;
    for (int x = left; x < right; ++x) ink += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
    return ink;
  };
  // Below the line's baseline, down to the next line.
  const int baseline = origin.y() + static_cast<int>(blockAt.y() + line.y() + line.ascent());
  bool shows = false;
  for (int y = baseline; y < origin.y() + blockAt.y() + line.y() + line.height() + 2 && !shows; ++y)
    shows = inked(y) == right - left && inked(y + 1) == 0;
  EXPECT_TRUE(shows) << "a row of ink under \"_\", clear of the next line";
}
