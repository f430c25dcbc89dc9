#include "newsservice/VqNewsMgrSvrProgram.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "NewsFixture.h"
#include "newsservice/SystemdUnit.h"
#include "base/core/net/TcpConnection.h"
#include "OnlineUpGrade/VqNewsClient.h"

extern char** environ;

namespace fs = std::filesystem;
using testing_support::ReadTextFile;
using testing_support::WriteTextFile;

namespace {

// The daemon started as a process of its own, its standard output and error read through pipes.
class TDaemon {
public:
  TDaemon(const std::string& exe, std::vector<std::string> args = {}) {
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    args.insert(args.begin(), exe);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&FPid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    FOut = out[0];
    FErr = err[0];
  }
  ~TDaemon() {
    if (FPid > 0) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
    close(FOut);
    close(FErr);
  }

  // The next line of standard output; empty at its end or after 20 s.
  std::string ReadLine() {
    std::string line;
    char c;
    while (Readable(FOut) && read(FOut, &c, 1) == 1) {
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }
  void Signal(int sig) { kill(FPid, sig); }
  // Waits for the end (standard output closes first) and returns the exit code; -1 when it
  // did not end within 20 s or ended by a signal.
  int Wait() {
    char buffer[256];
    ssize_t n = 1;
    while (Readable(FOut) && (n = read(FOut, buffer, sizeof buffer)) > 0) {
    }
    if (n != 0) {
      ADD_FAILURE() << "the daemon did not end";
      kill(FPid, SIGKILL);
    }
    int status = 0;
    waitpid(FPid, &status, 0);
    FPid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Everything written to standard error (after Wait).
  std::string Errors() {
    std::string text;
    char buffer[256];
    ssize_t n;
    while (Readable(FErr) && (n = read(FErr, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }

private:
  static bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 20000) == 1;
  }
  pid_t FPid = 0;
  int FOut = -1, FErr = -1;
};

// The daemon's own copy in a temporary folder, which is then its program folder and work
// folder: its cache file and logs go there. Settings in temporary user and machine folders.
class VqNewsMgrSvr : public ::testing::Test {
protected:
  void SetUp() override {
    Exe = Settings.Root() + "/bin/VqNewsMgrSvr";
    fs::create_directories(Settings.Root() + "/bin");
    fs::copy_file(VQNEWSMGRSVR_PATH, Exe);
    CacheFile = Settings.Root() + "/bin/vqNewsManager.DTA";
    Settings.Set("ListenPort", "0");
  }
  // Starts the daemon and returns its port; 0 when it did not come up.
  int32_t Start(std::unique_ptr<TDaemon>& daemon) {
    daemon = std::make_unique<TDaemon>(Exe);
    std::string line = daemon->ReadLine();
    const std::string prefix = "VqNewsMgrSvr listening on 127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) {
      ADD_FAILURE() << "unexpected start line: " << line;
      return 0;
    }
    return std::stoi(line.substr(prefix.size()));
  }

  news_test::TServiceSettings Settings;
  std::string Exe, CacheFile;
};

}  // namespace

TEST(VqNewsCommandLine, Options) {
  using A = TVqNewsCommandLine;
  struct Case {
    std::vector<std::string> args;
    A::TAction action;
    std::string folder;
  } cases[] = {
      {{}, A::caRun, ""},
      {{"--install"}, A::caInstall, "/etc/systemd/system"},
      {{"--install", "/tmp/units"}, A::caInstall, "/tmp/units"},
      {{"--uninstall", "/tmp/units"}, A::caUninstall, "/tmp/units"},
      {{"--help"}, A::caHelp, ""},
      {{"--install", "a", "b"}, A::caError, "a"},
      {{"--install", ""}, A::caError, ""},
      {{"--bogus"}, A::caError, ""},
      {{"--help", "x"}, A::caError, ""},
  };
  for (const Case& c : cases) {
    TVqNewsCommandLine line = ParseVqNewsCommandLine(c.args);
    EXPECT_EQ(line.Action, c.action) << ::testing::PrintToString(c.args);
    EXPECT_EQ(line.UnitFolder, c.folder) << ::testing::PrintToString(c.args);
    EXPECT_EQ(line.Error.empty(), c.action != A::caError);
  }
}

TEST(SystemdUnit, TextInstallAndUninstall) {
  testing_support::TempFolder folder;
  std::string text = SystemdUnitText("/opt/my apps/VqNewsMgrSvr", "墨岚软件-新闻服务程序");
  EXPECT_NE(text.find("Description=墨岚软件-新闻服务程序\n"), std::string::npos);
  EXPECT_NE(text.find("ExecStart=\"/opt/my apps/VqNewsMgrSvr\"\n"), std::string::npos);
  EXPECT_NE(text.find("Restart=on-failure\n"), std::string::npos);
  EXPECT_NE(text.find("WantedBy=multi-user.target\n"), std::string::npos);
  EXPECT_NE(SystemdUnitText("/x/100%\"a\\b", "d").find("ExecStart=\"/x/100%%\\\"a\\\\b\""),
            std::string::npos);

  std::string units = folder / "units";
  EXPECT_EQ(InstallSystemdUnit(units, "a.service", text), units + "/a.service");
  EXPECT_EQ(ReadTextFile(units + "/a.service"), text);
  EXPECT_TRUE(UninstallSystemdUnit(units, "a.service"));
  EXPECT_FALSE(fs::exists(units + "/a.service"));
  EXPECT_FALSE(UninstallSystemdUnit(units, "a.service"));
  WriteTextFile(folder / "file", "x");
  EXPECT_THROW(InstallSystemdUnit(folder / "file", "a.service", text), EFOpenError);
}

TEST_F(VqNewsMgrSvr, InstallsAndUninstallsItsUnit) {
  std::string units = Settings.Root() + "/units";
  TDaemon install(Exe, {"--install", units});
  EXPECT_EQ(install.Wait(), 0);
  std::string unit = ReadTextFile(units + "/VqNewsSvrfrmMain.service");
  EXPECT_NE(unit.find("ExecStart=\"" + Exe + "\""), std::string::npos) << unit;
  EXPECT_NE(unit.find("Restart=on-failure"), std::string::npos);
  TDaemon uninstall(Exe, {"--uninstall", units});
  EXPECT_EQ(uninstall.Wait(), 0);
  EXPECT_FALSE(fs::exists(units + "/VqNewsSvrfrmMain.service"));
  TDaemon bad(Exe, {"--bogus"});
  EXPECT_EQ(bad.Wait(), 2);
  EXPECT_NE(bad.Errors().find("unknown option --bogus"), std::string::npos);
}

TEST_F(VqNewsMgrSvr, ServesSavesOnSigtermAndReloads) {
  news_test::MakeFixture(Settings.Root() + "/bin")->SaveData();
  std::unique_ptr<TDaemon> daemon;
  int32_t port = Start(daemon);
  ASSERT_NE(port, 0);
  TVqNewsClient client("127.0.0.1", port, 10000);
  EXPECT_EQ(client.GetMaxVqNewsID(), 4);
  EXPECT_TRUE(client.UpdateSearchItem("新的搜索"));
  daemon->Signal(SIGTERM);
  EXPECT_EQ(daemon->Wait(), 0);

  // The saved cache holds the new search, and a second start serves it.
  TVqNewsManager saved;
  saved.SetDefFile(CacheFile);
  saved.LoadData();
  EXPECT_EQ(saved.MaxSortSearchXh(), 2);
  port = Start(daemon);
  ASSERT_NE(port, 0);
  TVqNewsClient again("127.0.0.1", port, 10000);
  TVqNewsSearchList history;
  EXPECT_EQ(again.GetSearchItems(history), 2);
  EXPECT_EQ(history.Item(1)->ItemName, "新的搜索");
  EXPECT_EQ(again.GetMaxVqNewsID(), 4);
  daemon->Signal(SIGINT);
  EXPECT_EQ(daemon->Wait(), 0);
}

TEST_F(VqNewsMgrSvr, ADamagedCacheFileStartsEmpty) {
  WriteTextFile(CacheFile, "this is no cache file");
  std::unique_ptr<TDaemon> daemon;
  int32_t port = Start(daemon);
  ASSERT_NE(port, 0);
  EXPECT_EQ(TVqNewsClient("127.0.0.1", port, 10000).GetMaxVqNewsID(), 0);
  EXPECT_EQ(ReadTextFile(CacheFile + ".bad"), "this is no cache file");
  daemon->Signal(SIGTERM);
  EXPECT_EQ(daemon->Wait(), 0);
  TVqNewsManager saved;  // replaced by a sound, empty cache
  saved.SetDefFile(CacheFile);
  EXPECT_NO_THROW(saved.LoadData());
}

TEST_F(VqNewsMgrSvr, AStartThatCannotListenFails) {
  TTcpListener taken(0);
  Settings.Set("ListenPort", std::to_string(taken.Port()));
  TDaemon daemon(Exe);
  EXPECT_EQ(daemon.Wait(), 1);
  std::string errors = daemon.Errors();
  EXPECT_NE(errors.find("cannot listen on 127.0.0.1:" + std::to_string(taken.Port())),
            std::string::npos)
      << errors;
}

TEST_F(VqNewsMgrSvr, BadSettingsFailTheStart) {
  Settings.Set("THDVqNewsTime", "five");
  TDaemon daemon(Exe);
  EXPECT_EQ(daemon.Wait(), 1);
  EXPECT_NE(daemon.Errors().find("'five' is not a valid integer value"), std::string::npos);
}
