#include "base/core/settings/SysDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "BuildInfo.h"
#include "base/core/settings/InstallPaths.h"
#include "testsupport/TestFolders.h"
#include "platform/files/AppPaths.h"
#include "base/core/settings/SysIni.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// A program P in <temp>/App/ with its Sys folder, and private settings stores.
class SysDirTest : public ::testing::Test {
protected:
  SysDirTest() {
    fs::create_directories(FApp + "Sys");
    FReg.IniFileName = "\\Software\\Velmoran\\P";
    FIni.IniFileName = FApp + "P.INI";
  }

  TSysDir Make() { return TSysDir(FApp + "P", FReg, FIni); }
  std::string User(const std::string& kind) const {
    return FFolders.Root / (kind + "/Velmoran/P/");
  }

  TempUserFolders FFolders;
  std::string FApp = FFolders.Root / "App/";
  TRegSysIni FReg;
  TSysIni FIni;
};

}  // namespace

TEST_F(SysDirTest, WithoutSettingsEverythingLiesBelowTheProgramFolder) {
  TSysDir dir = Make();
  EXPECT_EQ(dir.RootPath(), FApp);
  EXPECT_EQ(dir.System(), FApp + "Sys/");
  EXPECT_EQ(dir.SysDBF(), FApp + "Sys/");
  EXPECT_EQ(dir.MbDef(), FApp + "Sys/");
  EXPECT_EQ(dir.Jgb(), FApp + "Sys/");
  EXPECT_EQ(dir.Work(), FApp);
  EXPECT_EQ(dir.Tmp(), FApp + "Temp/");
  EXPECT_EQ(dir.SysGj(), FApp + "GJ/");
  EXPECT_EQ(dir.SysAns(), FApp + "ANS/");
}

TEST_F(SysDirTest, TheWorkFolderSettingMovesTheFoldersBelowIt) {
  FReg.WriteString("System", "WORKDIR", FFolders.Root / "Work");
  TSysDir dir = Make();
  std::string work = FFolders.Root / "Work/";
  EXPECT_EQ(dir.Work(), work);
  EXPECT_EQ(dir.Tmp(), work + "Temp/");
  EXPECT_EQ(dir.SysGj(), work + "GJ/");
  EXPECT_EQ(dir.SysAns(), work + "ANS/");
  EXPECT_EQ(dir.System(), FApp + "Sys/");
}

TEST_F(SysDirTest, TheSystemFolderFromTheIniFileCarriesItsChildren) {
  FIni.WriteString("System", "SYSDIR", FFolders.Root / "Shared");
  TSysDir dir = Make();
  std::string sys = FFolders.Root / "Shared/";
  EXPECT_EQ(dir.System(), sys);
  EXPECT_EQ(dir.SysDBF(), sys);
  EXPECT_EQ(dir.MbDef(), sys);
  EXPECT_EQ(dir.Jgb(), sys);
}

TEST_F(SysDirTest, TheRegistryWinsAndSomeSettingsAreReadFromItOnly) {
  FIni.WriteString("System", "MBDIR", FFolders.Root / "IniMb");
  FReg.WriteString("System", "MBDIR", FFolders.Root / "RegMb");
  FIni.WriteString("System", "DBFDIR", FFolders.Root / "IniDbf");
  FIni.WriteString("System", "GJDIR", FFolders.Root / "IniGj");
  FIni.WriteString("System", "ANSDIR", FFolders.Root / "IniAns");
  FReg.WriteString("System", "JGBDIR", "jgb");  // relative: against the current folder
  FReg.WriteString("System", "TMPDIR", FFolders.Root / "T");
  TSysDir dir = Make();
  EXPECT_EQ(dir.MbDef(), FFolders.Root / "RegMb/");
  EXPECT_EQ(dir.SysDBF(), FFolders.Root / "IniDbf/");
  EXPECT_EQ(dir.SysGj(), FApp + "GJ/");
  EXPECT_EQ(dir.SysAns(), FApp + "ANS/");
  EXPECT_EQ(dir.Jgb(), fs::current_path().string() + "/jgb/");
  EXPECT_EQ(dir.Tmp(), FFolders.Root / "T/");

  FReg.WriteString("System", "GJDIR", FFolders.Root / "RegGj");
  dir.SetRootPath(FApp);
  EXPECT_EQ(dir.SysGj(), FFolders.Root / "RegGj/");
}

TEST_F(SysDirTest, TmpCreatesItsFolderAtEveryRead) {
  TSysDir dir = Make();
  EXPECT_FALSE(fs::exists(FApp + "Temp"));
  std::string first = dir.Tmp();
  EXPECT_TRUE(fs::is_directory(FApp + "Temp"));
  fs::remove(FApp + "Temp");
  EXPECT_EQ(dir.Tmp(), first);
  EXPECT_TRUE(fs::is_directory(FApp + "Temp"));
}

TEST_F(SysDirTest, WritingAFolderOnlyReplacesTheText) {
  TSysDir dir = Make();
  dir.SetWork("relative\\w");
  dir.SetSystem("s");
  EXPECT_EQ(dir.Work(), "relative\\w");
  EXPECT_EQ(dir.System(), "s");
  EXPECT_EQ(dir.SysGj(), FApp + "GJ/");
  dir.SetRootPath(FFolders.Root / "Else");
  EXPECT_EQ(dir.Work(), FFolders.Root / "Else/");
  EXPECT_EQ(dir.RootPath(), FFolders.Root / "Else/");
}

TEST_F(SysDirTest, AReadOnlyRootSendsWritableFoldersToTheUsersPlaces) {
  WriteTextFile(FFolders.Root / "blocker", "");
  TSysDir dir(FFolders.Root / "blocker/App/P", FReg, FIni);
  EXPECT_EQ(dir.Work(), User("data"));
  EXPECT_EQ(dir.SysGj(), User("data") + "GJ/");
  EXPECT_EQ(dir.SysAns(), User("data") + "ANS/");
  EXPECT_EQ(dir.Tmp(), User("cache"));
  EXPECT_TRUE(fs::is_directory(User("cache")));

  // An explicit work folder stays what the setting says.
  FReg.WriteString("System", "WORKDIR", FFolders.Root / "W");
  dir.SetRootPath(FFolders.Root / "blocker/App");
  EXPECT_EQ(dir.Work(), FFolders.Root / "W/");
  EXPECT_EQ(dir.Tmp(), FFolders.Root / "W/Temp/");
}

TEST(SysDir, TheSharedInstanceIsRootedAtTheProgram) {
  TempUserFolders folders;
  EXPECT_EQ(&SysDir(), &SysDir());
  EXPECT_EQ(SysDir().RootPath(), platform::ProgramFolder());
}

// A program of an installed tree finds the system folder of its own prefix, never the sources';
// a program of the build tree finds the sources' share/ folder.
TEST_F(SysDirTest, WithoutASysFolderTheInstallationsSystemFolderIsUsed) {
  const std::string prefix = FFolders.Root / "prefix/";
  fs::create_directories(prefix + "bin");
  fs::create_directories(prefix + "share/lumtrex");
  TSysDir installed(prefix + "bin/LumtrexPrinter", FReg, FIni);
  EXPECT_EQ(installed.System(), prefix + "share/lumtrex/");
  EXPECT_EQ(installed.MbDef(), prefix + "share/lumtrex/");
  EXPECT_FALSE(install_paths::InBuildTree(prefix + "bin/"));
  EXPECT_EQ(install_paths::ShareFolder(prefix + "bin"), prefix + "share/lumtrex/");
  // Below the library folder of the prefix ("lib", or "lib/<arch>" for the prefix /usr).
  const std::string library = install_paths::TabulexLibrary(prefix + "bin/");
  EXPECT_TRUE(library.starts_with(prefix + "lib/") && library.ends_with("/lumtrex/libTabulex.so")) << library;

  // Without an installed system folder the program has none of its own; the sources stay out.
  fs::remove_all(prefix + "share");
  EXPECT_EQ(TSysDir(prefix + "bin/LumtrexPrinter", FReg, FIni).System(), prefix + "bin/Sys/");

  // This test program lies in the build tree.
  EXPECT_TRUE(install_paths::InBuildTree(platform::ProgramFolder()));
  EXPECT_EQ(install_paths::ShareFolder(platform::ProgramFolder()), std::string(LUMTREX_SOURCE_SHARE_DIR) + "/");
  EXPECT_TRUE(fs::is_regular_file(install_paths::ShareFolder(platform::ProgramFolder()) + "RunLib.MAS"));
  EXPECT_EQ(TSysDir(platform::ProgramFolder() + "P", FReg, FIni).System(), std::string(LUMTREX_SOURCE_SHARE_DIR) + "/");
}

// An installed program's installation is what its list names (the folders it put files in, below
// its prefix): each listed folder with all below it, and the prefix and the folders on the way
// down to a listed one, those themselves only. Beside and above them, and below the prefix
// elsewhere, the user may save. A line that leaves the prefix names nothing; without a list the
// program's own folder and the prefix stay the installation.
TEST_F(SysDirTest, TheInstallationIsEveryFolderItsListNamesAndThePrefix) {
  const std::string prefix = FFolders.Root / "prefix/";
  for (const char* folder : {"bin", "lib/lumtrex", "lib/systemd/system", "share/applications", "share/doc",
                             "share/icons/hicolor/16x16/apps", "share/lumtrex/报表/清单计价/招标控制价", "other"})
    fs::create_directories(prefix + folder);
  const std::string list = prefix + "share/lumtrex/" + LUMTREX_INSTALLED_FOLDERS_LIST;
  WriteTextFile(list, "bin\nlib/lumtrex\nlib/systemd/system\nshare/applications\nshare/icons/hicolor/16x16/apps\n"
                      "share/lumtrex\nshare/lumtrex/报表/清单计价/招标控制价\n../../etc\n/etc\n\n");
  const std::string bin = prefix + "bin/";
  ASSERT_TRUE(install_paths::IsInstalledProgram(bin));
  EXPECT_EQ(install_paths::Prefix(bin), prefix);
  EXPECT_EQ(install_paths::InstalledFolders(bin).size(), 7u);
  const struct {
    std::string Folder, Installation;
  } cases[] = {
      {prefix, prefix},
      {prefix + "z", ""},  // a folder of the user's below the prefix
      {prefix + "bin", bin},
      {prefix + "bin/sub/", bin},
      {prefix + "share", prefix + "share/"},
      {prefix + "share/applications", prefix + "share/applications/"},
      {prefix + "share/applications/more", prefix + "share/applications/"},
      {prefix + "share/icons/hicolor", prefix + "share/icons/hicolor/"},
      {prefix + "share/icons/hicolor/16x16/apps/", prefix + "share/icons/hicolor/16x16/apps/"},
      {prefix + "share/icons/hicolor/32x32", ""},
      {prefix + "share/doc", ""},
      {prefix + "share/lumtrex/报表/清单计价", prefix + "share/lumtrex/"},
      {prefix + "lib/systemd", prefix + "lib/systemd/"},
      {prefix + "lib/systemd/system", prefix + "lib/systemd/system/"},
      {prefix + "other", ""},
      {prefix + "bin/../other", ""},
      {prefix + "other/../share/applications", prefix + "share/applications/"},
      {FFolders.Root.Path(), ""},
      {"/etc", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(InstallationFolderAt(c.Folder, bin), c.Installation) << c.Folder;
  fs::remove(list);
  EXPECT_TRUE(install_paths::InstalledFolders(bin).empty());
  EXPECT_EQ(InstallationFolderAt(prefix + "share/applications", bin), "");
  EXPECT_EQ(InstallationFolderAt(prefix, bin), prefix);
  EXPECT_EQ(InstallationFolderAt(prefix + "bin", bin), bin);
}

// A template below the shipped report folder has its copy at the same place below the user's
// folder and is read from it once it exists; any other template, and every template without a
// shipped folder, is its own copy.
TEST_F(SysDirTest, AShippedTemplatesCopyLiesAtItsPlaceBelowTheUsersReportFolder) {
  const std::string shipped = FApp + "Sys/报表/";
  const std::string user = FApp + "work/报表/";
  fs::create_directories(shipped + "清单/");
  const TReportFolders folders{shipped, user};
  const TReportFolders none{"", user};
  const struct {
    std::string Template, Copy;
  } cases[] = {
      {shipped + "清单/a.pRpt", user + "清单/a.pRpt"},
      {shipped + "b.uRpt", user + "b.uRpt"},
      {shipped + "清单/../c.pRpt", user + "c.pRpt"},
      {shipped + "../d.pRpt", shipped + "../d.pRpt"},
      {FApp + "e.pRpt", FApp + "e.pRpt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folders.UserFile(c.Template), c.Copy) << c.Template;
    EXPECT_EQ(none.UserFile(c.Template), c.Template) << c.Template;
  }

  const std::string templ = shipped + "清单/a.pRpt";
  WriteTextFile(templ, "shipped");
  EXPECT_EQ(folders.FileInUse(templ), templ) << "no copy yet";
  fs::create_directories(user + "清单/");
  WriteTextFile(user + "清单/a.pRpt", "changed");
  EXPECT_EQ(folders.FileInUse(templ), user + "清单/a.pRpt");
}
