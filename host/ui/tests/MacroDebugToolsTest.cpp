/*
 * Tests the logic behind the debug window and the evaluate dialog without making either of them.
 * Most helpers take plain values and are checked against tables of cases. Those that need an
 * interpreter get a real TMacro, and where it has to be seen paused, a recording event pump steps
 * in from the pause loop and calls Resume so the run can end.
 */
#include "host/ui/MacroDebugTools.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "macro/lang/Macro.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace {

using Lines = std::vector<std::string>;

TEST(LineCommands, CommentIndentOutdent) {
  // A block is start line, start column, end line, end column, all counted from 1. Besides the
  // lines themselves the table fixes how the columns move: indenting {1, 2, 2, 3} gives {1, 4, 2,
  // 5}. Blank lines get no semicolon, and a leading tab isn't outdented, yet the command still
  // reports true.
  struct Case {
    Lines before;
    TTextBlock block;
    TLineCommand command;
    Lines after;
    TTextBlock blockAfter;
  } cases[] = {
      // The caret beyond column 1 of the line: the semicolon goes after the two blanks, and back.
      {{"  X := 1"}, {1, 4, 1, 4}, TLineCommand::Comment, {"  ;X := 1"}, {1, 4, 1, 4}},
      {{"  ;X := 1"}, {1, 4, 1, 4}, TLineCommand::Comment, {"  X := 1"}, {1, 4, 1, 4}},
      {{"   ", "A"}, {1, 2, 2, 2}, TLineCommand::Comment, {"   ", ";A"}, {1, 2, 2, 2}},
      // A block ending at column 1 leaves its last line out.
      {{"A", "B", "C"}, {1, 1, 3, 1}, TLineCommand::Indent, {"  A", "  B", "C"}, {1, 3, 3, 1}},
      {{"A", "B"}, {1, 2, 2, 3}, TLineCommand::Indent, {"  A", "  B"}, {1, 4, 2, 5}},
      {{" A", "    B", "C"}, {1, 3, 3, 2}, TLineCommand::Outdent, {"A", "  B", "C"}, {1, 1, 3, 2}},
      {{"\tA"}, {1, 2, 1, 2}, TLineCommand::Outdent, {"\tA"}, {1, 2, 1, 2}},
  };
  for (Case& c : cases) {
    // The command changes its arguments in place, so it works on copies and the case keeps its
    // input for the failure message.
    Lines lines = c.before;
    TTextBlock block = c.block;
    EXPECT_TRUE(ApplyLineCommand(lines, block, c.command)) << c.before[0];
    EXPECT_EQ(lines, c.after) << c.before[0];
    EXPECT_EQ(block.StartCol, c.blockAfter.StartCol) << c.before[0];
    EXPECT_EQ(block.EndCol, c.blockAfter.EndCol) << c.before[0];
  }
  // The caret at column 1 without a selection: no line.
  Lines lines = {"X"};
  TTextBlock caret{1, 1, 1, 1};
  EXPECT_FALSE(ApplyLineCommand(lines, caret, TLineCommand::Comment));
  EXPECT_EQ(lines, Lines{"X"});
}

TEST(DebugHints, WordAtColumn) {
  // Columns count from 1. In "X := ABC + 1" column 7 is the B, and the whole word is returned from
  // any place in it. A dot joins names, so "A.B*C" gives A.B, while an operator or an empty line
  // gives no word.
  struct Case {
    std::string line;
    int column;
    std::string word;
  } cases[] = {
      {"X := ABC + 1", 7, "ABC"},  {"X := ABC + 1", 1, "X"},     {"X := ABC + 1", 12, "1"},
      {"F(A,B)", 5, "B"},          {"S := \"txt\"", 8, "txt"},    {"A.B*C", 2, "A.B"},
      {"", 1, ""},                 {"X := 1", 3, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WordAtColumn(c.line, c.column), c.word) << c.line << "@" << c.column;
}

TEST(DebugHints, ValueTexts) {
  EXPECT_EQ(DebugValueText(Variant(true)), "True");
  EXPECT_EQ(DebugValueText(Variant(false)), "False");
  EXPECT_EQ(DebugValueText(Variant(5)), "5");
  // In binary floating point the sum is slightly more than 0.3, and the text must not show those
  // last digits.
  EXPECT_EQ(DebugValueText(Variant(0.1 + 0.2)), "0.3");
  // The same two letters, told apart by how the value was made: text from FromAnsi is quoted, text
  // from a std::string is not.
  EXPECT_EQ(DebugValueText(Variant::FromAnsi("ab")), "\"ab\"");
  EXPECT_EQ(DebugValueText(Variant(std::string("ab"))), "ab");
  EXPECT_EQ(DebugValueText(Variant::Null()), "");
}

// An interpreter whose error event counts.
struct QuietMacro : ::testing::Test {
  QuietMacro() {
    m.SetOnError([this](TExpress&) { ++Errors; });
  }
  TMacro m;
  int Errors = 0;
};

TEST_F(QuietMacro, HintsShowDefinedNamesOnly) {
  m.AddGloabVar("A", Variant(5));
  EXPECT_EQ(DebugHintText(m, "A"), "A=5");
  EXPECT_EQ(DebugHintText(m, "NOSUCH"), "");
  // An incomplete expression is treated like an unknown name: no hint, no error event, and the
  // error number stays 0. Hovering must not disturb the interpreter being debugged.
  EXPECT_EQ(DebugHintText(m, "1+"), "");
  EXPECT_EQ(DebugHintText(m, ""), "");
  EXPECT_EQ(Errors, 0);
  EXPECT_EQ(m.ErrorNum(), 0);
  // The event is back afterwards.
  Variant v;
  m.Cal("1+", v);
  EXPECT_EQ(Errors, 1);
}

TEST_F(QuietMacro, EvaluateForTheDialog) {
  EXPECT_EQ(EvaluateForDialog(m, "1+"), "未定义变量或表达式错");
  EXPECT_EQ(Errors, 0);
  EXPECT_EQ(m.ErrorNum(), 0);
  EXPECT_EQ(EvaluateForDialog(m, "1=1"), "True");
  EXPECT_EQ(EvaluateForDialog(m, "2*3"), "6");
}

TEST_F(QuietMacro, ModifyOutsideARunStoresNothing) {
  // The name is looked up before the new value is evaluated. An unknown name therefore reports
  // that it wasn't found, and a bad value is reported only for a name that exists, here G written
  // as g.
  EXPECT_EQ(ModifyForDialog(m, "  nosuch ", "1"), "变量未找到");
  m.AddGloabVar("G", Variant(1));
  EXPECT_EQ(ModifyForDialog(m, "g", "1+"), "表达式错");
  EXPECT_EQ(ModifyForDialog(m, "g", "7"), "1");  // no run: the old value
  EXPECT_EQ(m.GetGloabVar("G").AsString(), "1");
  EXPECT_EQ(Errors, 0);
}

TEST(EvalDialogLogic, ModifyOfAGlobalWhilePausedWritesAPrivateCopy) {
  auto pump = BindNew<BProcessEvents, TRecordingProcessEvents>();
  TMacro m;
  m.SetDebug(true);
  m.SetAutoClearGlobe(false);
  m.SetMacros({"GLOBE G", "G := 1", "DO P()", "RETURN G", "PROCEDURE P()", "X := G", "Y := G", "RETURN"});
  ASSERT_EQ(m.ErrorNum(), 0);
  m.SetMacroName("main");
  ASSERT_TRUE(m.ToggleBreak("MAIN", 7));
  std::string shown;
  Variant privateY;
  int pauses = 0;
  pump->SetAction([&] {
    if (!m.Pausing()) return;
    // Changes the value at the first pause only, but resumes at each one, or the run would hang.
    if (pauses++ == 0) shown = ModifyForDialog(m, "G", "42");
    m.Resume();
  });
  Variant result;
  EXPECT_TRUE(m.RunFunc(result));
  EXPECT_EQ(shown, "42");             // lookups find the private copy first
  EXPECT_EQ(result.AsString(), "1");  // the global is unchanged
}

TEST(EvalDialogLogic, HistoryKeepsTenNewestFirstWithoutDuplicates) {
  std::vector<std::string> history;
  // Eleven entries go in, and E1 is the one dropped.
  for (int i = 1; i <= 11; ++i) PushHistory(history, "E" + std::to_string(i));
  ASSERT_EQ(history.size(), 10u);
  EXPECT_EQ(history.front(), "E11");
  EXPECT_EQ(history.back(), "E2");  // the oldest went out
  PushHistory(history, "e5");
  EXPECT_EQ(history.size(), 10u);
  // e5 matches E5 without regard to case, so the old entry is removed and the new spelling goes to
  // the front. Nine others plus this one keep the size at 10.
  EXPECT_EQ(history.front(), "e5");
  EXPECT_EQ(std::count_if(history.begin(), history.end(), [](const std::string& s) { return s == "E5"; }), 0);
}

TEST(EvalDialogLogic, ButtonStates) {
  // Blanks and tabs count as empty. Modify needs both texts, Evaluate just the expression.
  struct Case {
    std::string exp, val;
    bool eval, modify;
  } cases[] = {{"", "", false, false}, {" \t ", "1", false, false}, {"A", "", true, false},
               {"A", "  ", true, false}, {"A", "2", true, true}};
  for (const Case& c : cases) {
    TEvalButtons b = EvalButtonStates(c.exp, c.val);
    EXPECT_EQ(b.Evaluate, c.eval) << c.exp << "|" << c.val;
    EXPECT_EQ(b.Modify, c.modify) << c.exp << "|" << c.val;
  }
}

TEST(RunControl, ButtonStatesFollowTheRun) {
  // Without an interpreter the run and step commands are offered, as each of them can start a run.
  TRunButtons idle = RunButtonStates(nullptr);
  EXPECT_TRUE(idle.Run && idle.TraceInto && idle.TraceOver && idle.RunToCursor);
  EXPECT_FALSE(idle.Pause || idle.Stop);
  auto pump = BindNew<BProcessEvents, TRecordingProcessEvents>();
  TMacro m;
  m.SetDebug(true);
  m.SetMacros({"X := 1", "X := 2", "RETURN X"});
  m.SetMacroName("main");
  ASSERT_TRUE(m.ToggleBreak("MAIN", 2));
  TRunButtons paused, running;
  m.SetOnRunInv(1);
  bool first = true;
  m.SetOnRuning([&](TMacro& sender, int32_t) {
    if (first) running = RunButtonStates(&sender);
    first = false;
  });
  pump->SetAction([&] {
    paused = RunButtonStates(&m);
    m.Resume();
  });
  Variant v;
  ASSERT_TRUE(m.RunFunc(v));
  EXPECT_TRUE(paused.Run && paused.TraceInto && paused.Stop && !paused.Pause);
  EXPECT_TRUE(!running.Run && running.Pause && running.Stop);
}

TEST(RunControl, BreaksOfEveryEditorReplaceTheInterpreters) {
  TMacro m;
  m.SetMacros({"X := 1", "X := 2", "X := 3", "RETURN X"});
  m.SetMacroName("main");
  ASSERT_TRUE(m.ToggleBreak("MAIN", 1));
  std::vector<TEditorBreaks> editors = {{"MAIN", {2, 3}}, {"OTHER", {1}}};
  ApplyBreaks(m, editors);
  EXPECT_FALSE(m.IsBreak("MAIN", 1));
  EXPECT_TRUE(m.IsBreak("MAIN", 2));
  EXPECT_TRUE(m.IsBreak("MAIN", 3));
  EXPECT_EQ(m.Breaks().size(), 2u);
}

TEST(FileNames, KeysAndExtensions) {
  EXPECT_EQ(MacroFileKey("/a/b/Report.mas"), "REPORT");
  EXPECT_EQ(MacroFileKey("c:\\x\\lib.MAC"), "LIB");
  // A dot in a folder name is no extension. Because of that, "/a.b/x" further down gets .MAS added
  // to the end instead of being cut at a.b.
  EXPECT_EQ(MacroBareName("/a.b/Report"), "Report");
  EXPECT_EQ(ReplaceExtension("/a.b/x.htm", ".MAS"), "/a.b/x.MAS");
  EXPECT_EQ(ReplaceExtension("/a.b/x", ".MAS"), "/a.b/x.MAS");
  EXPECT_EQ(UpperExtension("/p/x.mac"), ".MAC");
  EXPECT_EQ(UpperExtension("/p.q/x"), "");
}

TEST(SourceFiles, RoundTripInCodePage936) {
  testing_support::TempFolder dir;
  const std::string path = dir / "src.mas";
  WriteSourceLines(path, {"S := \"中文\"", "RETURN S"});
  // In the file each of the two characters takes two bytes, D6 D0 and CE C4, and every line ends
  // in CR LF, the last one too. Reading has to turn both back.
  EXPECT_EQ(testing_support::ReadTextFile(path), "S := \"\xD6\xD0\xCE\xC4\"\r\nRETURN S\r\n");
  EXPECT_EQ(ReadSourceLines(path), (Lines{"S := \"中文\"", "RETURN S"}));
  EXPECT_THROW(ReadSourceLines(dir / "missing.mas"), EFOpenError);
  // Missing folders aren't created, so the write fails with an exception and the caller has to
  // handle it.
  EXPECT_THROW(WriteSourceLines(dir / "no/such/folder/x.mas", {"A"}), std::exception);
}

}  // namespace
