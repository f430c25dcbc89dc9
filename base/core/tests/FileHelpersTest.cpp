/*
 * Exercises the version, file listing, file size, folder name, temporary file and ODBC helpers
 * against the real file system. Tests that need files work in a temporary folder of their own, and
 * environment variables are overridden for the length of a test, so that the helpers look there
 * instead of in the system's folders. The version tests need no folder: they compare the running
 * program with the build's version macros.
 */
#include "base/core/files/FileHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "BuildInfo.h"
#include "base/core/files/OdbcSetup.h"
#include "platform/Exception.h"
#include "testsupport/TestFolders.h"

namespace fs = std::filesystem;

namespace {

// Dir() ends in a slash, the form the folder helpers return, so names can be appended to it
// directly.
class FileHelpersTest : public ::testing::Test {
protected:
  void Touch(const std::string& name, size_t size = 0) {
    testing_support::WriteTextFile(FDir / name, std::string(size, 'x'));
  }
  std::string Dir() const { return FDir.Path() + "/"; }
  testing_support::TempFolder FDir;
};

}  // namespace

TEST(Versions, OwnProgramHasTheBuildVersionOthersZero) {
  int a, b, c, d;
  GetFileVersionEx(a, b, c, d);
  EXPECT_EQ(a, LUMTREX_VERSION_MAJOR);
  EXPECT_EQ(b, LUMTREX_VERSION_MINOR);
  EXPECT_EQ(c, LUMTREX_VERSION_RELEASE);
  EXPECT_EQ(d, LUMTREX_VERSION_BUILD);
  // On Linux this link leads to the running program, so asking by path must give the same version
  // as asking without a name.
  std::string own = fs::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(GetFileVersionStr(own), GetFileVersionStr());
  EXPECT_EQ(GetFileVersionStr("/bin/sh"), "0.0.0.0");
  EXPECT_EQ(GetFileVersionStr("/no/such/file"), "0.0.0.0");
  std::string mine = std::to_string(LUMTREX_VERSION_MAJOR) + "." +
                     std::to_string(LUMTREX_VERSION_MINOR) + "." +
                     std::to_string(LUMTREX_VERSION_RELEASE) + "." +
                     std::to_string(LUMTREX_VERSION_BUILD);
  EXPECT_EQ(GetFileVersionStr(), mine);
  // An empty name stands for the running program. The result is 1 when the file is newer than the
  // given version, -1 when older; the next two lines hold for builds between 0.9 and 99.
  EXPECT_EQ(CompareFileVersion("", mine), 0);
  EXPECT_EQ(CompareFileVersion("", "0.9"), 1);
  EXPECT_EQ(CompareFileVersion("", "99"), -1);
  EXPECT_EQ(CompareFileVersion("/bin/sh", "x.0.0.0"), 0);
}

TEST(Versions, CompareVersionStr) {
  EXPECT_EQ(CompareVersionStr("1.2.3.4", "1.2.10.0"), -1);
  EXPECT_EQ(CompareVersionStr("1.2.3.4.5", "1.2.3.4"), 1);
  EXPECT_EQ(CompareVersionStr("1.2", "1.2.0.0"), 0);
  EXPECT_EQ(CompareVersionStr("1.a.3", "1.0.3"), 0);
  EXPECT_EQ(CompareVersionStr("65537", "1"), 0);  // parts compare as 16-bit values
  EXPECT_EQ(CompareVersionStr("2.0", "10.0"), -1);
}

TEST_F(FileHelpersTest, ListFilesByMask) {
  Touch("B.TXT");
  Touch("a.txt");
  Touch("c.dat");
  Touch(".hidden.txt");
  // A folder whose name fits the mask must not be listed, and neither must the dot file above.
  fs::create_directory(FDir / "d.txt");
  // The old entry shows that the list is replaced, not extended.
  std::vector<std::string> list{"old"};
  ListFilesByMask(Dir() + "*.txt", list, false, false, false);
  EXPECT_EQ(list, (std::vector<std::string>{Dir() + "B.TXT", Dir() + "a.txt"}));
  // With all three flags set, the entries lose folder and extension and come out in lower case.
  ListFilesByMask(Dir() + "*.txt", list, true, true, true);
  EXPECT_EQ(list, (std::vector<std::string>{"b", "a"}));
  ListFilesByMask(Dir() + "*.*", list, true, false, false);
  // "*.*" finds B.TXT, a.txt and c.dat; the hidden file and the folder stay out.
  EXPECT_EQ(list.size(), 3u);
  std::string backslashed = Dir();
  for (char& ch : backslashed)
    if (ch == '/') ch = '\\';
  // Backslashes and a mask in the wrong case still find the file, and the result has forward
  // slashes.
  ListFilesByMask(backslashed + "C.DAT", list, false, false, true);
  EXPECT_EQ(list, std::vector<std::string>{Dir() + "c.dat"});
  ListFilesByMask(Dir() + "none*", list, false, false, false);
  EXPECT_TRUE(list.empty());
}

TEST_F(FileHelpersTest, GetFileSizeByName) {
  Touch("a.bin", 1234);
  EXPECT_EQ(GetFileSizeByName(Dir() + "a.bin"), 1234u);
  EXPECT_EQ(GetFileSizeByName(Dir() + "A.BIN"), 1234u);
  EXPECT_EQ(GetFileSizeByName(Dir() + "*.bin"), 1234u);
  // A missing file and a folder both give 0 without raising, so 0 alone does not tell them from an
  // empty file.
  EXPECT_EQ(GetFileSizeByName(Dir() + "missing"), 0u);
  fs::create_directory(FDir / "sub");
  EXPECT_EQ(GetFileSizeByName(Dir() + "sub"), 0u);
}

TEST_F(FileHelpersTest, FolderNames) {
  // Empty stays empty; adding a slash would turn "no folder" into the root.
  EXPECT_EQ(IncludeBackslash(""), "");
  EXPECT_EQ(IncludeBackslash("a"), "a/");
  EXPECT_EQ(IncludeBackslash("a\\b\\"), "a/b/");
  EXPECT_EQ(IncludeBackslash("a/"), "a/");
  EXPECT_EQ(ExpandDirName(""), "");
  EXPECT_EQ(ExpandDirName("/x/y/../z"), "/x/z/");
  EXPECT_EQ(ExpandDirName("rel"), (fs::current_path() / "rel").string() + "/");
  EXPECT_EQ(ExpandDirNameEx("sub", "/base"), "/base/sub/");
  // An absolute name wins over the base folder, also when written with backslashes.
  EXPECT_EQ(ExpandDirNameEx("\\abs\\dir", "/base"), "/abs/dir/");
  EXPECT_EQ(ExpandDirNameEx("sub", ""), (fs::current_path() / "sub").string() + "/");
}

TEST_F(FileHelpersTest, SystemFoldersAndTemporaryFiles) {
  testing_support::ScopedEnv tmp("TMPDIR", FDir.Path());
  EXPECT_EQ(GetSysTempPath(), Dir());
  std::string name = GetTempFileNameEx("zz");
  EXPECT_EQ(name.rfind(Dir() + "zz", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
  // The file already exists, empty, when its name is returned; that reserves the name, and the
  // next call gets another.
  EXPECT_TRUE(fs::is_regular_file(name));
  EXPECT_EQ(fs::file_size(name), 0u);
  EXPECT_NE(GetTempFileNameEx("zz"), name);
  EXPECT_EQ(GetWindowsDir(), "/etc/");
  EXPECT_EQ(GetSystemDir(), "/usr/lib/");
  // From here the variable names a folder that does not exist, so both helpers must raise instead
  // of returning an unusable path.
  testing_support::ScopedEnv missing("TMPDIR", Dir() + "missing");
  try {
    GetSysTempPath();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Error in GetSysTempPath\r\n", 0), 0u) << e.what();
  }
  EXPECT_THROW(GetTempFileNameEx("x"), Exception);
}

TEST_F(FileHelpersTest, OdbcCallsFailCleanlyWithoutTheDriver) {
  // Keep unixODBC away from the real configuration files.
  testing_support::ScopedEnv home("HOME", FDir.Path());
  // unixODBC looks for odbcinst.ini, its list of drivers, in the ODBCSYSINI folder and for the
  // user's data sources in the ODBCINI file. The empty odbcinst.ini below therefore offers no
  // driver at all.
  testing_support::ScopedEnv sys("ODBCSYSINI", FDir.Path());
  testing_support::ScopedEnv ini("ODBCINI", FDir / "odbc.ini");
  Touch("odbcinst.ini");
  EXPECT_FALSE(SetupAccessDSN("dsn", "/tmp/db.mdb", "user", "pw"));
  EXPECT_FALSE(SetupOdbcDSN(nullptr, kOdbcAddDsn, "No Such Driver", "dsn", std::string("A=1\0", 4)));
  // The length is passed because a plain literal would end at the NUL. ODBC setup attributes are
  // separated by NULs, so "B=2" behind the name would read as an attribute of its own; the call
  // must fail.
  EXPECT_FALSE(SetupOdbcDSN(nullptr, kOdbcAddDsn, "No Such Driver", std::string("d\0B=2", 5), ""));
  EXPECT_FALSE(SetupAccessDSN(std::string("d\0DBQ=/etc/x", 12), "", "", ""));
  // None of the refused calls may leave an entry behind.
  EXPECT_EQ(testing_support::ReadTextFile(FDir / "odbc.ini"), "");
}
