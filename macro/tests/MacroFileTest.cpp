#include "macro/lang/MacroFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/text/CodePage.h"
#include "testsupport/AllocationProbe.h"
#include "base/core/streams/MemoryStreams.h"

namespace fs = std::filesystem;

// Shows compiled lines in failure messages.
void PrintTo(const TMacroLine& l, std::ostream* os) {
  *os << "{" << l.cmd << ", " << l.LineNum << ", " << l.Int1 << ", \"" << l.Str1 << "\", \"" << l.Str2
      << "\"}";
}

namespace {

using Lines = std::vector<std::string>;

TMacroLine L(int32_t cmd, int32_t lineNum, int32_t int1, std::string str1 = {}, std::string str2 = {}) {
  return TMacroLine{cmd, lineNum, int1, std::move(str1), std::move(str2)};
}

std::vector<TMacroLine> Compile(const Lines& source, int32_t expectedError = 0) {
  TMacroFile m;
  EXPECT_EQ(m.AnsysMacro(source), expectedError);
  return m.Macro();
}

// A temporary folder removed at the end of the test.
class TempDir {
public:
  TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("macro_test_" + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  std::string File(const std::string& name, std::string_view bytes = {}) const {
    fs::path p = path_ / name;
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }

private:
  fs::path path_;
};

TEST(MacroFile, IfElseIfElseLineTable) {
  Lines source = {"IF A > 1 THEN", "X := 1", "ELSEIF A > 0 THEN", "X := 2", "ELSE", "X := 3", "ENDIF"};
  std::vector<TMacroLine> expected = {
      L(cmdIf, 1, 4, "A >1 "),   L(cmdAssign, 2, 0, "X", "1 "), L(cmdJump, 3, 8),
      L(cmdIf, 3, 7, "A >0 "),   L(cmdAssign, 4, 0, "X", "2 "), L(cmdJump, 5, 8),
      L(cmdAssign, 6, 0, "X", "3 "),
  };
  EXPECT_EQ(Compile(source), expected);
  // ELSE IF in two words is ELSEIF.
  source[2] = "else if A > 0 then";
  EXPECT_EQ(Compile(source), expected);
}

TEST(MacroFile, IfWithoutElse) {
  EXPECT_EQ(Compile({"IF A THEN", "X := 1", "ENDIF", "Y := 2"}),
            (std::vector<TMacroLine>{L(cmdIf, 1, 3, "A "), L(cmdAssign, 2, 0, "X", "1 "),
                                     L(cmdAssign, 4, 0, "Y", "2 ")}));
  EXPECT_EQ(Compile({"IF A THEN", "X := 1", "ELSEIF B THEN", "X := 2", "ENDIF"}),
            (std::vector<TMacroLine>{L(cmdIf, 1, 4, "A "), L(cmdAssign, 2, 0, "X", "1 "),
                                     L(cmdJump, 3, 6), L(cmdIf, 3, 6, "B "),
                                     L(cmdAssign, 4, 0, "X", "2 ")}));
}

TEST(MacroFile, ForLoops) {
  EXPECT_EQ(Compile({"FOR I := 1 TO N DO", "X := X + I", "NEXT"}),
            (std::vector<TMacroLine>{L(cmdAssign, 1, 0, "I", "1 "), L(cmdWhile, 1, 6, "I<=N "),
                                     L(cmdAssign, 2, 0, "X", "X +I "),
                                     L(cmdAssign, 3, 0, "I", "I+1"), L(cmdLoop, 3, 2)}));
  EXPECT_EQ(Compile({"for k := len(s) downto 1 do", "next"}),
            (std::vector<TMacroLine>{L(cmdAssign, 1, 0, "K", "LEN(S )"),
                                     L(cmdWhile, 1, 5, "K>=1 "), L(cmdAssign, 2, 0, "K", "K-1"),
                                     L(cmdLoop, 2, 2)}));
}

TEST(MacroFile, WhileAndBreakBinding) {
  Lines source = {
      "WHILE A DO",      // 1: test, exit 9
      "  BREAK",         // 2: -> 9
      "  WHILE B DO",    // 3: test, exit 6
      "    BREAK",       // 4: -> 6 (inner loop only)
      "  ENDDO",         // 5: back to 3
      "  IF C THEN",     // 6: test -> 8
      "    BREAK",       // 7: -> 9
      "  ENDIF",
      "ENDDO",           // 8: back to 1
      "BREAK",           // 9: outside every loop: 0
  };
  EXPECT_EQ(Compile(source),
            (std::vector<TMacroLine>{L(cmdWhile, 1, 9, "A "), L(cmdBreak, 2, 9), L(cmdWhile, 3, 6, "B "),
                                     L(cmdBreak, 4, 6), L(cmdLoop, 5, 3), L(cmdIf, 6, 8, "C "),
                                     L(cmdBreak, 7, 9), L(cmdLoop, 9, 1), L(cmdBreak, 10, 0)}));
  // A BREAK inside a FOR inside a WHILE leaves the FOR.
  std::vector<TMacroLine> nested = Compile({"WHILE A DO", "FOR I := 1 TO 2 DO", "BREAK", "NEXT", "ENDDO"});
  ASSERT_EQ(nested.size(), 7u);
  EXPECT_EQ(nested[3], L(cmdBreak, 3, 7));
  EXPECT_EQ(nested[6], L(cmdLoop, 5, 1));
}

TEST(MacroFile, AssignmentsAndCalls) {
  // With a FUNCTION F in the source the assignment calls it.
  EXPECT_EQ(Compile({"X := F(1, 2)", "RETURN X", "FUNCTION F(A, B)", "RETURN A + B"}),
            (std::vector<TMacroLine>{L(cmdCall, 1, 0, "F", "(1 ,2 )"), L(cmdAssign, 1, 0, "X", "F_RESULT"),
                                     L(cmdReturn, 2, 0, "X "), L(cmdParam, 3, 1, "F_A"),
                                     L(cmdParam, 3, 2, "F_B"), L(cmdReturn, 4, 0, "A +B ")}));
  // Without it, one assignment with the normalized expression.
  EXPECT_EQ(Compile({"X := F(1, 2)"}), (std::vector<TMacroLine>{L(cmdAssign, 1, 0, "X", "F(1 ,2 )")}));
  EXPECT_EQ(Compile({"s := \"a \\'b\\'\" + T[1] ; note"}),
            (std::vector<TMacroLine>{L(cmdAssign, 1, 0, "S", "\"a \\'b\\'\"+T[1 ]")}));
  EXPECT_EQ(Compile({"x := a and not b"}),
            (std::vector<TMacroLine>{L(cmdAssign, 1, 0, "X", "A  AND  NOT B ")}));
  EXPECT_EQ(Compile({"DO P", "DO Q(1)", "R(\"x\", 2)", "PRINT 1, \"a\"", "PRINT"}),
            (std::vector<TMacroLine>{L(cmdCall, 1, 0, "P"), L(cmdCall, 2, 0, "Q", "(1 )"),
                                     L(cmdCall, 3, 0, "R", "(\"x\",2 )"),
                                     L(cmdPrint, 4, 0, "1 ,\"a\""), L(cmdPrint, 5, 0)}));
  EXPECT_EQ(Compile({"A[I + 1] := 5", "B[(1), T[2, 3]] := \"x\""}),
            (std::vector<TMacroLine>{L(cmdArrayIndex, 1, 1, "I +1 "), L(cmdArrayAssign, 1, 1, "A", "5 "),
                                     L(cmdArrayIndex, 2, 1, "(1 )"), L(cmdArrayIndex, 2, 2, "T[2 ,3 ]"),
                                     L(cmdArrayAssign, 2, 2, "B", "\"x\"")}));
}

TEST(MacroFile, Declarations) {
  EXPECT_EQ(Compile({"DIM A[10], B[20]", "DIM GLOBE T[5]", "DIM C[2.5]"}),
            (std::vector<TMacroLine>{L(cmdDim, 1, 10, "A"), L(cmdDim, 1, 20, "B"),
                                     L(cmdDim, 2, 5, "T", "G"), L(cmdDim, 3, 0, "C")}));
  EXPECT_EQ(Compile({"GLOBE G, H", "PRIVATE P", "PAUSE", "USES", "WITH OBJ DO", "ENDWITH"}, meSyntax),
            (std::vector<TMacroLine>{L(cmdGlobe, 1, 0, "G ,H "), L(cmdPrivate, 2, 0, "P "),
                                     L(cmdPause, 3, 0)}));
  EXPECT_EQ(Compile({"WITH DOC(\"a\") DO", "ENDWITH", "THEN anything at all", "LOOP", ":= 1"}),
            (std::vector<TMacroLine>{L(cmdWith, 1, 0, "DOC(\"a\")"), L(cmdEndWith, 2, 0)}));
}

TEST(MacroFile, FunctionEntries) {
  TMacroFile m;
  ASSERT_EQ(m.AnsysMacro({"RETURN 0", "PROCEDURE zeta", "RETURN", "FUNCTION Alpha(X)", "RETURN X",
                          "FUNCTION ZETA()", "RETURN 1"}),
            0);
  EXPECT_EQ(m.GetFuncEnter("alpha"), 3);
  EXPECT_EQ(m.GetFuncEnter("ZETA"), 2);  // the second definition is not entered
  EXPECT_EQ(m.GetFuncEnter("nosuch"), 0);
  ASSERT_EQ(m.FuncEnter().Count(), 2u);
  EXPECT_EQ(m.FuncEnter().Items()[0].first, "ALPHA");
  EXPECT_EQ(m.FuncEnter().Items()[1].first, "ZETA");
}

TEST(MacroFile, ErrorTable) {
  struct Case {
    Lines source;
    int32_t error;
    int32_t line;
  } cases[] = {
      {{"X := 1", "X = 1"}, meUnknownCommand, 2},
      {{"X"}, meUnknownCommand, 1},
      {{"5 := 1"}, meSyntax, 1},
      {{"\"s\""}, meSyntax, 1},
      {{"X := 1 THEN"}, meSyntax, 1},
      {{"X IF"}, meSyntax, 1},
      {{"X :="}, meSyntax, 1},
      {{"X := \"abc"}, meSyntax, 1},
      {{"X := (1 + 2"}, 0, 0},  // expressions are checked when they run
      {{"DIM A[N]"}, meSyntax, 1},
      {{"DIM A[1] B[2]"}, meSyntax, 1},
      {{"DIM"}, meSyntax, 1},
      {{"FOR I := 1 TO 3 DO", "NEXT I"}, meSyntax, 2},
      {{"FOR I = 1 TO 3 DO"}, meSyntax, 1},
      {{"FOR I := 1 STEP 3 DO"}, meSyntax, 1},
      {{"FOR I := 1 TO 3"}, meSyntax, 1},
      {{"ENDDO"}, meWhileMismatch, 1},
      {{"NEXT"}, meWhileMismatch, 1},
      {{"WHILE A DO", "NEXT"}, meWhileMismatch, 2},
      {{"FOR I := 1 TO 2 DO", "ENDDO"}, meWhileMismatch, 2},
      {{"ENDWITH"}, meWithMismatch, 1},
      {{"ENDIF"}, meIfMismatch, 1},
      {{"ENDIF X"}, meIfMismatch, 1},  // the block is checked before what is left over
      {{"WHILE A DO", "ENDIF 1"}, meIfMismatch, 2},
      {{"IF A THEN", "ENDIF X"}, meSyntax, 2},
      {{"ELSE"}, meIfMismatch, 1},
      {{"IF A THEN", "ELSE", "ELSE"}, meIfMismatch, 3},
      {{"WHILE A DO", "ENDIF"}, meIfMismatch, 2},
      {{"IF A"}, meSyntax, 1},
      {{"IF THEN"}, meSyntax, 1},
      {{"WHILE A"}, meSyntax, 1},
      {{"WITH A"}, meSyntax, 1},
      {{"GLOBE"}, meSyntax, 1},
      {{"DO 5"}, meSyntax, 1},
      {{"FUNCTION 5"}, meSyntax, 1},
      {{"FUNCTION F(A B)"}, meSyntax, 1},
      {{"FUNCTION F(1)"}, meSyntax, 1},
      {{"IF A THEN", "FUNCTION F"}, meIfMismatch, 2},
      {{"WHILE A DO", "FUNCTION F"}, meWhileMismatch, 2},
      {{"RETURN THEN"}, meSyntax, 1},
      {{"IF A THEN", "RETURN THEN"}, meIfMismatch, 2},
      {{"USES NOSUCHLIB"}, meFileNotFound, 1},
      {{"USES 5"}, meSyntax, 1},
      {{"BREAK 1"}, meSyntax, 1},
      {{"?"}, meSyntax, 1},
      {{"+"}, meSyntax, 1},
      {{"A[1] = 2"}, meSyntax, 1},
      {{"A[1, 2, 3] := 2"}, meSyntax, 1},
      {{"A[] := 2"}, meSyntax, 1},
      {{"A[1 := 2"}, meSyntax, 1},
  };
  for (const auto& c : cases) {
    TMacroFile m;
    EXPECT_EQ(m.AnsysMacro(c.source), c.error) << c.source.back();
    EXPECT_EQ(m.ErrorNum(), c.error) << c.source.back();
    if (c.error) {
      EXPECT_EQ(m.ErrorLineNum(), c.line) << c.source.back();
    }
  }
}

TEST(MacroFile, BlocksLeftOpenAtTheEnd) {
  struct Case {
    Lines source;
    int32_t error;
  } cases[] = {
      {{"IF A THEN", "X := 1"}, meIfMismatch},
      {{"IF A THEN", "ELSE"}, meWhileMismatch},
      {{"IF A THEN", "ELSEIF B THEN"}, meWhileMismatch},
      {{"WHILE A DO"}, meWhileMismatch},
      {{"FOR I := 1 TO 2 DO"}, meWhileMismatch},
      {{"WITH A DO"}, meWhileMismatch},
  };
  for (const auto& c : cases) {
    TMacroFile m;
    m.AnsysMacro({"X := 1", "?"});  // leaves ErrorLineNum 2
    EXPECT_EQ(m.AnsysMacro(c.source), c.error) << c.source.back();
    EXPECT_EQ(m.ErrorLineNum(), 2) << "not changed";
  }
}

TEST(MacroFile, EmptySources) {
  TMacroFile m;
  EXPECT_EQ(m.AnsysMacro(Lines{"", "; only a comment", "   "}), meSyntax);
  EXPECT_EQ(m.ErrorLineNum(), 4);
  EXPECT_EQ(m.AnsysMacro(Lines{}), meSyntax);
  EXPECT_EQ(m.ErrorLineNum(), 1);
  EXPECT_EQ(m.AnsysMacro(nullptr), 0);
  EXPECT_TRUE(m.Macro().empty());
  EXPECT_EQ(MacroErrorText(7), "WHILE/ENDDO 不配套");
  EXPECT_EQ(MacroErrorText(16), "16: UnKnown");
  EXPECT_EQ(MacroErrorText(-1), "-1: UnKnown");
}

TEST(MacroFile, DeepNestingNeverCrashes) {
  Lines ifs(10000, "IF A THEN");
  TMacroFile m;
  EXPECT_EQ(m.AnsysMacro(ifs), meIfMismatch);
  Lines loops(10000, "WHILE A DO");
  loops.insert(loops.end(), 10000, "ENDDO");
  EXPECT_EQ(m.AnsysMacro(loops), 0);
  EXPECT_EQ(m.Macro().back().Int1, 1);
  Lines brackets = {"X := " + std::string(10000, '(') + "1" + std::string(10000, ')')};
  EXPECT_EQ(m.AnsysMacro(brackets), 0);
  Lines index = {"A[" + std::string(10000, '[') + "1" + std::string(10000, ']') + "] := 1"};
  EXPECT_EQ(m.AnsysMacro(index), 0);
  Lines unbalanced = {"A[" + std::string(10000, '(') + "] := 1"};
  EXPECT_EQ(m.AnsysMacro(unbalanced), meSyntax);
}

TEST(MacroFile, LineNumbersAreHeldTo16Bits) {
  Lines source(70000, "");
  source.back() = "X := 1";
  std::vector<TMacroLine> lines = Compile(source);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].LineNum, 70000 & 0xFFFF);
}

// The interpreter addresses lines by 16-bit positions: a table cannot pass 65535 lines, neither
// compiled nor read from a stream.
TEST(MacroFile, AtMost65535Lines) {
  Lines source(kMaxMacroLines, "X := 1");
  TMacroFile m;
  EXPECT_EQ(m.AnsysMacro(source), 0);
  EXPECT_EQ(m.Macro().size(), static_cast<size_t>(kMaxMacroLines));
  source.insert(source.begin() + 10, "");
  source.push_back("X := 2");
  source.push_back("X := 3");
  EXPECT_EQ(m.AnsysMacro(source), meSyntax);
  EXPECT_EQ(m.ErrorLineNum(), kMaxMacroLines + 2);

  TMacroFile big;
  ASSERT_EQ(big.AnsysMacro(Lines(40000, "X := 1")), 0);
  big.Append(big);  // 80000 lines, as no compiler writes them
  TMemoryStream s;
  big.SaveToStream(s);
  s.SetPosition(0);
  EXPECT_THROW(m.LoadFromStream(s), EReadError);
}

TEST(MacroFile, StackN) {
  TStackN s;
  int32_t v = 0;
  std::string t;
  EXPECT_FALSE(s.Check(v, t));
  EXPECT_TRUE(s.OverFlow());
  EXPECT_TRUE(s.Push(1, "A"));
  EXPECT_EQ(s.Status(), stsNormal);
  s.Push(2, "B");
  EXPECT_TRUE(s.Pop(v, t));
  EXPECT_EQ(v, 2);
  EXPECT_EQ(t, "B");
  EXPECT_TRUE(s.Check(v, t));
  EXPECT_EQ(t, "A");
  s.Initial();
  EXPECT_FALSE(s.Pop(v, t));
  EXPECT_EQ(s.Count(), 0u);
}

TMacroFile Sample() {
  TMacroFile m;
  m.SetFileName("样例");
  EXPECT_EQ(m.AnsysMacro({"X := \"中文\"", "DO ZED(1)", "RETURN X", "FUNCTION ZED(A)",
                          "IF A > 1 THEN", "RETURN 1", "ENDIF", "RETURN 0", "PROCEDURE ALPHA",
                          "RETURN"}),
            0);
  return m;
}

void ExpectSame(const TMacroFile& a, const TMacroFile& b) {
  EXPECT_EQ(a.FileName(), b.FileName());
  EXPECT_EQ(a.Macro(), b.Macro());
  EXPECT_EQ(a.FuncEnter().Items(), b.FuncEnter().Items());
}

TEST(MacroFile, StreamRoundTrip) {
  TMacroFile m = Sample();
  TMemoryStream s;
  m.SaveToStream(s);
  s.SetPosition(0);
  TMacroFile back;
  back.LoadFromStream(s);
  ExpectSame(m, back);
  EXPECT_EQ(s.Position(), s.Size());  // nothing follows

  // The stored form: header, name, entries in name order, lines.
  s.SetPosition(0);
  std::string text;
  StreamReadStr(s, text);
  EXPECT_EQ(text, "Velmoran Macro V1.0");
  StreamReadStr(s, text);
  EXPECT_EQ(text, "样例");
  int32_t n = 0;
  StreamReadInt(s, n);
  EXPECT_EQ(n, 2);
  StreamReadStr(s, text);
  EXPECT_EQ(text, "ALPHA");
  StreamReadInt(s, n);
  EXPECT_EQ(n, m.GetFuncEnter("ALPHA"));
  StreamReadStr(s, text);
  EXPECT_EQ(text, "ZED");
  // Texts are stored in code page 936.
  std::string_view bytes = s.View();
  EXPECT_NE(bytes.find(platform::Utf8ToCp936("\"中文\"")), std::string_view::npos);
}

TEST(MacroFile, ForeignStreamRaisesAndLeavesTheMacro) {
  TMacroFile m = Sample();
  TMemoryStream s;
  StreamWriteStr(s, "Velmoran Macro V2.0");
  s.SetPosition(0);
  try {
    m.LoadFromStream(s);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "宏文件类型错误");
  }
  ExpectSame(m, Sample());
}

TEST(MacroFile, EveryTruncationRaisesAndLeavesTheMacro) {
  TMemoryStream full;
  Sample().SaveToStream(full);
  std::string bytes(full.View());
  for (size_t n = 0; n < bytes.size(); ++n) {
    TMacroFile target;
    target.SetFileName("keep");
    TReadOnlyMemoryStream part(bytes.data(), n);
    EXPECT_THROW(target.LoadFromStream(part), EStreamError) << n;
    EXPECT_EQ(target.FileName(), "keep");
    EXPECT_TRUE(target.Macro().empty());
  }
}

TEST(MacroFile, HugeCountsAreRefused) {
  TMemoryStream s;
  StreamWriteStr(s, kMacroFileHeader);
  StreamWriteStr(s, "X");
  StreamWriteInt(s, 0);
  StreamWriteInt(s, 0x7FFFFFFF);
  s.SetPosition(0);
  TMacroFile m;
  EXPECT_THROW(m.LoadFromStream(s), EReadError);
  s.SetPosition(0);
  s.SetSize(0);
  StreamWriteStr(s, kMacroFileHeader);
  StreamWriteStr(s, "X");
  StreamWriteInt(s, -1);
  s.SetPosition(0);
  EXPECT_THROW(m.LoadFromStream(s), EReadError);
}

TEST(MacroFile, FileRoundTrip) {
  TempDir dir;
  TMacroFile m = Sample();
  std::string file = (dir.path() / "Report.MAC").string();
  ASSERT_TRUE(m.SaveToFile(file));
  TMacroFile back;
  ASSERT_TRUE(back.LoadFromFile((dir.path() / "report.mac").string()));  // case ignored
  EXPECT_EQ(back.FileName(), "report");
  EXPECT_EQ(back.Macro(), m.Macro());
  EXPECT_EQ(back.FuncEnter().Items(), m.FuncEnter().Items());

  // A foreign file and a missing file are refused quietly and change nothing.
  std::string foreign = dir.File("Other.MAC", "not a macro at all");
  EXPECT_FALSE(back.LoadFromFile(foreign));
  EXPECT_FALSE(back.LoadFromFile((dir.path() / "missing.MAC").string()));
  EXPECT_EQ(back.FileName(), "report");
  EXPECT_EQ(back.Macro(), m.Macro());
  // A save into a folder that does not exist fails quietly.
  EXPECT_FALSE(m.SaveToFile((dir.path() / "no" / "such" / "x.MAC").string()));
}

TEST(MacroFile, LoadFromSourceFile) {
  TempDir dir;
  std::string source = platform::Utf8ToCp936("X := \"金额\"\r\nRETURN X\r\n");
  std::string file = dir.File("Calc.MAS", source);
  TMacroFile m;
  EXPECT_EQ(m.LoadFromSourceFile(file), 0);
  EXPECT_EQ(m.FileName(), "Calc");
  EXPECT_EQ(m.Macro(), (std::vector<TMacroLine>{L(cmdAssign, 1, 0, "X", "\"金额\""), L(cmdReturn, 2, 0, "X ")}));
  EXPECT_THROW(m.LoadFromSourceFile((dir.path() / "none.MAS").string()), EStreamError);
}

TEST(MacroFile, UsesLibraries) {
  TempDir dir;
  dir.File("MATHLIB.MAS", "FUNCTION SQUARE(X)\nRETURN X * X\n");
  TMacroFile compiled;
  ASSERT_EQ(compiled.AnsysMacro({"FUNCTION TWICE(X)", "RETURN X * 2"}), 0);
  ASSERT_TRUE(compiled.SaveToFile((dir.path() / "Helpers.mac").string()));
  dir.File("BROKEN.MAS", "ENDDO\n");
  dir.File("LOOPA.MAS", "USES LOOPB\nFUNCTION A\nRETURN 1\n");
  dir.File("LOOPB.MAS", "USES LOOPA\nFUNCTION B\nRETURN 1\n");

  TMacroFile m;
  m.SetLibdir(dir.path().string());
  EXPECT_EQ(m.Libdir().back(), '/');
  ASSERT_EQ(m.AnsysMacro({"USES MathLib, helpers", "Y := SQUARE(2)", "Z := TWICE(Y)", "RETURN Z"}), 0);
  EXPECT_EQ(m.Macro(),
            (std::vector<TMacroLine>{L(cmdUses, 1, 0, "MATHLIB"), L(cmdUses, 1, 0, "HELPERS"),
                                     L(cmdCall, 2, 0, "SQUARE", "(2 )"), L(cmdAssign, 2, 0, "Y", "SQUARE_RESULT"),
                                     L(cmdCall, 3, 0, "TWICE", "(Y )"), L(cmdAssign, 3, 0, "Z", "TWICE_RESULT"),
                                     L(cmdReturn, 4, 0, "Z ")}));
  EXPECT_EQ(m.AnsysMacro({"RETURN 1", "USES BROKEN"}), meWhileMismatch);
  EXPECT_EQ(m.ErrorLineNum(), 2);
  // Libraries that use each other end with an error instead of running forever.
  EXPECT_EQ(m.AnsysMacro({"USES LOOPA"}), meNesting);
  TMacroFile noLibdir;
  EXPECT_EQ(noLibdir.AnsysMacro({"USES MATHLIB"}), meFileNotFound);
  TMacroFile empty;
  empty.SetLibdir("");
  EXPECT_EQ(empty.Libdir(), "");
}

// A library that several libraries use is read once per compilation, however often it is
// named: 14 levels that each use the next one twice would otherwise read the last 8192 times.
TEST(MacroFile, UsesReadsEachLibraryOnce) {
  TempDir dir;
  constexpr int kLevels = 14;
  for (int i = 1; i < kLevels; ++i) {
    std::string next = "LEVEL" + std::to_string(i + 1);
    dir.File("LEVEL" + std::to_string(i) + ".MAS", "USES " + next + ", " + next + "\nFUNCTION F" +
                                                     std::to_string(i) + "\nRETURN 1\n");
  }
  dir.File("LEVEL" + std::to_string(kLevels) + ".MAS", "FUNCTION LAST\nRETURN 1\n");
  TMacroFile m;
  m.SetLibdir(dir.path().string());
  TAllocationProbe probe;
  ASSERT_EQ(m.AnsysMacro({"USES LEVEL1", "X := F1()", "RETURN X"}), 0);
  EXPECT_LT(probe.Count(), size_t{20000});
  EXPECT_EQ(m.Macro()[1], L(cmdCall, 2, 0, "F1", "()"));
  // A broken library deep down fails every compilation that uses it, also when read once.
  dir.File("LEVEL" + std::to_string(kLevels) + ".MAS", "ENDDO\n");
  EXPECT_EQ(m.AnsysMacro({"RETURN 1", "USES LEVEL1"}), meWhileMismatch);
  EXPECT_EQ(m.ErrorLineNum(), 2);
}

TEST(MacroFile, AssignAndAppend) {
  TMacroFile a;
  ASSERT_EQ(a.AnsysMacro({"IF A THEN", "X := 1", "ENDIF", "RETURN X", "FUNCTION F", "RETURN 1"}), 0);
  TMacroFile b;
  ASSERT_EQ(b.AnsysMacro({"WHILE B DO", "BREAK", "ENDDO", "BREAK", "RETURN 0", "FUNCTION G", "RETURN 2",
                          "FUNCTION F", "RETURN 3"}),
            0);
  TMacroFile joined;
  joined.AssignFrom(a);
  joined.SetLibdir("/lib");
  EXPECT_EQ(joined.Macro(), a.Macro());
  joined.Append(b);
  const int32_t n = static_cast<int32_t>(a.Macro().size());
  ASSERT_EQ(joined.Macro().size(), a.Macro().size() + b.Macro().size());
  EXPECT_EQ(joined.Macro()[n + 0], L(cmdWhile, 1, 4 + n, "B "));
  EXPECT_EQ(joined.Macro()[n + 1], L(cmdBreak, 2, 4 + n));
  EXPECT_EQ(joined.Macro()[n + 2], L(cmdLoop, 3, 1 + n));
  EXPECT_EQ(joined.Macro()[n + 3], L(cmdBreak, 4, 0));  // outside every loop: stays 0
  EXPECT_EQ(joined.GetFuncEnter("G"), b.GetFuncEnter("G") + n);
  EXPECT_EQ(joined.GetFuncEnter("F"), a.GetFuncEnter("F"));  // the first entry stays
  EXPECT_EQ(joined.Libdir(), "/lib/");
  joined.Append(joined);
  EXPECT_EQ(joined.Macro().size(), 2 * (a.Macro().size() + b.Macro().size()));
}

}  // namespace

namespace {

std::string ReadData(const std::string& name) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Lines SplitAtLineFeeds(std::string_view text) {
  Lines lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

// Found by the fuzzer: a name with bytes that are not UTF-8. The stored form holds code page
// 936 text, so such bytes come back as "?" and the stored macro reads back as it was written.
TEST(MacroFile, FuzzNonAnsiName) {
  std::string source = ReadData("fuzz-nonansi-name.txt");
  ASSERT_FALSE(source.empty());
  TMacroFile m;
  ASSERT_EQ(m.AnsysMacro(SplitAtLineFeeds(source)), 0);  // a call standing as a statement
  ASSERT_EQ(m.AnsysMacro(Lines{"X := " + source}), 0);
  TMemoryStream s;
  m.SaveToStream(s);
  s.SetPosition(0);
  TMacroFile back;
  back.LoadFromStream(s);
  ASSERT_EQ(back.Macro().size(), 1u);
  EXPECT_EQ(back.Macro()[0].Str2, platform::Cp936ToUtf8(platform::Utf8ToCp936(m.Macro()[0].Str2)));
  EXPECT_NE(back.Macro()[0].Str2.find("T?"), std::string::npos);
  TMemoryStream again;
  back.SaveToStream(again);
  EXPECT_EQ(again.View(), s.View());
}

}  // namespace
