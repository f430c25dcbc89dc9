/*
 * Runs the upgrade thread's check, download and updater replacement against an HTTPS service on
 * loopback, and tests the settings, file name and module list helpers on their own. In the
 * fixture, the service supplies the offered files and logs requests, while two recording sinks
 * stand in for the upgrade form and the main window. A typical test offers files, runs one check
 * on its own thread, waits for the downloads, then compares the folder, the request log and the
 * recorded messages. Files must be offered before the check starts, and results read only after
 * the wait.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "OnlineUpGrade/tests/UpgradeTestSupport.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Registry.h"
#include "testsupport/HungLimit.h"

namespace fs = std::filesystem;
using testing_support::ReadTextFile;
using testing_support::WriteTextFile;

// Handed to posix_spawn below so that the shell started there inherits the test's environment.
extern char** environ;

// Pins both limits with values outside, on and between them, so that a shifted bound or a wrong
// comparison shows up.
TEST(UpgradeSettings, IntervalAndDelayAreClamped) {
  struct {
    int32_t In;
    // The result is unsigned while the input is signed: a negative setting such as -5 must become
    // the 1800000 ceiling, not wrap to a huge interval. Zero gets the same value, and 60000 passes
    // unchanged.
    uint32_t Out;
  } intervals[] = {{3600000, 1800000}, {0, 1800000}, {-5, 1800000}, {60000, 60000},
                   {1800000, 1800000}};
  for (const auto& c : intervals) EXPECT_EQ(CheckUpgradeInterval(c.In), c.Out) << c.In;
  // The accepted range is 200 to 5000 with both ends included: 50 rises to 200, 90000 falls to
  // 5000, and the neighbours 201 and 4999 stay as they are.
  struct {
    int32_t In, Out;
  } delays[] = {{50, 200}, {200, 200}, {201, 201}, {4999, 4999}, {5000, 5000}, {90000, 5000}};
  for (const auto& c : delays) EXPECT_EQ(UpdateDelayMs(c.In), c.Out) << c.In;
}

// Each value is read through a newly built thread object, so this covers the setting as found by a
// new thread, not a change noticed by an existing one. 3600000 comes out limited to 1800000, and
// 90000 is kept.
TEST(UpgradeSettings, ThreadReadsTheCheckTimerFromTheRegistry) {
  TUpgradeFixtureEnv fx("", "");
  platform::RegIniFile(fx.Env.RegistryKey).WriteInteger("System", "CheckUpgradeTimer", 3600000);
  EXPECT_EQ(TOnlineUpGradeThread(fx.Env).Interval(), 1800000u);
  platform::RegIniFile(fx.Env.RegistryKey).WriteInteger("System", "CheckUpgradeTimer", 90000);
  EXPECT_EQ(TOnlineUpGradeThread(fx.Env).Interval(), 90000u);
}

// A name has to be a single path component. Both kinds of slash, the empty name and the exact
// names "." and ".." are refused, but "..x" is an ordinary name that merely starts with dots, and
// non-ASCII names are accepted.
TEST(UpgradeFileNames, OnlyPlainNamesAreAccepted) {
  for (const char* bad : {"../evil", "/etc/x", "a/b", "a\\b", "..", ".", ""})
    EXPECT_FALSE(IsPlainUpgradeFileName(bad)) << bad;
  for (const char* good : {"ExeUpData.zip", "升级说明.chm", "..x", "Renvoly"})
    EXPECT_TRUE(IsPlainUpgradeFileName(good)) << good;
}

// The module list from the registry's library keys, the libraries' settings files (found
// ignoring case, CP936 text) and the price library folder.
TEST(BuildUpgradeParaList, ReadsProgramLibrariesAndPriceLibrary) {
  TUpgradeFixtureEnv fx("", "");
  std::string root = fx.Folders.Root.Path();
  // All four folders exist, but "none" gets no settings file, so the library registered for it
  // below must drop out of the list without an error.
  for (const char* dir : {"/dek", "/qdk", "/none", "/jgk"}) fs::create_directories(root + dir);
  platform::IniFile dek(root + "/dek/Dek.ini");
  dek.WriteString("System", "DEKLB", "SC15");
  dek.WriteString("System", "Ver", "2.1.0.3");
  // With no "Ver" entry, this library must be reported as version 1.0.0.0. The upper-case file
  // name also differs from the spelling used for the other two, which exercises the search
  // ignoring case.
  platform::IniFile(root + "/qdk/QDK.INI").WriteString("System", "QDKLB", "QD13");  // no Ver
  platform::IniFile jgk(root + "/jgk/Jgk.ini");
  jgk.WriteString("System", "JGKLB", "JG01");
  jgk.WriteString("System", "JGKMC", "材料价");
  jgk.WriteString("System", "Ver", "3.0.0.0");
  platform::RegIniFile(fx.Env.RegistryKey + "\\Installed Library").WriteString("四川2015", "path", root + "/dek");
  platform::RegIniFile(fx.Env.RegistryKey + "\\Installed Library").WriteString("无库", "path", root + "/none");
  // The trailing slash is deliberate: a registered path must work with or without one.
  platform::RegIniFile(fx.Env.RegistryKey + "\\Installed Library QD").WriteString("清单2013", "path", root + "/qdk/");
  platform::RegIniFile(fx.Env.RegistryKey).WriteString("System", "CljgkDir", root + "/jgk");

  TUpgradeFileParaList list;
  std::vector<std::string> captions;
  BuildUpgradeParaList(fx.Env, list, captions);

  // The order matters: the program first, then the libraries, then the price library. The
  // program's row carries its version as its name too, and both kinds of library share the
  // relative path "Dek". The price library takes its name from its own "JGKMC" entry, while the
  // others use their registry value names.
  struct {
    const char *Relative, *Classify, *Name, *Version;
  } expected[] = {{"", "LUMTREX", "5.2.0.1", "5.2.0.1"},
                  {"Dek", "SC15", "四川2015", "2.1.0.3"},
                  {"Dek", "QD13", "清单2013", "1.0.0.0"},
                  {"Jgk", "JG01", "材料价", "3.0.0.0"}};
  ASSERT_EQ(list.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    const TUpgradeFilePara* p = list.Item(i);
    EXPECT_EQ(p->RelativePath, expected[i].Relative) << i;
    EXPECT_EQ(p->SoftClassify, expected[i].Classify) << i;
    EXPECT_EQ(p->SoftName, expected[i].Name) << i;
    EXPECT_EQ(p->SoftVersion, expected[i].Version) << i;
    EXPECT_TRUE(p->UserName.empty() && p->FileName.empty() && p->UserIp.empty() && p->UserKey.empty());
  }
  // There are three captions for four list entries, because the price library adds none. Code that
  // pairs the two must match by the part before "=", not by position.
  EXPECT_EQ(captions, (std::vector<std::string>{"LUMTREX=系统文件", "SC15=四川2015", "QD13=清单2013"}));
}

// Gives each test a new service, environment and pair of sinks, so no request log or downloaded
// file carries over between tests.
class OnlineUpGradeThreadTest : public ::testing::Test {
protected:
  TFakeUpgradeService Service;
  // Has to be declared after Service, since members are initialised in declaration order and this
  // one needs the address of a service that is already bound. The CA file matches the service's
  // default certificate, so connections succeed unless a test changes the address.
  TUpgradeFixtureEnv Fx{Service.Url(), TFakeUpgradeService::CaFile()};
  std::shared_ptr<TRecordingUpgradeSink> Form = std::make_shared<TRecordingUpgradeSink>();
  std::shared_ptr<TRecordingUpgradeSink> Main = std::make_shared<TRecordingUpgradeSink>();

  // Connects both sinks before handing the thread over, so no early message is missed. No check is
  // signalled here: tests either call a step directly or use StartEvent.
  std::unique_ptr<TOnlineUpGradeThread> NewThread() {
    auto thread = std::make_unique<TOnlineUpGradeThread>(Fx.Env);
    thread->SetUpgradeForm(Form);
    thread->SetMainWindow(Main);
    return thread;
  }
  // One check run on the test's thread, then the downloads awaited.
  std::unique_ptr<TOnlineUpGradeThread> RunCheck() {
    // The thread is returned rather than dropped so that tests can still query it. A failed wait
    // is only an EXPECT, so the caller's checks still run and show how far the downloads got.
    auto thread = NewThread();
    thread->CheckAndDownloadUpgrades();
    EXPECT_TRUE(WaitForDownloads(*thread));
    return thread;
  }
  std::string Folder() const { return Fx.Env.UpgradeFolder; }
  std::vector<std::string> FolderFiles() const {
    std::vector<std::string> names;
    // With the error code overload a folder that was never created yields an empty list instead of
    // an exception, which the tests expecting no files rely on.
    std::error_code ec;
    for (auto& e : fs::directory_iterator(Folder(), ec)) names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted to make the comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
  }
  // (startPos, bytes) of the piece requests for `fileName`.
  std::vector<std::pair<std::string, std::string>> Pieces(const std::string& fileName) {
    // Kept as the text that was sent, in request order and with repeats, so a piece asked for
    // again appears twice.
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& r : Service.Requests("GetFileData"))
      if (r.Form["fileName"] == fileName) out.emplace_back(r.Form["startPos"], r.Form["bytes"]);
    return out;
  }
};

TEST_F(OnlineUpGradeThreadTest, DownloadsInPiecesVerifiesAndReportsAllDone) {
  // 300000 bytes are two full pieces of 131072 plus a remainder of 37856, so the last request must
  // ask for the remainder and not a full piece.
  std::string bytes = PatternBytes(300000);
  // The path on the service differs from the file name: requests must use the former, and the
  // saved file the latter.
  Service.OfferModule(OfferedFile("ExeUpData.zip", "5.3.0.0", "LUMTREX", bytes, "exe/5.3.0.0.zip"));
  auto thread = RunCheck();

  EXPECT_EQ(ReadTextFile(Folder() + "ExeUpData.zip"), bytes);
  EXPECT_EQ(FolderFiles(), (std::vector<std::string>{"ExeUpData.zip"}));
  EXPECT_EQ(fs::status(Folder()).permissions() & fs::perms::all, fs::perms::owner_all);
  // Asked by the name on the service, in pieces of 131072 bytes.
  EXPECT_EQ(Pieces("exe/5.3.0.0.zip"),
            (std::vector<std::pair<std::string, std::string>>{
                {"0", "131072"}, {"131072", "131072"}, {"262144", "37856"}}));
  auto list = Form->LastList();
  ASSERT_TRUE(list && list->Count() == 1);
  EXPECT_EQ(list->Item(0)->ReceiveSize, 300000);
  EXPECT_TRUE(list->Item(0)->ErrorMsg.empty());
  ASSERT_FALSE(Main->Results.empty());
  EXPECT_EQ(Main->Results.back(), std::make_pair(std::string("成功下载更新包1个"), true));
  EXPECT_EQ(Form->DownStates.back(), 1);
  // Main window: files offered.
  ASSERT_FALSE(Main->Statuses.empty());
  EXPECT_EQ(Main->Statuses.back().WParam, 0);
  EXPECT_EQ(Form->Texts(-1), (std::vector<std::string>{"正在获取升级内容…", "正在检查升级列表…"}));
  // The list request carries the user key encoded once.
  auto lists = Service.Requests("GetUpgradeListByParaList");
  ASSERT_EQ(lists.size(), 1u);
  // In a form "+" is a space and the escapes are the UTF-8 bytes of the second character. Encoding
  // twice would turn each "%" into "%25", and this text would not be found.
  EXPECT_NE(lists[0].Body.find("UserKey=a+%e4%bb%b7"), std::string::npos);
}

// The first 100000 of 200000 bytes are already in the ".part" file, so a single request from
// 100000 fetches the rest. The received size must count the resumed bytes too, otherwise progress
// would stop at half.
TEST_F(OnlineUpGradeThreadTest, PartialFileResumesFromItsSizeAndReachesFullProgress) {
  std::string bytes = PatternBytes(200000, 3);
  Service.OfferModule(OfferedFile("SC15.zip", "2.2.0.0", "SC15", bytes));
  fs::create_directories(Folder());
  WriteTextFile(Folder() + "SC15.zip.part", bytes.substr(0, 100000));
  auto thread = RunCheck();

  EXPECT_EQ(Pieces("SC15.zip"),
            (std::vector<std::pair<std::string, std::string>>{{"100000", "100000"}}));
  EXPECT_EQ(ReadTextFile(Folder() + "SC15.zip"), bytes);
  auto list = Form->LastList();
  ASSERT_TRUE(list && list->Count() == 1);
  EXPECT_EQ(list->Item(0)->ReceiveSize, list->Item(0)->FileSize);
  EXPECT_TRUE(Main->Results.back().second);
}

// Each failing file shows its text in its own row and leaves nothing behind; the others go on.
TEST_F(OnlineUpGradeThreadTest, FailuresShowInTheirRowsAndLeaveNoFile) {
  auto good = OfferedFile("good.zip", "1.0.0.2", "GOOD", PatternBytes(1000, 1));
  auto badHash = OfferedFile("bad.zip", "2.0.0.1", "BAD", PatternBytes(1000, 2));
  badHash.FileHash = Md5Hex("something else");
  auto empty = OfferedFile("empty.zip", "3.0.0.1", "EMPTY", PatternBytes(1000, 3));
  // A count of -1 makes the service answer every piece empty, so only the client's own limit on
  // empty answers ends this download.
  empty.EmptyPieces = -1;
  Service.OfferModule(good);
  Service.OfferModule(badHash);
  Service.OfferModule(empty);
  // Each bad name gets its own SoftClassify, since files sharing one are merged into a single row.
  // The version is left empty, so the error text has to fall back on the file name.
  for (const char* name : {"../evil", "/etc/x", "a/b"})
    Service.OfferModule(OfferedFile(name, "", std::string("N") + name, "evil!"));
  auto thread = RunCheck();

  std::map<std::string, std::string> errors;
  auto list = Form->LastList();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->Count(), 6);
  for (int i = 0; i < list->Count(); ++i) errors[list->Item(i)->SoftClassify] = list->Item(i)->ErrorMsg;
  EXPECT_EQ(errors["GOOD"], "");
  EXPECT_EQ(errors["BAD"], "下载文件 2.0.0.1 失败, 校验错误。");
  EXPECT_EQ(errors["EMPTY"], "下载文件 3.0.0.1 失败。");
  EXPECT_EQ(errors["N../evil"], "下载文件 ../evil 失败。");
  EXPECT_EQ(errors["N/etc/x"], "下载文件 /etc/x 失败。");
  EXPECT_EQ(errors["Na/b"], "下载文件 a/b 失败。");
  EXPECT_EQ(Pieces("empty.zip").size(), 3u);  // three empty pieces, then the file fails
  // No piece was requested for these names, so they are refused before any transfer and not merely
  // when the file is saved.
  for (const char* name : {"../evil", "/etc/x", "a/b"}) EXPECT_TRUE(Pieces(name).empty()) << name;
  EXPECT_EQ(FolderFiles(), (std::vector<std::string>{"good.zip"}));
  // Folder() ends with a slash, so the first parent_path only strips that and the second reaches
  // the folder above, where "../evil" would have landed.
  EXPECT_FALSE(fs::exists(fs::path(Folder()).parent_path().parent_path() / "evil"));
  EXPECT_FALSE(fs::exists(Fx.Folders.Root.Path() + "/cache/evil"));
  EXPECT_FALSE(Main->Results.back().second);
  EXPECT_EQ(thread->HitMessage(),
            "总共需要更新的软件模块有 6 个\r已经下载完成的文件有 1 个\r下载失败的文件有 5 个");
}

// A hash that fails after every byte arrived must not be reported as a complete download.
TEST_F(OnlineUpGradeThreadTest, MismatchAfterAllBytesIsNotSuccess) {
  auto bad = OfferedFile("bad.zip", "2.0.0.1", "BAD", PatternBytes(500, 2));
  bad.FileHash = Md5Hex("x");
  Service.OfferModule(bad);
  auto thread = RunCheck();
  ASSERT_FALSE(Main->Results.empty());
  EXPECT_FALSE(Main->Results.back().second);
  // State 1 is what the form receives when all downloads succeeded, as in the first download test,
  // so it must not occur even once here.
  EXPECT_EQ(std::count(Form->DownStates.begin(), Form->DownStates.end(), 1), 0);
}

// Rows are per SoftClassify, not per file: the sizes add up, 700 + 300 = 1000, and so does the
// progress. The final message still counts files, hence two packages for one row.
TEST_F(OnlineUpGradeThreadTest, TwoFilesOfOneModuleMakeOneRecord) {
  Service.OfferModule(OfferedFile("a.zip", "2.0.0.9", "SC15", PatternBytes(700, 1)));
  Service.OfferModule(OfferedFile("b.zip", "2.0.0.10", "SC15", PatternBytes(300, 2)));
  auto thread = RunCheck();
  ASSERT_FALSE(Form->Lists.empty());
  auto& [first, mode] = Form->Lists.front();
  EXPECT_EQ(mode, 0);
  ASSERT_EQ(first->Count(), 1);
  EXPECT_EQ(first->Item(0)->FileSize, 1000);
  EXPECT_EQ(first->Item(0)->FileName, "2.0.0.10");
  EXPECT_EQ(first->Item(0)->ItemIndex, 0);
  EXPECT_EQ(Form->LastList()->Item(0)->ReceiveSize, 1000);
  EXPECT_EQ(Main->Results.back(), std::make_pair(std::string("成功下载更新包2个"), true));
}

TEST_F(OnlineUpGradeThreadTest, NothingOfferedShowsUpToDate) {
  auto thread = RunCheck();
  // State 2 is the form's only state when the service offers nothing. The main window gets -1 with
  // -3, as opposed to the 0 sent when files are offered.
  EXPECT_EQ(Form->States(), (std::vector<int32_t>{2}));
  ASSERT_EQ(Main->Statuses.size(), 1u);
  EXPECT_EQ(Main->Statuses[0].WParam, -1);
  EXPECT_EQ(Main->Statuses[0].LParam, -3);
  EXPECT_TRUE(Service.Requests("GetFileData").empty());
  // The updater was asked for first, with its version.
  auto asked = Service.Requests("GetUpgradeList");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Form["softClassify"], "Renvoly");
  EXPECT_EQ(asked[0].Form["softVersion"], "0.0.0.0");
}

TEST_F(OnlineUpGradeThreadTest, PlainHttpAddressIsRefusedAndDownloadsNothing) {
  Service.OfferModule(OfferedFile("a.zip", "2.0.0.9", "SC15", "abc"));
  // Replaces the five characters of "https" and leaves host, port and path alone, so the scheme is
  // the only reason for the refusal.
  Fx.Env.ServiceUrl.replace(0, 5, "http");
  auto thread = RunCheck();
  // The service logs a request only after a TLS handshake, so its empty log would not rule out a
  // plain attempt. The absence of a client does.
  EXPECT_FALSE(thread->HasClient());
  EXPECT_EQ(Form->States(), (std::vector<int32_t>{5}));
  EXPECT_TRUE(Service.Requests().empty());
  EXPECT_FALSE(fs::exists(Folder() + "a.zip"));
}

TEST_F(OnlineUpGradeThreadTest, CertificateOfAnotherCaDownloadsNothing) {
  // This service presents a certificate from the other test CA while the environment still trusts
  // the first one. The handshake has to fail before any request is sent, which is why its log
  // stays empty.
  TFakeUpgradeService foreign("other");
  foreign.OfferModule(OfferedFile("a.zip", "2.0.0.9", "SC15", "abc"));
  Fx.Env.ServiceUrl = foreign.Url();
  auto thread = RunCheck();
  EXPECT_EQ(Form->States(), (std::vector<int32_t>{5}));
  EXPECT_TRUE(foreign.Requests().empty());
  EXPECT_FALSE(fs::exists(Folder() + "a.zip"));
}

// -- The updater ----------------------------------------------------------------------------

TEST_F(OnlineUpGradeThreadTest, VerifiedUpdaterReplacesTheUserCopy) {
  WriteTextFile(Fx.Env.UserDataFolder + "Renvoly", "old updater");
  WriteTextFile(Fx.Env.UserDataFolder + "Renvoly.ver", "1.0.0.0\n");
  std::string fresh = "#!/bin/sh\necho new updater\n";
  Service.OfferUpdater(OfferedFile("Renvoly", "1.2.0.0", "Renvoly", fresh));
  auto thread = RunCheck();
  EXPECT_EQ(ReadTextFile(Fx.Env.UserDataFolder + "Renvoly"), fresh);
  EXPECT_EQ(UpdaterProgramVersion(Fx.Env), "1.2.0.0");
  EXPECT_EQ(Service.Requests("GetUpgradeList")[0].Form["softVersion"], "1.0.0.0");
  // The replacement must be executable by its owner, because content written to a new file does
  // not bring that permission with it.
  EXPECT_NE((fs::status(Fx.Env.UserDataFolder + "Renvoly").permissions() & fs::perms::owner_exec),
            fs::perms::none);
  auto texts = Form->Texts(-2);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "“升级组件”升级成功");
  EXPECT_FALSE(fs::exists(Folder() + "Renvoly"));  // the download is gone once placed
  EXPECT_EQ(Form->States(), (std::vector<int32_t>{2}));  // the module check went on
}

TEST_F(OnlineUpGradeThreadTest, BadUpdaterLeavesTheOldOneAndStopsTheCheck) {
  WriteTextFile(Fx.Env.UserDataFolder + "Renvoly", "old updater");
  auto bad = OfferedFile("Renvoly", "1.2.0.0", "Renvoly", "tampered");
  bad.FileHash = Md5Hex("genuine");
  Service.OfferUpdater(bad);
  Service.OfferModule(OfferedFile("a.zip", "2.0.0.9", "SC15", "abc"));
  auto thread = RunCheck();
  EXPECT_EQ(ReadTextFile(Fx.Env.UserDataFolder + "Renvoly"), "old updater");
  EXPECT_EQ(UpdaterProgramVersion(Fx.Env), "0.0.0.0");
  EXPECT_EQ(Form->Texts(-2).back(), "“升级组件”升级失败！");
  EXPECT_EQ(Form->Texts(-1), (std::vector<std::string>{"更新升级程序失败，请重新运行！"}));
  ASSERT_EQ(Main->Statuses.size(), 1u);
  EXPECT_EQ(Main->Statuses[0].WParam, -1);
  EXPECT_TRUE(Service.Requests("GetUpgradeListByParaList").empty());
  EXPECT_EQ(FolderFiles(), std::vector<std::string>{});
}

// A running updater named by its pid file gets SIGTERM; a pid of another program is left alone.
TEST_F(OnlineUpGradeThreadTest, RunningUpdaterIsTerminatedFirst) {
  std::string script = Fx.Env.UserDataFolder + "Renvoly";
  std::string marker = Fx.Folders.Root / "terminated";
  std::string ready = Fx.Folders.Root / "trap-set";
  // The first argument is the file written on SIGTERM, the second announces that the trap is set.
  // The short sleeps matter because a shell runs a trap only after its current foreground command
  // ends.
  WriteTextFile(script, "trap 'echo term > \"$1\"; exit 0' TERM\necho > \"$2\"\n"
                        "while true; do sleep 0.05; done\n");
  const char* argv[] = {"/bin/sh", script.c_str(), marker.c_str(), ready.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  // The signal may only come once the trap is set, which a loaded machine can delay.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return std::filesystem::exists(ready); })) << "the updater stand-in never set its trap";

  // If the pid were trusted without checking which program it belongs to, SIGTERM would end the
  // test process itself here.
  WriteTextFile(Fx.Env.UserDataFolder + kUpdaterPidFile, std::to_string(getpid()));
  NewThread()->CloseUpdaterProgram();  // our own process is no updater: nothing is sent

  WriteTextFile(Fx.Env.UserDataFolder + kUpdaterPidFile, std::to_string(pid));
  auto started = std::chrono::steady_clock::now();
  NewThread()->CloseUpdaterProgram();
  auto waited = std::chrono::steady_clock::now() - started;
  int status = 0;
  // With WNOHANG the call returns 0 for a child that is still running, so getting the pid back
  // proves the updater had ended before CloseUpdaterProgram returned. It also reaps the child.
  ASSERT_EQ(waitpid(pid, &status, WNOHANG), pid);  // already ended
  EXPECT_EQ(ReadTextFile(marker), "term\n");
  // "UpdateDelay" 1000 by default: 21 steps of 50 ms after the updater ended.
  EXPECT_GE(waited, std::chrono::milliseconds(1000));
}

// Signalled, the thread runs one cycle on its own: the progress text without a text first.
TEST_F(OnlineUpGradeThreadTest, SignalRunsOneCycleOnTheThread) {
  // The only test here that starts a cycle with StartEvent instead of calling the check itself, so
  // it has to wait for the form's state before looking at the messages.
  auto thread = NewThread();
  thread->StartEvent();
  testing_support::WaitUntil([&] { return !Form->States().empty(); });
  EXPECT_EQ(Form->States(), (std::vector<int32_t>{2}));
  // Statuses is read directly while the upgrade thread is still alive and may add to it, so the
  // sink's own lock is held for the remaining checks.
  std::lock_guard<std::mutex> lock(Form->FLock);
  ASSERT_FALSE(Form->Statuses.empty());
  EXPECT_EQ(Form->Statuses[0].WParam, -2);
  // The text must be absent, which is different from being present but empty.
  EXPECT_FALSE(Form->Statuses[0].Text.has_value());
}
