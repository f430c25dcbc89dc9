// The Word functions of the advanced interpreter over our own "Word.Application" class: macro
// scripts on .docx files made by python3-docx, read back by python3-docx.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "macro/funcs/AdvMacro.h"
#include "macro/MacroModule.h"
#include "macro/funcs/WordIntf.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/CodePage.h"
#include "platform/com/ClassTable.h"
#include "platform/docx/WordDocument.h"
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
for name in sys.argv[1:]:
  d = docx.Document(name)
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
  print('=====')
)";

// The interpreter with two more functions for the tests: WORDSELECTION() hands the macro the
// range of the last selection function, to format it; WORDDOCUMENT() the working document.
class TWordTestMacro : public TAdvMacro {
public:
  TWordTestMacro() {
    SetOnGetFunc([this](TExpress&, const std::string& name, TVarList& para, Variant& value, bool& exist) {
      if (name == "WORDSELECTION" && para.empty() && FWordIntf) {
        value = FWordIntf->WorkDoc().Selrange();
        exist = true;
      }
      if (name == "WORDDOCUMENT" && para.empty() && FWordIntf) {
        value = FWordIntf->WorkDoc().WordDoc();
        exist = true;
      }
    });
  }
};

class WordFuncs : public testing::Test {
protected:
  // The fixture is made once and copied into each test's folder.
  static void SetUpTestSuite() {
    TempFolder made;
    std::string out;
    ASSERT_EQ(RunPython(kMakeDocx, {made / "source.docx"}, out), 0) << out;
    gSource = std::make_unique<std::string>(*platform::ReadWholeFile(made / "source.docx"));
  }
  static void TearDownTestSuite() { gSource.reset(); }
  void SetUp() override {
    ASSERT_TRUE(gSource);
    InitMacroModule(Bindings());
    source = dir / "source.docx";
    ASSERT_TRUE(platform::WriteFileAtomic(source, *gSource));
  }
  // What python3-docx reads in each file, "=====" after each.
  std::string Read(const std::vector<std::string>& files) {
    std::string out;
    EXPECT_EQ(RunPython(kReadDocx, files, out), 0) << out;
    return out;
  }
  std::string Read(const std::string& file) {
    std::string out = Read(std::vector<std::string>{file});
    return out.substr(0, out.rfind("=====\n"));
  }
  TOutcome Run(std::vector<std::string> lines) { return RunMacro(m, lines, dir.Path()); }

  static inline std::unique_ptr<std::string> gSource;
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
  // (python3-docx reads its result "1") between its texts, in front of the footer text.
  EXPECT_EQ(Read(dir / "out.docx"),
            "P:Hello aay aand bee end\nP:012xyz3456789\nP:naame: aay open <#X\nP:between1\nP:between2\n"
            "P:aafter3\nT:c11|c12|trimmed|c22||\nT:t2\nT:t3\nH:页眉\nF:第1页/页脚\n"
            "S:CENTER (1),10.0,20.0,6.0,6.0\nB:Hello:FF0000\n");
}

// For the header and the footer of the first section: the paragraph texts (a field's result
// is its text), the PAGE fields in the part's XML, and the alignment and bold text of the
// paragraph holding the first one.
constexpr const char* kReadPageNumbers = R"(
import sys, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
s = d.sections[0]
for tag, part in (('H', s.header), ('F', s.footer)):
    el = part._element
    codes = [t.text.strip() for t in el.iter(qn('w:instrText'))]
    codes += [f.get(qn('w:instr')).strip() for f in el.iter(qn('w:fldSimple'))]
    pages = [c for c in codes if c.split()[0] == 'PAGE']
    line = '%s:%s|%d' % (tag, '/'.join(p.text for p in part.paragraphs), len(pages))
    for p in part.paragraphs:
        if p._p.xpath('.//w:instrText') or p._p.xpath('.//w:fldSimple'):
            bold = ''.join(r.text for r in p.runs if r.bold)
            line += '|%s|%s' % (p.alignment, bold)
            break
    print(line)
)";

// WORDSETPAGENUM gives the header or footer one page number with its texts around it, aligned
// as asked; the result is the range of that line (made bold here; the second call of the last
// case takes R away from the header). The page-number paragraph goes in front of what the part
// held: an empty part keeps its empty paragraph after it, an existing text follows.
TEST_F(WordFuncs, PageNumber) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Lines;
    const char* Expected;  // header, then footer: texts | PAGE fields | alignment | bold text
  } cases[] = {
      {"footer, centred", {"R := WORDSETPAGENUM(\"第\", \"页\", 1, 1)"}, "H:|0\nF:第1页/|1|CENTER (1)|第1页\n"},
      {"header, left, ASCII around it",
       {"R := WORDSETPAGENUM(\"Page \", \" of the bid\", 0, 0)"},
       "H:Page 1 of the bid/|1|LEFT (0)|Page 1 of the bid\nF:|0\n"},
      {"footer, right, nothing before",
       {"R := WORDSETPAGENUM(\"\", \"页\", 2, 1)"}, "H:|0\nF:1页/|1|RIGHT (2)|1页\n"},
      {"header with text, nothing around the number",
       {"WORDSETHEADER(1, \"工程名称\", 0)", "R := WORDSETPAGENUM(\"\", \"\", 1, 0)"},
       "H:1/工程名称|1|CENTER (1)|1\nF:|0\n"},
      {"both, text after the number with a page word in it",
       {"R := WORDSETPAGENUM(\"- \", \" PAGE -\", 1, 0)", "WORDFOOTER(1, \"页脚\", 2)",
        "R := WORDSETPAGENUM(\"共\", \"页\", 0, 1)"},
       "H:- 1 PAGE -/|1|CENTER (1)|\nF:共1页/页脚|1|LEFT (0)|共1页\n"},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> lines = {"WORDOPEN()", "WORDOPENFILE(\"$DIR/source.docx\")"};
    lines.insert(lines.end(), c.Lines.begin(), c.Lines.end());
    lines.insert(lines.end(), {"WORDSETFONT(R, \"\", \"BOLD\", -1, -1)", "WORDSAVEDOCAS(\"$DIR/pages.docx\")", "RETURN 1"});
    TOutcome out = Run(lines);
    ASSERT_EQ(out.error, 0) << c.Name << " " << out.message;
    std::string text;
    ASSERT_EQ(RunPython(kReadPageNumbers, {dir / "pages.docx"}, text), 0) << text;
    EXPECT_EQ(text, c.Expected) << c.Name;
    // The body is untouched.
    EXPECT_EQ(Read(dir / "pages.docx").rfind("P:Hello <#A#> and <#B#> end\nP:0123456789\n", 0), 0u) << c.Name;
  }
}

// Three lists by paragraph style (numbered, bulleted, numbered at level 2), made by python3-docx,
// whose default template holds nine list templates.
constexpr const char* kMakeLists = R"(
import sys, docx
d = docx.Document()
d.add_paragraph('第一', style='List Number')
d.add_paragraph('第二', style='List Bullet')
d.add_paragraph('第三', style='List Number 2')
d.save(sys.argv[1])
)";

// Each list template's first level (abstractNumId, number format, text, alignment, indents in
// twips), then each numbering instance with its template, as python3-docx reads the numbering
// part.
constexpr const char* kReadNumbering = R"(
import sys, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
num = d.part.numbering_part.element
for a in num.findall(qn('w:abstractNum')):
    lvl = a.find(qn('w:lvl'))
    val = lambda tag: (lvl.find(qn(tag)).get(qn('w:val')) if lvl.find(qn(tag)) is not None else '-')
    ind = lvl.find(qn('w:pPr')).find(qn('w:ind'))
    print('A%s:%s|%s|%s|%s,%s,%s' % (a.get(qn('w:abstractNumId')), val('w:numFmt'), val('w:lvlText'), val('w:lvlJc'),
          ind.get(qn('w:left')), ind.get(qn('w:hanging')), ind.get(qn('w:firstLine'))))
for n in num.findall(qn('w:num')):
    print('N%s:%s' % (n.get(qn('w:numId')), n.find(qn('w:abstractNumId')).get(qn('w:val'))))
print('P:' + '/'.join(p.text for p in d.paragraphs))
)";

// The heading numbering functions work on the numbering part: WORDSETTITLESTYLE changes a level
// of a list template, WORDSETTITLEMB gives the template to every list but the last, and the file
// python3-docx reads back holds exactly that.
TEST_F(WordFuncs, ListTemplatesAndListsRoundTrip) {
  std::string made;
  ASSERT_EQ(RunPython(kMakeLists, {dir / "lists.docx"}, made), 0) << made;
  std::string before;
  ASSERT_EQ(RunPython(kReadNumbering, {dir / "lists.docx"}, before), 0) << before;
  TOutcome out = Run({
      "WORDOPEN()", "WORDOPENFILE(\"$DIR/lists.docx\")",
      "T := WORDGETTITLEMB(6)",
      "N := WORDGETOUTLINECOUNT(T)",
      "A := WORDSETTITLESTYLE(6, 1, 37, 12, 36, 1, \"第%1章\")",
      "B := WORDSETTITLESTYLE(6, 0, 0, -1, -1, -1, \"\") OR WORDSETTITLESTYLE(99, 1, 0, -1, -1, -1, \"\")",
      "S := WORDSETTITLEMB(T)",
      "WORDSAVEDOCAS(\"$DIR/numbered.docx\")",
      "RETURN STR(N) + STR(A) + STR(B) + STR(S)"});
  ASSERT_EQ(out.error, 0) << out.message;
  // The template has python3-docx's single level; the style applies, level 0 and template 99 do
  // not.
  EXPECT_EQ(out.result, "1-10-1");
  std::string after;
  ASSERT_EQ(RunPython(kReadNumbering, {dir / "numbered.docx"}, after), 0) << after;
  // Template 6 (abstractNumId 5): Chinese counting, "第%1章", centred, text at 36 pt and the
  // number at 12 pt (a hanging indent of 24 pt).
  EXPECT_NE(after.find("A5:chineseCounting|第%1章|center|720,480,None"), std::string::npos) << after;
  // The lists in paragraph order are numIds 5, 1, 6 (abstractNumIds 7, 8, 3): the first two now
  // number by template 6, the last one keeps its own.
  for (const char* line : {"N5:7\n", "N1:8\n", "N6:3\n"}) EXPECT_NE(before.find(line), std::string::npos) << before;
  for (const char* line : {"N5:5\n", "N1:5\n", "N6:3\n"}) EXPECT_NE(after.find(line), std::string::npos) << after;
  EXPECT_NE(after.find("P:第一/第二/第三"), std::string::npos) << after;
  // Nothing else of the numbering changed.
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), std::count(before.begin(), before.end(), '\n'));
}

// Without a document, or for a place other than header (0) and footer (1), WORDSETPAGENUM has
// no value (the interpreter reports an unanswered function) and adds no page number.
TEST_F(WordFuncs, PageNumberEarlyExits) {
  EXPECT_EQ(Run({"WORDOPEN()", "RETURN WORDSETPAGENUM(\"第\", \"页\", 1, 1)"}).error, 11);
  for (const char* place : {"2", "-1"}) {
    TOutcome out = Run({"WORDOPEN()", "WORDOPENFILE(\"$DIR/source.docx\")",
                        std::string("X := WORDSETPAGENUM(\"第\", \"页\", 1, ") + place + ")", "RETURN 1"});
    EXPECT_EQ(out.error, 11) << place;
  }
  TWordIntf word(source);
  ASSERT_TRUE(word.WorkDoc().HasDoc());
  EXPECT_TRUE(word.WorkDoc().SetPageNum("第", "页", 1, 2).IsEmpty());
  EXPECT_TRUE(word.WorkDoc().SetPageNum("第", "页", 1, -1).IsEmpty());
  ASSERT_TRUE(word.WorkDoc().SaveFile(dir / "none.docx"));
  std::string text;
  ASSERT_EQ(RunPython(kReadPageNumbers, {dir / "none.docx"}, text), 0) << text;
  EXPECT_EQ(text, "H:|0\nF:|0\n");
}

// LibreOffice lays the saved file out: the footer shows the page number once on each page,
// between its texts. LibreOffice is optional and may come without its word processor: a trial
// conversion of the unchanged source beside ours shows whether it can do the job, and the test
// is skipped when it cannot.
TEST_F(WordFuncs, PageNumberRendered) {
  std::string out;
  if (testing_support::RunCommand("command -v soffice", out) != 0) GTEST_SKIP() << "soffice is not installed";
  ASSERT_EQ(Run({"WORDOPEN()", "WORDOPENFILE(\"$DIR/source.docx\")", "WORDSETPAGENUM(\"第\", \"页\", 1, 1)",
                 "WORDSAVEDOCAS(\"$DIR/numbered.docx\")", "RETURN 1"})
                .error,
            0);
  fs::copy_file(dir / "source.docx", dir / "trial.docx");
  std::string profile = "file://" + (dir / "lo-profile");
  int rc = testing_support::RunCommand(
      "soffice " + testing_support::ShellQuote("-env:UserInstallation=" + profile) +
          " --headless --convert-to pdf --outdir " + testing_support::ShellQuote(dir.Path()) + " " +
          testing_support::ShellQuote(dir / "trial.docx") + " " + testing_support::ShellQuote(dir / "numbered.docx") +
          " 2>&1",
      out);
  if (!fs::exists(dir / "trial.pdf"))
    GTEST_SKIP() << "this LibreOffice cannot convert a Word document (exit code " << rc << "): " << out;
  ASSERT_TRUE(fs::exists(dir / "numbered.pdf")) << out;
  ASSERT_EQ(testing_support::RunCommand(
                "pdftotext -layout " + testing_support::ShellQuote(dir / "numbered.pdf") + " - 2>&1", out),
            0)
      << out;
  EXPECT_NE(out.find("第1页"), std::string::npos) << out;
  EXPECT_EQ(out.find("11页"), std::string::npos) << out;
  EXPECT_EQ(out.find("1页", out.find("第1页") + std::string("第1页").size()), std::string::npos) << out;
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
  std::vector<std::string> files;
  for (const TCase& c : cases) {
    std::vector<std::string> lines = {"WORDOPEN()", "WORDOPENFILE(\"$DIR/source.docx\")"};
    lines.insert(lines.end(), c.Lines.begin(), c.Lines.end());
    files.push_back(dir / ("blocks" + std::to_string(files.size()) + ".docx"));
    lines.push_back("WORDSAVEDOCAS(\"" + files.back() + "\")");
    lines.push_back("RETURN WORDGETTABLECOUNT()");
    TOutcome out = Run(lines);
    ASSERT_EQ(out.error, 0) << c.Name << out.message;
  }
  std::string text = Read(files);
  for (const TCase& c : cases) {
    size_t end = text.find("=====\n");
    ASSERT_NE(end, std::string::npos);
    std::string one = text.substr(0, end);
    text.erase(0, end + 6);
    EXPECT_EQ(one.substr(0, one.find("\nH:")), c.Expected) << c.Name;
  }
}

// The application functions: visibility, the working document and closing.
TEST_F(WordFuncs, WorkingDocument) {
  fs::copy_file(source, dir / "two.docx");
  fs::copy_file(source, dir / "three.docx");
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  TOutcome out = Run({
      "WORDOPEN()",
      "V1 := WORDVISIBLE(TRUE)", "V2 := WORDVISIBLE(FALSE)",
      "WORDOPENFILE(\"$DIR/source.docx\")", "WORDOPENFILE(\"$DIR/two.docx\")", "WORDOPENFILE(\"$DIR/three.docx\")",
      "W := WORDSETWORKDOC(\"SOURCE.DOCX\")", "P1 := WORDGETPARACOUNT()",
      "NONE := WORDSETWORKDOC(\"other.docx\")",
      // closing the last of three makes the second the working document
      "WORDSETWORKDOC(\"three.docx\")", "WORDPUTSTR(0, \"3\")", "C3 := WORDCLOSECURDOC()",
      "WORDPUTSTR(0, \"2\")",
      // closing the first (working) makes the new first the working document
      "WORDSETWORKDOC(\"source.docx\")", "C1 := WORDCLOSEDOC(\"Source.docx\")", "WORDPUTSTR(0, \"x\")",
      "MISSING := WORDOPENFILE(\"$DIR/nothere.docx\")",
      "LAST := WORDCLOSECURDOC()",
      "AFTER := WORDGETPARACOUNT()", "PUT := WORDPUTSTR(0, \"y\")", "AGAIN := WORDCLOSECURDOC()",
      "RETURN STR(V1) + STR(V2) + STR(W) + STR(P1) + STR(NONE) + STR(C3) + STR(C1) + STR(MISSING) + \"|\" + "
      "STR(LAST) + STR(AFTER) + STR(PUT) + STR(AGAIN)"});
  ASSERT_EQ(out.error, 0) << out.message;
  EXPECT_EQ(out.result, "0-1-1120-1-10|-1000");
  // The missing file is reported; the working document stayed two.docx, which got "2" and "x".
  auto calls = box->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Text, "文件[" + (dir / "nothere.docx") + "]不存在！");
  EXPECT_EQ(calls[0].Type, TMsgDlgType::mtWarning);
  // The first document was closed unchanged: Close saves only what changed.
  std::string text = Read({dir / "two.docx", dir / "three.docx", source});
  EXPECT_NE(text.find("P:x2Hello <#A#> and <#B#> end\nP:0123456789"), std::string::npos) << text;
  EXPECT_NE(text.find("=====\nP:3Hello <#A#> and <#B#> end\nP:0123456789"), std::string::npos) << text;
  EXPECT_NE(text.find("=====\nP:Hello <#A#> and <#B#> end\nP:0123456789"), std::string::npos) << text;
}

// A header for section 0 has no value: the interpreter reports an unanswered function.
TEST_F(WordFuncs, HeaderOfMissingSection) {
  EXPECT_EQ(Run({"WORDOPEN()", "WORDOPENFILE(\"$DIR/source.docx\")", "RETURN WORDSETHEADER(0, \"x\", 1)"}).error, 11);
  EXPECT_EQ(Run({"WORDOPEN()", "WORDOPENFILE(\"$DIR/source.docx\")", "RETURN WORDSETHEADER(2, \"x\", 1)"}).error, 11);
}

// What fails raises the interpreter's run-time error with the message of the class.
TEST_F(WordFuncs, Failures) {
  fs::copy_file(source, dir / "old.doc");
  TOutcome out = Run({"WORDOPEN()", "RETURN WORDOPENFILE(\"$DIR/old.doc\")"});
  EXPECT_EQ(out.error, 11);
  EXPECT_NE(out.message.find("不支持的Word文件格式：" + (dir / "old.doc")), std::string::npos) << out.message;
  out = Run({"WORDOPEN()", "WORDOPENFILE(\"$DIR/source.docx\")", "RETURN WORDSETTITLESTYLE(1, 1, 60, -1, -1, -1, \"\")"});
  EXPECT_EQ(out.error, 11) << "a number style without a number format";
  EXPECT_NE(out.message.find("Word功能不可用：NumberStyle 60"), std::string::npos) << out.message;
  out = Run({"WORDOPEN()", "WORDOPENFILE(\"$DIR/source.docx\")", "WORDSAVEDOCAS(\"$DIR/out.rtf\")", "RETURN 1"});
  EXPECT_EQ(out.error, 3);
  EXPECT_FALSE(fs::exists(dir / "out.rtf"));
  // Without a working document the list functions answer without calling Word.
  EXPECT_EQ(Run({"WORDOPEN()", "RETURN STR(WORDGETOUTLINECOUNT(0)) + STR(WORDSETTITLEMB(0))"}).result, "00");
  // An empty class table: WORDOPEN fails its statement.
  Bindings().Bind<platform::com::BComClassTable>(platform::com::TComClassTable{});
  out = Run({"WORDOPEN()", "RETURN 1"});
  EXPECT_EQ(out.error, 3);
  // Without a connection the Word functions are unknown.
  EXPECT_EQ(Run({"RETURN WORDGETPARACOUNT()"}).error, 11);
}

TEST_F(WordFuncs, TextTests) {
  struct TCase {
    const char* Call;
    const char* Expected;
  } cases[] = {
      // the first two characters must stand together in "一二三四五六七八九十"
      {"TESTCHINESENUM(\"  三四、总则\")", "True"}, {"TESTCHINESENUM(\"三、总则\")", "False"},
      {"TESTCHINESENUM(\"十二\")", "False"},       {"TESTCHINESENUM(\"五\")", "True"},
      {"TESTCHINESENUM(\"第一\")", "False"},       {"TESTCHINESENUM(\"\")", "False"},
      {"TESTCHINESENUM(\"   \")", "False"},          {"TESTPRESPACE(\"    x\", 2)", "2"},
      {"TESTPRESPACE(\"     x\", 2)", "2"},      {"TESTPRESPACE(\"  x\", 0)", "0"},
      {"TESTPRESPACE(\"x  \", 1)", "0"},         {"DELETECRLF(\"a\" + CHR(13) + CHR(7) + \"b\" + CHR(13) + CHR(7))", "ab\r\a"},
  };
  for (const TCase& c : cases) {
    TOutcome out = Run({"WORDOPEN()", std::string("RETURN ") + c.Call});
    EXPECT_EQ(out.result, c.Expected) << c.Call << " " << out.message;
  }
}

// A file with a bookmark HORZNAME around "wide" and a second bookmark "Mark" around "here".
constexpr const char* kMakeMarked = R"(
import sys, docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
d = docx.Document()
for i, (name, text) in enumerate([('HORZNAME', 'wide'), ('Mark', 'here')]):
    p = d.add_paragraph('')
    s = OxmlElement('w:bookmarkStart'); s.set(qn('w:id'), str(i)); s.set(qn('w:name'), name)
    e = OxmlElement('w:bookmarkEnd'); e.set(qn('w:id'), str(i))
    p._p.append(s); p.add_run(text); p._p.append(e)
d.save(sys.argv[1])
)";

// Files, sections, bookmarks and the selection.
TEST_F(WordFuncs, FilesAndBookmarks) {
  std::string out;
  ASSERT_EQ(RunPython(kMakeMarked, {dir / "marked.docx"}, out), 0) << out;
  TOutcome r = Run({
      "WORDOPEN()", "WORDOPENFILE(\"$DIR/source.docx\")",
      "N := WORDINSERTFILE(0, \"$DIR/none.docx\") AND WORDAPPENDFILE(\"$DIR/none.docx\")",
      "P := WORDGETPARACOUNT()",
      "A := WORDADDFROMDOC(\"$DIR/marked.docx\", FALSE)",
      "S := WORDGETSECTIONCOUNT()",
      "G := WORDGOTOMARKBOOK(\"mark\")", "POS := WORDGETCURPOS()",
      "NOH := WORDGOTOMARKBOOK(\"HORZNAME\")",
      "WORDSETSELRANGEBYPARA(2, 1)", "POS2 := WORDGETCURPOS()",
      // a first position past the end keeps the selection and selects it again
      "WORDGOTOMARKBOOK(\"mark\")", "WORDSETSELRANGEBYPOS(9999, 3)", "POS3 := WORDGETCURPOS()",
      "WORDFINDREPLACEONCE(\"between\", \"BETWEEN\")",
      "WORDAPPENDFILE(\"$DIR/marked.docx\")",
      "WORDSAVEDOCAS(\"$DIR/joined.docx\")",
      "RETURN STR(N) + \",\" + STR(P) + \",\" + STR(A) + \",\" + STR(S) + \",\" + STR(G) + \",\" + STR(POS) + \",\" + "
      "STR(NOH) + \",\" + STR(POS2) + \",\" + STR(POS3)"});
  ASSERT_EQ(r.error, 0) << r.message;
  // "Mark" lies after the source's 121 characters (paragraphs, three tables) and "wide\r".
  EXPECT_EQ(r.result, "-1,12,-1,2,-1,126,0,26,26");
  std::string check;
  ASSERT_EQ(RunPython(R"(
import sys, docx
d = docx.Document(sys.argv[1])
print('|'.join(p.text for p in d.paragraphs))
print(','.join(str(int(s.orientation)) for s in d.sections))
print(','.join(b.get(docx.oxml.ns.qn('w:name')) for b in d.element.body.iter(docx.oxml.ns.qn('w:bookmarkStart'))))
)", {dir / "joined.docx"}, check), 0) << check;
  // The added file is a landscape section without its HORZNAME; the appended file goes in
  // before the last paragraph mark (its first paragraph joins the last one) and brings its
  // bookmarks that are not yet present; the empty paragraph left at the end went.
  EXPECT_EQ(check,
            "Hello <#A#> and <#B#> end|0123456789|name: <# a #> open <#X|BETWEEN1|between2|after3|wide|"
            "herewide|here\n0,1\nMark,HORZNAME\n");
}

// WORDADDFROMDOC with a document object pastes that document at the end, after a new section
// unless told not to.
TEST_F(WordFuncs, AddFromDocument) {
  TOutcome out = Run({"WORDOPEN()", "WORDOPENFILE(\"$DIR/source.docx\")", "D := WORDDOCUMENT()", "WORDNEWFILE()",
                      "WORDPUTSTR(0, \"new\")", "A := WORDADDFROMDOC(D, FALSE)",
                      "S := WORDGETSECTIONCOUNT()", "WORDSAVEDOCAS(\"$DIR/added.docx\")",
                      "RETURN STR(A) + STR(S) + STR(WORDGETTABLECOUNT())"});
  ASSERT_EQ(out.error, 0) << out.message;
  EXPECT_EQ(out.result, "-123");
  std::string text = Read(dir / "added.docx");
  EXPECT_EQ(text.substr(0, text.find("\nT:")),
            "P:new\nP:Hello <#A#> and <#B#> end\nP:0123456789\nP:name: <# a #> open <#X\nP:between1\nP:between2\n"
            "P:after3\nP:");
}

// The second constructor opens a file as the working document, or only warns.
TEST_F(WordFuncs, CreateFromFile) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  TWordIntf missing(dir / "none.docx");
  EXPECT_FALSE(missing.Word().AsObject());
  EXPECT_FALSE(missing.WorkDoc().HasDoc());
  ASSERT_EQ(box->Calls().size(), 1u);
  TWordIntf word(source);
  ASSERT_TRUE(word.WorkDoc().HasDoc());
  EXPECT_FALSE(word.Visible());
  EXPECT_EQ(word.WorkDoc().GetParaCount(), 12);
  EXPECT_EQ(box->Calls().size(), 1u);
}

// The field fill of one paragraph per case, each with its own list: names trimmed and compared
// ignoring case, lines in list order (the first of equal names wins; a value's markers meet the
// later lines only), the name ends at the first "=", a marker without its end stays.
TEST(WordFieldFill, LinesInListOrder) {
  struct TCase {
    std::vector<std::string> Lines;
    std::string Text, Filled;
  };
  const std::vector<TCase> cases = {
      {{"B=bee", "A=ay"}, "<#A#>-<#B#>", "ay-bee"},
      {{"a=1"}, "<# A #><#a#>", "11"},
      {{"A=1", "A=2"}, "<#A#><#A#>", "11"},
      {{"A=<#B#>", "B=2"}, "<#A#>", "2"},
      {{"B=2", "A=<#B#>"}, "<#A#>", "<#B#>"},
      {{"A=<#b#>", "B=<#a#>", "A=3"}, "<#A#>", "3"},
      {{"A=1"}, "x <#A", "x <#A"},
      {{"A=1"}, "<#Q<#A#>", "<#Q1"},
      {{"X=1"}, "<#A#>", "<#A#>"},
      {{"A"}, "[<#A#>]", "[]"},
      {{" a =v=w"}, "<#A#>", "v=w"},
      {{"名称=值", "=empty"}, "<#名称#><##>", "值empty"},
      // A value holding its own marker is not filled again by its line (that never ended),
      // only by a later line of the name.
      {{"A=<#A#>"}, "x<#A#>y", "x<#A#>y"},
      {{"A=x<# a #>", "B=b", "A=z"}, "<#A#><#B#>", "xzb"},
  };
  TempFolder dir;
  InitMacroModule(Bindings());
  {
    platform::docx::TDocxFile file;
    file.Body().Blocks.clear();
    for (const TCase& c : cases) {
      platform::docx::TBlock b;
      b.Para.Runs.push_back({platform::docx::TRunKind::Text, platform::Utf8ToUtf16(c.Text), {}, nullptr});
      file.Body().Blocks.push_back(std::move(b));
    }
    file.Save(dir / "fields.docx");
  }
  TWordIntf word(dir / "fields.docx");
  ASSERT_TRUE(word.WorkDoc().HasDoc());
  for (size_t i = 0; i < cases.size(); ++i)
    ASSERT_TRUE(word.WorkDoc().Fillpara(cases[i].Lines, static_cast<int32_t>(i + 1))) << i;
  ASSERT_TRUE(word.WorkDoc().SaveFile(dir / "filled.docx"));
  std::unique_ptr<platform::docx::TDocxFile> filled = platform::docx::TDocxFile::Load(dir / "filled.docx");
  const auto& paras = filled->Paragraphs();
  ASSERT_EQ(paras.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(platform::Utf16ToUtf8(platform::docx::ParaText(*paras[i].Para, 0, paras[i].Para->TextLength())),
              cases[i].Filled)
        << cases[i].Text;
}

}  // namespace
