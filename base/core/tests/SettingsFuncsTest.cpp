/*
 * Runs the settings helpers on temporary files: print lists, memory limits, streams packed into
 * text and remembered dialog paths. Tests that use the user's settings create TempUserFolders
 * first, so that they read and write a store of their own; it has to exist before the first
 * setting is touched. The memory switch test also replaces the working set probe with a fixed
 * figure, which leaves the settings and arguments to decide the result.
 */
#include "base/core/settings/SettingsFuncs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/core/settings/SysIni.h"
#include "base/core/streams/MemoryStreams.h"
#include "testsupport/TestFolders.h"

using namespace testing_support;

TEST(SettingsFuncs, PrintDefListSkipsSubMenuMarkers) {
  TempFolder dir;
  const std::string ini = (std::filesystem::path(dir.Path()) / "print.ini").string();
  {
    std::ofstream f(ini);
    f << "[PRINTDEF]\r\nA=报表1\r\nSubMenu1=组\r\nB=报表2\r\nendsubm=\r\nSUBMENUX=y\r\n[OTHER]\r\nC=3\r\n";
  }
  // The old entries must disappear: the function replaces both lists and does not append.
  std::vector<std::string> keys{"old"}, values{"old"};
  // No section name means [PRINTDEF]. With true, the markers SubMenu1, endsubm and SUBMENUX are
  // left out whatever their letter case, which leaves A and B; with false all five keys come back.
  ReadPrintDefList(ini, "", keys, values, true);
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(values, (std::vector<std::string>{"报表1", "报表2"}));
  ReadPrintDefList(ini, "", keys, values, false);
  EXPECT_EQ(keys.size(), 5u);
  ReadPrintDefList(ini, "OTHER", keys, values, true);
  EXPECT_EQ(values, std::vector<std::string>{"3"});
  // The shared store is not redirected to the file.
  EXPECT_NE(SysIni().IniFileName, ini);
}

TEST(SettingsFuncs, MemorySwitchAt500And501) {
  TempUserFolders folders;
  const int64_t own = GetProcessWorkingSetKB(OwnExecutableName());
  EXPECT_GT(own, 0);  // the running program's own working set
  EXPECT_EQ(GetProcessWorkingSetKB("no-such-program"), -1);
  // The probe answers in KB, so this stands for 600 MB, while the limits are in MB.
  Bindings().Bind<BWorkingSetProbe>([] { return int64_t{600 * 1024}; });
  // 600 MB is above 500, yet nothing is reported: a setting of 500 turns the check off, and 501 is
  // the first value that works as a limit.
  RegSysIni().WriteInteger("SYSTEM\\MemoryMgr", "MaxMrySize", 500);
  EXPECT_FALSE(IsMemoryOverLimit(1000));  // switched off
  RegSysIni().WriteInteger("SYSTEM\\MemoryMgr", "MaxMrySize", 501);
  EXPECT_TRUE(IsMemoryOverLimit(1000));
  RegSysIni().WriteInteger("SYSTEM\\MemoryMgr", "MaxMrySize", 601);
  EXPECT_FALSE(IsMemoryOverLimit(1000));
  // The limit equals the working set of 600, so reaching the limit already counts as being over
  // it.
  EXPECT_TRUE(IsMemoryOverLimit(600));  // given directly
  EXPECT_FALSE(IsPrintMemoryOverLimit(900));  // default print limit 900 MB
  RegSysIni().WriteInteger("SYSTEM\\MemoryMgr", "PrnMaxMrySize", 550);
  // The argument is 900 as before, but the stored 550 now takes its place, and 600 is above that.
  EXPECT_TRUE(IsPrintMemoryOverLimit(900));
}

TEST(SettingsFuncs, ZipTextRoundTripsAndReplacesTheTarget) {
  TMemoryStream source;
  source.WriteBuffer("0123456789", 10);
  const std::string text = StreamToZipText(source);
  EXPECT_FALSE(text.empty());
  TMemoryStream target;
  target.WriteBuffer("abcdefghijklmnopqrstuvwxyz", 26);
  ZipTextToStream(text, target);
  EXPECT_EQ(target.View(), "0123456789");  // stale bytes are gone

  // Empty data makes no full round trip: its text leaves the target as it was instead of clearing
  // it.
  TMemoryStream empty, kept;
  kept.WriteBuffer("keep", 4);
  EXPECT_EQ(StreamToZipText(empty), "");
  ZipTextToStream("", kept);
  EXPECT_EQ(kept.View(), "keep");

  // Lines of 76 characters for longer data.
  TMemoryStream big;
  for (int i = 0; i < 400; ++i) big.WriteBuffer(&i, sizeof i);
  const std::string bigText = StreamToZipText(big);
  // The text must be longer than one line of 76 characters and its line break, or there would be
  // nothing to look at in position 76.
  ASSERT_GT(bigText.size(), 78u);
  EXPECT_EQ(bigText.substr(76, 2), "\r\n");
  TMemoryStream back;
  ZipTextToStream(bigText, back);
  EXPECT_EQ(back.Size(), 1600);

  // A count the data does not fill.
  std::string packed(4, '\0');
  packed[0] = 50;
  EXPECT_THROW(ZipTextToStream(text.substr(0, 4) + "AAAA", target), Exception);
}

TEST(SettingsFuncs, DialogPathFallsBack) {
  TempUserFolders folders;
  TempFolder dir;
  EXPECT_EQ(GetDialogPath("never", false, "/def"), "/def");
  EXPECT_FALSE(GetDialogPath("never", false, "").empty());  // the work folder
  const std::string file = (std::filesystem::path(dir.Path()) / "a.txt").string();
  SetDialogPath("open", file);
  // a.txt was never created, only its folder exists, and the path still passes the check: the
  // folder is what counts.
  EXPECT_EQ(GetDialogPath("open", true, "/def"), file);
  SetDialogPath("gone", "/no/such/folder/a.txt");
  // With true, a remembered path whose folder is missing gives way to the default; with false it
  // is returned unchecked.
  EXPECT_EQ(GetDialogPath("gone", true, "/def"), "/def");
  EXPECT_EQ(GetDialogPath("gone", false, "/def"), "/no/such/folder/a.txt");
}

// Another program's memory limit (a tool that loads as the program does) comes from that
// program's key, as text in decimal, with the same switch at 501; reading it writes nothing.
TEST(SettingsFuncs, AnotherProgramsMemoryLimitIsReadWithoutWriting) {
  TempUserFolders folders;
  const std::filesystem::path store = folders.Root.Path() / std::filesystem::path("config/Velmoran/registry.conf");
  EXPECT_EQ(ProgramMemoryLimitMB("LumtrexPrinter"), 1000);  // no settings at all
  EXPECT_FALSE(std::filesystem::exists(store));
  std::filesystem::create_directories(store.parent_path());
  // A result of 0 means the limit is switched off. Text that is not decimal and a value stored as
  // dword count as no setting and give the default of 1000; if the hexadecimal text were
  // understood, 0x300 would come back as 768.
  const struct {
    const char* value;
    int32_t limit;
  } cases[] = {{R"(sz:"1500")", 1500}, {R"(sz:"501")", 501}, {R"(sz:"500")", 0},
               {R"(sz:"0x300")", 1000}, {R"(sz:"many")", 1000}, {"dword:600", 1000}};
  for (const auto& c : cases) {
    const std::string text = std::string("[Software\\Velmoran\\LumtrexPrinter\\SYSTEM\\MemoryMgr]\n\"MaxMrySize\"=") +
                             c.value + "\n[Software\\Velmoran\\Other\\SYSTEM\\MemoryMgr]\n\"MaxMrySize\"=sz:\"700\"\n";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before it is read.
    std::ofstream(store) << text;
    EXPECT_EQ(ProgramMemoryLimitMB("LumtrexPrinter"), c.limit) << c.value;
    // Both programs have a key of the same name in one file, so the value must come from the right
    // section.
    EXPECT_EQ(ProgramMemoryLimitMB("Other"), 700);
    std::ifstream in(store);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << "the store is left as it was";
  }
}
