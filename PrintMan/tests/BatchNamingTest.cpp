// Names of a batch's spreadsheet output: sheets, project folders, workbook files, and the
// contents sheet read back from a real workbook.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "PrintMan/batch/BatchNaming.h"
#include "doc/model/Doc.h"
#include "doc/model/Project.h"
#include "platform/Exception.h"
#include "platform/com/ComRegistry.h"
#include "platform/objects/Guid.h"
#include "platform/text/CodePage.h"
#include "platform/text/UnicodeCase.h"
#include "print/devices/ExcelServer.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace fs = std::filesystem;

namespace {

// A project: 工程 (level 0), A区 (1), 1号楼 (2), B区 (1), 1号楼 (2) again under A区 is added
// by tests that need it.
class BatchNaming : public ::testing::Test {
protected:
  TDoc* AddDoc(const std::string& name, int32_t level) {
    auto doc = std::make_unique<TDoc>(&FProject);
    doc->Head.Name = name;
    doc->Level = level;
    return FProject.AddDoc(std::move(doc));
  }
  static TBatchRow Row(TDoc* doc, const std::string& report, int32_t type = 1) {
    TBatchRow row;
    row.Doc = doc;
    row.ReportName = report;
    row.PrintTblType = type;
    return row;
  }
  TAllDoc FProject;
  TBatchNaming FNaming;
  testing_support::TempFolder FFolder;
};

// A macro host that defines GetExcelSheetName1 and records its arguments.
class TSheetNameHost : public IBatchMacroHost {
public:
  bool HasFunction(std::string_view name) override { return name == "GetExcelSheetName1"; }
  bool CallFunc(std::string_view, const std::vector<Variant>& args, Variant& result) override {
    for (const Variant& a : args) Args.push_back(a.AsString());
    result = Variant(Answer);
    return Succeeds;
  }
  std::vector<std::string> Args;
  std::string Answer = "宏名称";
  bool Succeeds = true;
};

TEST_F(BatchNaming, SanitizeSheetNameCases) {
  struct Case {
    std::string text;
    std::string name;
  };
  const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  const Case cases[] = {
      {"表1 (封面)", "表1(封面)"},
      {"A/B*C?", "ABC"},
      {"a\\b\tc", "abc"},
      // A name longer than a sheet's 31 characters keeps as many as fit, "~" standing for the
      // rest but the last three; one of 31 characters stays whole.
      {forty, forty.substr(0, 27) + "~" + forty.substr(37)},
      {forty.substr(0, 32), forty.substr(0, 27) + "~" + forty.substr(29, 3)},
      {forty.substr(0, 31), forty.substr(0, 31)},
      {"分部分项工程和单价措施项目清单与计价表2#门卫室【给排水工程】", "分部分项工程和单价措施项目清单与计价表2#门卫室【给排水工程】"},
      {"分部分项工程和单价措施项目清单与计价表1#实训楼【建筑与装饰工程】", "分部分项工程和单价措施项目清单与计价表1#实训楼【建筑~工程】"},
      {std::string(30, 'x'), std::string(30, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(TBatchNaming::SanitizeSheetName(c.text), c.name) << c.text;
  EXPECT_EQ(TBatchNaming::SanitizeSheetName(forty, 5), forty.substr(0, 25) + "~" + forty.substr(35));
}

TEST_F(BatchNaming, SheetNamesAreUniqueIgnoringCase) {
  TDoc* doc = AddDoc("工程", 1);
  EXPECT_EQ(FNaming.GetSheetName(Row(doc, "A"), false, nullptr), "1A");
  EXPECT_EQ(FNaming.GetSheetName(Row(doc, "a"), false, nullptr), "1a1") << "same name ignoring case";
  EXPECT_EQ(FNaming.GetSheetName(Row(doc, "A"), false, nullptr), "1A2");
}

TEST_F(BatchNaming, UniqueNameNeverRepeatsAGivenOne) {
  // Names A1 and A are taken; a further A must not get A1 again.
  TSheetNameHost host;
  for (const char* name : {"A1", "A", "A"}) {
    host.Answer = name;
    FNaming.GetSheetName(Row(nullptr, "x"), true, &host);
  }
  EXPECT_EQ(FNaming.SheetNames(), (std::vector<std::string>{"A1", "A", "A2"}));
  std::string longName(30, 'z');
  host.Answer = longName;
  FNaming.GetSheetName(Row(nullptr, "x"), true, &host);
  FNaming.GetSheetName(Row(nullptr, "x"), true, &host);
  EXPECT_EQ(FNaming.SheetNames().back(), std::string(30, 'z') + "1") << "within 31 characters";
}

TEST_F(BatchNaming, DisplayNamesAndMacroHost) {
  AddDoc("工程", 0);
  TDoc* single = AddDoc("A区", 1);
  TDoc* unit = AddDoc("1号楼", 2);
  TDoc* second = FProject.DocByIndex(1);
  EXPECT_EQ(FNaming.GetSheetName(Row(second, "封面"), false, nullptr), "2封面");
  EXPECT_EQ(FNaming.GetSheetName(Row(unit, "表1"), true, nullptr), "表1A区【1号楼】");
  single->Head.Name = "单项工程";
  EXPECT_EQ(TBatchNaming::ReportDisplayName(Row(unit, "表1"), true), "表1【1号楼】");

  TSheetNameHost host;
  EXPECT_EQ(FNaming.GetSheetName(Row(unit, "表2"), true, &host), "宏名称");
  EXPECT_EQ(host.Args, (std::vector<std::string>{"1号楼", "表2", "3", "True"}));
  host.Succeeds = false;
  EXPECT_EQ(FNaming.GetSheetName(Row(unit, "表3"), true, &host), "表3_1号楼") << "a failed call names it";
  host.Answer = "";
  host.Succeeds = true;
  EXPECT_EQ(FNaming.GetSheetName(Row(unit, "表4"), false, &host), "表43");
}

// The sheets of a merged workbook are named by the report's label (its form number, else its
// name) and the document's title in the PDF outline, whole within a sheet name's 31
// characters: two unit projects of one name as the outline numbers them. A title too long for
// the label is cut where the documents share it: the parent's name first, the label, the own
// name and a twin's «（2）» kept whole; a title without parent is cut at its end («…»). Where a
// sheet has the cut name already, the cut keeps more of the end. Never a number in place of the
// title.
TEST_F(BatchNaming, SheetsAreNamedByLabelAndOutlineTitle) {
  TDoc* project = AddDoc("某职业技术学院新校区实训楼、门卫室及室外配套工程施工总承包", 0);
  TDoc* single = AddDoc("2#门卫室", 1);
  TDoc* first = AddDoc("建筑与装饰工程", 2);
  TDoc* twin = AddDoc("建筑与装饰工程", 2);
  const std::vector<TBatchRow> rows{Row(first, "综合单价分析表"), Row(twin, "综合单价分析表")};
  const TDocTitles titles = TBatchNaming::RowTitles(rows);
  EXPECT_EQ(titles.at(single), (TDocTitle{"", "2#门卫室", ""}));
  EXPECT_EQ(titles.at(first), (TDocTitle{"2#门卫室", "建筑与装饰工程", ""}));
  EXPECT_EQ(titles.at(first).Text(), "2#门卫室－建筑与装饰工程");
  EXPECT_EQ(titles.at(twin).Text(), "2#门卫室－建筑与装饰工程（2）");
  EXPECT_EQ(titles.size(), 4u) << "the project too";
  // A run that prints only the twin titles it as the whole project's outline does, as its
  // forms print it; the first alone keeps its parent's name.
  EXPECT_EQ(TBatchNaming::RowTitles({Row(twin, "综合单价分析表")}).at(twin).Text(), "2#门卫室－建筑与装饰工程（2）");
  EXPECT_EQ(TBatchNaming::RowTitles({Row(first, "综合单价分析表")}).at(first).Text(), "2#门卫室－建筑与装饰工程");
  EXPECT_EQ(TBatchNaming::RowTitles({Row(twin, "综合单价分析表")}).size(), 3u) << "the printed and those above";

  FNaming.SetTitles(titles);
  struct TCase {
    TDoc* doc;
    const char* report;
    const char* label;
    const char* name;
  };
  const TCase cases[] = {
      {first, "综合单价分析表", "表-09", "表-09【2#门卫室－建筑与装饰工程】"},
      {twin, "综合单价分析表", "表-09", "表-09【2#门卫室－建筑与装饰工程（2）】"},
      {first, "人材机汇总表", "", "人材机汇总表【2#门卫室－建筑与装饰工程】"},
      {project, "总说明", "表-01", "表-01【某职业技术学院新校区实训楼、门卫室及室外配套工程…】"},
      {first, "需评审材料及设备的清单消耗量表", "", "需评审材料及设备的清单消耗量表【2#门卫室－建筑与装饰工程】"},
      // A twin keeps its own name and the outline's number; the parent's name is cut.
      {twin, "需评审材料及设备的清单消耗量表", "", "需评审材料及设备的清单消耗量表【2#…－建筑与装饰工程（2）】"},
      // The report once more: the cut name is taken, more of the parent's end makes it its own.
      {twin, "需评审材料及设备的清单消耗量表", "", "需评审材料及设备的清单消耗量表【2…室－建筑与装饰工程（2）】"},
  };
  for (const TCase& c : cases) {
    const std::string name = FNaming.GetSheetName(Row(c.doc, c.report), true, nullptr, c.label);
    EXPECT_EQ(name, c.name);
    EXPECT_LE(platform::Utf8Length(name), 31u) << name;
  }
  EXPECT_EQ(FNaming.GetSheetName(Row(twin, "综合单价分析表"), false, nullptr, "表-09"), "4综合单价分析表")
      << "without the project the document's number and the report name";
}

// A project of names as long as real ones: the construction project of 44 characters, single
// projects of 23 whose units share names (building works of 24 characters, twins among them),
// and two phases whose names differ only at their end. Every unit's sheets are told apart by
// their names: the parent's name goes first, the unit's own name and «（2）» stay whole wherever
// they fit beside the form, and a cut keeps what tells the document from every other.
TEST_F(BatchNaming, LongNamesCutWhatTheDocumentsShare) {
  const std::string building = "建筑与装饰工程（含室外总体、道路管网及绿化景观）";
  AddDoc("四川省成都市高新区第一中学新校区及配套附属设施（含地下停车场、体育馆、学生公寓）建设项目", 0);
  AddDoc("1号教学楼及连廊（含地下室人防工程、屋面光伏）", 1);
  TDoc* building1 = AddDoc(building, 2);
  TDoc* electrical1 = AddDoc("电气工程", 2);
  TDoc* twin1 = AddDoc(building, 2);
  AddDoc("2号教学楼及连廊（含地下室人防工程、屋面光伏）", 1);
  TDoc* building2 = AddDoc(building, 2);
  TDoc* electrical2 = AddDoc("电气工程", 2);
  AddDoc("四川省成都市高新区第一中学新校区建设项目（一期）", 1);
  TDoc* phase1 = AddDoc("给排水工程", 2);
  AddDoc("四川省成都市高新区第一中学新校区建设项目（二期）", 1);
  TDoc* phase2 = AddDoc("给排水工程", 2);
  std::vector<TBatchRow> rows;
  for (int32_t i = 0; i < FProject.Count(); ++i) rows.push_back(Row(FProject.DocByIndex(i), "x"));
  FNaming.SetTitles(TBatchNaming::RowTitles(rows));
  struct TCase {
    TDoc* doc;
    const char* label;
    const char* name;
  };
  const TCase cases[] = {
      // The parent's beginning tells the buildings apart; a building's own name, too long to
      // stand beside it whole, is cut at its end.
      {building1, "表-08", "表-08【1号教学楼及连…－建筑与装饰工程（含室外总体、道…】"},
      {building2, "表-08", "表-08【2号教学楼及连…－建筑与装饰工程（含室外总体、道…】"},
      {electrical1, "表-08", "表-08【1号教学楼及连廊（含地下室人防工程、屋…－电气工程】"},
      {electrical2, "表-12-1", "表-12-1【2号教学楼及连廊（含地下室人防工程…－电气工程】"},
      // The twin's number tells it apart: the parent goes.
      {twin1, "表-08", "表-08【建筑与装饰工程（含室外总体、道路管网及绿化…（2）】"},
      {twin1, "需评审材料及设备的清单消耗量表", "需评审材料及设备的清单消耗量表【建筑与装饰工程（含室…（2）】"},
      // Phases differ at their end, which the cut keeps.
      {phase1, "表-08", "表-08【四川省成都市高新区第一中学新校…一期）－给排水工程】"},
      {phase2, "表-08", "表-08【四川省成都市高新区第一中学新校…二期）－给排水工程】"},
      {phase2, "需评审材料及设备的清单消耗量表", "需评审材料及设备的清单消耗量表【四川省成…二期）－给排水工程】"},
      // No cut ends on an opening bracket.
      {building1, "需评审材料及设备的清单消耗量表", "需评审材料及设备的清单消耗量表【1号教…－建筑与装饰工程…】"},
  };
  for (const TCase& c : cases) EXPECT_EQ(FNaming.GetSheetName(Row(c.doc, "x"), true, nullptr, c.label), c.name);

  // Every form of every unit: within 31 characters, each its own, the form whole, the own name
  // whole wherever it fits beside the form (and the shortest cut of the parent, «1…－», where
  // the parent tells it apart), and the twin's number.
  FNaming.Clear();
  FNaming.SetTitles(TBatchNaming::RowTitles(rows));
  std::set<std::string> given;
  for (const std::string label : {"表-08", "表-12-1", "评审材料设备消耗量表", "需评审材料及设备的清单消耗量表"})
    for (TDoc* doc : {building1, electrical1, twin1, building2, electrical2, phase1, phase2}) {
      const std::string name = FNaming.GetSheetName(Row(doc, "x"), true, nullptr, label);
      const std::string number = doc == twin1 ? "（2）" : "";
      EXPECT_LE(platform::Utf16UnitCount(name), 31u) << name;
      EXPECT_TRUE(given.insert(name).second) << name;
      EXPECT_TRUE(name.starts_with(label + "【") && name.ends_with(number + "】")) << name;
      const size_t parent = doc == electrical1 || doc == electrical2 || doc == building1 || doc == building2 ? 3 : 0;
      if (platform::Utf8Length(label + doc->Head.Name + number) + 2 + parent <= 31)
        EXPECT_NE(name.find(doc->Head.Name + number + "】"), std::string::npos) << name;
    }
}

// A title `shown` in a sheet name reads as: every text that begins with what stands before its
// first «…», ends with what stands after its last and holds what stands between in that order,
// each «…» standing for one character or more.
bool ReadsAs(const std::string& shown, const std::string& title) {
  std::vector<std::string> pieces;
  for (size_t from = 0;;) {
    const size_t cut = shown.find("…", from);
    pieces.push_back(shown.substr(from, cut == std::string::npos ? cut : cut - from));
    if (cut == std::string::npos) break;
    from = cut + std::string("…").size();
  }
  if (pieces.size() == 1) return shown == title;
  if (!title.starts_with(pieces.front())) return false;
  size_t at = pieces.front().size();
  for (size_t k = 1; k + 1 < pieces.size(); ++k) {
    const size_t found = title.find(pieces[k], at + 1);
    if (found == std::string::npos) return false;
    at = found + pieces[k].size();
  }
  return title.size() > at + pieces.back().size() && title.ends_with(pieces.back());
}

// A project of 150 single projects, each with the same four unit projects of long names (one a
// twin): every sheet of every document, under forms of every length, is within 31 UTF-16 units,
// its own ignoring case, without a character the workbook refuses, and reads as its document's
// title and as no other's: the twin's number, shown whole, tells twins apart; a name without the
// parent's reads as every title of that own name.
TEST_F(BatchNaming, HundredsOfUnitsOfOneNameAreToldApartByTheirSingleProjects) {
  AddDoc("四川省成都市高新区第一中学新校区及配套附属设施（含地下停车场、体育馆、学生公寓）建设项目", 0);
  const std::string building = "建筑与装饰工程（含室外总体、道路管网及绿化景观）";
  for (int s = 1; s <= 150; ++s) {
    AddDoc(std::to_string(s) + "号教学楼及连廊（含地下室人防工程、屋面光伏）", 1);
    for (const std::string& unit : {building, std::string("电气工程（含照明、动力配电、防雷接地及弱电系统预埋管线工程）"),
                                     std::string("给排水工程"), building})
      AddDoc(unit, 2);
  }
  std::vector<TBatchRow> rows;
  for (int32_t i = 0; i < FProject.Count(); ++i) rows.push_back(Row(FProject.DocByIndex(i), "x"));
  const TDocTitles titles = TBatchNaming::RowTitles(rows);
  FNaming.SetTitles(titles);
  std::set<std::string> given;
  for (const std::string label : {"表-08", "表-12-1", "人材机汇总表", "主要材料设备一览表", "评审材料设备消耗量表"})
    for (const TBatchRow& row : rows) {
      const std::string name = FNaming.GetSheetName(row, true, nullptr, label);
      const TDocTitle& mine = titles.at(row.Doc);
      EXPECT_LE(platform::Utf16UnitCount(name), 31u) << name;
      EXPECT_TRUE(given.insert(platform::UpperText(name)).second) << name;
      EXPECT_EQ(name.find_first_of(":\\/?*[] "), std::string::npos) << name;
      ASSERT_TRUE(name.starts_with(label + "【") && name.ends_with(mine.Number + "】")) << name;
      const std::string shown =
          name.substr(label.size() + 3, name.size() - label.size() - 6 - mine.Number.size());
      const bool withParent = shown.find("－") != std::string::npos;
      auto text = [&](const TDocTitle& t) { return withParent ? t.Parent + "－" + t.Name : t.Name; };
      EXPECT_TRUE(ReadsAs(shown, text(mine))) << name;
      for (const auto& [doc, theirs] : titles)
        if (doc != row.Doc && theirs.Number == mine.Number)
          ASSERT_FALSE(ReadsAs(shown, text(theirs))) << name << " reads as " << theirs.Text();
    }
  EXPECT_EQ(given.size(), 5 * rows.size());
}

// Names the workbook must take: letters that differ only in case in any script are one name to
// it (full-width Latin, Greek), a character beyond U+FFFF counts twice, and the characters it
// refuses go. Every name the run gives is added to a real workbook of each format, which refuses
// a clash or a name too long, and read back with openpyxl and xlrd.
TEST_F(BatchNaming, NamesTheWorkbookTakes) {
  platform::com::TClassRegistration entry{*platform::StringToGuid(kExcelFileClsid), kExcelFileProgID,
                                          TABULEX_LIBRARY_PATH};
  ASSERT_TRUE(platform::com::WriteClassRegistration(platform::com::UserRegistrationFile(), entry));
  AddDoc("工程", 0);
  AddDoc("单项", 1);
  const std::string rare = "\xF0\xA0\x80\x80";  // U+20000, two UTF-16 units
  std::vector<TDoc*> docs{AddDoc("Ａ区工程", 2), AddDoc("ａ区工程", 2), AddDoc("ΣΥΝΟΨΗ工程", 2),
                          AddDoc("σύνοψη工程", 2), AddDoc("συνοψη工程", 2),
                          AddDoc(rare + "字楼二十四个字符的单位工程名称正好太长了一些" + rare, 2),
                          AddDoc(rare + "字楼二十四个字符的单位工程名称正好太长了一些" + rare + "*", 2),
                          AddDoc("名称: 含 [括号] 与/斜杠?", 2)};
  std::vector<TBatchRow> rows;
  for (TDoc* d : docs) rows.push_back(Row(d, "x"));
  FNaming.SetTitles(TBatchNaming::RowTitles(rows));
  std::vector<std::string> names;
  for (TDoc* d : docs) {
    names.push_back(FNaming.GetSheetName(Row(d, "x"), true, nullptr, "表-08"));
    EXPECT_LE(platform::Utf16UnitCount(names.back()), 31u) << names.back();
  }
  EXPECT_EQ(names[0], "表-08【Ａ区工程】");
  EXPECT_EQ(names[1], "表-08【ａ区工程】1") << "one name to the workbook: numbered";
  EXPECT_EQ(names[2], "表-08【ΣΥΝΟΨΗ工程】");
  EXPECT_EQ(names[3], "表-08【σύνοψη工程】") << "accents make letters of their own";
  EXPECT_EQ(names[4], "表-08【συνοψη工程】1");
  EXPECT_EQ(names[7], "表-08【名称含括号与斜杠】");
  // 31 characters, 33 UTF-16 units: cut; a second name that differs only in a refused character
  // keeps more of its end.
  EXPECT_EQ(names[5], "表-08【" + rare + "字楼二十四个字符的单位工程名称正好太长了一些…】");
  EXPECT_EQ(names[6], "表-08【" + rare + "字楼二十四个字符的单位工程名称正好太长了…" + rare + "】");

  for (const std::string ext : {".xls", ".xlsx"}) {
    const std::string file = FFolder / ("名称" + ext);
    {
      ComPtr<IExcelFile> xls = excel_server::CreateExcelFile(kNoTabulexClass);
      VARIANT_BOOL ok = VARIANT_FALSE;
      ASSERT_EQ(xls->put_SheetNames(0, "目录"), S_OK);
      for (const std::string& name : names) EXPECT_EQ(xls->AddSheet(name, &ok), S_OK) << name;
      excel_server::Save(*xls, file);
    }
    std::string out;
    ASSERT_EQ(testing_support::RunPython(R"(
import sys
if sys.argv[1].endswith('.xls'):
    import xlrd
    names = xlrd.open_workbook(sys.argv[1]).sheet_names()
else:
    import openpyxl
    names = openpyxl.load_workbook(sys.argv[1]).sheetnames
sys.stdout.buffer.write('\n'.join(names[1:]).encode('utf-8'))
)",
                                         {file}, out),
              0)
        << out;
    std::string want;
    for (const std::string& name : names) want += (want.empty() ? "" : "\n") + name;
    EXPECT_EQ(out, want) << ext;
  }
}

TEST_F(BatchNaming, SanitizeFileNameCases) {
  struct Case {
    const char* text;
    const char* name;
  };
  const Case cases[] = {
      {" 工程 概况 ", "工程 概况"}, {"a/b\\c", "a／b＼c"}, {"x:y*z?", "x：y＊z？"}, {"<|>", "＜｜＞"},
      {".", "_"},                  {"..", "_"},         {"", "_"},               {"表1.1", "表1.1"},
  };
  for (const Case& c : cases) EXPECT_EQ(TBatchNaming::SanitizeFileName(c.text), c.name) << c.text;
}

TEST_F(BatchNaming, FoldersAndFilesOfPerReportMode) {
  AddDoc("工程", 0);
  AddDoc("A区", 1);
  TDoc* unit1 = AddDoc("1号楼", 2);
  TDoc* unit2 = AddDoc("1号楼", 2);
  const std::string base = FFolder.Path() + "/";
  const std::string f1 = FNaming.ReportFolder(base, Row(unit1, "封面"));
  EXPECT_EQ(f1, base + "A区/1号楼/");
  EXPECT_TRUE(fs::is_directory(f1));
  EXPECT_EQ(FNaming.ReportFolder(base, Row(unit1, "表1")), f1) << "the same document keeps its folder";
  EXPECT_EQ(FNaming.ReportFolder(base, Row(unit1, "汇总", 2)), base) << "project summaries";
  EXPECT_EQ(FNaming.ReportFolder(base, Row(unit2, "封面")), base + "A区/1号楼-1/");

  EXPECT_EQ(FNaming.ReportFileName(f1, Row(unit1, "封面")), f1 + "封面.Xls");
  EXPECT_EQ(FNaming.ReportFileName(f1, Row(unit1, "封面")), f1 + "封面_1.Xls");
  EXPECT_EQ(FNaming.ReportFileName(f1, Row(unit1, "封面")), f1 + "封面_2.Xls");
  EXPECT_EQ(FNaming.ReportFileName(f1, Row(unit1, "工程 概况")), f1 + "工程概况.Xls");
  EXPECT_EQ(FNaming.ReportFileName(f1, Row(unit1, "表1.1")), f1 + "表1.1.Xls");
}

// A document's folder that cannot be made (a file stands where its single project's folder
// belongs, which stops root too): the failure names the folder and gives the system's reason.
TEST_F(BatchNaming, AFolderThatCannotBeMadeIsToldWithItsReason) {
  AddDoc("工程", 0);
  AddDoc("A区", 1);
  TDoc* unit = AddDoc("1号楼", 2);
  const std::string base = FFolder.Path() + "/";
  std::ofstream(base + "A区") << "a file";
  try {
    FNaming.ReportFolder(base, Row(unit, "封面"));
    ADD_FAILURE() << "made";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "不能创建文件夹：" + base + "A区/1号楼/（不是目录）");
  }
}

// Names as long as real ones make folders the file system takes: a project name of 100
// characters (300 bytes, more than a file system takes for a name) is cut between characters and
// marked «…»; two documents whose names differ only past the cut still get folders of their own.
// A folder that cannot be made says why, in the program's words.
TEST_F(BatchNaming, LongNamesMakeFoldersTheFileSystemTakes) {
  std::string hundred;
  for (int i = 0; i < 10; ++i) hundred += "某职业技术学院新校区一";
  TDoc* project = AddDoc(hundred + "（一期）", 0);
  TDoc* single = AddDoc("1#实训楼及连廊（含地下室人防工程、屋面光伏发电系统及室外消防水池）", 1);
  AddDoc(hundred + "（二期）", 0);
  TDoc* other = AddDoc("1#实训楼及连廊（含地下室人防工程、屋面光伏发电系统及室外消防水池）", 1);
  const std::string base = FFolder.Path() + "/";
  const std::string cut = TBatchNaming::SanitizeFileName(project->Head.Name);
  EXPECT_EQ(cut, hundred.substr(0, 79 * 3) + "…") << "79 characters and «…»";
  EXPECT_LE(cut.size(), kMaxFileNameBytes);
  const std::string first = FNaming.ReportFolder(base, Row(single, "表-03", 8));
  EXPECT_EQ(first, base + cut + "/" + single->Head.Name + "/");
  EXPECT_TRUE(fs::is_directory(first));
  EXPECT_EQ(FNaming.ReportFolder(base, Row(other, "表-03", 8)), base + cut + "/" + other->Head.Name + "-1/");
  const std::string file = FNaming.ReportFileName(first, Row(single, hundred));
  EXPECT_EQ(file, first + cut + ".Xls");
  EXPECT_EQ(FNaming.ReportFileName(first, Row(single, hundred)), first + cut + "_1.Xls");
  for (const std::string& name : {file, first + cut + "_1.Xls"}) {
    std::ofstream(name) << "x";
    EXPECT_TRUE(fs::is_regular_file(name)) << name;
  }

  // A file where the folder must go.
  AddDoc("单项", 1);
  std::ofstream(base + "单项") << "x";
  try {
    FNaming.ReportFolder(base, Row(AddDoc("单位", 2), "表-08"));
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().starts_with(std::string(kCannotMakeFolder) + base + "单项/单位")) << e.Message();
    EXPECT_TRUE(e.Message().ends_with("）")) << "the system's reason: " << e.Message();
  }
}

TEST_F(BatchNaming, HostileNamesStayInsideTheBaseFolder) {
  TDoc* up = AddDoc("..", 1);
  TDoc* slash = AddDoc("../../etc", 2);
  const std::string base = FFolder.Path() + "/out/";
  const std::string f1 = FNaming.ReportFolder(base, Row(up, "x"));
  EXPECT_EQ(f1, base + "_/");
  const std::string f2 = FNaming.ReportFolder(base, Row(slash, "x"));
  EXPECT_EQ(f2, base + "_/..／..／etc/");
  const std::string file = FNaming.ReportFileName(f1, Row(up, "表1/2"));
  EXPECT_EQ(file, f1 + "表1／2.Xls");
  EXPECT_EQ(FNaming.ReportFileName(f1, Row(up, "..")), f1 + "_.Xls");
  for (const auto& entry : fs::recursive_directory_iterator(FFolder.Path()))
    EXPECT_EQ(entry.path().string().rfind(FFolder.Path() + "/out", 0), 0u) << entry.path();
}

// -- The contents sheet in a real workbook --------------------------------------------------------

class ContentsSheet : public ::testing::Test {
protected:
  void SetUp() override {
    platform::com::TClassRegistration entry{*platform::StringToGuid(kExcelFileClsid), kExcelFileProgID,
                                            TABULEX_LIBRARY_PATH};
    ASSERT_TRUE(platform::com::WriteClassRegistration(platform::com::UserRegistrationFile(), entry));
  }
  testing_support::TempFolder FFolder;
};

TEST_F(ContentsSheet, SixEntriesWithLinksReadBackWithOpenpyxl) {
  const std::string file = FFolder / "目录.xlsx";
  {
    ComPtr<IExcelFile> xls = excel_server::CreateExcelFile(kNoTabulexClass);
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(xls->put_SheetNames(0, "目录"), S_OK);
    for (const char* sheet : {"表1", "O'Brien表", "表3", "表4"}) xls->AddSheet(sheet, &ok);
    std::vector<printman::TIndexRec> index;
    int dummy[4];
    index.push_back({nullptr, "工程", ""});
    index.push_back({&dummy[0], "  表1", "表1"});
    index.push_back({&dummy[1], "  O'Brien表", "O'Brien表"});
    index.push_back({nullptr, "  A区", ""});
    index.push_back({&dummy[2], "    表3", "表3"});
    index.push_back({&dummy[3], "    表4", "表4"});
    WriteContentsSheet(*xls, index);
    excel_server::Save(*xls, file);
  }
  std::string out;
  ASSERT_EQ(testing_support::RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print(wb.sheetnames[0], ws.cell(1, 2).value, ws.cell(2, 2).value, ws.cell(2, 3).value)
for r in range(3, 10):
    c = ws.cell(r, 3)
    link = c.hyperlink.location if c.hyperlink is not None and c.hyperlink.location else (c.hyperlink.target if c.hyperlink is not None else None)
    print(r, ws.cell(r, 2).value, repr(c.value), link, c.font.u)
print('border', ws.cell(2, 2).border.top.style, ws.cell(8, 3).border.bottom.style, ws.cell(9, 3).border.bottom.style)
print('merged', [str(m) for m in ws.merged_cells.ranges])
)",
                                       {file}, out),
            0)
      << out;
  EXPECT_NE(out.find("目录 目  录 序号 报表名称"), std::string::npos) << out;
  EXPECT_NE(out.find("3 1 '工程' None"), std::string::npos) << out;
  EXPECT_NE(out.find("4 2 '  表1' '表1'!B1 single"), std::string::npos) << out;
  EXPECT_NE(out.find("5 3 \"  O'Brien表\" 'O''Brien表'!B1 single"), std::string::npos) << out;
  EXPECT_NE(out.find("6 4 '  A区' None"), std::string::npos) << out;
  EXPECT_NE(out.find("8 6 '    表4' '表4'!B1 single"), std::string::npos) << out;
  EXPECT_NE(out.find("9 None None None"), std::string::npos) << out;
  EXPECT_NE(out.find("merged ['B1:C1']"), std::string::npos) << out;
  EXPECT_EQ(out.find("border None"), std::string::npos) << out;
}

}  // namespace
