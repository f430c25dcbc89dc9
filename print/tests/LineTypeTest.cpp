#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/text/CodePage.h"
#include "print/devices/LineType.h"
#include "testsupport/CommaLocale.h"
#include "testsupport/LevelRecordingLog.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace {

struct TStyle {
  std::string name;
  std::string kind;
  std::vector<double> lengths;
};

std::vector<TStyle> Styles(const TLineTypeManager& m) {
  std::vector<TStyle> out;
  for (int32_t i = 0; i < m.Count(); ++i) {
    const TLineType* t = m.Items(i);
    TStyle s{t->Name(), t->LineType(), {}};
    for (int j = 0; j < t->Count(); ++j) s.lengths.push_back(t->LineData(j));
    out.push_back(s);
  }
  return out;
}

std::string Lengths(int n) {
  std::string text = "A";
  for (int i = 1; i <= n; ++i) text += "," + std::to_string(i);
  return text;
}

}  // namespace

TEST(LineTypeManager, ReadsDefinitionsByTheFileRules) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<TStyle> expected;
    bool warned;
  };
  const std::vector<Case> cases = {
      {"the DASH example", "*DASH,dashes and gaps\n\nA,0.5,-0.25\n", {{"DASH", "A", {0.5, -0.25}}}, false},
      {"CR LF, text before the first name, blanks in front of the kind and the numbers",
       "header line\r\n*DOT,dots\r\n   \r\n  B, 0 , -1\r\n", {{"DOT", "B", {0, -1}}}, false},
      {"several styles, lines between them skipped",
       "*A1,x\nA,1,-1\nstray line\n*A2,y\nA,2\n", {{"A1", "A", {1, -1}}, {"A2", "A", {2}}}, false},
      {"a name line without a comma and a pattern without one", "*NONAME\n0.5\n", {{"", "", {0.5}}}, false},
      {"a trailing comma stops the reading; the style keeps what came before",
       "*T1,x\nA,1,2,\n*T2,y\nA,3\n", {{"T1", "A", {1, 2}}}, true},
      {"an empty piece in the middle stops too", "*E,x\nA,1,,2\n*F,y\nA,3\n", {{"E", "A", {1}}}, true},
      {"a piece that is no number", "*OK,x\nA,1\n*BAD,y\nA,1,zwei,3\n*LATE,z\nA,4\n",
       {{"OK", "A", {1}}, {"BAD", "A", {1}}}, true},
      {"a name line at the end without a pattern gives nothing", "*A,x\nA,1\n*LAST,y\n\n", {{"A", "A", {1}}}, false},
      {"no name line at all", "A,1,2\n", {}, false},
  };
  for (const Case& c : cases) {
    auto log = ComPtr<TLevelRecordingLog>(new TLevelRecordingLog);
    Bindings().Bind<BLogServer>(log);
    TLineTypeManager m;
    m.LoadFromText(c.text);
    const std::vector<TStyle> got = Styles(m);
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, c.expected[i].name) << c.what;
      EXPECT_EQ(got[i].kind, c.expected[i].kind) << c.what;
      EXPECT_EQ(got[i].lengths, c.expected[i].lengths) << c.what;
    }
    EXPECT_EQ(!log->Entries().empty(), c.warned) << c.what;
    if (c.warned) {
      EXPECT_EQ(log->Entries()[0].Level, llWarn) << c.what;
    }
  }
}

TEST(LineTypeManager, StoresTheFirstHundredLengthsAndAnswersBeyondThem) {
  TLineTypeManager m;
  m.LoadFromText("*LONG,x\n" + Lengths(120) + "\n*SHORT,y\nA,7\n");
  ASSERT_EQ(m.Count(), 2);
  const TLineType& longStyle = *m.Items(0);
  EXPECT_EQ(longStyle.Count(), 100);
  EXPECT_EQ(longStyle.LineData(0), 1);
  EXPECT_EQ(longStyle.LineData(99), 100);
  EXPECT_EQ(longStyle.LineData(100), -1);
  EXPECT_EQ(longStyle.LineData(-1), -1);
  const TLineType& shortStyle = *m.Items(1);
  EXPECT_EQ(shortStyle.Count(), 1);
  EXPECT_EQ(shortStyle.LineData(1), 0);   // past Count but inside the array
  EXPECT_EQ(shortStyle.LineData(99), 0);
  EXPECT_EQ(m.Items(2), nullptr);
  EXPECT_EQ(m.Items(-1), nullptr);
}

TEST(LineTypeManager, FileInCodePage936WithPointNumbersUnderACommaLocale) {
  testing_support::TempFolder dir;
  const std::string file = dir / "LineType.txt";
  {
    std::ofstream out(file, std::ios::binary);
    out << platform::Utf8ToCp936("*点划线,中心线\r\n\r\nA,1.25,-0.5,0\r\n");
  }
  TCommaLocale comma;
  TLineTypeManager m;
  m.LoadFromFile(file);
  m.LoadFromFile(dir / "missing.txt");  // nothing happens
  ASSERT_EQ(m.Count(), 1);
  EXPECT_EQ(m.Items(0)->Name(), "点划线");
  EXPECT_EQ(m.Items(0)->Count(), 3);
  EXPECT_EQ(m.Items(0)->LineData(0), 1.25);
  EXPECT_EQ(m.Items(0)->LineData(1), -0.5);
}
