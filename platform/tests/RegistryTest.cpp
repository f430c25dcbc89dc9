#include "platform/settings/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <filesystem>

#include "platform/files/AtomicFile.h"
#include "platform/settings/SettingsLook.h"
#include "testsupport/TestFolders.h"

using namespace platform;
using namespace testing_support;

namespace {

class RegistryTest : public ::testing::Test {
protected:
  TempUserFolders FFolders;

  std::string UserStoreFile() const { return FFolders.Root / "config/Velmoran/registry.conf"; }

  // A second process-wide store object over the same files: the user configuration folder
  // reached through a symbolic link, so nothing is shared with the first one's cache.
  std::unique_ptr<ScopedEnv> ThroughLink() {
    std::string link = FFolders.Root / "config-link";
    std::filesystem::create_directory_symlink(FFolders.Root / "config", link);
    return std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", link);
  }
};

}  // namespace

TEST_F(RegistryTest, EveryValueKindSurvivesANewStoreOnTheSameFolders) {
  const std::string awkward = "张三 \"quoted\" back\\slash\nline\ttab\x01";
  const std::string binary("\x00\xff\x10 a", 5);
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Velmoran\\LumtrexPrinter\\System", true));
    reg.WriteString("Text", awkward);
    reg.WriteExpandString("Path", "$HOME/bin");
    reg.WriteInteger("LogLevel", 1);
    reg.WriteInteger("Negative", -2);
    reg.WriteInteger("High", static_cast<int32_t>(0xFFFFFFFFu));
    reg.WriteBinaryData("Data", binary);
    reg.WriteString("", "default value");
    reg.WriteString("odd \"name\"\\", "x");
  }
  auto link = ThroughLink();
  Registry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Velmoran\\LumtrexPrinter\\System"));
  EXPECT_EQ(reg.ReadString("Text"), awkward);
  EXPECT_EQ(reg.GetDataType("Path"), RegDataType::ExpandString);
  EXPECT_EQ(reg.ReadString("Path"), "$HOME/bin");
  EXPECT_EQ(reg.ReadInteger("LogLevel"), 1);
  EXPECT_EQ(reg.ReadInteger("Negative"), -2);
  EXPECT_EQ(reg.ReadInteger("High"), -1);
  EXPECT_EQ(reg.ReadBinaryData("Data"), binary);
  EXPECT_EQ(reg.ReadString(""), "default value");
  EXPECT_EQ(reg.ReadString("odd \"name\"\\"), "x");
  EXPECT_EQ(reg.GetValueNames(),
            (std::vector<std::string>{"Text", "Path", "LogLevel", "Negative", "High", "Data", "",
                                      "odd \"name\"\\"}));
}

TEST_F(RegistryTest, TheFileIsTheDocumentedTextForm) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Velmoran\\P\\System", true));
  reg.WriteString("SYSDIR", "/opt/p/Sys/");
  reg.WriteInteger("LogLevel", 1);
  reg.WriteBinaryData("Data", std::string("\x0a\xff", 2));
  std::string text = ReadTextFile(UserStoreFile());
  EXPECT_NE(text.find("[Software\\Velmoran\\P\\System]\n"
                      "\"SYSDIR\"=sz:\"/opt/p/Sys/\"\n"
                      "\"LogLevel\"=dword:1\n"
                      "\"Data\"=hex:0a,ff\n"),
            std::string::npos)
      << text;
  struct stat st {};
  ASSERT_EQ(::stat(UserStoreFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const auto& entry : std::filesystem::directory_iterator(FFolders.Root / "config/Velmoran"))
    EXPECT_TRUE(entry.path().filename() == "registry.conf" ||
                entry.path().filename() == "registry.conf.lock")
        << entry.path();
}

TEST_F(RegistryTest, AnOperatorWrittenFileIsRead) {
  std::filesystem::create_directories(FFolders.Root / "machine");
  WriteTextFile(FFolders.Root / "machine/registry.conf",
                "# written by hand\r\n"
                "; another comment\r\n"
                "\r\n"
                "  [Software\\Velmoran\\VqNewsMgrsvr\\System]  \r\n"
                "\"VqNewsServerURL\" = sz: \"http://news.example/\"\r\n"
                "\"THDVqNewsTime\"=sz:\"5\"\r\n"
                "\"LogLevel\"=dword:0x1F\r\n"
                "\"Bytes\"=hex: 01, 02 ,03\r\n"
                "\"Empty\"=hex:\r\n");
  EXPECT_EQ(ReadRegSz(RegHive::LocalMachine, "Software\\Velmoran\\VqNewsMgrsvr\\System",
                      "VqNewsServerURL", "-"),
            "http://news.example/");
  EXPECT_EQ(ReadRegDWord(RegHive::LocalMachine, "software\\velmoran\\vqnewsmgrsvr\\SYSTEM",
                         "loglevel", 0),
            31);
  Registry reg(RegHive::LocalMachine, true);
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Velmoran\\VqNewsMgrsvr\\System"));
  EXPECT_EQ(reg.ReadBinaryData("Bytes"), "\x01\x02\x03");
  EXPECT_EQ(reg.ReadBinaryData("Empty"), "");
}

TEST_F(RegistryTest, NamesIgnoreLetterCaseAndKeepTheirFirstSpelling) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Velmoran\\P\\SYSTEM", true));
  reg.WriteString("Name", "one");
  ASSERT_TRUE(reg.OpenKey("\\software\\VELMORAN\\p\\System", true));
  reg.WriteString("NAME", "two");
  EXPECT_EQ(reg.ReadString("name"), "two");
  EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"Name"});
  ASSERT_TRUE(reg.OpenKey("\\Software\\Velmoran\\P", false));
  reg.CreateKey("beta");
  reg.CreateKey("Alpha");
  reg.CreateKey("system");
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"Alpha", "beta", "SYSTEM"}));
}

TEST_F(RegistryTest, WrongValueTypesAreRefused) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\K", true));
  reg.WriteInteger("Int", 5);
  reg.WriteString("Text", "5");
  reg.WriteBinaryData("Bin", "x");
  EXPECT_THROW(reg.ReadString("Int"), ERegistryException);
  EXPECT_THROW(reg.ReadString("Bin"), ERegistryException);
  EXPECT_THROW(reg.ReadInteger("Text"), ERegistryException);
  EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
  EXPECT_THROW(reg.ReadBinaryData("Text"), ERegistryException);
  EXPECT_EQ(reg.ReadString("Missing"), "");
  try {
    reg.ReadString("Int");
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Invalid data type for 'Int'");
  }
  EXPECT_EQ(ReadRegDWord(RegHive::CurrentUser, "K", "Text", 7), 7);
  EXPECT_EQ(ReadRegSz(RegHive::CurrentUser, "K", "Int", "d"), "d");
  reg.WriteExpandString("Expand", "x");
  EXPECT_EQ(ReadRegSz(RegHive::CurrentUser, "K", "Expand", "d"), "d");
  EXPECT_EQ(ReadRegDWord(RegHive::CurrentUser, "Missing\\Key", "Int", 9), 9);
}

// A store file with a line that breaks the rules is kept as it is: it reads as empty, the store
// says where it breaks them, every write is refused naming file and line, and once the file is
// corrected it reads again.
TEST_F(RegistryTest, BrokenLinesNameFileAndLineAndTheFileIsKept) {
  const char* broken[] = {
      "\"a\"=dword:abc",     "\"a\"=dword:4294967296", "\"a\"=sz:\"unterminated",
      "[Key",                "\"a\"=bogus:1",          "\"a\"=hex:0g",
      "\"a\"=sz:\"x\" more", "\"a\"=sz:\"\\q\"",       "\"a\"=sz:\"\\x4\"",
      "a=sz:\"x\"",          "\"a\" sz:\"x\"",         "\"a\"=sz",
  };
  for (const char* line : broken) {
    // A store of its own for each line: what a refused write changed holds for the process.
    TempUserFolders folders;
    std::filesystem::create_directories(folders.Root / "config/Velmoran");
    const std::string file = folders.Root / "config/Velmoran/registry.conf";
    const std::string text = std::string("[K]\n\"b\"=sz:\"kept\"\n") + line + "\n";
    WriteTextFile(file, text);
    Registry reg;
    EXPECT_FALSE(reg.KeyExists("K")) << "read as empty: " << line;
    EXPECT_EQ(RegistryStoreFault(RegHive::CurrentUser).rfind(file + " 第3行: ", 0), 0u)
        << RegistryStoreFault(RegHive::CurrentUser);
    EXPECT_FALSE(reg.OpenKey("\\K", true)) << "creating the key is a write";
    try {
      reg.WriteString("b", "lost?");
      ADD_FAILURE() << "written over: " << line;
    } catch (const ERegistryStoreUnreadable& e) {
      EXPECT_NE(std::string(e.what()).find(file + " 第3行: "), std::string::npos) << e.what();
      EXPECT_EQ(e.File(), file);
      EXPECT_TRUE(e.Unreadable());
    }
    EXPECT_EQ(ReadTextFile(file), text) << "the file stays as it is";
  }
  std::filesystem::create_directories(FFolders.Root / "config/Velmoran");
  WriteTextFile(UserStoreFile(), "\"a\"=sz:\"x\"\n");
  EXPECT_FALSE(Registry().KeyExists("K"));
  EXPECT_NE(RegistryStoreFault(RegHive::CurrentUser).find(" 第1行: "), std::string::npos);
  // The readers of single values never raise.
  EXPECT_EQ(ReadRegDWord(RegHive::CurrentUser, "K", "a", 4), 4);
  EXPECT_EQ(ReadRegSz(RegHive::CurrentUser, "K", "a", "d"), "d");
  // Corrected, the file reads and takes writes again.
  WriteTextFile(UserStoreFile(), "[K]\n\"a\"=sz:\"x\"\n");
  EXPECT_EQ(RegistryStoreFault(RegHive::CurrentUser), "");
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\K", false));
  EXPECT_EQ(reg.ReadString("a"), "x");
  reg.WriteString("c", "y");
  EXPECT_EQ(ReadRegSz(RegHive::CurrentUser, "K", "c", "d"), "y");
}

TEST_F(RegistryTest, AChangedFileIsReloaded) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\K", true));
  reg.WriteString("A", "old");
  EXPECT_EQ(reg.ReadString("A"), "old");
  ASSERT_TRUE(WriteFileAtomic(UserStoreFile(), "[K]\n\"A\"=sz:\"new\"\n"));
  EXPECT_EQ(reg.ReadString("A"), "new");
}

// Within a SettingsLookOnce the store is looked at once: a change another process makes then
// reaches the next scope; what this process writes is read at once, and the write keeps what
// the file has now.
TEST_F(RegistryTest, WithinALookOnceScopeTheStoreIsLookedAtOnce) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\K", true));
  reg.WriteString("A", "old");
  {
    SettingsLookOnce looks;
    EXPECT_EQ(reg.ReadString("A"), "old");
    ASSERT_TRUE(WriteFileAtomic(UserStoreFile(), "[K]\n\"A\"=sz:\"changed\"\n"));
    EXPECT_EQ(reg.ReadString("A"), "old");
    EXPECT_EQ(RegIniFile("\\K").ReadString("", "A", ""), "old");
    reg.WriteString("B", "1");
    EXPECT_EQ(reg.ReadString("B"), "1");
    EXPECT_EQ(reg.ReadString("A"), "changed");
  }
  ASSERT_TRUE(WriteFileAtomic(UserStoreFile(), "[K]\n\"A\"=sz:\"later\"\n"));
  EXPECT_EQ(reg.ReadString("A"), "later");
}

TEST_F(RegistryTest, KeysAndValuesAreDeleted) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", true));
  reg.WriteString("V", "1");
  reg.WriteString("W", "2");
  EXPECT_TRUE(reg.DeleteValue("v"));
  EXPECT_FALSE(reg.DeleteValue("v"));
  EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"W"});
  reg.CloseKey();
  EXPECT_TRUE(reg.KeyExists("A\\B\\C"));
  EXPECT_TRUE(reg.DeleteKey("a\\b"));
  EXPECT_FALSE(reg.KeyExists("A\\B\\C"));
  EXPECT_TRUE(reg.KeyExists("A"));
  EXPECT_FALSE(reg.DeleteKey("A\\B"));
}

TEST_F(RegistryTest, ReadOnlyHandlesAndUnwritableStoresRefuseWrites) {
  Registry reader(RegHive::CurrentUser, true);
  EXPECT_FALSE(reader.OpenKey("\\New", true));
  EXPECT_THROW(reader.WriteString("x", "y"), ERegistryException);

  // A machine folder that cannot exist: its parent is a file.
  WriteTextFile(FFolders.Root / "blocker", "");
  ScopedEnv machine("VELMORAN_MACHINE_DIR", FFolders.Root / "blocker/velmoran");
  Registry writer(RegHive::LocalMachine);
  EXPECT_FALSE(writer.OpenKey("\\Software\\X", true));
  EXPECT_THROW(writer.WriteString("x", "y"), ERegistryException);
  EXPECT_EQ(ReadRegSz(RegHive::LocalMachine, "Software\\X", "x", "d"), "d");
}

// A store file another tool made unreadable reads as empty, but a write must not replace it
// with that empty tree: every other setting would be lost.
TEST_F(RegistryTest, AnUnreadableStoreIsNeverWrittenOver) {
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteString("A", "keep");
    reg.WriteString("B", "also");
  }
  const std::string file = UserStoreFile();
  const std::string before = ReadTextFile(file);
  auto fresh = ThroughLink();  // a store object that has not cached the file yet
  // In a child process without root's rights, so the file really cannot be read.
  EXPECT_EXIT(
      {
        BecomeNobodyOwning(FFolders.Root.Path());
        ::chmod(file.c_str(), 0200);
        Registry reg;
        if (reg.OpenKey("\\Other", true)) std::_Exit(4);  // creating a key is a write
        RegIniFile settings("\\", RegHive::CurrentUser);
        std::string message;
        try {
          settings.WriteString("K", "A", "changed in the run");
        } catch (const ERegistryException& e) {
          message = e.what();
        }
        if (message.find("不能读取") == std::string::npos) std::_Exit(5);
        if (settings.ReadString("K", "A", "") != "changed in the run") std::_Exit(8);  // holds for the run
        ::chmod(file.c_str(), 0600);
        // Readable again: the old settings are all there, with the run's change, and writes
        // work, saving that change too.
        Registry again;
        if (!again.OpenKey("\\K", false) || again.ReadString("B") != "also") std::_Exit(6);
        again.WriteString("C", "new");
        std::_Exit(again.ReadString("A") == "changed in the run" ? 0 : 7);
      },
      ::testing::ExitedWithCode(0), "不能读取");
  const std::string after = ReadTextFile(file);
  for (const char* kept : {"\"A\"=sz:\"changed in the run\"", "\"B\"=sz:\"also\"", "\"C\"=sz:\"new\""})
    EXPECT_NE(after.find(kept), std::string::npos) << kept << " in\n" << after;
}

// What the user changes while the store cannot be saved (a file that does not parse, a folder
// that cannot be written) holds for the rest of the process: the write raises once per change
// as before and the file stays as it is, but every handle reads the change, also after the
// file changed on disk, a deletion holds too, and the next save that succeeds stores the
// changes with the rest. The machine's store, which a user may not write, keeps nothing.
TEST_F(RegistryTest, AChangeTheStoreCannotSaveHoldsForTheProcess) {
  std::filesystem::create_directories(FFolders.Root / "config/Velmoran");
  const std::string garbage = "\"VirtualPrinter\"=dword:1\n\x01\x7f garbage\n";
  WriteTextFile(UserStoreFile(), garbage);
  {
    RegIniFile program("\\Software\\Velmoran\\LumtrexPrinter", RegHive::CurrentUser);
    EXPECT_THROW(program.WriteString("System\\Print", "OutExcelNumString", "0"), ERegistryStoreUnreadable);
    EXPECT_THROW(program.WriteString("System\\Print", "Other", "1"), ERegistryStoreUnreadable);
    program.DeleteKey("System\\Print", "Other");
  }
  auto read = [](const std::string& name) {
    return ReadRegSz(RegHive::CurrentUser, "Software\\Velmoran\\LumtrexPrinter\\System\\Print", name, "none");
  };
  EXPECT_EQ(read("OutExcelNumString"), "0") << "another handle reads the change";
  EXPECT_EQ(read("Other"), "none") << "the deletion holds";
  EXPECT_EQ(ReadTextFile(UserStoreFile()), garbage) << "the file is never saved over";
  // Still damaged after another tool touched it: read again, with the change.
  WriteTextFile(UserStoreFile(), garbage + "more garbage\n");
  EXPECT_EQ(read("OutExcelNumString"), "0");
  // Corrected: the file's own settings and the change, which the next save stores.
  WriteTextFile(UserStoreFile(), "[Software\\Velmoran\\LumtrexPrinter\\System]\n\"Tips\"=sz:\"1\"\n");
  EXPECT_EQ(read("OutExcelNumString"), "0");
  EXPECT_EQ(ReadRegSz(RegHive::CurrentUser, "Software\\Velmoran\\LumtrexPrinter\\System", "Tips", ""), "1");
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Velmoran\\LumtrexPrinter\\System", false));
  reg.WriteString("Saved", "yes");
  const std::string saved = ReadTextFile(UserStoreFile());
  EXPECT_NE(saved.find("\"OutExcelNumString\"=sz:\"0\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"Tips\"=sz:\"1\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"Saved\"=sz:\"yes\""), std::string::npos) << saved;

  // A machine store that cannot be written keeps nothing.
  WriteTextFile(FFolders.Root / "blocker", "");
  ScopedEnv machine("VELMORAN_MACHINE_DIR", FFolders.Root / "blocker/velmoran");
  RegIniFile writer("\\Software", RegHive::LocalMachine);
  EXPECT_THROW(writer.WriteString("X", "x", "y"), ERegistryException);
  EXPECT_EQ(ReadRegSz(RegHive::LocalMachine, "Software\\X", "x", "d"), "d");
}

// The same for a store whose folder the user may not write (a read-only data folder, a full
// disk): the change raises naming the file and the system's reason, and holds for the process.
TEST_F(RegistryTest, AChangeAReadOnlyStoreCannotSaveHoldsForTheProcess) {
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteString("A", "old");
  }
  const std::string folder = FFolders.Root / "config/Velmoran";
  const std::string before = ReadTextFile(UserStoreFile());
  EXPECT_EXIT(
      {
        BecomeNobodyOwning(FFolders.Root.Path());
        ::chmod(folder.c_str(), 0500);
        RegIniFile reg("\\", RegHive::CurrentUser);
        try {
          reg.WriteString("K", "A", "new");
          std::_Exit(4);
        } catch (const ERegistryStoreReadOnly& e) {
          if (std::string(e.what()).find("权限不够") == std::string::npos) std::_Exit(5);
        }
        Registry other;
        other.OpenKeyReadOnly("\\K");
        std::_Exit(other.ReadString("A") == "new" ? 0 : 6);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadTextFile(UserStoreFile()), before);
}

TEST_F(RegistryTest, ControlCharactersInKeyNamesAreRefused) {
  Registry reg;
  EXPECT_FALSE(reg.OpenKey("\\Bad\nName", true));
  EXPECT_FALSE(reg.KeyExists("Bad\nName"));
}

TEST_F(RegistryTest, TwoThreadsWritingLoseNothing) {
  constexpr int kValues = 150;
  auto writer = [](const std::string& prefix) {
    Registry reg;
    reg.OpenKey("\\Shared", true);
    for (int i = 0; i < kValues; ++i) reg.WriteString(prefix + std::to_string(i), prefix);
  };
  std::thread a(writer, "a"), b(writer, "b");
  a.join();
  b.join();
  auto link = ThroughLink();
  Registry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("Shared"));
  EXPECT_EQ(reg.GetValueNames().size(), 2u * kValues);
}

TEST_F(RegistryTest, TwoProcessesWritingLoseNothing) {
  constexpr int kValues = 100;
  auto write = [](const char* prefix) {
    Registry reg;
    reg.OpenKey("\\Shared", true);
    for (int i = 0; i < kValues; ++i) reg.WriteInteger(prefix + std::to_string(i), i);
  };
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 0;
    try {
      write("child");
    } catch (...) {
      status = 1;
    }
    ::_exit(status);
  }
  write("parent");
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Registry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("Shared"));
  EXPECT_EQ(reg.GetValueNames().size(), 2u * kValues);
  EXPECT_EQ(reg.ReadInteger("child99"), 99);
  EXPECT_EQ(reg.ReadInteger("parent42"), 42);
}

TEST_F(RegistryTest, RegIniFileKeepsIntegersAsText) {
  RegIniFile ini("\\Software\\Velmoran\\P");
  ini.WriteInteger("System", "Count", 12);
  ini.WriteBool("System", "Flag", true);
  ini.WriteString("System", "Bad", "12abc");
  ini.WriteString("System", "Hex", "0x1F");
  EXPECT_EQ(ini.ReadString("SYSTEM", "count", "d"), "12");
  EXPECT_EQ(ini.ReadString("System", "Flag", "d"), "1");
  EXPECT_EQ(ini.ReadInteger("System", "Count", 0), 12);
  EXPECT_EQ(ini.ReadInteger("System", "Bad", 7), 7);
  EXPECT_EQ(ini.ReadInteger("System", "Hex", 7), 7);
  EXPECT_EQ(ini.ReadInteger("System", "Missing", 7), 7);
  EXPECT_TRUE(ini.ReadBool("System", "Flag", false));
  EXPECT_EQ(ini.ReadString("Nowhere", "x", "dflt"), "dflt");

  Registry raw;
  ASSERT_TRUE(raw.OpenKeyReadOnly("Software\\Velmoran\\P\\System"));
  EXPECT_EQ(raw.GetDataType("Count"), RegDataType::String);
  raw.CloseKey();

  ini.WriteString("", "Own", "value of the key itself");
  EXPECT_EQ(ini.ReadString("", "Own", ""), "value of the key itself");
  std::vector<std::string> list;
  ini.ReadSection("System", list);
  EXPECT_EQ(list, (std::vector<std::string>{"Count", "Flag", "Bad", "Hex"}));
  ini.ReadSections(list);
  EXPECT_EQ(list, std::vector<std::string>{"System"});
  Registry dword;
  ASSERT_TRUE(dword.OpenKey("\\Software\\Velmoran\\P\\System", false));
  dword.WriteInteger("Level", 3);
  EXPECT_THROW(ini.ReadInteger("System", "Level", 0), ERegistryException);
  ini.ReadSectionValues("System", list);
  EXPECT_EQ(list, (std::vector<std::string>{"Count=12", "Flag=1", "Bad=12abc", "Hex=0x1F",
                                            "Level=3"}));
  ini.DeleteKey("System", "bad");
  EXPECT_FALSE(ini.ValueExists("System", "Bad"));
  ini.EraseSection("system");
  EXPECT_FALSE(ini.SectionExists("System"));
  EXPECT_EQ(ini.ReadString("System", "Count", "gone"), "gone");
}

TEST_F(RegistryTest, FurtherHivesKeepStoresOfTheirOwnBesideTheMachines) {
  const RegHive hives[] = {RegHive::LocalMachine, RegHive::ClassesRoot, RegHive::CurrentConfig, RegHive::Users};
  for (RegHive hive : hives) {
    Registry reg(hive);
    ASSERT_TRUE(reg.OpenKey("K", true));
    reg.WriteInteger("Hive", static_cast<int32_t>(hive));
  }
  for (RegHive hive : hives) {
    EXPECT_EQ(ReadRegDWord(hive, "K", "Hive", -1), static_cast<int32_t>(hive));
    EXPECT_EQ(std::filesystem::path(RegistryStoreFile(hive)).parent_path(), std::filesystem::path(FFolders.Root / "machine"));
    EXPECT_TRUE(std::filesystem::exists(RegistryStoreFile(hive)));
  }
  EXPECT_EQ(ReadRegDWord(RegHive::CurrentUser, "K", "Hive", -1), -1);
}
