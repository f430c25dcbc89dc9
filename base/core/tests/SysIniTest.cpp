#include "base/core/settings/SysIni.h"
#include "base/core/text/TextHelpers.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

#include "testsupport/ExternalTool.h"
#include "testsupport/TestFolders.h"
#include "platform/files/AppPaths.h"
#include "platform/process/Bindings.h"

using namespace testing_support;

namespace {

// Private stores over temporary places: the INI store over a file of a temporary folder, the
// registry store over a key of the temporary user store.
struct IniStore {
  TempFolder Dir;
  TSysIni Store;
  IniStore() { Store.IniFileName = Dir / "P.INI"; }
  std::string OtherPlace() { return Dir / "Other.INI"; }
  std::string File() { return Dir / "P.INI"; }
  // The file's text in UTF-8 (it is code page 936 text).
  std::string Text() { return DecodeTextFile(ReadTextFile(File())); }
};

struct RegStore {
  TempUserFolders Folders;
  TRegSysIni Store;
  RegStore() { Store.IniFileName = "\\Software\\Velmoran\\P"; }
  std::string OtherPlace() { return "\\Software\\Velmoran\\P\\Installed Library"; }
  std::string File() { return platform::RegistryStoreFile(platform::RegHive::CurrentUser); }
  std::string Text() { return ReadTextFile(File()); }
};

template <class T>
class SettingsStoreTest : public ::testing::Test {
protected:
  T F;
};

using Stores = ::testing::Types<IniStore, RegStore>;
TYPED_TEST_SUITE(SettingsStoreTest, Stores);

}  // namespace

TYPED_TEST(SettingsStoreTest, EveryValueKindRoundTripsAsText) {
  auto& s = this->F.Store;
  s.WriteString("System", "Text", "张三 and more");
  s.WriteEnString("System", "Secret", "kept as written");
  s.WriteInteger("System", "Int", -42);
  s.WriteBoolean("System", "Flag", true);
  s.WriteBoolean("System", "Off", false);
  s.WriteReal("System", "Real", 0.1 + 0.2);
  s.WriteReal("System", "Tiny", 1e-7);

  EXPECT_EQ(s.ReadString("SYSTEM", "text", ""), "张三 and more");
  EXPECT_EQ(s.ReadEnString("System", "Secret", ""), "kept as written");
  EXPECT_EQ(s.ReadString("System", "Secret", ""), "kept as written");
  EXPECT_EQ(s.ReadInteger("System", "Int", 0), -42);
  EXPECT_EQ(s.ReadString("System", "Int", ""), "-42");
  EXPECT_TRUE(s.ReadBoolean("System", "Flag", false));
  EXPECT_EQ(s.ReadString("System", "Flag", ""), "1");
  EXPECT_FALSE(s.ReadBoolean("System", "Off", true));
  EXPECT_EQ(s.ReadString("System", "Real", ""), "0.3");
  EXPECT_DOUBLE_EQ(s.ReadReal("System", "Real", 0), 0.3);
  EXPECT_DOUBLE_EQ(s.ReadReal("System", "Tiny", 0), 1e-7);

  // Values survive a new store over the same place.
  auto again = std::make_unique<std::remove_reference_t<decltype(s)>>();
  again->IniFileName = s.IniFileName;
  EXPECT_EQ(again->ReadInteger("System", "Int", 0), -42);
}

TYPED_TEST(SettingsStoreTest, MissingOrMalformedValuesGiveTheDefault) {
  auto& s = this->F.Store;
  EXPECT_EQ(s.ReadString("Never", "Written", "dflt"), "dflt");
  EXPECT_EQ(s.ReadInteger("Never", "Written", 7), 7);
  EXPECT_TRUE(s.ReadBoolean("Never", "Written", true));
  EXPECT_DOUBLE_EQ(s.ReadReal("Never", "Written", 2.5), 2.5);
  s.WriteString("System", "Bad", "12abc");
  EXPECT_EQ(s.ReadInteger("System", "Bad", 7), 7);
  EXPECT_TRUE(s.ReadBoolean("System", "Bad", true));
  EXPECT_THROW(s.ReadReal("System", "Bad", 0), EConvertError);
}

TYPED_TEST(SettingsStoreTest, SectionsAreListedAndErased) {
  auto& s = this->F.Store;
  s.WriteString("Sec", "A", "value-of-A");
  s.WriteString("Sec", "B", "value-of-B");
  s.WriteString("Other", "C", "c");
  std::vector<std::string> list;
  s.ReadSection("Sec", list);
  EXPECT_EQ(list, (std::vector<std::string>{"A", "B"}));
  s.ReadSectionValues("Sec", list);
  EXPECT_EQ(list, (std::vector<std::string>{"A=value-of-A", "B=value-of-B"}));
  s.ReadSections(list);
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (std::vector<std::string>{"Other", "Sec"}));
  s.EraseSection("SEC");
  s.ReadSection("Sec", list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(s.ReadString("Other", "C", ""), "c");
}

TYPED_TEST(SettingsStoreTest, WindowStatesAreStoredAsNumbers) {
  auto& s = this->F.Store;
  s.WriteWindowState("MainForm", TWindowState::wsMinimized);
  EXPECT_EQ(s.ReadInteger("WINSTATUS", "MainForm", -1), 2);
  EXPECT_EQ(s.ReadWindowState("MainForm"), TWindowState::wsMinimized);
  s.WriteWindowState("MainForm", TWindowState::wsMaximized);
  EXPECT_EQ(s.ReadInteger("WINSTATUS", "MainForm", -1), 1);
  EXPECT_EQ(s.ReadWindowState("MainForm"), TWindowState::wsMaximized);
  s.WriteWindowState("MainForm", TWindowState::wsNormal);
  EXPECT_EQ(s.ReadInteger("WINSTATUS", "MainForm", -1), 0);
  s.WriteInteger("WINSTATUS", "Odd", 5);
  EXPECT_EQ(s.ReadWindowState("Odd"), TWindowState::wsNormal);
  EXPECT_EQ(s.ReadWindowState("Never"), TWindowState::wsNormal);
}

TYPED_TEST(SettingsStoreTest, OpenFileRedirectsOnlyTheCallingThread) {
  auto& s = this->F.Store;
  s.WriteString("S", "Where", "default");
  auto& other = s.OpenFile(this->F.OtherPlace());
  (void)other;
  s.WriteString("S", "Where", "other");
  EXPECT_EQ(s.ReadString("S", "Where", ""), "other");
  std::string seenByAnotherThread;
  std::thread([&] { seenByAnotherThread = s.ReadString("S", "Where", ""); }).join();
  EXPECT_EQ(seenByAnotherThread, "default");
  s.Close();
  EXPECT_EQ(s.ReadString("S", "Where", ""), "default");
  s.Open();
  EXPECT_EQ(s.ReadString("S", "Where", ""), "default");
  s.Close();
}

TYPED_TEST(SettingsStoreTest, OperationsWaitForTheStoreAndNestWithoutDeadlock) {
  auto& s = this->F.Store;
  std::string seen;
  s.Lock().lock();                   // as if inside an operation of the store
  s.WriteString("S", "K", "first");  // the same thread enters again
  std::thread reader([&] { seen = s.ReadString("S", "K", ""); });
  s.WriteString("S", "K", "second");  // the reader cannot have read before this
  s.Lock().unlock();
  reader.join();
  EXPECT_EQ(seen, "second");
}

TYPED_TEST(SettingsStoreTest, TwoThreadsWritingLoseNothing) {
  auto& s = this->F.Store;
  auto write = [&](const std::string& prefix) {
    for (int i = 0; i < 40; ++i) s.WriteInteger("S", prefix + std::to_string(i), i);
  };
  std::thread a(write, "a"), b(write, "b");
  a.join();
  b.join();
  std::vector<std::string> keys;
  s.ReadSection("S", keys);
  EXPECT_EQ(keys.size(), 80u);
}

// A store the file system will not let the program write (here a full disk): every writer goes
// on without raising, the user is told once which file cannot be written and why, the file
// keeps what it held, and what the program changed holds for the run; once the disk has room,
// the next save stores it all.
TYPED_TEST(SettingsStoreTest, AStoreThatCannotBeWrittenIsToldOnceAndHoldsTheChangesForTheRun) {
  auto& s = this->F.Store;
  s.WriteString("System", "Kept", "旧值");
  std::vector<std::string> notices, faults;
  Bindings().Bind<BSettingsUnsavedNotice>([&](const std::string& text) { notices.push_back(text); });
  Bindings().Bind<BSettingsFaultLog>([&](std::string_view text) { faults.emplace_back(text); });
  {
    FileSizeLimit full(0);
    s.WriteString("System", "Kept", "新值");
    s.WriteInteger("System", "Count", 5);
    s.WriteBoolean("Other", "Flag", true);
    s.WriteReal("Other", "Rate", 1.5);
    s.WriteWindowState("主窗口", TWindowState::wsMaximized);
  }
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "设置文件 " + this->F.File() + " 不能写入（文件过大），程序的设置不会保存");
  EXPECT_EQ(faults, notices) << "and the log has it";
  const std::string onDisk = this->F.Text();
  EXPECT_NE(onDisk.find("旧值"), std::string::npos) << onDisk;
  EXPECT_EQ(onDisk.find("新值"), std::string::npos) << onDisk;
  EXPECT_EQ(s.ReadString("System", "Kept", ""), "新值");
  EXPECT_EQ(s.ReadInteger("System", "Count", -1), 5);
  EXPECT_TRUE(s.ReadBoolean("Other", "Flag", false));
  EXPECT_EQ(s.ReadWindowState("主窗口"), TWindowState::wsMaximized);
  // Once the disk has room again, the next write saves the run's changes with it.
  s.WriteString("System", "Later", "1");
  const std::string saved = this->F.Text();
  for (const char* value : {"新值", "Later", "Count"}) EXPECT_NE(saved.find(value), std::string::npos) << value << " in " << saved;
  EXPECT_EQ(notices.size(), 1u);
}

// The stores of one folder that cannot be written (the registry and the class registration of
// the user's settings folder) fail for one reason: the user hears of the folder once, by the
// first file met. Another reason, another folder or a file that cannot be read is told anew.
TEST(SysIni, AFolderThatCannotBeWrittenIsToldOnceForAllItsFiles) {
  TempFolder one, two;
  std::vector<std::string> notices;
  Bindings().Bind<BSettingsUnsavedNotice>([&](const std::string& text) { notices.push_back(text); });
  Bindings().Bind<BSettingsFaultLog>([](std::string_view) {});
  ReportUnwritableStore(one / "registry.conf", "权限不够");
  ReportUnwritableStore(one / "ComClasses.ini", "权限不够");
  ReportUnwritableStore(one / "registry.conf", "权限不够");
  EXPECT_EQ(notices, std::vector<std::string>{"设置文件 " + std::string(one / "registry.conf") +
                                              " 不能写入（权限不够），程序的设置不会保存"});
  ReportUnwritableStore(one / "ComClasses.ini", "设备上没有空间");
  ReportUnwritableStore(two / "ComClasses.ini", "权限不够");
  ReportUnwritableStore(one / "registry.conf", "第1行: 值行出现在任何键行之前", true);
  ASSERT_EQ(notices.size(), 4u);
  EXPECT_NE(notices[1].find(std::string(one / "ComClasses.ini") + " 不能写入（设备上没有空间）"), std::string::npos);
  EXPECT_NE(notices[2].find(std::string(two / "ComClasses.ini") + " 不能写入（权限不够）"), std::string::npos);
  EXPECT_NE(notices[3].find(std::string(one / "registry.conf") + " 不能读取（"), std::string::npos);
  Bindings().Unbind<BSettingsUnsavedNotice>();
  Bindings().Unbind<BSettingsFaultLog>();
}

TEST(SysIni, TheIniStoreReadsHexadecimal) {
  IniStore f;
  f.Store.WriteString("S", "Hex", "0x1F");
  EXPECT_EQ(f.Store.ReadInteger("S", "Hex", 0), 31);
  f.Store.WriteString("S", "Long", std::string(3000, 'x'));
  EXPECT_EQ(f.Store.ReadString("S", "Long", "").size(), 2047u);
}

TEST(SysIni, TheRegistryStoreKeepsTextAndRefusesOtherTypes) {
  RegStore f;
  f.Store.WriteBoolean("System", "Flag", true);
  f.Store.WriteString("System", "Hex", "0x1F");
  EXPECT_EQ(f.Store.ReadInteger("System", "Hex", 0), 0);
  platform::Registry raw;
  ASSERT_TRUE(raw.OpenKey("\\Software\\Velmoran\\P\\System", false));
  EXPECT_EQ(raw.GetDataType("Flag"), platform::RegDataType::String);
  EXPECT_EQ(raw.ReadString("Flag"), "1");
  // A value of another type (a DWord or binary data written by another program) reads as the
  // caller's default, and each read is reported once.
  raw.WriteInteger("Dword", 4);
  raw.WriteBinaryData("Bytes", std::string("\x01\x02", 2));
  std::vector<std::string> notes;
  Bindings().Bind<BSettingsFaultLog>([&](std::string_view m) { notes.emplace_back(m); });
  EXPECT_EQ(f.Store.ReadString("System", "Dword", "缺省"), "缺省");
  EXPECT_EQ(f.Store.ReadEnString("System", "Bytes", "x"), "x");
  EXPECT_EQ(f.Store.ReadInteger("System", "Dword", 7), 7);
  EXPECT_TRUE(f.Store.ReadBoolean("System", "Bytes", true));
  EXPECT_EQ(f.Store.ReadReal("System", "Dword", 1.5), 1.5);
  std::vector<std::string> lines;
  f.Store.ReadSectionValues("System", lines);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Dword="), lines.end());
  ASSERT_EQ(notes.size(), 7u);
  EXPECT_EQ(notes[0], "设置值类型错误, 按默认值读取: \\Software\\Velmoran\\P\\System\\Dword "
                      "(Invalid data type for 'Dword')");
  // The value itself is left as it was.
  EXPECT_EQ(raw.ReadInteger("Dword"), 4);
  // "SYSTEM" and "System" are one key.
  EXPECT_EQ(f.Store.ReadString("SYSTEM", "flag", ""), "1");
}

TEST(SysIni, SharedStoresHaveTheProgramDefaults) {
  EXPECT_EQ(&SysIni(), &SysIni());
  EXPECT_EQ(&RegSysIni(), &RegSysIni());
  EXPECT_EQ(RegSysIni().IniFileName, "\\Software\\Velmoran\\base_core_tests");
  EXPECT_EQ(SysIni().IniFileName, platform::ProgramFolder() + "base_core_tests.INI");
}

TEST(SysIni, MachineWideValuesAreTypedAndNeverRaise) {
  TempUserFolders folders;
  WriteHKLMInteger("C:\\Prog\\Mod.exe", "System", "Count", 12);
  WriteHKLMString("Mod", "System", "Url", "http://x/");
  EXPECT_EQ(ReadHKLMInteger("Mod", "System", "Count", 0), 12);
  EXPECT_EQ(ReadHKLMString("/opt/Mod.bin", "System", "Url", ""), "http://x/");
  EXPECT_EQ(ReadHKLMInteger("Mod", "System", "Url", 5), 5);
  EXPECT_EQ(ReadHKLMString("Mod", "System", "Count", "d"), "d");
  EXPECT_EQ(ReadHKLMString("Mod", "Missing", "Url", "d"), "d");

  WriteAppHKLMInteger("System", "Level", 2);
  WriteAppHKLMString("System", "Name", "n");
  EXPECT_EQ(ReadAppHKLMInteger("System", "Level", 0), 2);
  EXPECT_EQ(ReadAppHKLMString("System", "Name", ""), "n");
  EXPECT_EQ(ReadHKLMInteger("base_core_tests", "System", "Level", 0), 2);

  // The current user's store keeps integers as text: not interchangeable.
  TRegSysIni user;
  user.IniFileName = "\\Software\\Velmoran\\Mod";
  user.WriteInteger("System", "AsText", 3);
  EXPECT_EQ(ReadHKLMInteger("Mod", "System", "AsText", -1), -1);

  WriteTextFile(folders.Root / "blocker", "");
  ScopedEnv machine("VELMORAN_MACHINE_DIR", folders.Root / "blocker/m");
  EXPECT_NO_THROW(WriteHKLMString("Mod", "System", "Url", "y"));
  EXPECT_NO_THROW(WriteHKLMInteger("Mod", "System", "Count", 1));
  EXPECT_EQ(ReadHKLMString("Mod", "System", "Url", "d"), "d");
}
