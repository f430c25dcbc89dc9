// The texts of the shipped report set as a typesetter reads them: the standard's notes below the
// forms are broken into lines when the set is compiled, and no line may start with closing
// punctuation, break a standard's designation («GB 50500-2013») or leave one character alone
// on the last line. The rules are written out here on their own, not taken from the code that
// breaks the lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "PrintMan/reports/UserDefReport.h"
#include "testsupport/TestFolders.h"
#include "tools/reports/ReportSetSource.h"

namespace {

namespace fs = std::filesystem;

// Closing punctuation: no line of Chinese type starts with it.
const std::vector<std::string> kClosing = {"，", "。", "、", "；", "：", "！", "？", "）", "】", "》", "」", "』",
                                           "”", "’", "…", "％", ",", ".", ";", ":", "!", "?", ")", "]", "%"};
// Opening brackets: no line ends with one.
const std::vector<std::string> kOpening = {"（", "【", "《", "「", "『", "“", "‘", "(", "["};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) lines.push_back(text.substr(from, at - from));
  lines.push_back(text.substr(from));
  return lines;
}

// The line without the ideographic spaces of its indent.
std::string Unindented(std::string line) {
  while (line.rfind("\u3000", 0) == 0) line.erase(0, 3);
  return line;
}

size_t Characters(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// What is wrong with the lines of a text broken at its LFs (empty: nothing).
std::vector<std::string> Faults(const std::string& text) {
  static const std::regex code(R"((^|[^A-Za-z])[A-Z]{2,}[0-9]*(/[A-Z]{1,2})? ?$)");
  std::vector<std::string> faults;
  const std::vector<std::string> lines = SplitLines(text);
  if (lines.size() < 2) return faults;
  for (size_t k = 1; k < lines.size(); ++k) {
    const std::string line = Unindented(lines[k]), before = lines[k - 1];
    for (const std::string& p : kClosing)
      if (line.rfind(p, 0) == 0) faults.push_back("a line starts with " + p + ": " + line);
    for (const std::string& p : kOpening)
      if (before.size() >= p.size() && before.compare(before.size() - p.size(), p.size(), p) == 0)
        faults.push_back("a line ends with " + p + ": " + before);
    if (std::regex_search(before, code) && !line.empty() && line[0] >= '0' && line[0] <= '9')
      faults.push_back("a standard's designation broken: " + before + " / " + line);
  }
  if (Characters(Unindented(lines.back())) < 2) faults.push_back("one character on the last line: " + lines.back());
  return faults;
}

// Every text of every shipped template (share/报表/) with the lines it is broken into.
TEST(ShippedReportSet, NotesAndTextsBreakWhereTypesettersAllowIt) {
  int templates = 0, broken = 0;
  for (const auto& entry : fs::recursive_directory_iterator(std::string(LUMTREX_SHARE_DIR) + "/报表")) {
    if (entry.path().extension() != ".pRpt") continue;
    printman::TUserDefReportBase t(nullptr);
    ASSERT_TRUE(t.LoadFromAloneFile(entry.path().string())) << entry.path();
    ++templates;
    for (int r = 1; r <= t.GetRowCount(); ++r)
      for (int c = 1; c <= t.GetColCount(); ++c) {
        const std::string text = t.GetCellValue(c, r);
        if (text.find('\n') == std::string::npos) continue;
        ++broken;
        for (const std::string& fault : Faults(text)) ADD_FAILURE() << entry.path().string() << ": " << fault;
      }
  }
  EXPECT_GT(templates, 100) << "the set of every data type";
  EXPECT_GT(broken, 30) << "the notes broken into lines";
}

// Notes made to fall on the places a plain filling breaks wrongly, compiled by the set's
// writer: each breaks by the rules and loses no character.
TEST(ShippedReportSet, NotesBreakByTheRulesWhenTheSetIsCompiled) {
  const std::vector<std::string> notes = {
      "注：此表项目名称、暂定数量由招标人填写，编制招标控制价时，单价由招标人按有关计价规定确定；投标时，单价由投标人自主报价，按暂定数量计算合价计入投标总价中。结算时，按发承包双方确定的实际数量计算合价。",
      "注：本表依据《建设工程工程量清单计价规范》（GB 50500-2013）编制，工程量按（GB 50854-2013）的规则计算。",
      "注：一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十价。",
      // (The templates keep their texts in code page 936: no ² or ³ here.)
      "注：钢筋HRB400 Φ12～25，层厚120 mm，面积20㎡，重3.5 t，标准GB/T 50375-2016，一二三四五六七八九十。",
  };
  testing_support::TempFolder folder;
  for (size_t k = 0; k < notes.size(); ++k) {
    // One source per note, read by its own report of the index.
    std::ofstream source(folder / ("注" + std::to_string(k) + ".xml"));
    source << "<报表 关联表=\"Q_ZLXM\" 宏函数=\"RptZlje\"><样本><VqDataPacket><XMMC/></VqDataPacket></样本>"
              "<列 宽=\"60\"/><列 宽=\"47\"/><行>[XMMC]|</行><注>"
           << notes[k] << "</注></报表>";
  }
  {
    std::ofstream index(folder / "报表集.xml");
    index << "<报表集 目录=\"清单计价\"><数据类型 名称=\"甲\"><分组 名称=\"单位工程\">";
    for (size_t k = 0; k < notes.size(); ++k) index << "<报表 表号=\"表-0" << k + 1 << "\">注" << k << "</报表>";
    index << "</分组></数据类型></报表集>";
  }
  report_set::BuildReportSet(folder.Path(), folder / "out");
  for (size_t k = 0; k < notes.size(); ++k) {
    printman::TUserDefReportBase t(nullptr);
    ASSERT_TRUE(t.LoadFromAloneFile(folder / ("out/清单计价/甲/单位工程/注" + std::to_string(k) + ".pRpt")));
    std::string text;
    for (int r = 1; r <= t.GetRowCount() && text.empty(); ++r)
      if (const std::string v = t.GetCellValue(1, r); v.rfind("注：", 0) == 0) text = v;
    ASSERT_FALSE(text.empty()) << notes[k];
    const std::vector<std::string> lines = SplitLines(text);
    EXPECT_GE(lines.size(), 2u) << text;
    std::string joined;
    for (const std::string& line : lines) joined += Unindented(line);
    EXPECT_EQ(joined, notes[k]);
    for (const std::string& fault : Faults(text)) ADD_FAILURE() << fault << "\n" << text;
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind("\u3000\u3000", 0), 0u) << "indented: " << lines[i];
  }
}

}  // namespace
