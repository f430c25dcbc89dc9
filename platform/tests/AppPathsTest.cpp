#include "platform/files/AppPaths.h"

#include <gtest/gtest.h>

#include "testsupport/TestFolders.h"

using namespace platform;
using namespace testing_support;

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

TEST(AppPaths, TheProgramIsThisTestBinary) {
  EXPECT_EQ(ProgramName(), "platform_tests");
  EXPECT_EQ(ProgramFolder() + ProgramName(), ProgramFilePath());
  EXPECT_EQ(ProgramFolder().back(), '/');
}

TEST(AppPaths, XdgFoldersAreReadAtEveryCall) {
  ScopedEnv home("HOME", "/home/ann");
  {
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt), data("XDG_DATA_HOME", "relative/ignored"),
        state("XDG_STATE_HOME", std::nullopt), cache("XDG_CACHE_HOME", std::nullopt),
        machine("VELMORAN_MACHINE_DIR", std::nullopt);
    EXPECT_EQ(XdgConfigHome(), "/home/ann/.config");
    EXPECT_EQ(XdgDataHome(), "/home/ann/.local/share");
    EXPECT_EQ(XdgStateHome(), "/home/ann/.local/state");
    EXPECT_EQ(XdgCacheHome(), "/home/ann/.cache");
    EXPECT_EQ(MachineSettingsFolder(), "/etc/velmoran");
  }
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
  EXPECT_TRUE(IsFolderWritable(dir / "not/yet"));
  EXPECT_FALSE(std::filesystem::exists(dir / "not"));
  EXPECT_FALSE(ForceDirectories(dir / "file/below"));
  EXPECT_TRUE(ForceDirectories(dir / "a\\b/c"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "a/b/c"));
}
