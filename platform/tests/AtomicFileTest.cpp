#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testsupport/TestFolders.h"

using namespace platform;
using namespace testing_support;

// A save killed half-way leaves "<name>.~<pid>_<n>" beside the file. The first save of the file
// in a later process removes those whose process is gone, and nothing else.
TEST(AtomicFile, TheFirstSaveRemovesWhatKilledSavesLeftBehind) {
  TempFolder dir;
  const std::string file = dir / "工程.ZWQ";
  const std::string self = std::to_string(::getpid());
  const std::string gone = "99999999";  // above any process number
  struct Case {
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {"工程.ZWQ.~" + gone + "_0", true},
      {"工程.ZWQ.~" + gone + "_17", true},
      {"工程.ZWQ.~1_0", false},           // process 1 is alive
      {"工程.ZWQ.~" + self + "_3", false},  // this process may be writing it
      {"工程.ZWQ.~" + gone + "_", false},
      {"工程.ZWQ.~" + gone + "_x", false},
      {"工程.ZWQ.~tmp", false},
      {"其他.ZWQ.~" + gone + "_0", false},  // another file's
  };
  for (const Case& c : cases) WriteTextFile(dir / c.name, "partial");
  std::filesystem::create_directory(dir / ("工程.ZWQ.~" + gone + "_9"));  // not a file: kept

  ASSERT_TRUE(WriteFileAtomic(file, "new"));
  for (const Case& c : cases) EXPECT_EQ(!std::filesystem::exists(dir / c.name), c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(dir / ("工程.ZWQ.~" + gone + "_9")));
  EXPECT_EQ(ReadTextFile(file), "new");

  // Later saves in the same process do not scan the folder again; the function still can.
  WriteTextFile(dir / ("工程.ZWQ.~" + gone + "_5"), "partial");
  ASSERT_TRUE(WriteFileAtomic(file, "newer"));
  EXPECT_TRUE(std::filesystem::exists(dir / ("工程.ZWQ.~" + gone + "_5")));
  EXPECT_EQ(RemoveStaleSaveFiles(file), 1);
}

// A lock file is made when missing; a folder lock never makes anything, so a missing folder is
// not locked and its name stays free for the folder.
TEST(FileLock, AFolderLockMakesNothingAndALockFileIsMade) {
  TempFolder dir;
  {
    FileLock folder(dir / "missing", FileLock::LockOn::Folder);
    EXPECT_FALSE(folder.Held());
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  {
    FileLock folder(dir.Path(), FileLock::LockOn::Folder);
    EXPECT_TRUE(folder.Held());
    FileLock file(dir / "store.lock");
    EXPECT_TRUE(file.Held());
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "store.lock"));
}
