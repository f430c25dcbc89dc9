#include "platform/settings/IniFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <filesystem>
#include <thread>

#include "platform/files/AtomicFile.h"
#include "platform/settings/SettingsLook.h"
#include "platform/text/CodePage.h"
#include "testsupport/TestFolders.h"

using namespace platform;
using namespace testing_support;

namespace {

class IniFileTest : public ::testing::Test {
protected:
  TempFolder FDir;
  std::string FPath = FDir / "Prog.INI";
};

}  // namespace

TEST_F(IniFileTest, ValuesFollowTheProfileParsingRules) {
  WriteTextFile(FPath,
                "; comment\r\n"
                "[System]\r\n"
                "  Plain = some text  \r\n"
                "Quoted=\"  kept blanks  \"\r\n"
                "Single='x'\r\n"
                "Half=\"x\r\n"
                "Hex=0x1F\r\n"
                "HEX2=0X10\r\n"
                "Dollar=$20\r\n"
                "Bad=12abc\r\n"
                "Neg= -5 \r\n"
                "Big=4294967296\r\n"
                "NoEquals\r\n"
                "Empty=\r\n"
                "Plain=second\r\n"
                "\r\n"
                "[ Other ]\r\n"
                "A=1\r\n");
  IniFile ini(FPath);
  EXPECT_EQ(ini.ReadString("system", "PLAIN", "d"), "some text");
  EXPECT_EQ(ini.ReadString("System", "Quoted", "d"), "  kept blanks  ");
  EXPECT_EQ(ini.ReadString("System", "Single", "d"), "x");
  EXPECT_EQ(ini.ReadString("System", "Half", "d"), "\"x");
  EXPECT_EQ(ini.ReadString("System", "NoEquals", "d"), "d");
  EXPECT_EQ(ini.ReadString("System", "Empty", "d"), "");
  EXPECT_EQ(ini.ReadString("System", "Missing", "d"), "d");
  EXPECT_EQ(ini.ReadString("Other", "A", "d"), "1");
  EXPECT_EQ(ini.ReadString("Missing", "A", "d"), "d");
  struct {
    const char* key;
    int32_t value;
  } integers[] = {{"Hex", 31},   {"HEX2", 16}, {"Dollar", 32}, {"Bad", -1},
                  {"Neg", -5},   {"Big", -1},  {"Plain", -1},  {"Missing", -1}};
  for (const auto& c : integers) EXPECT_EQ(ini.ReadInteger("System", c.key, -1), c.value) << c.key;
  EXPECT_TRUE(ini.ReadBool("System", "Hex", false));
  EXPECT_FALSE(ini.ReadBool("System", "Bad", false));
  EXPECT_TRUE(ini.ValueExists("System", "NoEquals"));
  EXPECT_TRUE(ini.SectionExists("OTHER"));
}

TEST_F(IniFileTest, SectionsAndKeysComeInFileOrder) {
  WriteTextFile(FPath, "[B]\nz=1\na=2\nA=3\n[a]\nk=v\n[b]\nm=4\n");
  IniFile ini(FPath);
  std::vector<std::string> list;
  ini.ReadSections(list);
  EXPECT_EQ(list, (std::vector<std::string>{"B", "a"}));
  ini.ReadSection("b", list);
  EXPECT_EQ(list, (std::vector<std::string>{"z", "a", "m"}));
  ini.ReadSectionValues("B", list);
  EXPECT_EQ(list, (std::vector<std::string>{"z=1", "a=2", "m=4"}));
  ini.ReadSection("none", list);
  EXPECT_TRUE(list.empty());
}

TEST_F(IniFileTest, WritesKeepEveryOtherLineByteForByte) {
  // A GBK comment and a stray byte that is no valid GBK survive untouched.
  std::string gbkComment = "; " + Utf8ToCp936("中文注释") + " \x80";
  WriteTextFile(FPath, gbkComment + "\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  IniFile ini(FPath);
  ini.WriteString("A", "new", "n");
  ini.WriteString("a", "X", "9");
  ini.WriteString("C", "z", "3");
  EXPECT_EQ(ReadTextFile(FPath), gbkComment +
                                     "\r\n[A]\r\nx=9\r\nnew=n\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nz=3\r\n");
}

TEST_F(IniFileTest, TextIsCodePage936UnlessTheFileIsUtf8) {
  IniFile ini(FPath);
  ini.WriteString("用户", "名字", "张三");
  EXPECT_EQ(ReadTextFile(FPath), Utf8ToCp936("[用户]\r\n名字=张三\r\n"));
  EXPECT_EQ(ini.ReadString("用户", "名字", ""), "张三");

  std::string utf8Path = FDir / "Utf8.ini";
  WriteTextFile(utf8Path, "\xEF\xBB\xBF[A]\nk=值\n");
  IniFile utf8(utf8Path);
  EXPECT_EQ(utf8.ReadString("A", "k", ""), "值");
  utf8.WriteString("A", "j", "新");
  EXPECT_EQ(ReadTextFile(utf8Path), "\xEF\xBB\xBF[A]\nk=值\nj=新\n");

  std::string plain = FDir / "Plain.ini";
  WriteTextFile(plain, "[A]\nk=值\n");
  EXPECT_EQ(IniFile(plain).ReadString("A", "k", ""), "值");
}

TEST_F(IniFileTest, LongValuesAreCutTo2047Characters) {
  IniFile ini(FPath);
  ini.WriteString("S", "ascii", std::string(3000, 'a'));
  EXPECT_EQ(ini.ReadString("S", "ascii", ""), std::string(2047, 'a'));
  std::string wide;
  for (int i = 0; i < 2100; ++i) wide += "字";
  ini.WriteString("S", "wide", wide);
  EXPECT_EQ(ini.ReadString("S", "wide", ""), wide.substr(0, 2047 * 3));
}

TEST_F(IniFileTest, RoundTripsEveryValueKind) {
  {
    IniFile ini(FPath);
    ini.WriteString("S", "Text", "a=b; c");
    ini.WriteInteger("S", "Int", -42);
    ini.WriteBool("S", "Yes", true);
    ini.WriteBool("S", "No", false);
  }
  IniFile again(FDir / "prog.ini");  // the name is found ignoring case
  EXPECT_EQ(again.FileName(), FPath);
  EXPECT_EQ(again.ReadString("S", "Text", ""), "a=b; c");
  EXPECT_EQ(again.ReadInteger("S", "Int", 0), -42);
  EXPECT_EQ(again.ReadString("S", "Yes", ""), "1");
  EXPECT_TRUE(again.ReadBool("S", "Yes", false));
  EXPECT_FALSE(again.ReadBool("S", "No", true));
}

TEST_F(IniFileTest, SectionsAndKeysAreDeleted) {
  WriteTextFile(FPath, "[A]\nx=1\n[B]\ny=2\ny=3\nz=4\n[a]\nw=5\n");
  IniFile ini(FPath);
  ini.DeleteKey("b", "Y");
  EXPECT_EQ(ini.ReadString("B", "y", "gone"), "gone");
  ini.EraseSection("A");
  EXPECT_EQ(ReadTextFile(FPath), "[B]\nz=4\n");
  ini.EraseSection("Missing");
}

TEST_F(IniFileTest, WriteFailuresRaiseAndLeaveTheFile) {
  IniFile missingFolder(FDir / "no/such/folder/x.ini");
  try {
    missingFolder.WriteString("S", "k", "v");
    ADD_FAILURE();
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + FDir / "no/such/folder/x.ini" + ": 没有那个文件或目录");
  }
  WriteTextFile(FPath, "[S]\nk=v\n");
  IniFile ini(FPath);
  EXPECT_THROW(ini.WriteString("S", "k", "two\nlines"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S\r", "k", "v"), EIniFileException);
  EXPECT_EQ(ReadTextFile(FPath), "[S]\nk=v\n");
}

// The folder lock of a write never puts a file where the folder belongs: a write into a missing
// folder fails and leaves the folder's name free, so the folder can still be made.
TEST_F(IniFileTest, AWriteIntoAMissingFolderLeavesNoFileInItsPlace) {
  const std::string folder = FDir / "Velmoran/Program";
  ASSERT_TRUE(std::filesystem::create_directories(FDir / "Velmoran"));
  IniFile ini(folder + "/Program_PD.ini");
  EXPECT_THROW(ini.WriteString("PRINTER1", "ORI", "L"), EIniFileException);
  EXPECT_FALSE(std::filesystem::exists(folder)) << "the lock made a file named like the folder";
  EXPECT_TRUE(std::filesystem::create_directory(folder));
}

// A program's own settings file makes its folder (with every missing parent) when first
// written. An empty file where the folder belongs, which the folder lock of earlier versions
// left, gives way to the folder; anything else there is kept and the write fails.
TEST_F(IniFileTest, AProgramsOwnFileMakesItsFolderWhenFirstWritten) {
  struct Case {
    const char* name;
    const char* inPlace;  // a file standing where the folder belongs; none: nullptr
    bool written;
  };
  const Case cases[] = {
      {"nothing there", nullptr, true},
      {"an empty lock file", "", true},
      {"a file with content", "keep me", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder root;
    const std::string folder = root / "data/Velmoran/Program";
    if (c.inPlace) {
      std::filesystem::create_directories(root / "data/Velmoran");
      WriteTextFile(folder, c.inPlace);
    }
    IniFile ini(folder + "/Program_PD.ini", IniFile::FolderOnWrite::Made);
    if (c.written) {
      ini.WriteString("PRINTER1", "ORI", "L");
      EXPECT_TRUE(std::filesystem::is_directory(folder));
      EXPECT_EQ(IniFile(folder + "/Program_PD.ini").ReadString("PRINTER1", "ORI", ""), "L");
    } else {
      try {
        ini.WriteString("PRINTER1", "ORI", "L");
        ADD_FAILURE() << "written over a file";
      } catch (const EIniFileException& e) {
        EXPECT_NE(std::string(e.what()).find("不是目录"), std::string::npos) << e.what();
      }
      EXPECT_EQ(ReadTextFile(folder), c.inPlace);
    }
  }
}

// A program's own file that cannot be saved (its folder cannot be made: a file stands where a
// parent belongs) keeps the process's changes: each write raises naming the file and the
// system's reason, and every object over the file reads the change, a deleted section too. A
// file of anyone else keeps nothing.
TEST_F(IniFileTest, AProgramsOwnFileKeepsWhatItCouldNotSaveForTheProcess) {
  WriteTextFile(FDir / "blocker", "");
  const std::string own = FDir / "blocker/Velmoran/Program/Program.INI";
  IniFile ini(own, IniFile::FolderOnWrite::Made);
  try {
    ini.WriteString("Colors", "ColorA", "FF0000");
    ADD_FAILURE() << "saved";
  } catch (const EIniFileUnwritable& e) {
    EXPECT_EQ(e.File(), own);
    EXPECT_EQ(e.Reason(), "不是目录");
    EXPECT_FALSE(e.Unreadable());
  }
  EXPECT_THROW(ini.WriteString("Gone", "k", "v"), EIniFileUnwritable);
  EXPECT_THROW(ini.EraseSection("Gone"), EIniFileUnwritable);
  IniFile other(own);
  EXPECT_EQ(other.ReadString("Colors", "ColorA", ""), "FF0000");
  EXPECT_FALSE(other.SectionExists("Gone"));

  const std::string foreign = FDir / "blocker/Other/Other.INI";
  IniFile plain(foreign);
  EXPECT_THROW(plain.WriteString("S", "k", "v"), EIniFileUnwritable);
  EXPECT_EQ(IniFile(foreign).ReadString("S", "k", "none"), "none");
}

// A file that is there but cannot be read (another tool's rights) reads as empty and is never
// saved over, own or not: the write raises saying it cannot be read; readable again, the file
// has every setting it had, and an own file's change of the run is saved with them.
TEST_F(IniFileTest, AnUnreadableFileIsNeverSavedOver) {
  const std::string own = FDir / "own/Program.INI";
  std::filesystem::create_directories(FDir / "own");
  WriteTextFile(own, "[S]\nkeep=1\n");
  WriteTextFile(FPath, "[S]\nkeep=1\n");
  EXPECT_EXIT(
      {
        BecomeNobodyOwning(FDir.Path());
        for (const std::string& file : {own, FPath}) {
          ::chmod(file.c_str(), 0200);
          IniFile ini(file, file == own ? IniFile::FolderOnWrite::Made : IniFile::FolderOnWrite::MustExist);
          if (ini.ReadString("S", "keep", "none") != "none") std::_Exit(4);
          try {
            ini.WriteString("S", "new", "2");
            std::_Exit(5);
          } catch (const EIniFileUnwritable& e) {
            if (!e.Unreadable() || e.Reason() != "权限不够") std::_Exit(6);
          }
          ::chmod(file.c_str(), 0600);
          IniFile again(file);
          if (again.ReadString("S", "keep", "") != "1") std::_Exit(7);
          if (again.ReadString("S", "new", "none") != (file == own ? "2" : "none")) std::_Exit(8);
          again.WriteString("S", "more", "3");
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadTextFile(own), "[S]\nkeep=1\nnew=2\nmore=3\n");
  EXPECT_EQ(ReadTextFile(FPath), "[S]\nkeep=1\nmore=3\n");
}

TEST_F(IniFileTest, AChangedFileIsReloaded) {
  IniFile ini(FPath);
  ini.WriteString("S", "k", "old");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "old");
  ASSERT_TRUE(WriteFileAtomic(FPath, "[S]\r\nk=new\r\n"));
  EXPECT_EQ(ini.ReadString("S", "k", ""), "new");
}

// Within a SettingsLookOnce the file is looked at once: a change another process makes then
// reaches the next scope, and a read outside every scope (another thread's) sees it at once.
// What this process writes is read at once, and the write keeps what the file has now.
TEST_F(IniFileTest, WithinALookOnceScopeTheFileIsLookedAtOnce) {
  ASSERT_TRUE(WriteFileAtomic(FPath, "[S]\r\nk=old\r\n"));
  {
    SettingsLookOnce looks;
    EXPECT_EQ(IniFile(FPath).ReadString("S", "k", ""), "old");
    ASSERT_TRUE(WriteFileAtomic(FPath, "[S]\r\nk=changed\r\n"));
    EXPECT_EQ(IniFile(FPath).ReadString("S", "k", ""), "old");
    {
      SettingsLookOnce inner;  // the outer scope counts
      EXPECT_EQ(IniFile(FPath).ReadString("S", "k", ""), "old");
    }
    EXPECT_EQ(IniFile(FPath).ReadString("S", "k", ""), "old");
    IniFile(FPath).WriteString("S", "j", "1");
    EXPECT_EQ(ReadTextFile(FPath), "[S]\r\nk=changed\r\nj=1\r\n");
    EXPECT_EQ(IniFile(FPath).ReadString("S", "j", ""), "1");
    EXPECT_EQ(IniFile(FPath).ReadString("S", "k", ""), "changed");
    ASSERT_TRUE(WriteFileAtomic(FPath, "[S]\r\nk=elsewhere\r\n"));
    std::string there;
    std::thread([&] { there = IniFile(FPath).ReadString("S", "k", ""); }).join();
    EXPECT_EQ(there, "elsewhere");
  }
  ASSERT_TRUE(WriteFileAtomic(FPath, "[S]\r\nk=later\r\n"));
  EXPECT_EQ(IniFile(FPath).ReadString("S", "k", ""), "later");
  SettingsLookOnce next;
  EXPECT_EQ(IniFile(FPath).ReadString("S", "k", ""), "later");
}

// A read-once object keeps to the version it read first; another object sees the change. A
// write of the value it holds leaves the file alone, a write of another value goes to the file.
TEST_F(IniFileTest, AReadOnceObjectReadsOneVersion) {
  ASSERT_TRUE(WriteFileAtomic(FPath, "[S]\r\nk=old\r\nj=1\r\n"));
  IniFile once(FPath, IniFile::FolderOnWrite::MustExist, IniFile::Reads::Once);
  EXPECT_EQ(once.ReadString("S", "k", ""), "old");
  ASSERT_TRUE(WriteFileAtomic(FPath, "[S]\r\nk=new\r\nj=1\r\n"));
  EXPECT_EQ(once.ReadString("S", "k", ""), "old");
  EXPECT_EQ(IniFile(FPath, IniFile::FolderOnWrite::MustExist, IniFile::Reads::Once).ReadString("S", "k", ""), "new");
  IniFile writer(FPath, IniFile::FolderOnWrite::MustExist, IniFile::Reads::Once);
  ASSERT_TRUE(WriteFileAtomic(FPath, "[S]\r\nk=new\r\nj=1\r\n;kept\r\n"));
  writer.WriteString("S", "j", "1");
  EXPECT_EQ(ReadTextFile(FPath), "[S]\r\nk=new\r\nj=1\r\n;kept\r\n");
  writer.WriteString("S", "j", "2");
  EXPECT_EQ(ReadTextFile(FPath), "[S]\r\nk=new\r\nj=2\r\n;kept\r\n");
  EXPECT_EQ(writer.ReadString("S", "j", ""), "2");
}

TEST_F(IniFileTest, TwoThreadsAndTwoProcessesWritingLoseNothing) {
  constexpr int kKeys = 60;
  auto write = [&](const std::string& prefix) {
    IniFile ini(FPath);
    for (int i = 0; i < kKeys; ++i) ini.WriteInteger("S", prefix + std::to_string(i), i);
  };
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 0;
    try {
      write("c");
    } catch (...) {
      status = 1;
    }
    ::_exit(status);
  }
  std::thread a(write, "a"), b(write, "b");
  a.join();
  b.join();
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::string> keys;
  IniFile(FPath).ReadSection("S", keys);
  EXPECT_EQ(keys.size(), 3u * kKeys);
}

// The file a name stands for is looked up ignoring letter case, and the answer is kept only
// while its folder is unchanged: a file made later under another case is found.
TEST_F(IniFileTest, ANameFindsAFileMadeLaterUnderAnotherCase) {
  const std::string folder = FDir / "sub";
  std::filesystem::create_directories(folder);
  const timespec aged[2] = {{::time(nullptr) - 10, 0}, {::time(nullptr) - 10, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), aged, 0), 0);  // old enough for the answer to be kept
  IniFile before(folder + "/prog.ini");
  EXPECT_EQ(before.FileName(), folder + "/prog.ini");
  ASSERT_TRUE(WriteFileAtomic(folder + "/PROG.INI", "[S]\r\nk=v\r\n"));
  IniFile after(folder + "/prog.ini");
  EXPECT_EQ(after.FileName(), folder + "/PROG.INI");
  EXPECT_EQ(after.ReadString("S", "k", ""), "v");
}

// The lookup is kept while its folder's time stays: also for a folder changed a moment ago whose
// times count in fractions of a second (a program's start-up writes a probe file into its
// folder, and then makes hundreds of tables), where any later change moves the time. A folder
// whose times count in whole seconds may change again without its time moving: its lookup is
// not kept within that second. Each case changes the folder behind the time's back (the time
// set back as it was) and sees whether the lookup was kept.
TEST_F(IniFileTest, ALookupIsKeptOnlyWhereALaterChangeMovesTheFolderTime) {
  struct TCase {
    const char* Name;
    int64_t AgeMs;
    bool WholeSeconds;
    bool Kept;
  };
  const TCase cases[] = {
      {"changed 200 ms ago, times in nanoseconds", 200, false, true},
      {"changed within this second, times in whole seconds", 0, true, false},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string folder = FDir / ("case" + std::to_string(n++));
    std::filesystem::create_directories(folder);
    timespec now{};
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &now), 0);
    const int64_t ns = (int64_t{now.tv_sec} * 1000000000 + now.tv_nsec) - c.AgeMs * 1000000;
    timespec stamp{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    if (c.WholeSeconds) stamp.tv_nsec = 0;
    else if (stamp.tv_nsec == 0) stamp.tv_nsec = 1;
    const timespec times[2] = {stamp, stamp};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    EXPECT_EQ(IniFile(folder + "/prog.ini").FileName(), folder + "/prog.ini");
    ASSERT_TRUE(WriteFileAtomic(folder + "/PROG.INI", "[S]\r\nk=v\r\n"));
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    EXPECT_EQ(IniFile(folder + "/prog.ini").FileName(), folder + (c.Kept ? "/prog.ini" : "/PROG.INI"));
  }
}
