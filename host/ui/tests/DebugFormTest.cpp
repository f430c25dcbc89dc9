/*
 * Drives a TDebugForm through its commands, keys and mouse, and checks what it shows, writes and
 * leaves in the interpreter. RunCmd and the trace commands return only when the run has ended, so
 * a test queues in Actions what must happen at each pause before it starts the run. Step carries
 * out that queue from the event pump and logs each scripted pause in Seen, which the test compares
 * afterwards. Message boxes, file dialogs and beeps go to recording services bound before the form
 * is made, so a test can queue the answers and count the calls.
 */
#include "host/ui/DebugForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTabBar>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <deque>
#include <filesystem>
#include <functional>

#include "base/core/services/UiServices.h"
#include "base/ui/controls/HintExtend.h"
#include "host/MacroHostEnvStores.h"
#include "macro/lang/MacroFile.h"
#include "host/ui/MacroUi.h"
#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingDialogServices.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using testing_support::ReadTextFile;
using testing_support::WriteTextFile;

// Counts beeps, the one desktop effect these tests check. The other calls do nothing, so a quit
// request or a busy cursor can't disturb the test process.
class TCountingDesktop : public IDesktopService {
public:
  void BeginBusyCursor() override {}
  void EndBusyCursor() override {}
  void Beep() override { ++Beeps; }
  void RequestQuit() override {}
  int Beeps = 0;
};

// Where a pause was seen: the file, the run line and the selected tab.
struct TPauseSeen {
  std::string File;
  int Line;
  int Tab;
  bool operator==(const TPauseSeen&) const = default;
};
// GoogleTest finds this operator when a comparison of Seen fails, and prints a pause as CALC:2@0
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const TPauseSeen& p) {
  return os << p.File << ":" << p.Line << "@" << p.Tab;
}

// A window with a real TSupperMacro. While a run is paused the interpreter's pause loop asks
// for pending events; each time, the next scripted action runs, as if the user pressed a key or
// button. A pause without a scripted action stops the run (and the test fails), so no test
// can hang.
class DebugFormTest : public ::testing::Test {
protected:
  // The order matters: widgets need the Qt application, and Step uses Form as soon as the pump
  // calls it, so the action is set last.
  void SetUp() override {
    EnsureQtApp();
    Form = std::make_unique<TDebugForm>();
    Pump->SetAction([this] { Step(); });
  }
  // The form goes first, while the services, the temporary folder and the queued actions are all
  // still there.
  void TearDown() override { Form.reset(); }

  void Step() {
    TMacro* m = Form->Macro();
    // The pump also runs when nothing is paused. Those calls must not use up an action, or the
    // script would get out of step with the pauses.
    if (!m || !m->Runing() || !m->Pausing()) return;
    if (Actions.empty()) {
      Unscripted = true;
      Form->StopCmd();
      return;
    }
    // Logged before the action runs, because the action may move the run line, select another tab
    // or end the run.
    Seen.push_back({Form->CurFName(), Form->CurLineNum(), Form->CurrentIndex()});
    // Taken off the queue before it is called, so if the action lets events run and Step is
    // entered again, the next action is used and not this one twice. The local copy keeps the
    // function alive during the call.
    auto action = std::move(Actions.front());
    Actions.pop_front();
    action();
  }
  void SetText(const Lines& lines, int tab = 0) {
    Form->SourceList()[tab]->SetLines(lines);
    // Filling the editor counts as an edit. The flag is cleared so that closing the tab or the
    // window doesn't ask about saving.
    Form->SourceList()[tab]->setModified(false);
  }
  // Puts a file in the test's own folder and returns its full path, ready to pass to the form.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = Dir / name;
    WriteTextFile(path, text);
    return path;
  }
  // Sent to the editor widget itself, where a user's typing would arrive, so the tests cover the
  // way from the key to the command as well as the command.
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(Form->CurrentEditor(), static_cast<Qt::Key>(key), mods);
  }
  bool HasMark(int tab, int line, int mark) const {
    return (Form->SourceList()[tab]->markersAtLine(line - 1) & (1u << mark)) != 0;
  }
  bool OutputHas(const std::string& part) const {
    for (const std::string& l : Form->OutputLines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  // The four services are bound while the fixture is constructed, before SetUp makes the form.
  // They are declared ahead of Form, so they are also destroyed after it.
  std::shared_ptr<TRecordingProcessEvents> Pump = BindNew<BProcessEvents, TRecordingProcessEvents>();
  std::shared_ptr<TRecordingMessageBox> Box = BindNew<BMessageBox, TRecordingMessageBox>();
  std::shared_ptr<TRecordingFileDialogs> Dialogs = BindNew<BFileDialogs, TRecordingFileDialogs>();
  std::shared_ptr<TCountingDesktop> Desktop = BindNew<BDesktop, TCountingDesktop>();
  testing_support::TempFolder Dir;
  std::unique_ptr<TDebugForm> Form;
  // One entry for each expected pause, used from the front.
  std::deque<std::function<void()>> Actions;
  std::vector<TPauseSeen> Seen;
  // Set when a pause found no action. Tests that must prove the run went exactly as scripted check
  // that it is still false.
  bool Unscripted = false;
};

// Seven lines with the function at 5 to 7. F(1) gives B = 2, so X = 2 and Y = 3, and a run that
// isn't stopped ends with 3 in the output. Tests name these line numbers, so a line added here
// shifts their expectations.
const char kCallSource[] =
    "Y := 0\r\nX := F(1)\r\nY := X + 1\r\nRETURN Y\r\nFUNCTION F(A)\r\nB := A * 2\r\nRETURN B\r\n";

TEST_F(DebugFormTest, GutterBreakpointRunPausesThenF8StepsOverTheCall) {
  Form->LoadMasFromFile(Write("Calc.mas", kCallSource));
  EXPECT_EQ(Form->Tabs()->tabText(0).toStdString(), "Calc");
  Form->show();
  // Pixel positions mean something only once the window is laid out, so the click below has to
  // wait for it to be exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get(), testing_support::kHungAfterMs));
  QCoreApplication::processEvents();
  // A click in the gutter beside line 2.
  TMacroEditor* ed = Form->CurrentEditor();
  const int y = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL,
                                                   ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, 1UL))) + 4;
  QTest::mouseClick(ed->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(6, y));
  ASSERT_TRUE(HasMark(0, 2, TDebugForm::kBreakMark));
  bool runLineMarked = false, otherLinesPlain = false;
  // The marks are read into flags while paused, as they are gone once RunCmd returns. The flags
  // start false, so an action that never ran fails the test too.
  Actions.push_back([&] {
    runLineMarked = HasMark(0, 2, TDebugForm::kRunMark) && HasMark(0, 2, 20);  // white on blue
    otherLinesPlain = !HasMark(0, 3, TDebugForm::kRunMark) && !HasMark(0, 3, 20);
    EXPECT_FALSE(Form->Action("RunBtn")->isEnabled() && Form->Action("PauseBtn")->isEnabled());
    EXPECT_TRUE(Form->Action("StopBtn")->isEnabled());
    Key(Qt::Key_F8);
  });
  Actions.push_back([&] { Key(Qt::Key_F9); });
  Form->RunCmd();
  EXPECT_TRUE(runLineMarked);
  EXPECT_TRUE(otherLinesPlain);
  // The key is the upper-case file name without its extension, while the tab keeps the case of the
  // file: CALC against Calc.
  EXPECT_EQ(Seen, (std::vector<TPauseSeen>{{"CALC", 2, 0}, {"CALC", 3, 0}}));
  EXPECT_FALSE(Unscripted);
  EXPECT_EQ(Form->OutputLines().back(), "3");
  // After the run: no run mark, the buttons idle.
  EXPECT_FALSE(HasMark(0, 3, TDebugForm::kRunMark));
  EXPECT_TRUE(Form->Action("RunBtn")->isEnabled());
  EXPECT_FALSE(Form->Action("StopBtn")->isEnabled());
  // The breakpoint line is white on red while no run shows.
  EXPECT_TRUE(HasMark(0, 2, 21));
}

TEST_F(DebugFormTest, F7StepsIntoTheCall) {
  Form->LoadMasFromFile(Write("Calc.mas", kCallSource));
  Form->ToggleBreakpoint(2);
  Actions.push_back([&] { Key(Qt::Key_F7); });
  Actions.push_back([&] { Key(Qt::Key_F7); });
  Actions.push_back([&] { Form->RunCmd(); });  // Run while paused goes on with the run
  Form->RunCmd();
  // Stepping in stops first on the FUNCTION line itself, 5, and the second F7 goes to the body at
  // 6.
  EXPECT_EQ(Seen, (std::vector<TPauseSeen>{{"CALC", 2, 0}, {"CALC", 5, 0}, {"CALC", 6, 0}}));
  EXPECT_EQ(Form->OutputLines().back(), "3");
  EXPECT_FALSE(Unscripted);
}

TEST_F(DebugFormTest, ABreakpointInALibraryTabStopsThereAndSelectsThatTab) {
  Write("LIB.MAS", "FUNCTION LIBF(A)\r\nB := A + 1\r\nRETURN B\r\n");
  // The library folder has to be known before AppendFile, which gets just the bare name lib, and
  // before the run resolves USES LIB.
  Form->Macro()->SetLibdir(Dir.Path());
  SetText({"USES LIB", "X := LIBF(1)", "RETURN X"});
  const int lib = Form->AppendFile("lib");
  ASSERT_EQ(lib, 1);
  EXPECT_EQ(Form->Tabs()->count(), 2);
  Form->SelectTab(lib);
  Form->ToggleBreakpoint(2);
  // Run with the library's tab selected: the run starts with the first tab's file.
  Actions.push_back([&] { Form->RunCmd(); });
  Form->RunCmd();
  ASSERT_EQ(Seen.size(), 1u) << ::testing::PrintToString(Form->OutputLines()) << ::testing::PrintToString(Form->Macro()->Breaks());
  EXPECT_EQ(Seen[0].Line, 2);
  EXPECT_EQ(Seen[0].Tab, 1);
  // MacroFileKey drops folder, extension and case, so the check doesn't depend on how the
  // interpreter spells the library's name.
  EXPECT_EQ(MacroFileKey(Seen[0].File), "LIB");
  // LIBF(1) computes B = 1 + 1, so the main text returns 2.
  EXPECT_EQ(Form->OutputLines().back(), "2");
}

TEST_F(DebugFormTest, StopEndsThePausedRunWithError4) {
  SetText({"X := 1", "X := 2", "RETURN X"});
  Form->ToggleBreakpoint(2);
  Actions.push_back([&] { Form->StopCmd(); });
  Form->RunCmd();
  EXPECT_FALSE(Form->Macro()->Runing());
  EXPECT_EQ(Form->Macro()->ErrorNum(), 4);
  // The 2 in the message is the line where the run was paused. The error number, 4, is checked
  // separately above.
  EXPECT_TRUE(OutputHas(" Error(2): 子程序嵌套错")) << ::testing::PrintToString(Form->OutputLines());
  EXPECT_FALSE(Form->Action("StopBtn")->isEnabled());
}

TEST_F(DebugFormTest, ClosingTheWindowWhilePausedEndsTheRun) {
  SetText({"X := 1", "X := 2", "RETURN X"});
  Form->show();
  Form->ToggleBreakpoint(2);
  // The window is closed from inside the pause, with RunCmd still on the call stack. The form must
  // therefore stay alive until the run has unwound, and it is only hidden here, not deleted.
  Actions.push_back([&] { EXPECT_TRUE(Form->close()); });
  Form->RunCmd();  // returns: the run ended
  EXPECT_FALSE(Form->Macro()->Runing());
  EXPECT_FALSE(Form->isVisible());
  EXPECT_FALSE(Unscripted);
  EXPECT_EQ(Seen.size(), 1u);
}

TEST_F(DebugFormTest, TraceWithNoRunCompilesAndStopsOnTheFirstLine) {
  SetText({"X := 1", "RETURN X"});
  bool marked = false;
  Actions.push_back([&] {
    marked = HasMark(0, 1, TDebugForm::kRunMark);
    Form->RunCmd();
  });
  Form->TraceIntoCmd();
  // The file key is empty because this text was never loaded from a file or saved to one.
  EXPECT_EQ(Seen, (std::vector<TPauseSeen>{{"", 1, 0}}));
  EXPECT_TRUE(marked);
  EXPECT_EQ(Form->OutputLines().back(), "1");
}

TEST_F(DebugFormTest, RunOfABadFileSaysCompilationFailed) {
  // The IF has no ENDIF, so compilation fails and no run starts. Actions can stay empty.
  SetText({"IF X THEN", "RETURN 1"});
  Form->RunCmd();
  EXPECT_TRUE(OutputHas("编译失败"));
  EXPECT_FALSE(Form->Macro()->Runing());
}

TEST_F(DebugFormTest, SaveAsMacWritesSourceAndACompiledFileTheInterpreterLoads) {
  SetText({"X := 6 * 7", "RETURN X"});
  // The extension decides what is written. For .mac the source goes to prog.MAS and the compiled
  // form to the given name, and the tab and the file key take the new name.
  Form->SaveToFile(Dir / "prog.mac");
  EXPECT_TRUE(fs::exists(Dir / "prog.MAS"));
  ASSERT_TRUE(fs::exists(Dir / "prog.mac"));
  EXPECT_EQ(Form->Tabs()->tabText(0).toStdString(), "prog");
  EXPECT_EQ(Form->CurFName(), "PROG");
  EXPECT_FALSE(Form->CurrentEditor()->isModified());
  // A fresh interpreter that knows nothing of the form shows that the compiled file is complete by
  // itself: 6 * 7 gives 42.
  TMacro m;
  ASSERT_TRUE(m.LoadMainMacro(Dir / "prog.mac"));
  Variant v;
  ASSERT_TRUE(m.RunFunc(v));
  EXPECT_EQ(v.AsString(), "42");

  // A compile error: only the source and an error line.
  SetText({"IF X THEN", "RETURN 1"});
  Form->SaveToFile(Dir / "bad.btn");
  EXPECT_TRUE(fs::exists(Dir / "bad.MAS"));
  EXPECT_FALSE(fs::exists(Dir / "bad.btn"));
  EXPECT_TRUE(OutputHas("BAD Error("));
}

TEST_F(DebugFormTest, SaveAsHtmWritesHtmlOnlyAndLeavesTheClipboard) {
  // A known text goes in first, so an export that passed through the clipboard would show as a
  // change at the end.
  ClipboardService()->SetText("mine");
  SetText({"IF A THEN ; why", "  PRINT \"x\"", "ENDIF"});
  Form->CurrentEditor()->setModified(true);
  Form->SaveToFile(Dir / "page.htm");
  const std::string html = ReadTextFile(Dir / "page.htm");
  EXPECT_NE(html.find("color: #000080; font-weight: bold\">IF</span>"), std::string::npos);
  EXPECT_FALSE(fs::exists(Dir / "page.MAS"));
  EXPECT_EQ(Form->Tabs()->tabText(0).toStdString(), "page");
  EXPECT_EQ(ClipboardService()->GetText(), "mine");
  // A later save writes the source.
  EXPECT_TRUE(Form->SaveFile());
  EXPECT_TRUE(fs::exists(Dir / "page.MAS"));
}

TEST_F(DebugFormTest, SaveAsTakesTheExtensionOfTheChosenType) {
  SetText({"RETURN 1"});
  TFileDialogResult r;
  r.Ok = true;
  // The chosen name has no extension, so filter 2 has to supply it. Either case is accepted in the
  // check below, which matters on file systems that tell them apart.
  r.Files = {Dir / "typed"};
  r.FilterIndex = 2;
  Dialogs->QueueAnswer(r);
  EXPECT_TRUE(Form->SaveFileAs());
  EXPECT_TRUE(fs::exists(Dir / "typed.mac") || fs::exists(Dir / "typed.MAC"));
  ASSERT_EQ(Dialogs->Calls().size(), 1u);
  // A text that was never saved is offered under its tab's default name.
  EXPECT_EQ(Dialogs->Calls()[0].Options.FileName, "Unit1");
  EXPECT_TRUE(Dialogs->Calls()[0].Options.OverwritePrompt);
}

TEST_F(DebugFormTest, ClosingAModifiedTabAsks) {
  Form->NewFile();
  EXPECT_EQ(Form->Tabs()->tabText(1).toStdString(), "Unit2");
  EXPECT_EQ(Form->CurrentIndex(), 0);  // added, not selected
  Form->SelectTab(1);
  // This is the editor's own setText, which leaves the modified flag set, unlike the fixture's
  // SetText.
  Form->CurrentEditor()->setText("X := 1");
  ASSERT_TRUE(Form->CurrentEditor()->isModified());
  // Answers are queued before the call that asks, since the recorded box returns at once. Cancel
  // keeps the tab, and No further down closes it without saving.
  Box->QueueAnswer(TModalResult::mrCancel);
  EXPECT_FALSE(Form->CloseCurrentTab());
  EXPECT_EQ(Form->Tabs()->count(), 2);
  ASSERT_EQ(Box->Calls().size(), 1u);
  EXPECT_EQ(Box->Calls()[0].Text, "文件 Unit2 已改变，是否保存？");
  EXPECT_EQ(Box->Calls()[0].Buttons, TMsgDlgButtons::mbYesNoCancel);
  Box->QueueAnswer(TModalResult::mrNo);
  EXPECT_TRUE(Form->CloseCurrentTab());
  EXPECT_EQ(Form->Tabs()->count(), 1);
  EXPECT_EQ(Form->SourceList().size(), 1u);
  // The only tab stays.
  Form->CurrentEditor()->setModified(true);
  Box->QueueAnswer(TModalResult::mrNo);
  Form->CloseCurrentTab();
  EXPECT_EQ(Form->Tabs()->count(), 1);
}

TEST_F(DebugFormTest, AFileThatCannotBeReadKeepsTheText) {
  SetText({"KEEP := 1"});
  Form->LoadMasFromFile(Dir / "missing.mas");
  ASSERT_EQ(Box->Calls().size(), 1u);
  EXPECT_EQ(Box->Calls()[0].Caption, "提示");
  // Finding the text at position 0 makes this a test of the beginning only. What follows the line
  // break is left open.
  EXPECT_EQ(Box->Calls()[0].Text.rfind("文件调入失败\r\n", 0), 0u);
  EXPECT_EQ(Form->CurrentEditor()->Lines(), Lines{"KEEP := 1"});
}

TEST_F(DebugFormTest, LineCommandKeys) {
  Form->show();
  TMacroEditor* ed = Form->CurrentEditor();
  SetText({"  X := 1", " Y := 2"});
  // Positions here count from 0. The caret stands past the first column on purpose, because a
  // caret in the first column without a selection covers no line and the command would do nothing.
  ed->setCursorPosition(0, 4);
  Key(Qt::Key_Slash, Qt::ControlModifier);
  EXPECT_EQ(ed->Lines()[0], "  ;X := 1");
  Key(Qt::Key_Slash, Qt::ControlModifier);
  EXPECT_EQ(ed->Lines()[0], "  X := 1");
  EXPECT_TRUE(ed->isModified());
  // Ctrl+K only opens a two-key command and the next key picks it: L indents by two blanks, J
  // takes up to two away.
  Key(Qt::Key_K, Qt::ControlModifier);
  Key(Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(ed->Lines()[0], "    X := 1");
  int line = 0, col = 0;
  ed->getCursorPosition(&line, &col);
  // Commenting and uncommenting left the caret at 4, and the indent moved it along with the text
  // by 2.
  EXPECT_EQ(col, 6);
  ed->setCursorPosition(1, 3);
  Key(Qt::Key_K, Qt::ControlModifier);
  Key(Qt::Key_J, Qt::ControlModifier);
  // The line had a single blank, so the outdent removes one and leaves the text alone.
  EXPECT_EQ(ed->Lines()[1], "Y := 2");
  // Ctrl+J without Ctrl+K before it is the editor's own key, not an outdent.
  ed->setCursorPosition(0, 5);
  Key(Qt::Key_J, Qt::ControlModifier);
  EXPECT_EQ(ed->Lines()[0].rfind("    X", 0), 0u);
}

TEST_F(DebugFormTest, OutlineListsFunctionsAndProcedures) {
  SetText({"DO Zed()", "RETURN 0", "PROCEDURE Zed()", "RETURN", "FUNCTION alpha(A)", "RETURN A"});
  Form->RefreshOutline();
  QTreeWidget* tree = Form->Outline();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  // Sorted without regard to case: alpha comes before Zed although it is declared later.
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "alpha");
  EXPECT_EQ(tree->topLevelItem(1)->text(0).toStdString(), "Zed");
  emit tree->itemDoubleClicked(tree->topLevelItem(1), 0);
  int line = 0, col = 0;
  Form->CurrentEditor()->getCursorPosition(&line, &col);
  // The editor counts from 0, so 2 is the third line, PROCEDURE Zed().
  EXPECT_EQ(line, 2);
  // Edits rebuild it once they settle.
  Form->CurrentEditor()->append("\r\nFUNCTION Mid()");
  // The rebuild is delayed, so the check has to keep the event loop going until the third entry
  // appears.
  QTRY_COMPARE_WITH_TIMEOUT(tree->topLevelItemCount(), 3, testing_support::kHungAfterMs);
}

TEST_F(DebugFormTest, HoverHintShowsTheValueOfDefinedNames) {
  Form->show();
  Form->Macro()->AddGloabVar("A", Variant(5));
  SetText({"X := A + 1"});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get(), testing_support::kHungAfterMs));
  QCoreApplication::processEvents();
  TMacroEditor* ed = Form->CurrentEditor();
  // Turns a text position into a point a little inside that character, so rounding at its edge
  // can't pick the neighbour. In "X := A + 1" position 0 is X and 5 is A.
  auto pointAt = [&](long pos) {
    return QPoint(static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, pos)) + 1,
                  static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, pos)) + 3);
  };
  int id = 0;
  const QPoint overA = pointAt(5), overX = pointAt(0);
  EXPECT_EQ(Form->HintAt(overA.x(), overA.y(), id), "A=5");
  // The id packs the point into one number, y in the upper bits and x in the low 16. With x = 60
  // and y = 3 it is 3 * 65536 + 60 = 196668, so another point gives another id.
  EXPECT_EQ(id, (overA.y() << 16) | overA.x());
  // X has no value because nothing has run, and an undefined name gives no hint rather than an
  // error text.
  EXPECT_EQ(Form->HintAt(overX.x(), overX.y(), id), "");
  EXPECT_EQ(Form->HintAt(overA.x(), overA.y() + 200, id), "");  // below the last line
  EXPECT_EQ(Form->HintExtend1()->Control(), ed->viewport());
  // Through the hint supplier, as Qt asks before it shows a tool tip.
  QHelpEvent help(QEvent::ToolTip, overA, ed->viewport()->mapToGlobal(overA));
  // sendEvent returns after the event has been handled, so the tool tip can be read straight away.
  QCoreApplication::sendEvent(ed->viewport(), &help);
  EXPECT_EQ(QToolTip::text().toStdString(), "A=5");
  EXPECT_NE(Form->HintExtend1()->ShownID(), 0);
}

TEST_F(DebugFormTest, RunToTheCaretLine) {
  SetText({"X := 1", "X := 2", "X := 3", "RETURN X"});
  Form->CurrentEditor()->setCursorPosition(2, 0);
  Actions.push_back([&] {
    // Paused at the caret line; run to the last line from here.
    Form->CurrentEditor()->setCursorPosition(3, 0);
    Form->RunToCursorCmd();
  });
  Actions.push_back([&] { Form->RunCmd(); });
  Form->RunToCursorCmd();
  EXPECT_EQ(Seen, (std::vector<TPauseSeen>{{"", 3, 0}, {"", 4, 0}}));
  EXPECT_EQ(Form->OutputLines().back(), "3");
}

TEST_F(DebugFormTest, TheWindowShowsItsTabs) {
  Form->NewFile();
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get(), testing_support::kHungAfterMs));
  EXPECT_TRUE(Form->Tabs()->isVisible());
  EXPECT_GT(Form->Tabs()->height(), 10);
  EXPECT_EQ(Form->windowTitle().toStdString(), "MiniMacro");
  EXPECT_EQ(Form->Action("RunBtn")->toolTip().toStdString(), "运行");
  EXPECT_FALSE(Form->Action("PasteBtn")->isEnabled() && Form->Action("UndoBtn")->isEnabled());
  EXPECT_EQ(Form->StatusText(2).toStdString(), "插入");
}

TEST_F(DebugFormTest, FindAndReplaceBeepWhenNothingIsFound) {
  SetText({"AB ab AB"});
  EXPECT_FALSE(Form->Find("", false, false, false));
  // Empty search text counts as not found. The beeps add up through the test: 1 here, 2 after zz,
  // unchanged by the successful calls, 3 at the end.
  EXPECT_EQ(Desktop->Beeps, 1);
  EXPECT_TRUE(Form->Find("ab", false, true, false));
  EXPECT_EQ(Form->CurrentEditor()->selectedText().toStdString(), "ab");
  EXPECT_FALSE(Form->Find("zz", false, false, false));
  EXPECT_EQ(Desktop->Beeps, 2);
  // Both AB are replaced and the lower-case ab between them stays, hence 2.
  EXPECT_EQ(Form->Replace("AB", "x", true, false, true), 2);
  EXPECT_EQ(Form->CurrentEditor()->Lines(), Lines{"x ab x"});
  EXPECT_EQ(Form->Replace("nothing", "x", false, false, true), 0);
  EXPECT_EQ(Desktop->Beeps, 3);
}

TEST_F(DebugFormTest, AttachingSavesAndDetachingRestoresTheInterpretersSettings) {
  TMacro host;
  int runs = 0;
  host.SetOnRuning([&](TMacro&, int32_t) { ++runs; });
  // 50 differs from the 1 that the form sets, so the check after detaching can tell a restored
  // value from one left behind.
  host.SetOnRunInv(50);
  Form->SetMacro(&host);
  EXPECT_TRUE(host.Debug());
  EXPECT_EQ(host.OnRunInv(), 1);
  EXPECT_NE(host.OutWindow(), nullptr);
  host.SetMacros({"PRINT \"hi\"", "RETURN 1"});
  Variant v;
  ASSERT_TRUE(host.RunFunc(v));
  EXPECT_TRUE(OutputHas("hi"));
  EXPECT_GT(runs, 0);  // the previous running handler still runs
  // The interpreter is local to this test and goes away before TearDown destroys the form, so the
  // form has to let go of it here.
  Form->SetMacro(nullptr);
  EXPECT_FALSE(host.Debug());
  EXPECT_EQ(host.OnRunInv(), 50);
  EXPECT_EQ(host.OutWindow(), nullptr);
}

TEST_F(DebugFormTest, HostOpensAndFillsTheWindowThroughTheBoundFactory) {
  // The host makes its window through the bindings, so the factory must be installed before
  // ShowDebugForm asks for one.
  InstallMacroUi(Bindings());
  const std::string file = Write("hosted.mas", "RETURN 7\r\n");
  {
    TObjDebugMacro host(MacroHostEnvFromProcess());
    host.CreateDefaultMacro();
    host.ShowDebugForm(file);
    auto* form = dynamic_cast<TDebugForm*>(host.ActiveDebugForm());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->Macro(), host.Macro());
    EXPECT_EQ(form->CurrentEditor()->Lines(), Lines{"RETURN 7"});
    EXPECT_TRUE(host.Macro()->Debug());
    // Hiding keeps the window: ActiveSourceDebug finds the same object again. CloseSourceDebug
    // lets it go and switches debugging off, so form must not be used after that call.
    host.HideDebugForm();
    EXPECT_FALSE(form->Visible());
    host.ActiveSourceDebug();
    EXPECT_EQ(host.ActiveDebugForm(), form);
    host.CloseSourceDebug();
    EXPECT_EQ(host.ActiveDebugForm(), nullptr);
    EXPECT_FALSE(host.Macro()->Debug());
  }
}

TEST_F(DebugFormTest, RenderPausedWindow) {
  Form->LoadMasFromFile(Write("Calc.mas", kCallSource));
  Form->ToggleBreakpoint(6);
  Form->ToggleBreakpoint(2);
  Form->show();
  Actions.push_back([&] {
    // Fills the outline at once for the picture, without waiting for the delayed rebuild.
    Form->RefreshOutline();
    QImage shot = Form->grab().toImage();
    EXPECT_TRUE(shot.save(PngPath("macro_debug_form")));
    Form->StopCmd();
  });
  Form->RunCmd();
  EXPECT_EQ(Seen.size(), 1u);
}

}  // namespace
