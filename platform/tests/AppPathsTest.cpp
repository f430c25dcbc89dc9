/*
 * Checks how a program's name is taken from its path, how the settings folders follow the
 * environment, and how a folder is judged writable. The environment tests set variables for a
 * block and ask again within the same process, so an answer kept from an earlier call would fail
 * them. The folder tests work on real temporary folders and also check what a probe leaves behind.
 */
#include "platform/files/AppPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "testsupport/TestFolders.h"

using namespace platform;
using namespace testing_support;

// Both "/" and "\" separate folders, and ".exe" is dropped, so "D:\App\P.exe" gives "P". A dot in
// a folder name or at the start of the file name cuts nothing.
TEST(AppPaths, ModuleBaseNames) {
  struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"/opt/app/bin/LumtrexPrinter", "LumtrexPrinter"}, {"D:\\App\\P.exe", "P"},
      {"VqNewsMgrSvr", "VqNewsMgrSvr"},                 {"VqNewsMgrSvr.exe", "VqNewsMgrSvr"},
      {"/a.b/c", "c"},                                   {"/x/.hidden", ".hidden"},
  };
  for (const auto& c : cases) EXPECT_EQ(ModuleBaseName(c.path), c.name) << c.path;
}

// The expected name ties this test to the name of the built binary.
TEST(AppPaths, TheProgramIsThisTestBinary) {
  EXPECT_EQ(ProgramName(), "platform_tests");
  EXPECT_EQ(ProgramFolder() + ProgramName(), ProgramFilePath());
  EXPECT_EQ(ProgramFolder().back(), '/');
}

TEST(AppPaths, XdgFoldersAreReadAtEveryCall) {
  ScopedEnv home("HOME", "/home/ann");
  {
    // A relative path in an XDG variable is invalid, so the data folder falls back to its default
    // below HOME.
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt), data("XDG_DATA_HOME", "relative/ignored"),
        state("XDG_STATE_HOME", std::nullopt), cache("XDG_CACHE_HOME", std::nullopt),
        machine("VELMORAN_MACHINE_DIR", std::nullopt);
    EXPECT_EQ(XdgConfigHome(), "/home/ann/.config");
    EXPECT_EQ(XdgDataHome(), "/home/ann/.local/share");
    EXPECT_EQ(XdgStateHome(), "/home/ann/.local/state");
    EXPECT_EQ(XdgCacheHome(), "/home/ann/.cache");
    EXPECT_EQ(MachineSettingsFolder(), "/etc/velmoran");
  }
  // The trailing "/" is dropped from the answer.
  ScopedEnv config("XDG_CONFIG_HOME", "/tmp/cfg/"), machine("VELMORAN_MACHINE_DIR", "/srv/m");
  EXPECT_EQ(XdgConfigHome(), "/tmp/cfg");
  EXPECT_EQ(MachineSettingsFolder(), "/srv/m");
}

TEST(AppPaths, WritableFoldersAreProbed) {
  TempFolder dir;
  EXPECT_TRUE(IsFolderWritable(dir.Path()));
  WriteTextFile(dir / "file", "");
  EXPECT_FALSE(IsFolderWritable(dir / "file/below"));
  EXPECT_FALSE(IsFolderWritable(dir / "file"));
  // A missing folder counts as writable when it could be made, but the probe must not make it.
  EXPECT_TRUE(IsFolderWritable(dir / "not/yet"));
  EXPECT_FALSE(std::filesystem::exists(dir / "not"));
  EXPECT_FALSE(ForceDirectories(dir / "file/below"));
  // The backslash is a separator here too, so this makes three nested folders.
  EXPECT_TRUE(ForceDirectories(dir / "a\\b/c"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "a/b/c"));
}

// The probe of a folder leaves its time as it was where the file system has unnamed files (the
// lookups of settings files kept while a folder's time stands then stay kept), and a folder the
// user may not write into is told as such, with either kind of probe.
TEST(AppPaths, AProbeLeavesTheFolderTimeAndSeesAFolderNotWritable) {
  TempFolder dir;
  // Access time comes first, then modification time; the odd nanoseconds reveal a time put back
  // only to the second.
  const timespec past[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.Path().c_str(), past, 0), 0);
  EXPECT_TRUE(IsFolderWritable(dir.Path()));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  // Tries an unnamed file directly, because a named probe file would change the folder's
  // modification time.
  const int unnamed = ::open(dir.Path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (unnamed >= 0) {
    ::close(unnamed);
    struct stat st {};
    ASSERT_EQ(::stat(dir.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, past[1].tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, past[1].tv_nsec);
  }
  if (::geteuid() == 0) GTEST_SKIP() << "a privileged user writes into every folder";
  std::filesystem::create_directories(dir / "ro");
  std::filesystem::permissions(dir / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_FALSE(IsFolderWritable(dir / "ro"));
  // The missing part would have to be made inside "ro", which refuses it.
  EXPECT_FALSE(IsFolderWritable(dir / "ro/not/yet"));
  std::filesystem::permissions(dir / "ro", std::filesystem::perms::owner_all);
}
