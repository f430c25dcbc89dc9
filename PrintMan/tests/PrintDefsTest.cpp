// Print definitions in print macros: reading the define block, regenerating both blocks, the
// ".pdef" form, and generated macros that compile and run.
#include "PrintMan/service/PrintDefs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/core/streams/MemoryStreams.h"
#include "platform/text/CodePage.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/GoldenFile.h"
#include "testsupport/TestFolders.h"

using namespace testing_support;

namespace {

// A print macro with both blocks, as the designer writes it (UTF-8 here, code page 936 on disk).
constexpr const char* kSampleMas = R"(; 工程量清单打印宏
function PRINTDEF1
;;***Define Begin***
;;***Comm Variable***
;
;   Title$   := "分部分项工程量清单"
;   Top1$    := "工程名称："
;   Top2$    := "第&页"
;   Bot2$    := "编制人"
;   EnChild$ := TRUE
;   EnWidth$ := TRUE
;
;   AddPar("Rate", "费率", "1.5", "R")
;   AddPar("Rq", "日期", "2024-1-1", "D")
;   AddPar("Hz", "汇总", "是", "b", "是,否")
;   AddPar("Bz", "备注", "无")
;   AddField("序号", "Xh")
;   AddField("数量", "Sl*Dj", "r", 2, TRUE, 1, "右", 12.5)
;   AddField("名称", "Mc+\'x\'", "S", 0, FALSE, 2, "左")
;   AddField("合计", "Hj", "R", 2, TRUE, 2, "中", 8)
;   AddVar("Sl", "A+B")
;;***Define End***
  x := 1
  ;***Params/Fields List Autogeneration, Can't delete***
  old := 1
  ;***Autogeneration ListEnd***
  print x
return 0
)";

std::string WriteMas(const TempFolder& dir, const std::string& name, const std::string& utf8) {
  const std::string path = dir / name;
  WriteTextFile(path, platform::Utf8ToCp936(utf8));
  return path;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The line that starts with `prefix` (after blanks); empty when none.
std::string LineOf(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const std::string& line : lines)
    if (line.find_first_not_of(' ') != std::string::npos && line.substr(line.find_first_not_of(' ')).rfind(prefix, 0) == 0)
      return line;
  return {};
}

// Runs generated macro lines and returns the interpreter for reading the variables `globals`,
// which are created before the run so that they outlive it.
std::unique_ptr<TAdvMacro> RunLines(std::vector<std::string> lines, std::initializer_list<const char*> globals) {
  lines.emplace_back("return 0");
  auto macro = std::make_unique<TAdvMacro>();
  macro->SetAutoClearGlobe(false);
  for (const char* name : globals) macro->AddGloabVar(name, Variant());
  macro->SetMacros(lines);
  EXPECT_EQ(macro->ErrorNum(), 0) << macro->ErrorMessage();
  EXPECT_TRUE(macro->Run()) << macro->ErrorMessage() << " at " << macro->ErrorLineNum();
  return macro;
}

// A definition with one printed field of each kind the list knows.
void FillDef(TPrnDefRec& def) {
  def.Title = "标题";
  auto field = std::make_unique<TFieldRec>();
  field->FName = "数量";
  field->Formula = "Sl*Dj";
  field->FType = "r";
  field->Dec = 2;
  field->CheckBox = true;
  def.FieldList.Add(std::move(field));
}

TEST(PrintDefs, AnalyseReadsTheDefineBlock) {
  TempFolder dir;
  const std::string mas = WriteMas(dir, "qd.mas", kSampleMas);
  TPrnDefRec def;
  ASSERT_TRUE(def.LoadMbFile(mas));
  EXPECT_EQ(def.Title, "分部分项工程量清单");
  EXPECT_EQ(def.Top1, "工程名称：");
  EXPECT_EQ(def.Top2, "第&页");
  EXPECT_EQ(def.Bot1, "");
  EXPECT_EQ(def.Bot2, "编制人");
  EXPECT_TRUE(def.EnChild);
  EXPECT_TRUE(def.EnWidth);
  EXPECT_FALSE(def.EnAlign);

  ASSERT_EQ(def.Params.Count(), 4);
  EXPECT_EQ(def.Param(0)->VName, "Rate");
  EXPECT_EQ(def.Param(0)->Tp(), 1);
  EXPECT_EQ(def.Param(1)->Tp(), 3);
  EXPECT_EQ(def.Param(1)->Value, "2024-1-1");
  EXPECT_EQ(def.Param(2)->VType, "b");
  EXPECT_EQ(def.Param(2)->Tp(), 4);
  EXPECT_EQ(def.Param(2)->Defs, "是,否");
  EXPECT_EQ(def.Param(3)->VType, "S");
  EXPECT_EQ(def.Param(3)->Tp(), 0);
  EXPECT_EQ(def.Param(3)->VLabel(), "备注");

  ASSERT_EQ(def.FieldList.Count(), 4);
  const TFieldRec& plain = *def.Field(0);
  EXPECT_EQ(plain.FName, "序号");
  EXPECT_EQ(plain.Formula, "Xh");
  EXPECT_EQ(plain.FType, "S");
  EXPECT_EQ(plain.Dec, 0);
  EXPECT_TRUE(plain.CheckBox);
  EXPECT_EQ(plain.deep, 1);
  EXPECT_EQ(plain.Align, "");
  EXPECT_EQ(plain.Width, 0);
  EXPECT_EQ(def.Field(1)->Width, 12.5);
  EXPECT_EQ(def.Field(1)->Align, "右");
  EXPECT_EQ(def.Field(2)->Formula, "Mc+\"x\"");
  EXPECT_FALSE(def.Field(2)->CheckBox);
  EXPECT_EQ(def.Field(2)->deep, 2);
  ASSERT_EQ(def.Vars.Count(), 1);
  EXPECT_EQ(def.Var(0)->VName, "Sl");
  EXPECT_EQ(def.Var(0)->Formula, "A+B");
}

TEST(PrintDefs, GenPrintMacReproducesTheGoldenFile) {
  TempFolder dir;
  const std::string mas = WriteMas(dir, "qd.mas", kSampleMas);
  TPrnDefRec def;
  ASSERT_TRUE(def.LoadMbFile(mas));
  std::vector<std::string> lines;
  ASSERT_TRUE(def.GenPrintMac(mas, lines, true));
  // Regenerate with LUMTREX_UPDATE_GOLDEN=1.
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/print_def_gen.golden", Joined(lines)));

  // The regenerated file reads back to the same definition and regenerates identically.
  const std::string again = WriteMas(dir, "again.mas", Joined(lines));
  TPrnDefRec back;
  ASSERT_TRUE(back.LoadMbFile(again));
  std::vector<std::string> second;
  back.GenPrintMac(again, second, true);
  EXPECT_EQ(second, lines);
}

TEST(PrintDefs, WithoutInDefTheDefineBlockIsDropped) {
  TempFolder dir;
  const std::string mas = WriteMas(dir, "qd.mas", kSampleMas);
  TPrnDefRec def;
  ASSERT_TRUE(def.LoadMbFile(mas));
  std::vector<std::string> lines;
  def.GenPrintMac(mas, lines, false);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), kDefineBegin), 0);
  EXPECT_EQ(LineOf(lines, ";   AddField"), "");
  // The lines outside the blocks come back unchanged, in order, around a fresh list.
  EXPECT_EQ(lines.front(), "; 工程量清单打印宏");
  EXPECT_EQ(lines[1], "function PRINTDEF1");
  EXPECT_EQ(lines[2], "  x := 1");
  EXPECT_EQ(lines[3], std::string("  ") + kListBegin);
  EXPECT_EQ(LineOf(lines, "old :="), "");
  const size_t end = std::find(lines.begin(), lines.end(), std::string("  ") + kListEnd) - lines.begin();
  ASSERT_LT(end, lines.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<ptrdiff_t>(end) + 1, lines.end()),
            (std::vector<std::string>{"  print x", "return 0"}));
}

TEST(PrintDefs, ListLinesOfFieldsAndParameters) {
  TempFolder dir;
  const std::string mas = WriteMas(dir, "qd.mas", kSampleMas);
  TPrnDefRec def;
  ASSERT_TRUE(def.LoadMbFile(mas));
  std::vector<std::string> lines;
  def.GenPrintMac(mas, lines, false);
  // The same lines, numbers written with a point, where the C library's numbers have a decimal
  // comma (a German desktop's LC_NUMERIC, which Qt takes from the environment).
  if (testing_support::DecimalCommaNumbers comma; comma.Made()) {
    std::vector<std::string> commaLines;
    def.GenPrintMac(mas, commaLines, false);
    EXPECT_EQ(commaLines, lines);
  }
  EXPECT_EQ(LineOf(lines, "Rate :="), "  Rate := 1.5");
  EXPECT_EQ(LineOf(lines, "Rq :="), "  Rq := \"2024-1-1\"");
  EXPECT_EQ(LineOf(lines, "Hz :="), "  Hz := True");
  EXPECT_EQ(LineOf(lines, "S_FieldCount"), "  S_FieldCount := 3");
  // Sl is the alias A+B; "r" with 2 decimals wraps the value.
  EXPECT_EQ(LineOf(lines, "S_FieldFormula[2]"), "  S_FieldFormula[2] := \"StrN1((A+B)*Dj,2)\"");
  EXPECT_EQ(LineOf(lines, "S_FieldAlign[2]"), "  S_FieldAlign[2] := \"R\"");
  EXPECT_EQ(LineOf(lines, "S_FieldAlign[3]"), "  S_FieldAlign[3] := \"M\"");
  EXPECT_EQ(LineOf(lines, "S_FieldWidth[2]"), "  S_FieldWidth[2] := 12.5");
  EXPECT_EQ(LineOf(lines, "S_NodeDeep[3]"), "  S_NodeDeep[3] := 2");
  // 数量 (level 1) has the unprinted 名称 and the printed 合计 below it.
  EXPECT_EQ(LineOf(lines, "S_ChildCnt[2]"), "  S_ChildCnt[2] := 1");
  EXPECT_EQ(LineOf(lines, "S_ChildCnt[1]"), "  S_ChildCnt[1] := 0");

  // The generated list compiles and hands the definition over.
  std::vector<std::string> list(std::find(lines.begin(), lines.end(), std::string("  ") + kListBegin), lines.end());
  list.pop_back();
  list.pop_back();  // "  print x", "return 0"
  auto macro = RunLines(list, {"TITLE$", "RATE", "HZ", "S_FIELDCOUNT"});
  EXPECT_EQ(macro->GetGloabVar("TITLE$").AsString(), "分部分项工程量清单");
  EXPECT_EQ(macro->GetGloabVar("RATE").AsDouble(), 1.5);
  EXPECT_TRUE(macro->GetGloabVar("HZ").AsBoolean());
  EXPECT_EQ(macro->GetGloabVar("S_FIELDCOUNT").AsInteger(), 3);
}

TEST(PrintDefs, TypeRWithDecimalsAndAliasExpansion) {
  TPrnDefRec def;
  EXPECT_EQ(def.ExpandFormula("Sl*Dj"), "Sl*Dj");
  def.UpdateVar("Sl", "A+B");
  def.UpdateVar("k", "Xs");
  EXPECT_EQ(def.ExpandFormula("Sl*2"), "(A+B)*2");
  EXPECT_EQ(def.ExpandFormula("sl*K ; note"), "(A+B)*Xs");
  EXPECT_EQ(def.ExpandFormula("StrN1(Sl, 2)+\"S\\'l\" AND Dj>=1"), "StrN1((A+B),2)+\"S\\'l\" AND Dj>=1");
  def.UpdateVar("SL", "Q");
  ASSERT_EQ(def.Vars.Count(), 2);
  EXPECT_EQ(def.ExpandFormula("Sl*2"), "Q*2");

  TempFolder dir;
  const std::string mas = WriteMas(dir, "m.mas", std::string("  ") + kListBegin + "\n");
  TPrnDefRec plain;
  FillDef(plain);
  std::vector<std::string> lines;
  plain.GenPrintMac(mas, lines, true);
  EXPECT_EQ(LineOf(lines, "S_FieldFormula[1]"), "  S_FieldFormula[1] := \"StrN1(Sl*Dj,2)\"");
}

TEST(PrintDefs, NoPrintedFieldAndNoListMarker) {
  TempFolder dir;
  const std::string withList = WriteMas(dir, "a.mas", std::string("a\n") + kListBegin + "\n" + kListEnd + "\nb\n");
  TPrnDefRec def;
  def.EnWidth = true;
  std::vector<std::string> lines;
  def.GenPrintMac(withList, lines, true);
  EXPECT_EQ(LineOf(lines, "S_FieldCount"), "  S_FieldCount := 0");
  EXPECT_EQ(LineOf(lines, "dim S_FieldWidth"), "  dim S_FieldWidth[0]");
  EXPECT_EQ(lines.front(), "a");
  EXPECT_EQ(lines.back(), "b");

  const std::string without = WriteMas(dir, "b.mas", "a\nb\n");
  def.GenPrintMac(without, lines, true);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
  EXPECT_ANY_THROW(def.GenPrintMac(dir / "missing.mas", lines, true));
}

TEST(PrintDefs, QuotedTitleCompilesAndReadsAsTyped) {
  TempFolder dir;
  const std::string mas = WriteMas(dir, "m.mas", std::string(kDefineBegin) + "\n" + kDefineEnd + "\n  " + kListBegin + "\n");
  TPrnDefRec def;
  FillDef(def);
  def.Title = "他说\"好\"\\n";
  def.Top1 = "a\nWINEXECUTE(\"x\")";
  def.Field(0)->FName = "量\"1\"";
  std::vector<std::string> lines;
  def.GenPrintMac(mas, lines, true);
  for (const std::string& line : lines) EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(LineOf(lines, "Title$"), "  Title$   := \"他说\\'好\\'\\\\n\"");

  std::vector<std::string> list(std::find(lines.begin(), lines.end(), std::string("  ") + kListBegin), lines.end());
  auto macro = RunLines(list, {"TITLE$", "TOP1$"});
  EXPECT_EQ(macro->GetGloabVar("TITLE$").AsString(), "他说\"好\"\\n");
  EXPECT_EQ(macro->GetGloabVar("TOP1$").AsString(), "a WINEXECUTE(\"x\")");

  // The define block reads back to the same texts.
  const std::string again = WriteMas(dir, "again.mas", Joined(lines));
  TPrnDefRec back;
  ASSERT_TRUE(back.LoadMbFile(again));
  EXPECT_EQ(back.Title, def.Title);
  EXPECT_EQ(back.Field(0)->FName, "量\"1\"");
}

TEST(PrintDefs, ParameterValuesAndNamesCannotInjectStatements) {
  TempFolder dir;
  const std::string mas = WriteMas(dir, "m.mas", std::string("  ") + kListBegin + "\n");
  TPrnDefRec def;
  struct Case {
    const char* name;
    const char* type;
    const char* value;
    const char* line;  // empty: no line for the parameter
  };
  const Case cases[] = {
      {"A", "R", "1);WINEXECUTE(\"x\")", "  A := 0"},
      {"B", "I", "12", "  B := 12"},
      {"C", "r", "-2.50", "  C := -2.50"},
      {"D", "I", "", "  D := 0"},
      {"E", "S", "x\")\nWINEXECUTE(\"y", "  E := \"x\\') WINEXECUTE(\\'y\""},
      {"F := WINEXECUTE(\"z\") ;", "S", "v", ""},
  };
  for (const Case& c : cases) {
    auto par = std::make_unique<TParRec>();
    par->VName = c.name;
    par->VType = c.type;
    par->Value = c.value;
    def.Params.Add(std::move(par));
  }
  std::vector<std::string> lines;
  def.GenPrintMac(mas, lines, false);
  for (const Case& c : cases) {
    if (*c.line) {
      EXPECT_EQ(LineOf(lines, std::string(c.name) + " :="), c.line) << c.name;
    }
  }
  EXPECT_EQ(LineOf(lines, "F :="), "");
  auto macro = RunLines(lines, {"A", "E"});
  EXPECT_EQ(macro->GetGloabVar("A").AsInteger(), 0);
  EXPECT_EQ(macro->GetGloabVar("E").AsString(), "x\") WINEXECUTE(\"y");
}

TEST(PrintDefs, FailuresLeaveTheRecordAsItWas) {
  TempFolder dir;
  TPrnDefRec def;
  FillDef(def);
  EXPECT_FALSE(def.LoadMbFile(dir / "missing.mas"));
  EXPECT_EQ(def.Title, "标题");
  EXPECT_EQ(def.FieldList.Count(), 1);

  const std::string noBlock = WriteMas(dir, "n.mas", "x := 1\n");
  EXPECT_FALSE(def.LoadMbFile(noBlock));
  EXPECT_EQ(def.FieldList.Count(), 1);

  const std::string broken = WriteMas(dir, "b.mas", std::string(kDefineBegin) + "\n;   next\n" + kDefineEnd + "\n");
  EXPECT_FALSE(def.LoadMbFile(broken));
  EXPECT_EQ(def.Title, "标题");
  EXPECT_EQ(def.FieldList.Count(), 1);

  std::vector<std::string> code;
  EXPECT_FALSE(TAnalyseDefs::GetDefCode(noBlock, code));
  EXPECT_EQ(code, (std::vector<std::string>{"return 0"}));
  EXPECT_ANY_THROW(TAnalyseDefs::GetDefCode(dir / "missing.mas", code));
}

TEST(PrintDefs, PdefFileAndStreamRoundTrip) {
  TempFolder dir;
  const std::string mas = WriteMas(dir, "qd.mas", kSampleMas);
  TPrnDefRec def;
  ASSERT_TRUE(def.LoadMbFile(mas));
  def.Field(0)->rtype = dtTotal;
  def.SaveToXMLFile(dir / "a.pdef");
  EXPECT_NE(ReadTextFile(dir / "a.pdef").find("<TFieldRec>"), std::string::npos);
  TPrnDefRec fromXml;
  fromXml.LoadFromXMLFile(dir / "a.pdef");

  TMemoryStream a, b;
  def.SaveToStream(a);
  fromXml.SaveToStream(b);
  EXPECT_EQ(a.View(), b.View());
  TPrnDefRec fromStream;
  TReadOnlyMemoryStream in(reinterpret_cast<const uint8_t*>(a.View().data()), a.View().size());
  fromStream.LoadFromStream(in);
  EXPECT_EQ(fromStream.Field(1)->Width, 12.5);
  EXPECT_EQ(fromStream.Param(2)->Tp(), 4);
  EXPECT_EQ(fromStream.Field(0)->rtype, dtTotal);

  // Clear empties the lists only.
  fromStream.Clear();
  EXPECT_EQ(fromStream.FieldList.Count(), 0);
  EXPECT_EQ(fromStream.Title, "分部分项工程量清单");
}

}  // namespace

TEST(PrintDefs, RunFailureKeepsWhatWasAppended) {
  TempFolder dir;
  TPrnDefRec def;
  const std::string mas = WriteMas(dir, "r.mas", std::string(kDefineBegin) + "\n;   Title$ := \"T\"\n;   AddVar(\"a\", \"b\")\n;   x := NOSUCHFUNCTION(1)\n" + kDefineEnd + "\n");
  EXPECT_FALSE(def.LoadMbFile(mas));
  EXPECT_EQ(def.Title, "T");
  EXPECT_EQ(def.Vars.Count(), 1);
}
