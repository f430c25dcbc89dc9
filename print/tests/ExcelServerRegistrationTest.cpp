// The program's spreadsheet server is registered for a user who has no usable registration of
// it, the first time a workbook is made: none, or one naming a missing library, is replaced by
// the library that ships with the program, and the log says so; one naming another library that
// exists is left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/objects/Guid.h"
#include "platform/com/ComRegistry.h"
#include "print/devices/ExcelServer.h"
#include "platform/files/AppPaths.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/LevelRecordingLog.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"
#include "print/devices/PrintEnvStores.h"

namespace {

namespace fs = std::filesystem;

const CLSID& ExcelClsid() {
  static const CLSID clsid = *platform::StringToGuid(kExcelFileClsid);
  return clsid;
}

std::optional<std::string> RegisteredLibrary() {
  auto reg = platform::com::FindClassByClsid(ExcelClsid());
  return reg ? std::optional<std::string>(reg->Library) : std::nullopt;
}

TEST(ShippedServerRegistration, ReplacesOnlyAMissingOrDanglingRegistration) {
  testing_support::TempFolder folder;
  // Another copy of the server, at a path of its own.
  const std::string other = folder / "other/libTabulex.so";
  fs::create_directories(folder / "other");
  fs::copy_file(TABULEX_LIBRARY_PATH, other);
  struct TCase {
    const char* Name;
    std::string Before;    // the registered library; empty: none
    std::string Shipped;   // the library that ships with the program
    bool Usable;           // a usable registration afterwards
    std::string After;     // the registered library afterwards; empty: none
    int LogLevel;          // of the one log line; 0: none
  };
  const std::string shipped = TABULEX_LIBRARY_PATH;
  const TCase cases[] = {
      {"none", "", shipped, true, shipped, llWarn},
      {"dangling", folder / "gone/libTabulex.so", shipped, true, shipped, llWarn},
      {"another library", other, shipped, true, other, 0},
      {"already the shipped one", shipped, shipped, true, shipped, 0},
      {"nothing shipped", "", folder / "missing/libTabulex.so", false, "", llError},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    testing_support::TempUserFolders user;
    if (!c.Before.empty()) {
      ASSERT_TRUE(platform::com::WriteClassRegistration(platform::com::UserRegistrationFile(),
                                                        {ExcelClsid(), kExcelFileProgID, c.Before}));
    }
    TScopedBindings scope;
    ComPtr<TLevelRecordingLog> log(new TLevelRecordingLog());
    scope->Bind<BLogServer>(ComPtr<ILogServer>(log.Get()));
    EXPECT_EQ(excel_server::RegisterShippedServer(c.Shipped), c.Usable);
    EXPECT_EQ(RegisteredLibrary().value_or(""), c.After);
    const auto entries = log->Entries();
    ASSERT_EQ(entries.size(), c.LogLevel ? 1u : 0u);
    if (c.LogLevel) {
      EXPECT_EQ(entries[0].Level, c.LogLevel);
      EXPECT_NE(entries[0].Msg.find(c.Shipped), std::string::npos) << entries[0].Msg;
      if (!c.Before.empty()) {
        EXPECT_NE(entries[0].Msg.find(c.Before), std::string::npos) << entries[0].Msg;
      }
    }
  }
}

// With the program's set-up bound, the first workbook of a user who never registered anything
// is made by the shipped server; without it (tools, tests) the class stays unknown.
TEST(ShippedServerRegistration, FirstWorkbookRegistersTheServer) {
  testing_support::TempUserFolders user;
  TScopedBindings scope;
  EXPECT_THROW(excel_server::CreateExcelFile(kNoTabulexClass), Exception);
  EXPECT_FALSE(RegisteredLibrary());
  scope->Bind<excel_server::BExcelServerSetup>([] { excel_server::RegisterShippedServer(TABULEX_LIBRARY_PATH); });
  // The set-up bound reaches the workbook through the print environment of the stores.
  ComPtr<IExcelFile> xls = excel_server::CreateExcelFile(kNoTabulexClass, PrintEnvFromStores()->ExcelServerSetup);
  ASSERT_TRUE(xls);
  EXPECT_EQ(RegisteredLibrary().value_or(""), TABULEX_LIBRARY_PATH);
  testing_support::TempFolder folder;
  ASSERT_EQ(xls->PutStr(1, 1, "分部分项工程"), S_OK);
  excel_server::Save(*xls, folder / "a.xlsx");
  EXPECT_TRUE(fs::is_regular_file(folder / "a.xlsx"));
}

// A registration file that cannot be written (a settings folder the user may not write): the
// server is registered for the run, `told` hears the file and the reason once, nothing is
// written there, and workbooks are made. The run's registration stands in for that user's file
// only: under other user folders the class is unknown again.
TEST(ShippedServerRegistration, AnUnwritableRegistrationFileRegistersTheServerForTheRun) {
  testing_support::TempUserFolders user;
  const std::string folder = platform::XdgConfigHome() + "/Velmoran";
  fs::create_directories(folder);
  std::vector<std::string> told;
  auto tell = [&told](const std::string& file, const std::string& reason) { told.push_back(file + "（" + reason + "）"); };
  {
    testing_support::ReadOnlyFolder locked(folder);
    if (platform::IsFolderWritable(folder)) GTEST_SKIP() << "this user writes a read-only folder";
    EXPECT_TRUE(excel_server::RegisterShippedServer(TABULEX_LIBRARY_PATH, tell));
    EXPECT_TRUE(excel_server::RegisterShippedServer(TABULEX_LIBRARY_PATH, tell)) << "registered: no word again";
  }
  EXPECT_EQ(told, std::vector<std::string>{folder + "/ComClasses.ini（权限不够）"});
  EXPECT_FALSE(fs::exists(folder + "/ComClasses.ini"));
  EXPECT_EQ(RegisteredLibrary().value_or(""), TABULEX_LIBRARY_PATH);
  ComPtr<IExcelFile> xls = excel_server::CreateExcelFile(kNoTabulexClass);
  ASSERT_TRUE(xls);
  testing_support::TempFolder out;
  ASSERT_EQ(xls->PutStr(1, 1, "分部分项工程"), S_OK);
  excel_server::Save(*xls, out / "a.xlsx");
  EXPECT_TRUE(fs::is_regular_file(out / "a.xlsx"));
  testing_support::TempUserFolders other;
  EXPECT_FALSE(RegisteredLibrary());
}

}  // namespace
