#include "platform/files/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "testsupport/TestFolders.h"

using namespace platform;
using namespace testing_support;

namespace {

// A name a killed writer may have left in a folder, and whether the clean-up is to take it.
struct TLeftName {
  std::string name;
  bool removed;
};

}  // namespace

// A save killed half-way leaves "<name>.~<pid>_<n>" beside the file. The first save of the file
// in a later process removes those whose process is gone, and nothing else.
TEST(AtomicFile, TheFirstSaveRemovesWhatKilledSavesLeftBehind) {
  TempFolder dir;
  const std::string file = dir / "工程.ZWQ";
  const std::string self = std::to_string(::getpid());
  const std::string gone = "99999999";  // above any process number
  const TLeftName cases[] = {
      {"工程.ZWQ.~" + gone + "_0", true},
      {"工程.ZWQ.~" + gone + "_17", true},
      {"工程.ZWQ.~1_0", false},           // process 1 is alive
      {"工程.ZWQ.~" + self + "_3", false},  // this process may be writing it
      {"工程.ZWQ.~" + gone + "_", false},
      {"工程.ZWQ.~" + gone + "_x", false},
      {"工程.ZWQ.~tmp", false},
      {"其他.ZWQ.~" + gone + "_0", false},  // another file's
  };
  for (const TLeftName& c : cases) WriteTextFile(dir / c.name, "partial");
  std::filesystem::create_directory(dir / ("工程.ZWQ.~" + gone + "_9"));  // not a file: kept

  ASSERT_TRUE(WriteFileAtomic(file, "new"));
  for (const TLeftName& c : cases) EXPECT_EQ(!std::filesystem::exists(dir / c.name), c.removed) << c.name;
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

// Files written aside for a target ("<target>.~<pid>_<n>", or the stem's mark before the
// extension) and the temporaries a writing library makes beside them ("<aside>.XXXXXX"): the
// cleaner of a folder takes those of gone processes that belong to the user, and nothing else.
TEST(AtomicFile, AsideFilesOfGoneProcessesGoAndNothingElse) {
  TempFolder dir;
  const std::string self = std::to_string(::getpid());
  const std::string gone = "99999999";
  const TLeftName cases[] = {
      {"报表.pdf.~" + gone + "_0", true},
      {"报表.~" + gone + "_3.xlsx", true},
      {"报表.~" + gone + "_3.xlsx.Ab12Cd", true},  // the zip library's temporary of it
      {"报表.~" + gone + "_4.xls.x1Y2z3", true},
      {"工程.ZWQ.~" + gone + "_2", true},
      {"报表.pdf.~1_0", false},               // process 1 is alive
      {"报表.pdf.~" + self + "_0", false},     // this process may be writing it
      {"报表.~" + gone + "_3.toolongext", false},
      {"报表.~" + gone + "_3.xlsx.Ab12", false},
      {"报表.~" + gone + "_x.xlsx", false},
      {"报表.~" + gone + ".xlsx", false},
      {"报表.xlsx", false},
      {".gsf-save-AbC123", false},            // no mark ties it to this program
      {"~" + gone + "_0", false},
  };
  for (const TLeftName& c : cases) WriteTextFile(dir / c.name, "partial");
  std::filesystem::create_directory(dir / ("目录.~" + gone + "_1"));
  // Another user's file: left to its owner (only root can make one here).
  const std::string foreign = "他人.pdf.~" + gone + "_0";
  WriteTextFile(dir / foreign, "theirs");
  const bool chowned = ::geteuid() == 0 && ::chown((dir / foreign).c_str(), 65534, 65534) == 0;

  EXPECT_EQ(RemoveStaleAsideFiles(dir.Path()), 5 + (chowned ? 0 : 1));
  for (const TLeftName& c : cases) EXPECT_EQ(!std::filesystem::exists(dir / c.name), c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(dir / ("目录.~" + gone + "_1")));
  if (chowned) {
    EXPECT_TRUE(std::filesystem::exists(dir / foreign));
  }
}

TEST(AtomicFile, AsideNamesKeepTheExtensionWhenAskedAndNeverMeetAFile) {
  const std::string mark = ".~" + std::to_string(::getpid()) + "_";
  const struct {
    std::string target;
    bool keepExtension;
    std::string prefix, suffix;
  } cases[] = {
      {"/out/报表.xlsx", true, "/out/报表" + mark, ".xlsx"},
      {"/out/报表.xlsx", false, "/out/报表.xlsx" + mark, ""},
      {"/out/报表", true, "/out/报表" + mark, ""},
      {"/out.d/报表", true, "/out.d/报表" + mark, ""},
      {"/out/.hidden", true, "/out/.hidden" + mark, ""},
  };
  for (const auto& c : cases) {
    const std::string name = AsideFileName(c.target, c.keepExtension);
    ASSERT_GT(name.size(), c.prefix.size() + c.suffix.size()) << name;
    EXPECT_EQ(name.substr(0, c.prefix.size()), c.prefix) << name;
    EXPECT_EQ(name.substr(name.size() - c.suffix.size()), c.suffix) << name;
    const std::string counter = name.substr(c.prefix.size(), name.size() - c.prefix.size() - c.suffix.size());
    EXPECT_EQ(counter.find_first_not_of("0123456789"), std::string::npos) << name;
  }

  // A name that a killed process of the same number left is passed over.
  TempFolder dir;
  const std::string target = dir / "报表.pdf";
  const std::string next = AsideFileName(target);
  const std::string stem = next.substr(0, next.rfind('_') + 1);
  const unsigned n = static_cast<unsigned>(std::stoul(next.substr(next.rfind('_') + 1)));
  for (unsigned k = n + 1; k <= n + 3; ++k) WriteTextFile(stem + std::to_string(k), "left");
  std::string name;
  const int fd = CreateAsideFile(target, name);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ::close(fd);
  EXPECT_EQ(name, stem + std::to_string(n + 4));
  EXPECT_EQ(ReadTextFile(stem + std::to_string(n + 1)), "left");

  // A folder that cannot take the file: -1, errno tells why, and no name to remove.
  EXPECT_EQ(CreateAsideFile(dir / "missing/报表.pdf", name), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(name, "");
}

// A run's own folder ("<stem>.~<pid>_<n>", the user's alone) and what runs killed half-way left:
// making the next one removes the folders of the stem whose process is gone, with what they hold,
// and nothing else: not a running process's, not this one's, not another stem's, not a file of
// such a name, not another user's, and nothing a link inside points to.
TEST(AtomicFile, AKilledRunsFolderGoesWhenTheNextRunMakesItsOwn) {
  namespace fs = std::filesystem;
  TempFolder tmp, outside;
  const std::string parent = tmp.Path() + "/";
  const std::string self = std::to_string(::getpid());
  const std::string gone = "99999999";
  WriteTextFile(outside / "keep.txt", "keep");
  const TLeftName cases[] = {
      {"batch-export.~" + gone + "_0", true},
      {"batch-export.~" + gone + "_12", true},
      {"batch-export.~1_0", false},           // process 1 is alive
      {"batch-export.~" + self + "_7", false},  // this process's own
      {"batch-export-AbC123", false},         // no process in its name
      {"bid-dump.~" + gone + "_0", false},     // another stem's
      {"batch-export.~" + gone + "_x", false},
  };
  for (const TLeftName& c : cases) {
    fs::create_directories(tmp / (c.name + "/sub"));
    WriteTextFile(tmp / (c.name + "/sub/招标控制价.ZWQ"), "bid");
    fs::create_directory_symlink(outside.Path(), tmp / (c.name + "/link"));
  }
  WriteTextFile(tmp / ("batch-export.~" + gone + "_3"), "a file, not a run's folder");
  const std::string foreign = "batch-export.~" + gone + "_4";
  fs::create_directory(tmp / foreign);
  const bool chowned = ::geteuid() == 0 && ::chown((tmp / foreign).c_str(), 65534, 65534) == 0;

  std::string made;
  ASSERT_EQ(CreateMarkedFolder(parent, "batch-export", made), 0);
  EXPECT_TRUE(made.starts_with(parent + "batch-export.~" + self + "_")) << made;
  EXPECT_EQ(made.back(), '/');
  struct stat info {};
  ASSERT_EQ(::stat(made.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  for (const TLeftName& c : cases) EXPECT_EQ(!fs::exists(tmp / c.name), c.removed) << c.name;
  EXPECT_TRUE(fs::is_regular_file(tmp / ("batch-export.~" + gone + "_3")));
  EXPECT_EQ(fs::exists(tmp / foreign), chowned) << "another user's folder is left to its owner";
  EXPECT_EQ(ReadTextFile(outside / "keep.txt"), "keep") << "links inside are not followed";

  std::string second;
  ASSERT_EQ(CreateMarkedFolder(parent, "batch-export", second), 0);
  EXPECT_NE(second, made) << "each run of a process its own folder";
  EXPECT_TRUE(fs::is_directory(made)) << "this process's folder stays";
  std::string none;
  EXPECT_EQ(CreateMarkedFolder(parent + "missing/", "batch-export", none), ENOENT);
  EXPECT_EQ(none, "");
}
