// The three ways of the print data source (the report's own "GetPrintData", the built-in
// source, the named function), the macro globals of a report, the data-source library of the
// system folder and the binding of the program's print data source class.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "PrintMan/sources/PrintDataSourceModule.h"
#include "PrintMan/sources/PrintDataSourceQz.h"
#include "PrintMan/tests/QdSourceFixture.h"
#include "base/core/settings/SysDir.h"
#include "host/ObjDebugMacro.h"
#include "macro/lang/Macro.h"
#include "macro/lang/MacroFile.h"
#include "platform/text/CodePage.h"
#include "print/devices/PrintEnvStores.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace printman {

namespace {

constexpr const char* kLibrary =
    "FUNCTION GetPrintData()\r\n"
    "RETURN \"library\"\r\n"
    "FUNCTION Named()\r\n"
    "RETURN \"named:\" + SouTable_Name\r\n"
    "FUNCTION Number()\r\n"
    "RETURN 2.5\r\n";

class PrintDataSourceWays : public ::testing::Test {
protected:
  void SetUp() override {
    SysDir().SetSystem(Dir.Path() + "/");
    qd_fixture::FillStandard(Doc);
  }
  void TearDown() override { SysDir().SetSystem(FOldSystem); }
  void WriteLibrary(const std::string& name, const std::string& source) {
    testing_support::WriteTextFile(Dir / name, platform::Utf8ToCp936(source));  // code page 936 text
  }

  testing_support::TempFolder Dir;
  std::string FOldSystem = SysDir().System();
  qd_fixture::TQdDocument Doc;
};

TEST_F(PrintDataSourceWays, WayChosenByMacroLinesSysSourceAndFunName) {
  WriteLibrary("PrintSource.mas", kLibrary);
  struct TCase {
    const char* what;
    std::vector<std::string> lines;
    bool sysSource;
    std::string funName;
    bool withTable;
    std::string expected;
  };
  const TCase cases[] = {
      {"the report's own function", {"FUNCTION GetPrintData()", "RETURN \"own\""}, false, "Named", true, "own"},
      {"the library's when the lines lack it", {"FUNCTION Other()", "RETURN 1"}, true, "Named", true, "library"},
      {"one line never takes the first way", {"FUNCTION GetPrintData()"}, false, "Named", true, "named:T"},
      {"taken even when the call fails", {"FUNCTION GetPrintData()", "RETURN 1 + \"x\""}, false, "Named", true, ""},
      {"a number's text", {}, false, "Number", true, "2.5"},
      {"a missing function", {}, false, "Missing", true, ""},
      {"no table", {"FUNCTION GetPrintData()", "RETURN \"own\""}, false, "Named", false, ""},
      {"SysSource on a plain table ignores FunName", {}, true, "Named", true, ""},
      {"SysSource without a table", {}, true, "Named", false, ""},
  };
  for (const TCase& c : cases) {
    TUserDefReportBase report(nullptr);
    report.SetMacroList(c.lines);
    report.SysSource = c.sysSource;
    report.FunName = c.funName;
    report.XgTable = "T";
    TBaseTable* table = c.withTable ? Doc.Clb : nullptr;
    EXPECT_EQ(TPrintDataSource_QZ::CreatePrintSource(table, report, *PrintEnvFromStores()), c.expected) << c.what;
  }
}

// The compiled library wins over its source; a changed file is read again.
TEST_F(PrintDataSourceWays, LibraryFileChoiceAndReload) {
  TUserDefReportBase report(nullptr);
  report.SetMacroList({"FUNCTION Other()", "RETURN 1"});
  EXPECT_EQ(TPrintDataSource_QZ::CreatePrintSource(Doc.Clb, report, *PrintEnvFromStores()), "") << "no library";

  WriteLibrary("PRINTSOURCE.MAS", "FUNCTION GetPrintData()\r\nRETURN \"source\"\r\n");
  EXPECT_EQ(TPrintDataSource_QZ::CreatePrintSource(Doc.Clb, report, *PrintEnvFromStores()), "source") << "found ignoring case";
  WriteLibrary("PRINTSOURCE.MAS", "FUNCTION GetPrintData()\r\nRETURN \"changed\"\r\n");
  std::filesystem::last_write_time(Dir / "PRINTSOURCE.MAS",
                                   std::filesystem::last_write_time(Dir / "PRINTSOURCE.MAS") + std::chrono::seconds(2));
  EXPECT_EQ(TPrintDataSource_QZ::CreatePrintSource(Doc.Clb, report, *PrintEnvFromStores()), "changed");

  TMacroFile compiled;
  ASSERT_EQ(compiled.AnsysMacro({"FUNCTION GetPrintData()", "RETURN \"compiled\""}), 0);
  ASSERT_TRUE(compiled.SaveToFile(Dir / "PrintSource.mac"));
  const auto env = PrintEnvFromStores();
  TPrintDataSource_QZ source(*env);
  EXPECT_EQ(source.MacFile(), Dir / "PrintSource.mac");
  EXPECT_EQ(TPrintDataSource_QZ::CreatePrintSource(Doc.Clb, report, *PrintEnvFromStores()), "compiled");
}

// Why a report cannot have its data from a function of the library: the library is missing,
// damaged (it does not compile), or lacks the function; nothing when it has it, or when the
// environment names no system folder (no library by design). A library that failed is compiled
// again once it changes.
TEST_F(PrintDataSourceWays, ALibraryThatCannotServeAReportsFunctionSaysWhy) {
  const std::string file = Dir / "PrintSource.mas";
  const struct {
    const char* What;
    std::optional<std::string> Source;
    std::string Function, Fault;
  } cases[] = {
      {"missing", std::nullopt, "Named", "文件不存在"},
      {"cut in a block", "FUNCTION Named()\r\nIF 1 = 1 THEN\r\nRETURN \"x\"\r\n", "Named", "IF/ELSE/ENDIF 不配套"},
      {"noise", "\x01\x02 ?? ~~ \x7f\r\n", "Named", "第1行："},
      {"without the function", kLibrary, "Missing", "没有函数“Missing”"},
      {"sound", kLibrary, "Named", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::filesystem::remove(file);
    if (c.Source) {
      WriteLibrary("PrintSource.mas", *c.Source);
      // A new version of the file, whatever the clock's grain.
      static int bump = 0;
      std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(++bump * 2));
    }
    std::string library;
    const std::string fault = DataSourceLibraryFault(*PrintEnvFromStores(), c.Function, library);
    EXPECT_EQ(library, file);
    EXPECT_EQ(fault.substr(0, c.Fault.size()), c.Fault) << fault;
    EXPECT_EQ(fault.empty(), c.Fault.empty()) << fault;
  }
  TPrintEnv none;
  std::string library;
  EXPECT_EQ(DataSourceLibraryFault(none, "Named", library), "");
  EXPECT_EQ(library, "");
}

// Globals: the source table's name and flags, then the options by type; an empty name and a
// second name differing only in case are skipped; earlier variables are gone.
TEST_F(PrintDataSourceWays, MacroGlobalsOfAReport) {
  TUserDefReportBase report(nullptr);
  report.XgTable = "Q_JJB";
  report.HzTable = true;
  qd_fixture::AddOptions(report, {{"p_int", otInteger, "2.6"},
                                  {"P_Dbl", otDouble, "abc"},
                                  {"P_Bool", otBoolean, "是"},
                                  {"P_Text", otString, "文字"},
                                  {"", otString, "nameless"},
                                  {"P_INT", otInteger, "9"}});
  TPrintDataSource_QZ source;
  TMacro& macro = *source.PrintSourceMac().Macro();
  macro.AddGloabVar("OLD", Variant(1));
  source.SetMacroGlobals(report);
  EXPECT_TRUE(macro.GetGloabVar("OLD").IsEmpty());
  EXPECT_EQ(macro.GetGloabVar("SOUTABLE_NAME").AsString(), "Q_JJB");
  EXPECT_TRUE(macro.GetGloabVar("SOUTABLE_ISHZ").AsBoolean());
  EXPECT_FALSE(macro.GetGloabVar("SOUTABLE_ISSUBHZ").AsBoolean());
  const Variant integer = macro.GetGloabVar("P_INT");
  EXPECT_EQ(integer.VarType(), varInteger);
  EXPECT_EQ(integer.AsInteger(), 3);
  const Variant real = macro.GetGloabVar("P_DBL");
  EXPECT_EQ(real.VarType(), varDouble);
  EXPECT_EQ(real.AsDouble(), 0);
  EXPECT_TRUE(macro.GetGloabVar("P_BOOL").AsBoolean());
  EXPECT_EQ(macro.GetGloabVar("P_TEXT").AsString(), "文字");
}

// The print service reaches the class bound at start-up; before that the base class answers
// nothing.
TEST_F(PrintDataSourceWays, RegistrationBindsTheBillOfQuantitiesSource) {
  auto report = qd_fixture::SysSourceReport();
  EXPECT_EQ(Bindings().Get<BPrintDataSourceClass>()->ClassName, "TPrintDataSourceBase");
  const auto env = PrintEnvWithDataSourceFromStores();
  EXPECT_EQ(CreatePrintSource(Doc.Jjb, *report, *env), "");
  RegisterPrintDataSource(Bindings());
  EXPECT_EQ(Bindings().Get<BPrintDataSourceClass>()->ClassName, "TPrintDataSource_QZ");
  EXPECT_NE(CreatePrintSource(Doc.Jjb, *report, *env).find("<Bm>010101001001</Bm>"), std::string::npos);
}

}  // namespace

}  // namespace printman
