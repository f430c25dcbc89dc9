// The Word functions of the advanced interpreter over our own "Word.Application" class: macro
// scripts on .docx files made by python3-docx, read back by python3-docx.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "macro/AdvMacro.h"
#include "macro/MacroModule.h"
#include "macro/WordIntf.h"
#include "platform/com/ClassTable.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"
#include "MacroRunner.h"

namespace {

namespace fs = std::filesystem;
using macro_testing::RunMacro;
using macro_testing::TOutcome;
using testing_support::RunPython;
using testing_support::TempFolder;

// Three paragraphs with fields, then three tables with a paragraph after each.
constexpr const char* kMakeDocx = R"(
import sys, docx
d = docx.Document()
d.add_paragraph('Hello <#A#> and <#B#> end')
d.add_paragraph('0123456789')
d.add_paragraph('name: <# a #> open <#X')
t = d.add_table(rows=2, cols=2)
for r in range(2):
    for c in range(2):
        t.cell(r, c).text = 'c%d%d' % (r + 1, c + 1)
d.add_paragraph('between1')
d.add_table(rows=1, cols=1).cell(0, 0).text = 't2'
d.add_paragraph('between2')
d.add_table(rows=1, cols=1).cell(0, 0).text = 't3'
d.add_paragraph('after3')
d.save(sys.argv[1])
)";

// Prints every paragraph, then every table's cells, then headers and footers, then the bold runs.
constexpr const char* kReadDocx = R"(
import sys, docx
d = docx.Document(sys.argv[1])
out = []
for p in d.paragraphs:
    out.append('P:' + p.text)
for t in d.tables:
    out.append('T:' + '|'.join(c.text for row in t.rows for c in row.cells))
for s in d.sections:
    out.append('H:' + '/'.join(p.text for p in s.header.paragraphs))
    out.append('F:' + '/'.join(p.text for p in s.footer.paragraphs))
pf = d.paragraphs[1].paragraph_format
pt = lambda v: v.pt if v is not None else '-'
out.append('S:%s,%s,%s,%s,%s' % (pf.alignment, pt(pf.left_indent), pt(pf.first_line_indent), pt(pf.space_before), pt(pf.space_after)))
for p in d.paragraphs:
    for r in p.runs:
        if r.bold:
            out.append('B:' + r.text + ':' + str(r.font.color.rgb))
print('\n'.join(out))
)";

// The interpreter with one more function for the tests: WORDSELECTION() hands the macro the
// range of the last selection function, to format it.
class TWordTestMacro : public TAdvMacro {
public:
  TWordTestMacro() {
    SetOnGetFunc([this](TExpress&, const std::string& name, TVarList& para, Variant& value, bool& exist) {
      if (name == "WORDSELECTION" && para.empty() && FWordIntf) {
        value = FWordIntf->WorkDoc().Selrange();
        exist = true;
      }
    });
  }
};

class WordFuncs : public testing::Test {
protected:
  void SetUp() override {
    InitMacroModule(Bindings());
    source = dir / "source.docx";
    std::string out;
    ASSERT_EQ(RunPython(kMakeDocx, {source}, out), 0) << out;
  }
  std::string Read(const std::string& file) {
    std::string out;
    EXPECT_EQ(RunPython(kReadDocx, {file}, out), 0) << out;
    return out;
  }
  TOutcome Run(std::vector<std::string> lines) { return RunMacro(m, lines, dir.Path()); }

  TempFolder dir;
  std::string source;
  TWordTestMacro m;
};

// A script fills fields, inserts, formats and fills tables, sets header, footer and page
// number, replaces, and saves; python3-docx reads every piece back.
TEST_F(WordFuncs, EditAndSaveRoundTrip) {
  TOutcome out = Run({
      "DIM V[2]", "V[1] := \"B=bee\"", "V[2] := \"A=ay\"",
      "WORDOPEN()", "WORDOPENFILE(\"$DIR/source.docx\")",
      "F := WORDFILLBYNAME(\"V\")",
      "I := WORDINSERTSTR(2, 3, \"xyz\")",
      "BAD := WORDINSERTSTR(0, 3, \"x\") OR WORDINSERTSTR(99, 3, \"x\")",
      "WORDSETSELRANGEBYPOS(1, 5)",
      "SEL := WORDSELECTION()",
      "WORDSETFONT(SEL, \"\", \"BOLD\", -1, 255)",
      "PS := WORDSETPARASTYLE(2, 10, -1, 20, 1, 6, 6, -1, FALSE)",
      "C := WORDGETCELLSTR(1, 1, 2)",
      "WORDSETCELLSTR(1, 2, 1, \"  trimmed  \")",
      "RC := WORDGETTABLEROWCOUNT(1)", "CC := WORDGETTABLECOLCOUNT(1)",
      "WORDAPPENDROW(1)", "RC2 := WORDGETTABLEROWCOUNT(1)",
      "WORDSETHEADER(1, \"页眉\", 1)",
      "WORDFOOTER(1, \"页脚\", 2)",
      "WORDSETPAGENUM(\"第\", \"页\", 1, 1)",
      "WORDFINDREPLACE(\"a\", \"aa\")",
      "WORDSAVEDOCAS(\"$DIR/out.docx\")",
      "D := DELETECRLF(C)",
      "RETURN STR(F) + STR(I) + STR(PS) + STR(BAD) + \"|\" + STR(LENW(C)) + D + \"|\" + STR(RC) + STR(CC) + STR(RC2)"});
  ASSERT_EQ(out.error, 0) << out.message << m.ErrorMessage() << m.ErrorLineNum();
  // Fill, insert and style answer true, the paragraph numbers out of range false; the cell
  // text ends in CR BEL, which DELETECRLF removes; 2 rows and 2 columns, then 3 rows.
  EXPECT_EQ(out.result, "-1-1-10|5c12|223");
  // Both fields filled whatever the list order, «<# a #>» as A, the open marker kept;
  // "xyz" three characters into paragraph 2; the cell trimmed and the appended row empty;
  // the replacement of "a" by "aa" ran once per occurrence. The page number is a PAGE field
  // (python3-docx reads its result "1") in front of the footer text.
  EXPECT_EQ(Read(dir / "out.docx"),
            "P:Hello aay aand bee end\nP:012xyz3456789\nP:naame: aay open <#X\nP:between1\nP:between2\n"
            "P:aafter3\nT:c11|c12|trimmed|c22||\nT:t2\nT:t3\nH:页眉\nF:11页/页脚\n"
            "S:CENTER (1),10.0,20.0,6.0,6.0\nB:Hello:FF0000\n");
}

// The block functions on three tables: each takes exactly its range between table ends.
TEST_F(WordFuncs, TableBlocks) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Lines;
    const char* Expected;  // paragraphs and tables as python3-docx reads them
  } cases[] = {
      {"copy2 then paste after table 3",
       {"WORDTABLECOPY2(2, 3)", "WORDTABLEPASTEAFTER(3)"},
       "P:Hello <#A#> and <#B#> end\nP:0123456789\nP:name: <# a #> open <#X\nP:between1\nP:between2\n"
       "P:between2\nP:after3\nT:c11|c12|c21|c22\nT:t2\nT:t3\nT:t3"},
      {"cut2 then paste after table 1",
       {"WORDTABLECUT2(2, 3)", "WORDTABLEPASTEAFTER(1)"},
       "P:Hello <#A#> and <#B#> end\nP:0123456789\nP:name: <# a #> open <#X\nP:between2\nP:between1\n"
       "P:after3\nT:c11|c12|c21|c22\nT:t3\nT:t2"},
      {"delete one character further",
       {"WORDTABLEDELETE(2, 3)"},
       "P:Hello <#A#> and <#B#> end\nP:0123456789\nP:name: <# a #> open <#X\nP:between1\nP:fter3\n"
       "T:c11|c12|c21|c22\nT:t2"},
      {"cut with one argument", {"WORDTABLECUT(1)"}, "P:between1\nP:between2\nP:after3\nT:t2\nT:t3"},
      {"copy the whole document, paste at the end",
       {"WORDTABLECOPY(2, TRUE)", "WORDTABLEPASTEAFTER(1, TRUE)"},
       "P:Hello <#A#> and <#B#> end\nP:0123456789\nP:name: <# a #> open <#X\nP:between1\nP:between2\n"
       "P:after3Hello <#A#> and <#B#> end\nP:0123456789\nP:name: <# a #> open <#X\nP:between1\n"
       "P:between2\nP:after3\nP:\nT:c11|c12|c21|c22\nT:t2\nT:t3\nT:c11|c12|c21|c22\nT:t2\nT:t3"},
      {"invalid table numbers do nothing",
       {"WORDTABLECOPY2(0, 3)", "WORDTABLEDELETE(2, 4)", "WORDAPPENDROW(9)"},
       "P:Hello <#A#> and <#B#> end\nP:0123456789\nP:name: <# a #> open <#X\nP:between1\nP:between2\n"
       "P:after3\nT:c11|c12|c21|c22\nT:t2\nT:t3"},
      {"merge, delete a row, insert tables",
       {"WORDTABLECELLMERGE(1, 1, 1, 1, 2)", "WORDTABLECELLDELETE(1, 2, 2)", "WORDINSERTTABLE(\"id\", 26, 1, 1)",
        "WORDINSERTTABLE(0, 2, 3)"},
       "P:Hello <#A#> and <#B#> end\nP:0123456789\nP:name: <# a #> open <#X\nP:between1\nP:between2\n"
       "P:after3\nT:|||||\nT:\nT:c11\nc12|c11\nc12\nT:t2\nT:t3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> lines = {"WORDOPEN()", "WORDOPENFILE(\"$DIR/source.docx\")"};
    lines.insert(lines.end(), c.Lines.begin(), c.Lines.end());
    lines.push_back("WORDSAVEDOCAS(\"$DIR/blocks.docx\")");
    lines.push_back("RETURN WORDGETTABLECOUNT()");
    TOutcome out = Run(lines);
    ASSERT_EQ(out.error, 0) << out.message;
    std::string text = Read(dir / "blocks.docx");
    EXPECT_EQ(text.substr(0, text.find("\nH:")), c.Expected);
  }
}

}  // namespace
