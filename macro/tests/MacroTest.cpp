#include "macro/lang/Macro.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/AllocationProbe.h"
#include "base/core/streams/MemoryStreams.h"
#include "testsupport/RecordingUiServices.h"
#include "base/core/streams/Streams.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace {

using Lines = std::vector<std::string>;
using testing_support::TempFolder;
using testing_support::WriteTextFile;

// Collects what PRINT writes.
class TLinesOut : public IMacroOutWindow {
public:
  void AddLine(const std::string& line) override { Lines.push_back(line); }
  std::vector<std::string> Lines;
};

struct TMainOutcome {
  bool ok;
  int32_t error;
  int32_t line;
  std::string result;  // the text of RunFunc's value
};

// Compiles the source (which must compile) and runs it with RunFunc.
TMainOutcome RunMain(TMacro& m, const Lines& source) {
  m.SetMacros(source);
  EXPECT_EQ(m.ErrorNum(), 0) << "compiling: " << m.ErrorMessage();
  Variant value;
  bool ok = m.RunFunc(value);
  return {ok, m.ErrorNum(), m.ErrorLineNum(), value.IsEmpty() ? std::string() : value.AsString()};
}

TMainOutcome RunMain(const Lines& source) {
  TMacro m;
  return RunMain(m, source);
}

// Programs with their result, or their error number and the source line it names.
TEST(Macro, ProgramTable) {
  struct Case {
    const char* name;
    Lines source;
    int32_t error;
    int32_t line;
    const char* result;
  } cases[] = {
      {"result of the main program", {"X := 1", "RETURN X"}, 0, 0, "1"},
      {"FOR loop", {"S := 0", "FOR I := 1 TO 4 DO", "S := S + I", "NEXT", "RETURN S"}, 0, 0, "10"},
      {"DOWNTO loop", {"S := \"\"", "FOR I := 3 DOWNTO 1 DO", "S := S + STR(I)", "NEXT", "RETURN S"}, 0, 0, "321"},
      {"WHILE with BREAK",
       {"I := 0", "WHILE TRUE DO", "I := I + 1", "IF I >= 3 THEN", "BREAK", "ENDIF", "ENDDO", "RETURN I"}, 0, 0, "3"},
      {"ELSEIF chain",
       {"A := 2", "IF A = 1 THEN", "X := 10", "ELSEIF A = 2 THEN", "X := 20", "ELSE", "X := 30", "ENDIF", "RETURN X"},
       0, 0, "20"},
      {"user function in an assignment",
       {"X := F(2, 3)", "RETURN X * 2", "FUNCTION F(A, B)", "RETURN A + B"}, 0, 0, "10"},
      {"DO sets the function's result",
       {"DO F(1, 2)", "RETURN F_RESULT", "FUNCTION F(A, B)", "RETURN A + B"}, 0, 0, "3"},
      {"surplus arguments are ignored", {"X := F(1, 2, 3)", "RETURN X", "FUNCTION F(A)", "RETURN A"}, 0, 0, "1"},
      {"GLOBE shares a variable with a procedure",
       {"GLOBE G", "DO P()", "RETURN G", "PROCEDURE P()", "G := 5", "RETURN"}, 0, 0, "5"},
      {"without GLOBE a procedure's variable is private",
       {"G := 1", "DO P()", "RETURN G", "PROCEDURE P()", "G := 5", "RETURN"}, 0, 0, "1"},
      {"PRIVATE resets a variable", {"X := 3", "PRIVATE X", "RETURN X"}, 0, 0, "False"},
      {"array element", {"DIM A[3]", "A[2] := 7", "RETURN A[2]"}, 0, 0, "7"},
      {"array passed by name",
       {"DIM A[2]", "DO F(A)", "RETURN A[1]", "FUNCTION F(P)", "P[1] := 5", "RETURN"}, 0, 0, "5"},
      {"global array seen by a procedure",
       {"DIM GLOBE T[2]", "DO P()", "RETURN T[2]", "PROCEDURE P()", "T[2] := 9", "RETURN"}, 0, 0, "9"},
      {"DIM again resizes", {"DIM A[1]", "A[1] := 4", "DIM A[3]", "A[3] := 1", "RETURN A[1] + A[3]"}, 0, 0, "5"},
      {"two indexes store nothing", {"DIM A[2]", "A[1, 2] := 5", "A[2] := 1", "RETURN A[2]"}, 0, 0, "1"},
      {"constants can be hidden by variables", {"PI := 3", "RETURN PI"}, 0, 0, "3"},

      {"missing RETURN", {"X := 1", "Y := 2"}, 4, 2, ""},
      {"main program runs into a function's parameters",
       {"X := 1", "FUNCTION F(A)", "RETURN A"}, 8, 2, ""},
      {"too few arguments", {"X := F(2)", "RETURN X", "FUNCTION F(A, B)", "RETURN A + B"}, 8, 3, ""},
      {"element past the end", {"DIM A[3]", "A[4] := 1", "RETURN 1"}, 14, 2, ""},
      {"element 0 read", {"DIM A[3]", "A[1] := 1", "RETURN A[0]"}, 11, 3, ""},
      {"element never assigned", {"DIM A[2]", "RETURN A[1]"}, 11, 2, ""},
      {"element of an undeclared array", {"B[1] := 1", "RETURN 1"}, 14, 1, ""},
      {"DIM larger than the cap", {"DIM A[2000000]", "RETURN 1"}, 14, 1, ""},
      {"BREAK outside a loop", {"BREAK", "RETURN 1"}, 3, 1, ""},
      {"unknown procedure", {"NOSUCH(1)", "RETURN 1"}, 5, 1, ""},
      {"failing argument", {"DO F(1/0)", "RETURN 1", "FUNCTION F(A)", "RETURN A"}, 11, 1, ""},
      {"failing expression", {"X := \"a\" + 1", "RETURN X"}, 11, 1, ""},
      {"unknown variable", {"RETURN NOSUCH"}, 11, 1, ""},
      {"failing condition", {"IF 1/0 THEN", "X := 1", "ENDIF", "RETURN 1"}, 11, 1, ""},
      {"GLOBE list with a number", {"GLOBE A, 5", "RETURN 1"}, 2, 1, ""},
      {"runaway recursion", {"DO F()", "RETURN 1", "FUNCTION F()", "DO F()", "RETURN 1"}, 4, 4, ""},
      {"argument list not closed", {"F(1, 2", "RETURN 1", "FUNCTION F(A, B)", "RETURN A"}, 2, 1, ""},
      {"text after the argument list", {"F(1)(2)", "RETURN 1", "FUNCTION F(A)", "RETURN A"}, 2, 1, ""},
      {"empty last argument", {"DO F(1,)", "RETURN 1", "FUNCTION F(A, B)", "RETURN A"}, 11, 1, ""},
      {"condition that is no boolean", {"IF \"abc\" THEN", "X := 1", "ENDIF", "RETURN 1"}, 4, 1, ""},
      {"WHILE condition that is no boolean", {"WHILE \"abc\" DO", "ENDDO", "RETURN 1"}, 4, 1, ""},
      {"null written by PRINT is no failure without an output window", {"PRINT NULL", "RETURN 1"}, 0, 0, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainOutcome out = RunMain(c.source);
    EXPECT_EQ(out.ok, c.error == 0);
    EXPECT_EQ(out.error, c.error);
    if (c.error != 0) EXPECT_EQ(out.line, c.line);
    else EXPECT_EQ(out.result, c.result);
  }
}

TEST(Macro, MainVariablesArePrivateToMain) {
  TMacro m;
  EXPECT_TRUE(RunMain(m, {"X := 1", "RETURN X"}).ok);
  EXPECT_EQ(m.GetGloabVar("$main$_x").AsString(), "1");
  EXPECT_TRUE(m.GetGloabVar("X").IsEmpty());
}

TEST(Macro, CallFuncArgumentsAndResults) {
  TMacro m;
  m.SetMacros({"FUNCTION F(A, B)", "RETURN A + B", "PROCEDURE P(A)", "IF A THEN", "RETURN 5", "ENDIF", "RETURN"});
  ASSERT_EQ(m.ErrorNum(), 0);
  Variant value;
  Variant args[] = {Variant(1.0), Variant(2.0)};
  EXPECT_TRUE(m.CallFunc("f", args, value));
  EXPECT_EQ(value.AsString(), "3");

  // One argument: the second parameter line fails at the FUNCTION line.
  EXPECT_FALSE(m.CallFunc("F", std::span<const Variant>(args, 1), value));
  EXPECT_EQ(m.ErrorNum(), meParamDef);
  EXPECT_EQ(m.ErrorLineNum(), 1);
  EXPECT_TRUE(value.IsEmpty());

  // A procedure returning without a value fails with error 1 unless an earlier call left its
  // result variable.
  Variant no[] = {Variant(false)};
  EXPECT_FALSE(m.CallFunc("P", no, value));
  EXPECT_EQ(m.ErrorNum(), meNoResult);
  EXPECT_EQ(m.ErrorLineNum(), 0);
  Variant yes[] = {Variant(true)};
  EXPECT_TRUE(m.CallFunc("P", yes, value));
  EXPECT_EQ(value.AsString(), "5");
  EXPECT_TRUE(m.CallFunc("P", no, value));
  EXPECT_EQ(value.AsString(), "5");

  EXPECT_FALSE(m.CallFunc("NOSUCH", {}, value));
  EXPECT_EQ(m.ErrorNum(), meProcNotFound);
}

TEST(Macro, EventsAtEndOfRun) {
  TMacro m;
  std::vector<std::string> events;
  m.SetOnMacError([&](TMacro& sender) { events.push_back("error " + std::to_string(sender.ErrorNum())); });
  m.SetOnRunEnd([&](TMacro&) { events.push_back("end"); });
  // A condition that cannot be read as a boolean ends the run with error 4 at its line, with
  // the conversion's message; nothing escapes to the caller.
  TMainOutcome out = RunMain(m, {"X := 1", "IF \"abc\" THEN", "X := 1", "ENDIF", "RETURN 1"});
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.line, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"error 4", "end"}));
  EXPECT_NE(m.ErrorMessage().find("子程序嵌套错"), std::string::npos);
  EXPECT_NE(m.ErrorMessage().find("Could not convert"), std::string::npos) << m.ErrorMessage();

  events.clear();
  EXPECT_TRUE(RunMain(m, {"RETURN 1"}).ok);
  EXPECT_EQ(events, (std::vector<std::string>{"end"}));
}

TEST(Macro, ErrorMessageFormat) {
  TMacro m;
  m.SetMacros({"X := 1", "Y := X / 0", "RETURN Y"});
  m.SetMacroName("calc");
  Variant value;
  EXPECT_FALSE(m.RunFunc(value));
  EXPECT_EQ(m.ErrorMessage(), "CALC Error(2): 表达式错误\r\nDivision by zero");

  // After a compilation the message names the compilation's line; the expression engine's
  // message stays until the next run begins.
  m.SetMacros({"X := 1", "ENDDO"});
  EXPECT_EQ(m.ErrorNum(), meWhileMismatch);
  EXPECT_EQ(m.ErrorMessage(), "CALC Error(2): WHILE/ENDDO 不配套\r\nDivision by zero");
}

TEST(Macro, PrintColumns) {
  TMacro m;
  TLinesOut out;
  m.SetOutWindow(&out);
  EXPECT_TRUE(RunMain(m, {"PRINT 1, \"a\", TRUE", "PRINT \"\", 2.5", "PRINT", "PRINT \"x\" + \"123456789012345678901\"",
                          "PRINT LEFT(\"中文\", 2), \"中文\"", "RETURN 1"})
                  .ok);
  std::string pad19(19, ' ');
  EXPECT_EQ(out.Lines, (std::vector<std::string>{
                           pad19 + "1" + pad19 + "a" + std::string(16, ' ') + "True",
                           std::string(17, ' ') + "2.5",
                           "",
                           "  x123456789012345678901",
                           "  中" + std::string(18, ' ') + "中文",
                       }));
  // A list that does not evaluate fails with error 8.
  TMainOutcome bad = RunMain(m, {"PRINT 1, 1/0", "RETURN 1"});
  EXPECT_EQ(bad.error, meParamDef);
}

TEST(Macro, OnRuningEveryOnRunInvLines) {
  TMacro m;
  std::vector<int32_t> lines;
  m.SetOnRuning([&](TMacro&, int32_t line) { lines.push_back(line); });
  // 1 + 10 * 3 + 2 = 33 lines run.
  EXPECT_TRUE(RunMain(m, {"FOR I := 1 TO 10 DO", "NEXT", "RETURN I"}).ok);
  EXPECT_EQ(lines.size(), 3u);
  m.SetOnRunInv(0);
  EXPECT_EQ(m.OnRunInv(), 1);
  lines.clear();
  EXPECT_TRUE(RunMain(m, {"X := 1", "RETURN X"}).ok);
  EXPECT_EQ(lines, (std::vector<int32_t>{1, 2}));
}

// OnRuning follows OnRunInv as it stands at each line, also when a handler or a host function
// changes it during the run: it is raised for the lines whose step count is a multiple of it.
TEST(Macro, OnRunInvChangedDuringARun) {
  Lines source;
  for (int i = 1; i <= 20; ++i) source.push_back(i == 9 ? "SETINV()" : "X := " + std::to_string(i));
  source.push_back("RETURN X");
  TMacro m;
  std::vector<int32_t> lines;
  m.SetOnRunInv(3);
  m.SetOnRuning([&](TMacro& sender, int32_t line) {
    lines.push_back(line);
    if (line == 3) sender.SetOnRunInv(2);  // steps 4, 6, 8 next
  });
  m.SetOnGetFunc([&](TExpress&, const std::string& name, TVarList&, Variant& value, bool& exist) {
    if (name != "SETINV") return;
    m.SetOnRunInv(5);  // during step 9: steps 10, 15, 20 next
    value = Variant(true);
    exist = true;
  });
  EXPECT_TRUE(RunMain(m, source).ok);
  EXPECT_EQ(lines, (std::vector<int32_t>{3, 4, 6, 8, 10, 15, 20}));
}

// What OnRuning sees after each line: the line's source line, the next line to run (file and
// source line) and the running procedure.
std::string RuningView(TMacro& m, int32_t line) {
  int32_t next = m.RunLineNum();
  return std::to_string(line) + ">" + std::to_string(next >> 16) + ":" + std::to_string(next & 0xFFFF) + " " +
         m.CurProcName();
}

// A loop with a call of a user function counts every compiled line as a step, the call, the
// parameter and the RETURN included, and OnRuning sees the next line and procedure after each.
TEST(Macro, OnRuningFollowsEveryLineOfALoopWithACall) {
  const Lines source = {"S := 0",   "FOR I := 1 TO 2 DO", "  Y := F(I)",    "  S := S + Y",
                        "NEXT",     "RETURN S",           "FUNCTION F(X)", "RETURN X * 2"};
  TMacro m;
  std::vector<std::string> seen;
  m.SetOnRunInv(1);
  m.SetOnRuning([&](TMacro& sender, int32_t line) { seen.push_back(RuningView(sender, line)); });
  EXPECT_EQ(RunMain(m, source).result, "6");
  const std::vector<std::string> round = {"2>1:3 $MAIN$", "3>1:7 F",      "7>1:8 F",      "8>1:3 $MAIN$",
                                          "3>1:4 $MAIN$", "4>1:5 $MAIN$", "5>1:5 $MAIN$", "5>1:2 $MAIN$"};
  std::vector<std::string> expected = {"1>1:2 $MAIN$", "2>1:2 $MAIN$"};
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), round.begin(), round.end());
  expected.insert(expected.end(), {"2>1:6 $MAIN$", "6>0:0 $MAIN$"});
  EXPECT_EQ(seen, expected);

  // Every third step of the same 20: the test, F's RETURN, the step of I, the call, the
  // assignment of its result and the jump back.
  std::vector<int32_t> lines;
  m.SetOnRunInv(3);
  m.SetOnRuning([&](TMacro&, int32_t line) { lines.push_back(line); });
  EXPECT_EQ(RunMain(m, source).result, "6");
  EXPECT_EQ(lines, (std::vector<int32_t>{2, 8, 5, 3, 3, 5}));
}

// Without the debugger the run loop takes some lines together (a loop's jump back with its
// test); what is seen of the run is the same as line by line with the debugger on: OnRuning
// at every OnRunInv-th step with its line, the next line and the procedure, the result, and a
// failing test's error with its line.
TEST(Macro, LoopsRunAsLineByLine) {
  const std::vector<Lines> programs = {
      {"S := 0", "FOR I := 1 TO 12 DO", "  Y := F(I)", "  S := S + Y MOD 7", "NEXT", "I := 0",
       "WHILE I < 9 DO", "  I := I + 1", "  IF I MOD 2 = 0 THEN", "    S := S + I", "  ENDIF", "ENDDO",
       "RETURN S", "FUNCTION F(X)", "RETURN X * 2 + 1"},
      {"I := 0", "S := 0", "WHILE 12 / (5 - I) > 0 DO", "  S := S + I", "  I := I + 1", "ENDDO", "RETURN S"},
      {"I := 0", "WHILE I < 4 DO", "  I := I + 1", "  IF I = 3 THEN", "    I := \"x\"", "  ENDIF", "ENDDO",
       "RETURN I"},
  };
  for (size_t p = 0; p < programs.size(); ++p) {
    for (int inv = 1; inv <= 7; ++inv) {
      SCOPED_TRACE("program " + std::to_string(p) + ", OnRunInv " + std::to_string(inv));
      std::vector<std::string> seen[2];
      TMainOutcome outcome[2];
      for (int debug = 0; debug < 2; ++debug) {
        TMacro m;
        m.SetDebug(debug == 1);
        m.SetOnRunInv(inv);
        m.SetOnRuning([&, debug](TMacro& sender, int32_t line) { seen[debug].push_back(RuningView(sender, line)); });
        outcome[debug] = RunMain(m, programs[p]);
      }
      EXPECT_EQ(seen[0], seen[1]);
      EXPECT_EQ(outcome[0].ok, outcome[1].ok);
      EXPECT_EQ(outcome[0].error, outcome[1].error);
      EXPECT_EQ(outcome[0].line, outcome[1].line);
      EXPECT_EQ(outcome[0].result, outcome[1].result);
    }
  }
}

TEST(Macro, StopByClearingRuning) {
  TMacro m;
  int stops = 0;
  m.SetOnRunInv(1);
  m.SetOnRuning([&](TMacro& sender, int32_t line) {
    if (line == 2) sender.SetRuning(false);
  });
  m.SetOnStop([&](TMacro&, int32_t) { ++stops; });
  TMainOutcome out = RunMain(m, {"X := 1", "WHILE TRUE DO", "X := X + 1", "ENDDO", "RETURN X"});
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.error, meNesting);
  EXPECT_EQ(stops, 1);
}

TEST(Macro, HostFunctionsAndValues) {
  TMacro m;
  m.SetOnGetFunc([](TExpress&, const std::string& name, TVarList& para, Variant& value, bool& exist) {
    if (name == "TWICE" && para.size() == 1) {
      value = Variant(para[0].AsDouble() * 2);
      exist = true;
    } else if (name == "BOOM") {
      throw Exception("boom");
    }
  });
  m.SetOnGetValue([](TExpress&, const std::string& name, Variant& value, bool& exist) {
    if (name == "HOSTVALUE") {
      value = Variant(40.0);
      exist = true;
    }
  });
  EXPECT_EQ(RunMain(m, {"X := TWICE(HOSTVALUE) + 2", "TWICE(1)", "RETURN X"}).result, "82");
  // A failure raised inside a statement call is error 3; inside an expression error 11.
  EXPECT_EQ(RunMain(m, {"BOOM()", "RETURN 1"}).error, meRunTime);
  EXPECT_EQ(RunMain(m, {"X := BOOM()", "RETURN 1"}).error, meExpression);
  EXPECT_EQ(m.TExpress::ErrorMessage(), "boom");
}

TEST(Macro, PrivateVariablesOfTheRunningProcedure) {
  TMacro m;
  Variant seen;
  m.SetOnGetFunc([&](TExpress&, const std::string& name, TVarList&, Variant& value, bool& exist) {
    if (name != "PEEK") return;
    seen = m.GetPrivateVar("a");
    m.UpdatePrivateVar("b", Variant(7.0));
    value = Variant(true);
    exist = true;
  });
  EXPECT_EQ(RunMain(m, {"DO F(3)", "RETURN F_RESULT", "FUNCTION F(A)", "PEEK()", "RETURN B"}).result, "7");
  EXPECT_EQ(seen.AsString(), "3");
  // Outside a run there is no running procedure.
  m.UpdatePrivateVar("Z", Variant(1.0));
  EXPECT_TRUE(m.GetPrivateVar("A").IsEmpty());
  EXPECT_TRUE(m.GetGloabVar("$MAIN$_Z").IsEmpty());
}

// A loop's lines allocate nothing once the loop runs: declarations are read once, and calls
// and returns of procedures with long names reuse the buffers of the names.
TEST(Macro, LoopStepsDoNotAllocate) {
  auto allocations = [](int iterations) {
    TMacro m;
    m.SetMacros({"DIM A[10]", "S := 0",
                 "FOR I := 1 TO " + std::to_string(iterations) + " DO",
                 "  A[I MOD 10 + 1] := I",
                 "  IF I MOD 2 = 0 THEN",
                 "    S := S + A[I MOD 10 + 1]",
                 "  ENDIF",
                 "  X := ALONGPROCEDURENAME(I)",
                 "NEXT",
                 "RETURN S",
                 "FUNCTION ALONGPROCEDURENAME(PARAMETERWITHALONGNAME)",
                 "  GLOBE GLOBALWITHALONGNAME, ANOTHERGLOBALNAME",
                 "  PRIVATE PRIVATEWITHALONGNAME, ANOTHERPRIVATENAME",
                 "  DO ANOTHERLONGPROCEDURENAME()",
                 "  RETURN PARAMETERWITHALONGNAME",
                 "PROCEDURE ANOTHERLONGPROCEDURENAME()",
                 "  RETURN"});
    EXPECT_EQ(m.ErrorNum(), 0);
    Variant value;
    TAllocationProbe probe;
    EXPECT_TRUE(m.RunFunc(value)) << m.ErrorMessage();
    return probe.Count();
  };
  size_t few = allocations(10), many = allocations(1010);
  EXPECT_LT(many - few, size_t{100});  // 1000 more rounds, no allocation in each
}

// Many variables, created in no particular order and removed again, stay findable and sorted.
TEST(Macro, ManyVariables) {
  class TWalker : public TMacro {
  public:
    using TMacro::DeleteVar;
    using TMacro::VarAt;
    using TMacro::VarCount;
  } m;
  constexpr int kCount = 3000;
  for (int i = 0; i < kCount; ++i) {
    int k = (i * 7919) % kCount;  // a permutation of 0..kCount-1
    m.AddGloabVar("v" + std::to_string(k), Variant(static_cast<int32_t>(k)));
  }
  ASSERT_EQ(m.VarCount(), kCount);
  for (int i = 1; i < m.VarCount(); ++i) EXPECT_LT(m.VarAt(i - 1).fname, m.VarAt(i).fname);
  for (int k = 0; k < kCount; ++k) ASSERT_EQ(m.GetGloabVar("V" + std::to_string(k)).AsInteger(), k);
  // Remove every variable whose number is odd, walking from the last to the first.
  for (int i = m.VarCount() - 1; i >= 0; --i)
    if (m.VarAt(i).v.AsInteger() % 2) m.DeleteVar(i);
  EXPECT_EQ(m.VarCount(), kCount / 2);
  for (int k = 0; k < kCount; ++k) EXPECT_EQ(m.GetGloabVar("V" + std::to_string(k)).IsEmpty(), k % 2 == 1) << k;
  // A macro sees them next to its own.
  m.SetAutoClearGlobe(false);
  EXPECT_EQ(RunMain(m, {"X := V10 + V2998", "RETURN X"}).result, "3008");
}

TEST(Macro, AutoClearPrivate) {
  TMacro m;
  m.SetAutoClearPrivate(true);
  EXPECT_TRUE(RunMain(m, {"DO F()", "RETURN 1", "FUNCTION F()", "T := 1", "DIM L[2]", "RETURN 2"}).ok);
  EXPECT_TRUE(m.GetGloabVar("F_T").IsEmpty());
  EXPECT_EQ(m.GetGloabVar("F_RESULT").AsString(), "2");
  EXPECT_EQ(m.FindArray("F_L"), nullptr);
  // Without it the procedure's privates stay.
  m.SetAutoClearPrivate(false);
  EXPECT_TRUE(RunMain(m, {"DO F()", "RETURN 1", "FUNCTION F()", "T := 1", "RETURN 2"}).ok);
  EXPECT_EQ(m.GetGloabVar("F_T").AsString(), "1");
}

TEST(Macro, AutoClearGlobe) {
  TMacro m;
  m.AddGloabVar("seed", Variant(5.0));
  EXPECT_EQ(RunMain(m, {"RETURN SEED"}).error, meExpression);
  m.SetAutoClearGlobe(false);
  m.AddGloabVar("seed", Variant(5.0));
  EXPECT_EQ(RunMain(m, {"RETURN SEED"}).result, "5");
}

TEST(Macro, ArraysFromTheHost) {
  TMacro m;
  EXPECT_EQ(m.FindArray("LIST"), nullptr);
  EXPECT_EQ(m.SetArrayList("LIST", {"a"}), -1);
  EXPECT_TRUE(m.AddArray("list", 2));
  EXPECT_TRUE(m.AddArray("LIST", 5));  // exists already: unchanged
  ASSERT_NE(m.FindArray("List"), nullptr);
  EXPECT_EQ(m.FindArray("LIST")->size(), 2u);
  EXPECT_EQ(m.SetArrayList("LIST", {"x", "y", "z"}), 3);
  std::vector<std::string> texts = {"old"};
  EXPECT_EQ(m.GetArrayList("LIST", texts), 3);
  EXPECT_EQ(texts, (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(m.GetArrayList("NONE", texts), -1);
  m.ClearVarTable();
  EXPECT_EQ(m.FindArray("LIST"), nullptr);
}

TEST(Macro, WithAndEndWith) {
  TMacro m;
  EXPECT_TRUE(RunMain(m, {"WITH \"PAGE\" DO", "ENDWITH", "RETURN 1"}).ok);  // no handlers: nothing
  std::vector<std::string> opened;
  m.SetOnWith([&](TMacro&, const std::string& name, bool& sucess) {
    opened.push_back(name);
    sucess = name != "BAD";
  });
  int closed = 0;
  m.SetOnEndWith([&](TMacro&, bool& sucess) {
    ++closed;
    sucess = true;
  });
  EXPECT_TRUE(RunMain(m, {"WITH \"PA\" + \"GE\" DO", "ENDWITH", "RETURN 1"}).ok);
  EXPECT_EQ(opened, (std::vector<std::string>{"PAGE"}));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(RunMain(m, {"WITH \"BAD\" DO", "ENDWITH", "RETURN 1"}).error, meRunTime);
  // A reference that does not evaluate reaches the host as the empty text.
  EXPECT_EQ(RunMain(m, {"WITH 1/0 DO", "ENDWITH", "RETURN 1"}).error, meExpression);
  EXPECT_EQ(opened.back(), "");
  m.SetOnEndWith([](TMacro&, bool&) {});
  EXPECT_EQ(RunMain(m, {"WITH \"X\" DO", "ENDWITH", "RETURN 1"}).error, meRunTime);
}

TEST(Macro, MessagePath) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  TMacro m;
  m.MsgBox("hello", "");
  box->QueueAnswer(TModalResult::mrYes);
  EXPECT_EQ(m.MacroMessage("go on?", "yn", "Title", 3), "Y");
  box->QueueAnswer(TModalResult::mrRetry);
  EXPECT_EQ(m.MacroMessage("again?", "RC", "", 0), "R");
  auto calls = box->Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Text, "hello");
  EXPECT_EQ(calls[0].Caption, "墨岚软件");
  EXPECT_EQ(calls[0].Buttons, TMsgDlgButtons::mbOK);
  EXPECT_EQ(calls[0].Type, TMsgDlgType::mtCustom);
  EXPECT_EQ(calls[1].Caption, "Title");
  EXPECT_EQ(calls[1].Buttons, TMsgDlgButtons::mbYesNo);
  EXPECT_EQ(calls[2].Buttons, TMsgDlgButtons::mbRetryCancel);
  // The declining box answers Cancel for "YNC"; an unknown button set is OK.
  EXPECT_EQ(m.MacroMessage("?", "YNC", "", 0), "C");
  EXPECT_EQ(m.MacroMessage("?", "ZZ", "", 0), "O");
  box->QueueAnswer(TModalResult::mrNone);
  EXPECT_EQ(m.MacroMessage("?", "ARI", "", 0), "");

  // A host that answers keeps the box away; one that does not lets it show.
  int helpSeen = -1;
  m.SetOnMessage([&](TMacro&, const std::string& msg, const std::string&, const std::string&, int32_t help,
                     bool& done, std::string& ret) {
    helpSeen = help;
    done = msg == "host";
    ret = "I";
  });
  size_t before = box->Calls().size();
  EXPECT_EQ(m.MacroMessage("host", "ARI", "", 9), "I");
  EXPECT_EQ(helpSeen, 9);
  EXPECT_EQ(box->Calls().size(), before);
  EXPECT_EQ(m.MacroMessage("box", "ARI", "", 0), "A");
  EXPECT_EQ(box->Calls().size(), before + 1);
}

TEST(Macro, VersionAndRunObjects) {
  // A library's run object is closed after every run.
  class TTracked : public TMacroRunObject {
  public:
    explicit TTracked(int& alive) : FAlive(alive) { ++FAlive; }
    ~TTracked() override { --FAlive; }

  private:
    int& FAlive;
  };
  class TLibMacro : public TMacro {
  public:
    int Alive = 0;
    void GetFuncValue(const std::string& name, TVarList& para, Variant& value) override {
      if (name == "OPENIT") {
        FFileList.push_back(std::make_unique<TTracked>(Alive));
        value = Variant(static_cast<int32_t>(FFileList.size()));
        return;
      }
      TMacro::GetFuncValue(name, para, value);
    }
  } m;
  std::string version;
  m.GetMacroVersion(version);
  EXPECT_EQ(version, "1.1.0");
  int aliveAtEnd = -1;
  m.SetOnRunEnd([&](TMacro&) { aliveAtEnd = m.Alive; });
  EXPECT_EQ(RunMain(m, {"H := OPENIT()", "OPENIT()", "RETURN H"}).result, "1");
  EXPECT_EQ(aliveAtEnd, 2);
  EXPECT_EQ(m.Alive, 0);
  // A host handler that fails at the end passes its failure on; the run's objects are closed.
  m.SetOnRunEnd([](TMacro&) { throw Exception("host failed"); });
  m.SetMacros({"OPENIT()", "RETURN 1"});
  Variant value;
  EXPECT_THROW(m.RunFunc(value), Exception);
  EXPECT_EQ(m.Alive, 0);
  EXPECT_FALSE(m.Runing());
}

// A compiled macro named CRAFT with the lines as given (as a damaged or foreign .MAC file may
// hold them) and the entry ENTRY at its first line.
TMacroFile Crafted(const std::vector<TMacroLine>& lines) {
  TMemoryStream s;
  StreamWriteStr(s, kMacroFileHeader);
  StreamWriteStr(s, "CRAFT");
  StreamWriteInt(s, 1);
  StreamWriteStr(s, "ENTRY");
  StreamWriteInt(s, 1);
  StreamWriteInt(s, static_cast<int32_t>(lines.size()));
  for (const TMacroLine& l : lines) {
    StreamWriteInt(s, l.cmd);
    StreamWriteInt(s, l.LineNum);
    StreamWriteInt(s, l.Int1);
    StreamWriteStr(s, l.Str1);
    StreamWriteStr(s, l.Str2);
  }
  s.SetPosition(0);
  TMacroFile file;
  file.LoadFromStream(s);
  return file;
}

// Lines no compiler writes end the run with an error, never with a crash.
TEST(Macro, ForeignCompiledLines) {
  struct Case {
    const char* name;
    TMacroLine line;
    int32_t error;
  } cases[] = {
      {"keyword in an argument list", {cmdCall, 1, 0, "F", "(IF)"}, meRunTime},
      {"text before an argument list", {cmdCall, 1, 0, "F", "X(1)"}, meSyntax},
      {"unknown command", {99, 1, 0, "", ""}, meRunTime},
      {"jump into a file not loaded", {cmdJump, 1, (3 << 16) | 1, "", ""}, meUnknown},
      {"jump past the end of the main file", {cmdJump, 1, (1 << 16) | 500, "", ""}, meNesting},
      {"jump to a negative line", {cmdJump, 1, -5, "", ""}, meRunTime},
      {"test without target", {cmdIf, 1, 0, "TRUE", ""}, meRunTime},
      {"parameter 0", {cmdParam, 1, 0, "ENTRY_A", ""}, meParamDef},
      {"third index register", {cmdArrayIndex, 1, 3, "1", ""}, meRunTime},
      {"negative array size", {cmdDim, 1, -1, "A", ""}, meArrayBounds},
      {"empty declaration list", {cmdGlobe, 1, 0, "", ""}, meSyntax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMacro m;
    m.AppendMacroFile(Crafted({c.line, {cmdReturn, 2, 0, "1", ""}}));
    Variant value;
    EXPECT_FALSE(m.CallFunc("ENTRY", {}, value));
    EXPECT_EQ(m.ErrorNum(), c.error);
  }
}

// A file joined from others beyond 65535 lines cannot be run past its 65535th line; the run
// fails there instead of stopping as if it had returned.
TEST(Macro, RunPastThe16BitPositionsFails) {
  TMacroFile head, tail;
  Lines first(40000, "X := 1");
  first.front() = "FUNCTION ENTRY";
  Lines second(40000, "X := 2");
  second.back() = "RETURN 5";
  ASSERT_EQ(head.AnsysMacro(first), 0);
  ASSERT_EQ(tail.AnsysMacro(second), 0);
  head.Append(tail);
  head.SetFileName("BIG");
  TMacro m;
  m.AppendMacroFile(head);
  m.AddGloabVar("ENTRY_RESULT", Variant(7.0));  // left by an earlier call
  Variant value;
  EXPECT_FALSE(m.CallFunc("ENTRY", {}, value));
  EXPECT_EQ(m.ErrorNum(), meRunTime);
  EXPECT_EQ(m.ErrorLineNum(), 25536);  // line 65535 of the joined file is line 25536 of the second
}

// -- Loading --------------------------------------------------------------------------------------

// Makes a folder the current one for the lifetime of the guard.
class TCurrentFolder {
public:
  explicit TCurrentFolder(const std::string& path) : FOld(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~TCurrentFolder() { std::filesystem::current_path(FOld); }

private:
  std::filesystem::path FOld;
};

void WriteCompiled(const std::string& path, const Lines& source) {
  TMacroFile file;
  ASSERT_EQ(file.AnsysMacro(source), 0);
  ASSERT_TRUE(file.SaveToFile(path));
}

void WriteSource(const std::string& path, const Lines& source) {
  std::string text;
  for (const std::string& line : source) text += line + "\r\n";
  WriteTextFile(path, text);
}

// A library folder "lib" and a current folder "cur" inside a temporary folder.
class MacroLoading : public ::testing::Test {
protected:
  MacroLoading() { m.SetLibdir(Root / "lib"); }
  std::string Lib(const std::string& name) const { return Root / ("lib/" + name); }
  std::string Cur(const std::string& name) const { return Root / ("cur/" + name); }

  static bool MakeFolders(const TempFolder& root) {
    return std::filesystem::create_directories(root / "lib") && std::filesystem::create_directories(root / "cur");
  }

  TempFolder Root;
  bool FoldersMade = MakeFolders(Root);
  TCurrentFolder Current{Root / "cur"};
  TMacro m;
};

TEST_F(MacroLoading, CompiledInLibraryFolderBeforeSourceInCurrentFolder) {
  WriteCompiled(Lib("LIB.MAC"), {"FUNCTION FROMMAC()", "RETURN 1"});
  WriteSource(Cur("LIB.MAS"), {"FUNCTION FROMMAS()", "RETURN 2"});
  EXPECT_TRUE(m.LoadMacro("LIB"));
  ASSERT_EQ(m.MacroFileCount(), 2);
  EXPECT_EQ(m.GetFuncEnter("FROMMAC"), (2 << 16) | 1);
  EXPECT_EQ(m.GetFuncEnter("FROMMAS"), 0);
  EXPECT_EQ(m.MacroFile(2)->Libdir(), m.Libdir());
}

TEST_F(MacroLoading, NamesIgnoreCase) {
  WriteCompiled(Lib("lib.mac"), {"FUNCTION F()", "RETURN 1"});
  EXPECT_TRUE(m.LoadMacro("LIB"));
  EXPECT_EQ(m.MacroFile(2)->FileName(), "lib");
  // Loaded already: true without looking at the disk.
  std::filesystem::remove(Lib("lib.mac"));
  EXPECT_TRUE(m.LoadMacro("Lib.mas"));
  EXPECT_EQ(m.MacroFileCount(), 2);
}

TEST_F(MacroLoading, SourceAndPlugInFiles) {
  WriteSource(Cur("ONLYSRC.MAS"), {"FUNCTION S()", "RETURN 1"});
  WriteCompiled(Cur("PLUG.BTN"), {"FUNCTION B()", "RETURN 1"});
  EXPECT_TRUE(m.LoadMacro("onlysrc"));
  EXPECT_TRUE(m.LoadMacro("PLUG"));
  EXPECT_EQ(m.MacroFileCount(), 3);
  EXPECT_GT(m.GetFuncEnter("B"), 0);
}

TEST_F(MacroLoading, FailuresLeaveNothingLoaded) {
  m.AddGloabVar("X", Variant(1.0));
  EXPECT_FALSE(m.LoadMacro("NOSUCH"));
  EXPECT_EQ(m.ErrorNum(), 0);  // no file found: the error is left as it was

  WriteSource(Lib("BROKEN.MAS"), {"X := 1", "ENDIF"});
  EXPECT_FALSE(m.LoadMacro("BROKEN"));
  EXPECT_EQ(m.ErrorNum(), meIfMismatch);

  WriteTextFile(Lib("BADHEAD.MAC"), "not a compiled macro");
  EXPECT_FALSE(m.LoadMacro("BADHEAD"));
  EXPECT_EQ(m.ErrorNum(), meFileNotFound);
  EXPECT_EQ(m.MacroFileCount(), 1);
}

// A source file found but not readable (here: a sparse file larger than memory may hold): the
// reason stays in ErrorMessage instead of being dropped.
TEST_F(MacroLoading, AnUnreadableSourceKeepsTheReasonInTheErrorMessage) {
  WriteTextFile(Lib("HUGE.MAS"), "");
  std::filesystem::resize_file(Lib("HUGE.MAS"), uintmax_t{1} << 41);
  EXPECT_FALSE(m.LoadMacro("HUGE"));
  EXPECT_EQ(m.ErrorNum(), meFileNotFound);
  EXPECT_NE(m.ErrorMessage().find("\r\nOut of memory while expanding memory stream"), std::string::npos)
      << m.ErrorMessage();
}

// Each line's runnable form is built again from a saved compiled file: programs run from their
// source and from the .MAC file written for them give the same results, printed lines, errors
// and error lines, on a first and a second run (names found once are kept between runs).
TEST_F(MacroLoading, ASavedCompiledFileRunsAsItsSource) {
  struct Case {
    const char* name;
    Lines source;
    bool ok;
    int32_t line;
    const char* result;
  } cases[] = {
      {"LOOP", {"DIM A[10]", "FOR I := 1 TO 10 DO", "  A[I] := I * I", "NEXT", "S := 0",
                "FOR I := 1 TO 1000 DO", "  Y := F(I)", "  S := S + Y MOD 7 + A[(I MOD 10) + 1]", "NEXT",
                "RETURN S", "FUNCTION F(X)", "RETURN X * 2 + 1"},
       true, 0, "41502"},
      {"TEXTS", {"T := \"a\"", "N := 0", "WHILE N < 3 DO", "  T := T + STR(N)", "  N := N + 1", "ENDDO",
                 "PRINT T, N", "RETURN T + \"/\" + HOSTVALUE"},
       true, 0, "a012/host"},
      {"BRANCHES", {"S := 0", "FOR I := 1 TO 20 DO", "  IF I MOD 3 = 0 THEN", "    S := S + 1",
                    "  ELSEIF I MOD 5 = 0 THEN", "    S := S + 100", "  ELSE", "    S := S - I / 2",
                    "  ENDIF", "  IF S < -40 THEN", "    BREAK", "  ENDIF", "NEXT", "RETURN S * 1.5"},
       true, 0, "375"},
      {"BYNAME", {"DIM B[3]", "B[2] := 5", "R := SUMOF(B)", "RETURN R", "FUNCTION SUMOF(ARR)", "PRIVATE K",
                  "K := ARR[2] + 1", "RETURN K"},
       true, 0, "6"},
      {"FAILS", {"X := 1", "Y := X + 2", "Z := Y + NOSUCHNAME", "RETURN Z"}, false, 3, ""},
      // A variable that turns from a number into a text half-way: the same lines go on by the
      // value rules.
      {"TURNS", {"X := 1", "S := 0", "FOR I := 1 TO 6 DO", "  IF I = 4 THEN", "    X := \"7\"", "  ENDIF",
                 "  S := S + X * 2 + I MOD 4", "NEXT", "RETURN S"},
       true, 0, "57"},
      // An array grown while it is read, with a text element; a read outside it fails.
      {"GROWS", {"DIM A[3]", "FOR I := 1 TO 3 DO", "  A[I] := I * 10", "NEXT", "S := 0", "FOR I := 1 TO 4 DO",
                 "  IF I = 2 THEN", "    DIM A[4]", "    A[4] := \"5\"", "  ENDIF", "  S := S + A[I MOD 4 + 1]", "NEXT",
                 "RETURN S"},
       true, 0, "65"},
      {"READOUTSIDE", {"DIM A[2]", "A[1] := 1", "A[2] := 2", "S := 0", "FOR I := 1 TO 3 DO", "  S := S + A[3 - I]",
                       "NEXT", "RETURN S"},
       false, 6, ""},
      // Remainders of negative numbers and by negative numbers keep the sign of the dividend.
      {"MODS", {"S := 0", "FOR I := -5 TO 5 DO", "  S := S * 3 + I MOD 4 + I MOD -3", "NEXT", "RETURN S"},
       true, 0, "-226416"},
      {"OUTOFBOUNDS", {"DIM C[2]", "FOR I := 1 TO 3 DO", "  C[I] := I", "NEXT", "RETURN 0"}, false, 3, ""},
  };
  struct TRun {
    bool ok;
    int32_t error, line;
    std::string result;
    std::vector<std::string> printed;
    bool operator==(const TRun&) const = default;
  };
  auto runTwice = [](TMacro& macro) {
    TLinesOut out;
    macro.SetOutWindow(&out);
    // A name the interpreter does not know goes to the host.
    macro.SetOnGetValue([](TExpress&, const std::string& name, Variant& value, bool& exist) {
      if (name != "HOSTVALUE") return;
      value = Variant("host");
      exist = true;
    });
    std::vector<TRun> runs;
    for (int i = 0; i < 2; ++i) {
      Variant value;
      bool ok = macro.RunFunc(value);
      runs.push_back({ok, macro.ErrorNum(), macro.ErrorLineNum(), value.IsEmpty() ? std::string() : value.AsString(),
                      out.Lines});
      out.Lines.clear();
    }
    macro.SetOutWindow(nullptr);
    return runs;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMacro fromSource;
    fromSource.SetMacros(c.source);
    ASSERT_EQ(fromSource.ErrorNum(), 0);
    std::vector<TRun> expected = runTwice(fromSource);
    EXPECT_EQ(expected[0].ok, c.ok);
    EXPECT_EQ(expected[0].line, c.line);
    EXPECT_EQ(expected[0].result, c.result);
    EXPECT_EQ(expected[0], expected[1]);

    WriteCompiled(Lib(std::string(c.name) + ".MAC"), c.source);
    TMacro fromFile;
    fromFile.SetLibdir(Root / "lib");
    ASSERT_TRUE(fromFile.LoadMainMacro(c.name));
    EXPECT_EQ(runTwice(fromFile), expected);
  }
}

TEST_F(MacroLoading, MainMacro) {
  m.SetMacros({"RETURN 7"});
  WriteCompiled(Lib("LIB.MAC"), {"FUNCTION F()", "RETURN 1"});
  ASSERT_TRUE(m.LoadMacro("LIB"));
  EXPECT_FALSE(m.LoadMainMacro("NOSUCH"));
  EXPECT_EQ(m.MacroFileCount(), 1);
  EXPECT_EQ(m.MacroFile(1)->FileName(), "");
  EXPECT_EQ(m.MacroFile(1)->Macro().size(), 1u);

  WriteSource(Lib("MAIN.MAS"), {"X := F2()", "RETURN X", "FUNCTION F2()", "RETURN 3"});
  EXPECT_TRUE(m.LoadMainMacro("main"));
  EXPECT_EQ(m.MacroFileCount(), 1);
  EXPECT_EQ(m.MacroFile(1)->FileName(), "MAIN");
  Variant value;
  EXPECT_TRUE(m.RunFunc(value));
  EXPECT_EQ(value.AsString(), "3");
}

TEST_F(MacroLoading, EntriesAcrossFiles) {
  m.SetMacros({"RETURN 1", "FUNCTION BOTH()", "RETURN 1"});
  WriteCompiled(Lib("A.MAC"), {"FUNCTION BOTH()", "RETURN 2"});
  WriteCompiled(Lib("B.MAC"), {"X := 1", "FUNCTION ONLYB()", "RETURN 3"});
  ASSERT_TRUE(m.LoadMacro("A"));
  ASSERT_TRUE(m.LoadMacro("B"));
  EXPECT_EQ(m.GetFuncEnter("both"), 2);
  EXPECT_EQ(m.GetFuncEnter("ONLYB"), (3 << 16) | 2);
  EXPECT_EQ(m.GetFuncEnter("NONE"), 0);
  // A library's function runs in its own file and comes back.
  Variant value;
  EXPECT_TRUE(m.CallFunc("ONLYB", {}, value));
  EXPECT_EQ(value.AsString(), "3");
  // The current file is asked first.
  ASSERT_TRUE(m.SetCurMacroFile(m.MacroFile(2)));
  EXPECT_EQ(m.GetFuncEnter("BOTH"), 1);
  TMacroFile stranger;
  EXPECT_FALSE(m.SetCurMacroFile(&stranger));
  m.ClearLib();
  EXPECT_EQ(m.MacroFileCount(), 1);
  EXPECT_EQ(m.CurMacroNum(), 1);
}

TEST_F(MacroLoading, UsesAtRunTime) {
  WriteSource(Lib("TOOLS.MAS"), {"FUNCTION TWICE(A)", "RETURN A * 2"});
  m.SetMacros({"USES TOOLS", "X := TWICE(4)", "RETURN X"});
  ASSERT_EQ(m.ErrorNum(), 0) << m.ErrorMessage();
  Variant value;
  EXPECT_TRUE(m.RunFunc(value)) << m.ErrorMessage();
  EXPECT_EQ(value.AsString(), "8");
  EXPECT_EQ(m.MacroFileCount(), 2);
  // A main run unloads the libraries first (AutoClearLib) and USES loads them again.
  EXPECT_TRUE(m.RunFunc(value));
  EXPECT_EQ(m.MacroFileCount(), 2);
}

// Calls into a library and inside it, from a loop of the main file: each RETURN goes back to
// its caller's file and line, and OnRuning sees the next line's file after each step.
TEST_F(MacroLoading, CallsAcrossFilesFromALoop) {
  WriteSource(Lib("TOOLS.MAS"), {"FUNCTION TWICE(A)", "B := HALF(A)", "RETURN B * 4", "FUNCTION HALF(C)",
                                 "RETURN C / 2"});
  m.SetMacros({"USES TOOLS", "S := 0", "FOR I := 1 TO 2 DO", "  Y := TWICE(I)", "  S := S + Y", "NEXT",
               "RETURN S"});
  ASSERT_EQ(m.ErrorNum(), 0) << m.ErrorMessage();
  std::vector<std::string> seen;
  m.SetOnRunInv(1);
  m.SetOnRuning([&](TMacro& sender, int32_t line) { seen.push_back(RuningView(sender, line)); });
  Variant value;
  EXPECT_TRUE(m.RunFunc(value)) << m.ErrorMessage();
  EXPECT_EQ(value.AsString(), "6");
  const std::vector<std::string> round = {"3>1:4 $MAIN$", "4>2:1 TWICE", "1>2:2 TWICE",  "2>2:4 HALF",
                                          "4>2:5 HALF",   "5>2:2 TWICE", "2>2:3 TWICE",  "3>1:4 $MAIN$",
                                          "4>1:5 $MAIN$", "5>1:6 $MAIN$", "6>1:6 $MAIN$", "6>1:3 $MAIN$"};
  std::vector<std::string> expected = {"1>1:2 $MAIN$", "2>1:3 $MAIN$", "3>1:3 $MAIN$"};
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), round.begin(), round.end());
  expected.insert(expected.end(), {"3>1:7 $MAIN$", "7>0:0 $MAIN$"});
  EXPECT_EQ(seen, expected);
}

TEST(Macro, CopiesOfCompiledFiles) {
  TMacro source;
  source.SetMacros({"X := F()", "RETURN X", "FUNCTION F()", "RETURN 4"});
  TMacroFile lib;
  ASSERT_EQ(lib.AnsysMacro(Lines{"FUNCTION G()", "RETURN 5"}), 0);
  lib.SetFileName("LIBG");
  source.AppendMacroFile(lib);
  TMacro copy;
  copy.SetAutoClearLib(false);
  copy.AssignFrom(source);
  ASSERT_EQ(copy.MacroFileCount(), 2);
  EXPECT_EQ(copy.MacroFile(2)->FileName(), "LIBG");
  Variant value;
  EXPECT_TRUE(copy.RunFunc(value));
  EXPECT_EQ(value.AsString(), "4");
  EXPECT_TRUE(copy.CallFunc("G", {}, value));
  EXPECT_EQ(value.AsString(), "5");
}

TEST(Macro, GetItems) {
  TMacro m;
  m.SetOnGetFunc([&](TExpress&, const std::string& name, TVarList& para, Variant& value, bool& exist) {
    if (name != "FILL" || para.size() != 1) return;
    value = Variant(m.SetArrayList(para[0].AsString(), {"a", "b"}));
    exist = true;
  });
  m.SetMacros({"FUNCTION ITEMS(ARR)", "DO FILL(ARR)", "RETURN 1", "FUNCTION NORESULT(ARR)", "DO FILL(ARR)", "RETURN"});
  m.AddGloabVar("OTHER", Variant(1.0));
  std::vector<std::string> list = {"stale"};
  EXPECT_EQ(m.GetItems(list, "ITEMS"), 2);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(m.GetGloabVar("OTHER").IsEmpty());
  EXPECT_EQ(m.GetItems(list, "NORESULT"), 0);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(m.GetItems(list, "NOSUCH"), 0);
}

// -- Debugging with a fake event pump -------------------------------------------------------------

// A debugging session: every pause records the source position and then, inside the pause
// loop, the next scripted action runs (as a debugger button pressed while the macro waits).
class MacroDebug : public ::testing::Test {
protected:
  void SetUp() override {
    m.SetDebug(true);
    m.SetAutoClearGlobe(false);
    m.SetOnPause([this](TMacro& sender, int32_t) { Pauses.push_back(sender.RunLineNum()); });
    Pump->SetAction([this] {
      if (!Actions.empty()) {
        auto action = std::move(Actions.front());
        Actions.pop_front();
        action();
      } else {
        m.Resume();
      }
    });
  }
  void Compile(const Lines& source) {
    m.SetMacros(source);
    ASSERT_EQ(m.ErrorNum(), 0);
    m.SetMacroName("main");
  }
  static int32_t Pos(int32_t file, int32_t line) { return (file << 16) | line; }

  std::shared_ptr<TRecordingProcessEvents> Pump = BindNew<BProcessEvents, TRecordingProcessEvents>();
  TMacro m;
  std::vector<int32_t> Pauses;
  std::deque<std::function<void()>> Actions;
};

TEST_F(MacroDebug, BreakpointOnElseIfLine) {
  Compile({"IF A = 1 THEN", "X := 1", "ELSEIF A = 2 THEN", "X := 2", "ENDIF", "RETURN X"});
  EXPECT_TRUE(m.ToggleBreak("MAIN", 3));
  EXPECT_EQ(m.Breaks(), (std::vector<int32_t>{Pos(1, 3), Pos(1, 4)}));  // the jump and the test
  EXPECT_TRUE(m.IsBreak("Main", 3));
  EXPECT_FALSE(m.IsBreak("MAIN", 2));
  m.AddGloabVar("A", Variant(2.0));
  Variant value;
  EXPECT_TRUE(m.RunFunc(value));
  EXPECT_EQ(value.AsString(), "2");
  EXPECT_EQ(Pauses, (std::vector<int32_t>{Pos(1, 3)}));
  // Toggling again removes both.
  EXPECT_TRUE(m.ToggleBreak("MAIN", 3));
  EXPECT_TRUE(m.Breaks().empty());
  EXPECT_FALSE(m.ToggleBreak("MAIN", 99));
  EXPECT_FALSE(m.ToggleBreak("NOFILE", 1));
}

TEST_F(MacroDebug, BreakpointOnTheFirstLinePausesBeforeIt) {
  Compile({"X := 1", "RETURN X"});
  ASSERT_TRUE(m.ToggleBreak("MAIN", 1));
  Variant seen = Variant("unset");
  Actions.push_back([&] {
    seen = m.GetGloabVar("$MAIN$_X");
    m.Resume();
  });
  Variant value;
  EXPECT_TRUE(m.RunFunc(value));
  EXPECT_EQ(Pauses, (std::vector<int32_t>{Pos(1, 1)}));
  EXPECT_TRUE(seen.IsEmpty());
}

TEST_F(MacroDebug, TraceOverACallPausesAfterIt) {
  Compile({"Y := 0", "X := F(1)", "Y := X + 1", "RETURN Y", "FUNCTION F(A)", "B := A * 2", "RETURN B"});
  ASSERT_TRUE(m.ToggleBreak("MAIN", 2));
  Actions.push_back([&] { m.TraceOver(); });
  Variant value;
  EXPECT_TRUE(m.RunFunc(value));
  EXPECT_EQ(value.AsString(), "3");
  EXPECT_EQ(Pauses, (std::vector<int32_t>{Pos(1, 2), Pos(1, 3)}));
  EXPECT_EQ(m.RunToTarget(), -1);
}

TEST_F(MacroDebug, TraceIntoStepsSourceLines) {
  Compile({"Y := 0", "X := F(1)", "RETURN X", "FUNCTION F(A)", "B := A * 2", "RETURN B"});
  ASSERT_TRUE(m.ToggleBreak("MAIN", 2));
  for (int i = 0; i < 5; ++i) Actions.push_back([&] { m.TraceInto(); });
  Variant value;
  EXPECT_TRUE(m.RunFunc(value));
  // Line 2, the FUNCTION line (its parameter), its two lines, then the assignment of the
  // result back in line 2, then line 3.
  EXPECT_EQ(Pauses, (std::vector<int32_t>{Pos(1, 2), Pos(1, 4), Pos(1, 5), Pos(1, 6), Pos(1, 2), Pos(1, 3)}));
}

TEST_F(MacroDebug, TraceIntoALibraryStopsAtItsFirstLine) {
  TMacroFile lib;
  ASSERT_EQ(lib.AnsysMacro(Lines{"FUNCTION LIBF(A)", "RETURN A + 1"}), 0);
  lib.SetFileName("LIB");
  m.SetAutoClearLib(false);
  Compile({"DO LIBF(1)", "RETURN LIBF_RESULT"});
  m.AppendMacroFile(lib);
  ASSERT_TRUE(m.ToggleBreak("MAIN", 1));
  std::vector<std::string> files;
  m.SetOnPause([&](TMacro& sender, int32_t) {
    Pauses.push_back(sender.RunLineNum());
    files.push_back(sender.RunFileName());
  });
  Actions.push_back([&] { m.TraceInto(); });
  Actions.push_back([&] { m.TraceInto(); });
  Variant value;
  EXPECT_TRUE(m.RunFunc(value));
  EXPECT_EQ(value.AsString(), "2");
  EXPECT_EQ(Pauses, (std::vector<int32_t>{Pos(1, 1), Pos(2, 1), Pos(2, 2)}));
  EXPECT_EQ(files, (std::vector<std::string>{"MAIN", "LIB", "LIB"}));
}

TEST_F(MacroDebug, RunTo) {
  Compile({"X := 1", "X := 2", "X := 3", "RETURN X"});
  EXPECT_FALSE(m.RunTo("MAIN", 3));  // not paused
  EXPECT_FALSE(m.SetRunTo("OTHER", 3));
  EXPECT_FALSE(m.SetRunTo("MAIN", 0));
  EXPECT_FALSE(m.SetRunTo("MAIN", 9));
  ASSERT_TRUE(m.ToggleBreak("MAIN", 1));
  bool accepted = false;
  Actions.push_back([&] { accepted = m.RunTo("main", 3); });
  Variant value;
  EXPECT_TRUE(m.RunFunc(value));
  EXPECT_TRUE(accepted);
  EXPECT_EQ(Pauses, (std::vector<int32_t>{Pos(1, 1), Pos(1, 3)}));
}

TEST_F(MacroDebug, StopDuringAPauseEndsTheRun) {
  Compile({"X := 1", "PAUSE", "X := 2", "X := 3", "RETURN X"});
  int stops = 0;
  m.SetOnStop([&](TMacro&, int32_t) { ++stops; });
  // The debugger's stop: clear the running flag and resume; the run ends after the next line.
  Actions.push_back([&] {
    m.SetRuning(false);
    m.Resume();
  });
  EXPECT_FALSE(m.Run());
  EXPECT_EQ(m.ErrorNum(), meNesting);
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(m.Runing());
  EXPECT_EQ(m.GetGloabVar("$MAIN$_X").AsString(), "2");
}

TEST_F(MacroDebug, StopWithoutResumeDoesNotHang) {
  Compile({"X := 1", "PAUSE", "X := 2", "RETURN X"});
  int stops = 0;
  m.SetOnStop([&](TMacro&, int32_t) { ++stops; });
  Actions.push_back([&] { m.SetRuning(false); });
  EXPECT_FALSE(m.Run());
  EXPECT_EQ(m.ErrorNum(), meNesting);
  EXPECT_EQ(stops, 2);  // leaving the pause, and ending the loop
  EXPECT_EQ(m.GetGloabVar("$MAIN$_X").AsString(), "1");
  EXPECT_TRUE(m.Pausing());
}

TEST_F(MacroDebug, RunDuringAPausedRunIsRefused) {
  Compile({"X := 1", "PAUSE", "RETURN"});
  int errors = 0;
  m.SetOnMacError([&](TMacro&) { ++errors; });
  bool second = true;
  int32_t secondError = 0;
  Variant callResult;
  bool call = true;
  Actions.push_back([&] {
    second = m.Run();
    secondError = m.ErrorNum();
    call = m.CallFunc("X", {}, callResult);
    m.Resume();
  });
  // The paused run goes on undisturbed and ends well.
  EXPECT_TRUE(m.Run());
  EXPECT_FALSE(second);
  EXPECT_FALSE(call);
  EXPECT_EQ(secondError, meReentry);
  EXPECT_EQ(errors, 2);
}

TEST_F(MacroDebug, PauseWithoutDebugWaitsForResume) {
  m.SetDebug(false);
  Compile({"X := 1", "PAUSE", "X := 2", "RETURN X"});
  int calls = 0;
  Actions.push_back([&] { ++calls; });  // an event that does not resume
  Actions.push_back([&] {
    ++calls;
    m.Resume();
  });
  Variant value;
  EXPECT_TRUE(m.RunFunc(value));
  EXPECT_EQ(value.AsString(), "2");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Pump->Count(), 2);
}

TEST_F(MacroDebug, LineMapping) {
  Compile({"X := 1", "", "RETURN X"});
  EXPECT_EQ(m.RunLineNum(), 0);  // right after a compilation
  ASSERT_TRUE(m.ToggleBreak("MAIN", 3));
  int32_t seenLine = 0;
  std::string seenFile;
  Actions.push_back([&] {
    seenLine = m.RunLineNum();
    seenFile = m.RunFileName();
    m.Resume();
  });
  EXPECT_TRUE(m.Run());
  EXPECT_EQ(seenLine, Pos(1, 3));
  EXPECT_EQ(seenFile, "MAIN");
}

}  // namespace
