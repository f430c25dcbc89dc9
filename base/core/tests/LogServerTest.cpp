#include "base/core/services/LogServer.h"

#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>

#include "testsupport/TestFolders.h"
#include "platform/files/AppPaths.h"
#include "platform/settings/Registry.h"

using namespace testing_support;

namespace {

TDateTime At(int y, int mo, int d, int h, int mi, int s) {
  platform::DateParts parts;
  parts.year = y, parts.month = mo, parts.day = d;
  parts.hour = h, parts.minute = mi, parts.second = s;
  return platform::EncodeDateTime(parts);
}

// Records what reaches Add.
class TRecordingLog : public TLogServerBase {
  LUMTREX_CLASS(TRecordingLog, TLogServerBase)
public:
  explicit TRecordingLog(int32_t level) : TLogServerBase(level) {}
  int32_t Add(std::string_view UserID, std::string_view Action, std::string_view Msg) override {
    Lines.push_back(std::string(UserID) + "|" + std::string(Action) + "|" + std::string(Msg));
    return 0;
  }
  std::vector<std::string> Lines;
};

class FileLogTest : public ::testing::Test {
protected:
  ComPtr<TFileLogServer> Logger(int32_t level, TDateTime when) {
    ComPtr<TFileLogServer> log(new TFileLogServer(FDir / "logs/LumtrexPrinter.log", level));
    log->SetClock([when] { return when; });
    std::filesystem::create_directories(FDir / "logs");
    return log;
  }
  TempUserFolders FFolders;
  TempFolder FDir;
};

}  // namespace

TEST_F(FileLogTest, WritesTheDayFileAndLineExactly) {
  auto log = Logger(llAll, At(2026, 3, 5, 9, 7, 2));
  EXPECT_EQ(log->Add("", "Start", ""), 0);
  EXPECT_EQ(log->Add("TZivLoadSjdataThread(812)", "DoExecute", "中文"), 0);
  log->SetClock([] { return At(2026, 3, 5, 0, 0, 0); });
  EXPECT_EQ(log->AddEntry("u", "a", "m"), 0);
  // Milliseconds past midnight: hours, minutes and seconds are 0, so the time is left out.
  log->SetClock([] { return At(2026, 3, 5, 0, 0, 0) + 0.5 / 86400; });
  EXPECT_EQ(log->Add("u", "b", "n"), 0);
  EXPECT_EQ(ReadTextFile(FDir / "logs/LumtrexPrinter2026-3-5.log"),
            "2026-3-5 09:07:02, , Start, \r\n"
            "2026-3-5 09:07:02, TZivLoadSjdataThread(812), DoExecute, 中文\r\n"  // UTF-8, as Linux tools read it
            "2026-3-5, u, a, m\r\n2026-3-5, u, b, n\r\n");
}

TEST_F(FileLogTest, EntriesAroundMidnightGoToTwoFiles) {
  auto log = Logger(llAll, At(2026, 12, 31, 23, 59, 59));
  log->Add("u", "late", "");
  log->SetClock([] { return At(2027, 1, 1, 0, 0, 1); });
  log->Add("u", "early", "");
  EXPECT_EQ(ReadTextFile(FDir / "logs/LumtrexPrinter2026-12-31.log"),
            "2026-12-31 23:59:59, u, late, \r\n");
  EXPECT_EQ(ReadTextFile(FDir / "logs/LumtrexPrinter2027-1-1.log"),
            "2027-1-1 00:00:01, u, early, \r\n");
}

TEST(LogServer, LevelsFilterEntries) {
  struct Case {
    int32_t level;
    const char* written;  // which of All, Debug, Info, Warn, Error, Fatal are written
  } cases[] = {{0, "ADIWEF"}, {1, "DIWEF"}, {3, "WEF"}, {5, "F"}, {6, ""}};
  for (const auto& c : cases) {
    ComPtr<TRecordingLog> log(new TRecordingLog(c.level));
    log->All("", "A", "");
    log->Debug("", "D", "");
    log->Info("", "I", "");
    log->Warn("", "W", "");
    log->Error("", "E", "");
    log->Fatal("", "F", "");
    log->Log(4, "", "E", "");
    std::string written;
    for (const auto& line : log->Lines) written += line[1];
    std::string expected = c.written;
    if (c.level <= 4) expected += "E";
    EXPECT_EQ(written, expected) << "level " << c.level;
    bool enabled[] = {log->IsAllEnabled(),  log->IsDebugEnabled(), log->IsInfoEnabled(),
                      log->IsWarnEnabled(), log->IsErrorEnabled(), log->IsFatalEnabled()};
    for (int l = 0; l <= 5; ++l) EXPECT_EQ(enabled[l], l >= c.level) << c.level << "/" << l;
  }
}

TEST(LogServer, TheBaseLoggerWritesNothing) {
  ComPtr<ILogServer> log(new TLogServerBase(0));
  EXPECT_EQ(log->Add("u", "a", "m"), -25);
  EXPECT_EQ(log->AddEntry("u", "a", "m"), -25);
  log->Fatal("u", "a", "m");
}

TEST_F(FileLogTest, AnUnwritableFolderFallsBackToTheStateFolder) {
  WriteTextFile(FDir / "blocker", "");
  ComPtr<TFileLogServer> log(new TFileLogServer(FDir / "blocker/logs/P.log", llAll));
  log->SetClock([] { return At(2026, 3, 5, 9, 7, 2); });
  EXPECT_EQ(log->Add("u", "a", "m"), 0);
  std::string fallback = FFolders.Root / "state/Velmoran/base_core_tests/logs/P2026-3-5.log";
  EXPECT_EQ(ReadTextFile(fallback), "2026-3-5 09:07:02, u, a, m\r\n");
  EXPECT_EQ(log->FileName(), FFolders.Root / "state/Velmoran/base_core_tests/logs/P.log");
}

TEST_F(FileLogTest, AFailureToWriteAtAllIsReportedByTheResult) {
  WriteTextFile(FDir / "blocker", "");
  ScopedEnv state("XDG_STATE_HOME", FDir / "blocker/state");
  ComPtr<TFileLogServer> log(new TFileLogServer(FDir / "blocker/logs/P.log", llAll));
  EXPECT_EQ(log->Add("u", "a", "m"), -1);
  EXPECT_NO_THROW(log->Error("u", "a", "m"));
  Bindings().Bind<BLogServer>(log);
  EXPECT_NO_THROW(TLogUtils::Fatal("u", "a", "m"));
}

TEST_F(FileLogTest, LinesOfManyThreadsNeverMix) {
  auto log = Logger(llAll, At(2026, 3, 5, 9, 7, 2));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 100; ++i) log->Warn("T" + std::to_string(t), "Act", std::string(50, 'x'));
    });
  for (auto& thread : threads) thread.join();
  std::istringstream lines(ReadTextFile(FDir / "logs/LumtrexPrinter2026-3-5.log"));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_EQ(line.size(), std::string("2026-3-5 09:07:02, T0, Act, \r").size() + 50) << line;
  }
  EXPECT_EQ(count, 400);
}

TEST(LogServer, CreateByModelLogsBesideTheModule) {
  TempUserFolders folders;
  auto log = TFileLogServer::CreateByModel("", llWarn);
  EXPECT_EQ(log->FileName(), platform::ProgramFolder() + "logs/base_core_tests.log");
  EXPECT_EQ(log->LogLevel(), llWarn);
  EXPECT_EQ(TFileLogServer::CreateByModel("NoSuchModule", 1)->FileName(), log->FileName());
  EXPECT_EQ(log->DayFileName(At(2026, 3, 5, 1, 2, 3)),
            platform::ProgramFolder() + "logs/base_core_tests2026-3-5.log");
}

TEST(LogServer, InitLogServerReadsTheLevelAsADWordOnly) {
  TempUserFolders folders;
  platform::Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Velmoran\\base_core_tests\\System", true));
  reg.WriteString("LogLevel", "1");  // text, as the settings store writes it: ignored
  InitLogServer("", -1);
  ASSERT_TRUE(GetLogServer());
  EXPECT_FALSE(GetLogServer()->IsInfoEnabled());
  EXPECT_TRUE(GetLogServer()->IsWarnEnabled());
  reg.WriteInteger("LogLevel", 1);
  InitLogServer("", -1);
  EXPECT_TRUE(GetLogServer()->IsDebugEnabled());
  EXPECT_FALSE(GetLogServer()->IsAllEnabled());
  InitLogServer("Ignored", 5);
  EXPECT_FALSE(GetLogServer()->IsErrorEnabled());
  EXPECT_EQ(ReadHKCUInteger("/any/folder/base_core_tests.exe", "System", "LogLevel", 9), 1);
}

TEST(LogServer, TLogUtilsForwardsToTheProcessLogger) {
  TLogUtils::Error("u", "before", "init");  // nothing, and no failure
  ComPtr<TRecordingLog> log(new TRecordingLog(llInfo));
  Bindings().Bind<BLogServer>(log);
  TLogUtils::Debug("u", "dropped", "");
  TLogUtils::Info("u", "Info", "m");
  TLogUtils::Error("u", "Error", "m");
  TLogUtils::All("u", "dropped", "");
  TLogUtils::Warn("u", "Warn", "");
  TLogUtils::Fatal("u", "Fatal", "");
  Bindings().Unbind<BLogServer>();
  EXPECT_EQ(log->Lines,
            (std::vector<std::string>{"u|Info|m", "u|Error|m", "u|Warn|", "u|Fatal|"}));
  EXPECT_EQ(log->RefCount(), 1);
}
