#include "shell/ClipTable.h"

#include <gtest/gtest.h>

#include "host/MacroHostEnvStores.h"
#include "testsupport/TestBindings.h"
#include "ShellTestSupport.h"

using namespace shell_testing;

namespace {

struct TClipCase {
  const char* Name;
  std::string Clip;        // the clipboard's text
  std::string Expression;  // run after CLIPFORMTABLE and CLIPANSYSTABLE
  std::string Expected;
};

}  // namespace

// MiniMacro programs on a fake clipboard, through the host's function table.
TEST(ClipTable, MacroProgramsReadThePastedRange) {
  auto clip = BindNew<BClipboard, TTextClipboard>();
  TSourceDebugForm host(MacroHostEnvFromProcess());
  const std::string two = "a\tb\r\nc";
  const std::string mixed = "项目编码\t项目名称\t单位\r\n010101001\t挖 土方\tm3\r\n010101002\t回填\t";
  const TClipCase cases[] = {
      {"two rows", two, "CLIPROWCOUNT()", "2"},
      {"widest row", two, "CLIPCOLCOUNT()", "2"},
      {"beyond a short row", two, "CLIPGETTABLECELL(2, 2)", ""},
      {"first row", two, "CLIPGETTABLECELL(1, 2)", "b"},
      {"second row", two, "CLIPGETTABLECELL(2, 1)", "c"},
      {"outside", two, "CLIPGETTABLECELL(0, 1)", ""},
      {"quoted TAB", "\"x\ty\"\tz", "CLIPGETTABLECELL(1, 1)", "x\ty"},
      {"after a quoted cell", "\"x\ty\"\tz", "CLIPGETTABLECELL(1, 2)", "z"},
      {"quoted line break", "\"x\r\ny\"\tz\r\nw", "CLIPROWCOUNT()", "2"},
      {"doubled quote", "\"a\"\"b\"", "CLIPGETTABLECELL(1, 1)", "a\"b"},
      {"no final CR", "a\tb\r\nc\td", "CLIPGETTABLECELL(2, 2)", "d"},
      {"final CR LF adds no row", "a\r\nb\r\n", "CLIPROWCOUNT()", "2"},
      {"LF alone ends a row", "a\tb\nc\n", "CLIPROWCOUNT()", "2"},
      {"empty clipboard rows", "", "CLIPROWCOUNT()", "0"},
      {"empty clipboard columns", "", "CLIPCOLCOUNT()", "0"},
      {"cells are trimmed", " a \t\x01 b\x01", "CLIPGETTABLECELL(1, 2)", "b"},
      {"key with %", mixed, "CLIPFINDKEYSTR(\"%名称\")", "1,2"},
      {"key without blanks", mixed, "CLIPFINDKEYSTR(\"挖土%\")", "2,2"},
      {"key from a column", mixed, "CLIPFINDKEYSTREX(2, \"%\")", "1,2"},
      {"key missing", mixed, "CLIPFINDKEYSTR(\"定额\")", ""},
      {"codes", mixed, "CLIPFINDTYPECOL(4, 0.5)", "1,1"},
      {"units", mixed, "CLIPFINDTYPECOLEX(2, 3, 0.5)", "1,3"},
      {"share below the ratio", mixed, "CLIPFINDTYPECOL(3, 0.9)", ""},
      {"type outside 0 to 4", mixed, "CLIPFINDTYPECOL(7, 0)", ""},
      {"equal shares answer the left column", "1\t2\r\nx\ty", "CLIPFINDTYPECOLEX(1, 2, 0.5)", "1,1"},
      {"equal shares from column 2", "1\t2\r\nx\ty", "CLIPFINDTYPECOLEX(2, 2, 0.5)", "1,2"},
      // Codes do not count among the filled cells of the first-column search.
      {"first column skips pure codes", "0101\t0102\r\n0103\t名称", "CLIPFINDFIRSTTYPECOL(1, 4, 0.5)", "1,2"},
      {"best share counts codes", "0101\t0102\r\n0103\t名称", "CLIPFINDTYPECOLEX(1, 4, 0.5)", "1,1"},
      {"clipboard text", two, "CLIPGETTEXT()", two},
      {"has text", two, "CLIPHAVETEXT()", "True"},
      {"has no text", "", "CLIPHAVETEXT()", "False"},
  };
  for (const TClipCase& c : cases) {
    clip->Text = c.Clip;
    TRun run = RunProgram(host, {"OK := CLIPFORMTABLE()", "OK := CLIPANSYSTABLE()", "RETURN " + c.Expression});
    EXPECT_TRUE(run.Ok) << c.Name << ": " << run.Error;
    EXPECT_EQ(run.Result, c.Expected) << c.Name;
  }
}

TEST(ClipTable, CellTypes) {
  struct Case {
    std::string Text;
    int32_t Type;
  };
  const Case cases[] = {
      {" M3 ", 3}, {"", 0}, {" \t", 0}, {"0123", 4}, {"-12.5", 2}, {"12A", 1}, {"0101B", 4},
      {"12345B", 2}, {"1,234.5", 2}, {"678", 2}, {"012345678", 4}, {"延长米", 3}, {"10KG", 3},
      // A text with "|" is looked up in the whole list: across two units it still matches.
      {"m|M2", 3}, {"1234个", 1}, {"混凝土", 1}, {"m4", 1},
  };
  TSourceDebugForm host(MacroHostEnvFromProcess());
  for (const Case& c : cases) {
    EXPECT_EQ(ClipCellType(c.Text), c.Type) << c.Text;
    TRun run = Eval(host, "CHECKSTRTYPE(\"" + c.Text + "\")");
    EXPECT_EQ(run.Result, std::to_string(c.Type)) << c.Text << ": " << run.Error;
  }
}

// The column counters: a missing cell of a short row counts as empty.
TEST(ClipTable, AnsysTableCountsEveryColumnOfEveryRow) {
  TClipTable table;
  table.FormTable("0101\t名称\tm3\t12\r\n0102\t\t");
  table.AnsysTable();
  EXPECT_EQ(table.MaxRow(), 2);
  EXPECT_EQ(table.MaxCol(), 4);
  EXPECT_EQ(table.TypeCount(1, cctCode), 2);
  EXPECT_EQ(table.TypeCount(2, cctText), 1);
  EXPECT_EQ(table.TypeCount(2, cctEmpty), 1);
  EXPECT_EQ(table.TypeCount(3, cctUnit), 1);
  EXPECT_EQ(table.TypeCount(4, cctNumber), 1);
  EXPECT_EQ(table.TypeCount(4, cctEmpty), 1);
  EXPECT_EQ(table.TypeCount(5, cctEmpty), 0);
  table.FormTable("x");
  EXPECT_EQ(table.TypeCount(1, cctText), 0) << "counters start again with each table";
}
