// The Word functions of the advanced interpreter over our own "Word.Application" class: macro
// scripts on .docx files made by python3-docx, read back by python3-docx.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "macro/AdvMacro.h"
#include "macro/MacroModule.h"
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
for p in d.paragraphs:
    for r in p.runs:
        if r.bold:
            out.append('B:' + r.text + ':' + str(r.font.color.rgb))
print('\n'.join(out))
)";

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
  TAdvMacro m;
};

TEST_F(WordFuncs, Smoke) {
  TOutcome out = Run({"WORDOPEN()", "WORDOPENFILE(\"$DIR/source.docx\")",
                      "RETURN STR(WORDGETPARACOUNT()) + \",\" + STR(WORDGETTABLECOUNT()) + \",\" + WORDGETCELLSTR(1, 1, 2)"});
  EXPECT_EQ(out.error, 0) << out.message;
  EXPECT_EQ(out.result, "") << out.message;
}

}  // namespace
