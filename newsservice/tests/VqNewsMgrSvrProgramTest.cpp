/*
 * Tests the news daemon from outside, as a separate process, together with its command line parser
 * and its systemd unit functions. The fixture copies the program into a temporary folder and
 * stores its settings; Start launches it and takes the port from its first output line. A test
 * then talks to it with the news client over TCP, ends it with a signal, and looks at the exit
 * code, the error output and the files left behind. The order is fixed: signal first, then Wait,
 * then Output or Errors, because those read up to the end of the pipes. The last test floods the
 * daemon with compressed requests and measures its memory and threads.
 */
#include "newsservice/VqNewsMgrSvrProgram.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "newsservice/tests/NewsFixture.h"
#include "newsservice/SystemdUnit.h"
#include "base/core/net/CmdMessage.h"
#include "base/core/net/IOHandlerStream.h"
#include "base/core/net/TcpConnection.h"
#include "OnlineUpGrade/VqNewsClient.h"
#include "platform/settings/Registry.h"
#include "testsupport/HungLimit.h"

// Handed to posix_spawn, so the daemon sees the environment the test process has at that moment.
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
    // In the child the write ends become descriptors 1 and 2. Its copies of the read ends are
    // closed, as only the parent reads.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    // By convention the first argument is the program itself.
    args.insert(args.begin(), exe);
    // The pointers refer to the strings in `args`, which must not be changed or moved until the
    // spawn is done. The null pointer marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&FPid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its write ends. While one stays open the pipe has no end of file, and
    // Wait would time out even after the daemon had ended.
    close(out[1]);
    close(err[1]);
    FOut = out[0];
    FErr = err[0];
  }
  ~TDaemon() {
    // After Wait FPid is 0 and nothing is killed here, so a process ID that the system may have
    // given to another process is not hit. A daemon still running, for example after a failed
    // ASSERT, is killed and reaped.
    if (FPid > 0) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
    close(FOut);
    close(FErr);
  }

  // The next line of standard output; empty at its end or when the daemon is taken for hung.
  std::string ReadLine() {
    std::string line;
    char c;
    // Reads byte by byte so that nothing behind the line break is taken from the pipe; the rest is
    // left for the next ReadLine or for Wait.
    while (Readable(FOut) && read(FOut, &c, 1) == 1) {
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }
  // Call it before Wait only: afterwards FPid is 0, and kill with 0 signals the caller's whole
  // process group.
  void Signal(int sig) { kill(FPid, sig); }
  pid_t Pid() const { return FPid; }
  // Waits for the end (standard output closes first) and returns the exit code; -1 when it
  // was taken for hung or ended by a signal.
  int Wait() {
    char buffer[256];
    // Starts non-zero so that a timeout before the first read counts as hung. Only a read that
    // returns 0, the end of the output, counts as a proper end.
    ssize_t n = 1;
    while (Readable(FOut) && (n = read(FOut, buffer, sizeof buffer)) > 0) FOutput.append(buffer, n);
    if (n != 0) {
      ADD_FAILURE() << "the daemon did not end";
      kill(FPid, SIGKILL);
    }
    // Blocks until the process is gone, which after the SIGKILL above is soon. The status also has
    // to be collected to leave no zombie.
    int status = 0;
    waitpid(FPid, &status, 0);
    FPid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // What was written to standard output after the lines read (after Wait).
  const std::string& Output() const { return FOutput; }
  // Everything written to standard error (after Wait).
  std::string Errors() {
    // Empties the pipe, so a second call returns nothing; keep the text if it is needed twice.
    std::string text;
    char buffer[256];
    ssize_t n;
    while (Readable(FErr) && (n = read(FErr, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }

private:
  // poll also returns 1 when the other side has closed, so the end of the output counts as
  // readable and the read after it returns 0. A timeout gives 0 and an error -1, both taken as not
  // readable.
  static bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, testing_support::kHungAfterMs) == 1;
  }
  pid_t FPid = 0;
  int FOut = -1, FErr = -1;
  std::string FOutput;
};

// A number of the process's /proc status ("VmRSS", "VmHWM" in KiB, "Threads"); -1 when absent.
int64_t ProcStatus(pid_t pid, const std::string& field) {
  std::string status = ReadTextFile("/proc/" + std::to_string(pid) + "/status");
  // The line break in front keeps a field from matching inside another name; the first line of the
  // file can therefore not be looked up. The 2 added below skips that line break and the colon.
  // From "VmRSS:   1234 kB" stoll skips the blanks and stops at the unit, giving 1234.
  size_t at = status.find("\n" + field + ":");
  if (at == std::string::npos) return -1;
  return std::stoll(status.substr(at + field.size() + 2));
}

// A zlib stream of `size` zero bytes at the best compression: about a thousandth of the size.
std::string ZeroBomb(int64_t size) {
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
  std::vector<unsigned char> zeros(1 << 20, 0), out(1 << 20);
  std::string result;
  // One pass per MiB: 1 GiB takes 1024 passes, and the last, with exactly 1 MiB left, is the one
  // that finishes the stream. The condition includes 0 so that an empty input still gets its
  // finishing pass.
  for (int64_t left = size; left >= 0; left -= static_cast<int64_t>(zeros.size())) {
    z.next_in = zeros.data();
    z.avail_in = static_cast<uInt>(std::min<int64_t>(left, zeros.size()));
    int flush = left <= static_cast<int64_t>(zeros.size()) ? Z_FINISH : Z_NO_FLUSH;
    // A completely filled output buffer may mean that more is waiting, so deflate is called again
    // until it leaves room.
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      result.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (flush == Z_FINISH) break;
  }
  deflateEnd(&z);
  return result;
}

// The daemon's own copy in a temporary folder, which is then its program folder and work
// folder: its cache file and logs go there. Settings in temporary user and machine folders.
class VqNewsMgrSvr : public ::testing::Test {
protected:
  void SetUp() override {
    Exe = Settings.Root() + "/bin/VqNewsMgrSvr";
    fs::create_directories(Settings.Root() + "/bin");
    fs::copy_file(VQNEWSMGRSVR_PATH, Exe);
    CacheFile = Settings.Root() + "/bin/vqNewsManager.DTA";
    // Port 0 lets the system choose a free port, so the tests do not collide with other programs.
    // Start learns the real one from the daemon's output.
    Settings.Set("ListenPort", "0");
  }
  // Starts the daemon and returns its port; 0 when it did not come up.
  int32_t Start(std::unique_ptr<TDaemon>& daemon) {
    // The new process is running before the old TDaemon is destroyed. A caller that reuses the
    // pointer must have waited for the old daemon, or the new one finds the folder in use and
    // exits.
    daemon = std::make_unique<TDaemon>(Exe);
    // The line doubles as the sign that the daemon accepts connections, so no retry or pause is
    // needed before the first client.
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
  // An omitted folder means /etc/systemd/system, but an empty one is an error and does not fall
  // back to it. With one argument too many the action becomes caError while the first argument is
  // still stored, as the "a" in the expected folder or program shows.
  struct Case {
    std::vector<std::string> args;
    A::TAction action;
    std::string folder;
    std::string program = {};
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
      {{"--unit-text"}, A::caUnitText, ""},
      {{"--unit-text", "/opt/lumtrex/bin/VqNewsMgrSvr"}, A::caUnitText, "", "/opt/lumtrex/bin/VqNewsMgrSvr"},
      {{"--unit-text", ""}, A::caError, ""},
      {{"--unit-text", "a", "b"}, A::caError, "", "a"},
  };
  for (const Case& c : cases) {
    TVqNewsCommandLine line = ParseVqNewsCommandLine(c.args);
    EXPECT_EQ(line.Action, c.action) << ::testing::PrintToString(c.args);
    EXPECT_EQ(line.UnitFolder, c.folder) << ::testing::PrintToString(c.args);
    EXPECT_EQ(line.UnitProgram, c.program) << ::testing::PrintToString(c.args);
    // An error text is present exactly when the action is caError.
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
  // A percent sign starts a specifier in a unit file and is doubled; quotes and backslashes get a
  // backslash, as the path stands in quotes.
  EXPECT_NE(SystemdUnitText("/x/100%\"a\\b", "d").find("ExecStart=\"/x/100%%\\\"a\\\\b\""),
            std::string::npos);

  std::string units = folder / "units";
  // The folder does not exist yet, so the installation creates it.
  EXPECT_EQ(InstallSystemdUnit(units, "a.service", text), units + "/a.service");
  EXPECT_EQ(ReadTextFile(units + "/a.service"), text);
  EXPECT_TRUE(UninstallSystemdUnit(units, "a.service"));
  EXPECT_FALSE(fs::exists(units + "/a.service"));
  // Removing a unit that is not there is reported as false, not raised.
  EXPECT_FALSE(UninstallSystemdUnit(units, "a.service"));
  // A plain file stands where the folder should be, so the unit cannot be created below it.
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
  // The unit text the installation writes names the program it is given.
  TDaemon text(Exe, {"--unit-text", "/opt/lumtrex/bin/VqNewsMgrSvr"});
  EXPECT_EQ(text.Wait(), 0);
  EXPECT_EQ(text.Output(), SystemdUnitText("/opt/lumtrex/bin/VqNewsMgrSvr", "墨岚软件-新闻服务程序"));
  TDaemon bad(Exe, {"--bogus"});
  // A wrong command line exits with 2, unlike a failed start, which exits with 1.
  EXPECT_EQ(bad.Wait(), 2);
  EXPECT_NE(bad.Errors().find("unknown option --bogus"), std::string::npos);
}

TEST_F(VqNewsMgrSvr, ServesSavesOnSigtermAndReloads) {
  // The cache file has to lie in the program folder before the start, because the daemon loads it
  // when it comes up.
  news_test::MakeFixture(Settings.Root() + "/bin")->SaveData();
  std::unique_ptr<TDaemon> daemon;
  int32_t port = Start(daemon);
  ASSERT_NE(port, 0);
  TVqNewsClient client("127.0.0.1", port, testing_support::kHungAfterMs);
  EXPECT_EQ(client.GetMaxVqNewsID(), 4);
  EXPECT_TRUE(client.UpdateSearchItem("新的搜索"));
  daemon->Signal(SIGTERM);
  EXPECT_EQ(daemon->Wait(), 0);

  // The saved cache holds the new search, and a second start serves it.
  TVqNewsManager saved;
  saved.SetDefFile(CacheFile);
  saved.LoadData();
  // The fixture holds one search with the number 1, so the new one gets 2.
  EXPECT_EQ(saved.MaxSortSearchXh(), 2);
  port = Start(daemon);
  ASSERT_NE(port, 0);
  TVqNewsClient again("127.0.0.1", port, testing_support::kHungAfterMs);
  TVqNewsSearchList history;
  EXPECT_EQ(again.GetSearchItems(history), 2);
  EXPECT_EQ(history.Item(1)->ItemName, "新的搜索");
  EXPECT_EQ(again.GetMaxVqNewsID(), 4);
  // SIGINT ends the daemon in the same orderly way as SIGTERM, with exit code 0.
  daemon->Signal(SIGINT);
  EXPECT_EQ(daemon->Wait(), 0);
}

TEST_F(VqNewsMgrSvr, ADamagedCacheFileStartsEmpty) {
  WriteTextFile(CacheFile, "this is no cache file");
  std::unique_ptr<TDaemon> daemon;
  int32_t port = Start(daemon);
  ASSERT_NE(port, 0);
  EXPECT_EQ(TVqNewsClient("127.0.0.1", port, testing_support::kHungAfterMs).GetMaxVqNewsID(), 0);
  // The unreadable content is kept under a second name before an empty cache takes its place, so
  // nothing is lost to the later save.
  EXPECT_EQ(ReadTextFile(CacheFile + ".bad"), "this is no cache file");
  daemon->Signal(SIGTERM);
  EXPECT_EQ(daemon->Wait(), 0);
  TVqNewsManager saved;  // replaced by a sound, empty cache
  saved.SetDefFile(CacheFile);
  EXPECT_NO_THROW(saved.LoadData());
}

// An installed daemon whose program folder its user cannot write (run in a child process
// without root's rights) works in its per-user data folder, creating it at the first start.
TEST_F(VqNewsMgrSvr, AReadOnlyProgramFolderSendsTheCacheToTheUsersDataFolder) {
  const std::string bin = Settings.Root() + "/bin";
  // Takes away write permission for the program folder; it is given back at the end so that the
  // temporary folder can be removed.
  ASSERT_EQ(::chmod(bin.c_str(), 0555), 0);
  for (const char* folder : {"/config", "/data", "/state", "/cache"}) {
    fs::create_directories(Settings.Root() + folder);
    // The child may run as another user, who must be able to create folders in here.
    ASSERT_EQ(::chmod((Settings.Root() + folder).c_str(), 0777), 0);
  }
  const std::string work = Settings.Root() + "/data/Velmoran/VqNewsMgrSvr";
  // The block runs in a child process because giving up root cannot be undone in the test program.
  // Root would also ignore the read-only mode, so without the change of user the case would not
  // arise. Exit code 3 means the user could not be changed, 4 that the daemon did not come up, and
  // 5 that it ended badly.
  EXPECT_EXIT(
      {
        if (::getuid() == 0 && ::setuid(65534) != 0) std::_Exit(3);
        TDaemon daemon(Exe);
        std::string line = daemon.ReadLine();
        if (line.rfind("VqNewsMgrSvr listening on ", 0) != 0) {
          std::fprintf(stderr, "%s|%s", line.c_str(), daemon.Errors().c_str());
          std::_Exit(4);
        }
        daemon.Signal(SIGTERM);
        if (daemon.Wait() != 0) std::_Exit(5);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::is_regular_file(work + "/vqNewsManager.DTA"));
  EXPECT_FALSE(fs::exists(CacheFile));
  ::chmod(bin.c_str(), 0755);
}

TEST_F(VqNewsMgrSvr, AStartThatCannotListenFails) {
  // Holds the port for the whole test, so the daemon's attempt to listen on it must fail.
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
  // A value that is no number stops the start, whereas a number out of range only leads to the
  // default. The message names the setting, its file and the text found.
  Settings.Set("THDVqNewsTime", "five");
  TDaemon daemon(Exe);
  EXPECT_EQ(daemon.Wait(), 1);
  const std::string errors = daemon.Errors();
  EXPECT_NE(errors.find("THDVqNewsTime in " + platform::RegistryStoreFile(platform::RegHive::LocalMachine) +
                        ": 'five' is not a whole number"),
            std::string::npos)
      << errors;
}

TEST_F(VqNewsMgrSvr, ASecondServiceOnTheSameFolderExitsWithTheReason) {
  // A temporary file of an interrupted save, which the next start is expected to clear away.
  WriteTextFile(CacheFile + ".~999_0", "a save killed half-way");
  std::unique_ptr<TDaemon> first;
  int32_t port = Start(first);
  ASSERT_NE(port, 0);
  EXPECT_FALSE(fs::exists(CacheFile + ".~999_0"));  // removed at start
  TDaemon second(Exe);
  EXPECT_EQ(second.Wait(), 1);
  std::string errors = second.Errors();
  // The second daemon names the process that holds the folder. It must end by itself: no signal is
  // sent to it.
  EXPECT_NE(errors.find("is in use by another news service (process " +
                        std::to_string(first->Pid()) + ")"),
            std::string::npos)
      << errors;
  EXPECT_EQ(TVqNewsClient("127.0.0.1", port, testing_support::kHungAfterMs).GetMaxVqNewsID(), 0);  // still serving
  first->Signal(SIGTERM);
  EXPECT_EQ(first->Wait(), 0);
}

TEST_F(VqNewsMgrSvr, SettingsOutOfRangeAreReportedAndTheDefaultsUsed) {
  Settings.Set("MaxConnections", "-5");
  std::unique_ptr<TDaemon> daemon;
  int32_t port = Start(daemon);
  ASSERT_NE(port, 0);
  EXPECT_EQ(TVqNewsClient("127.0.0.1", port, testing_support::kHungAfterMs).GetMaxVqNewsID(), 0);
  daemon->Signal(SIGTERM);
  EXPECT_EQ(daemon->Wait(), 0);
  // Errors reads to the end of the pipe, so it is asked only after Wait.
  EXPECT_NE(daemon->Errors().find("Setting \"MaxConnections\" = -5 is out of range"),
            std::string::npos);
}

// 64 requests at once whose bodies inflate towards 1 GiB each: every one is refused once it
// passes MaxMsgLen, the daemon's memory stays within 64 x MaxMsgLen of its idle figure, and
// its thread count does not grow.
TEST_F(VqNewsMgrSvr, InflatingRequestsAreRefusedWithinBoundedMemory) {
  // Four workers for 64 requests, so most of them have to wait their turn.
  Settings.Set("WorkerThreads", "4");
  static const std::string bomb = ZeroBomb(int64_t{1} << 30);
  // Makes sure the compressed body itself stays under 4 MiB; the refusal then comes from the
  // inflated size, not from the length in the head.
  ASSERT_LT(bomb.size(), size_t{4} << 20);
  // The head is zeroed first, and MsgLen holds the compressed length, since those are the bytes
  // that follow on the wire.
  TcpHead head{};
  head.CompressType = 1;
  head.MsgLen = static_cast<int32_t>(bomb.size());
  std::string request(reinterpret_cast<const char*>(&head), sizeof head);
  request += bomb;

  std::unique_ptr<TDaemon> daemon;
  int32_t port = Start(daemon);
  ASSERT_NE(port, 0);
  // One answered request comes before the measurements, so the idle figures belong to a daemon
  // that is fully up and has served a client.
  ASSERT_EQ(TVqNewsClient("127.0.0.1", port, testing_support::kHungAfterMs).GetMaxVqNewsID(), 0);
  const pid_t pid = daemon->Pid();
  const int64_t idleKb = ProcStatus(pid, "VmRSS");
  const int64_t idleThreads = ProcStatus(pid, "Threads");
  ASSERT_GT(idleKb, 0);

  std::atomic<bool> done{false};
  std::atomic<int64_t> mostThreads{0};
  std::thread watch([&] {
    while (!done) {
      // Only the watcher writes mostThreads, so reading the old value and storing the larger one
      // loses no update.
      mostThreads = std::max(mostThreads.load(), ProcStatus(pid, "Threads"));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  // A sender that raises fails the test; the watcher must still be stopped, or the whole
  // test program aborts.
  struct TStopWatch {
    // Declared after the thread, so it is destroyed first, while the thread can still be joined; a
    // std::thread destroyed unjoined ends the program. On the normal path the join below has
    // already happened, hence the joinable check.
    std::atomic<bool>& Done;
    std::thread& Watch;
    ~TStopWatch() {
      Done = true;
      if (Watch.joinable()) Watch.join();
    }
  } stopWatch{done, watch};
  // Each async call gets a thread of its own, so the requests overlap. An exception in a sender is
  // kept in its future and raised again by get.
  std::vector<std::future<int32_t>> senders;
  for (int i = 0; i < 64; ++i)
    senders.push_back(std::async(std::launch::async, [&] {
      auto socket = TTcpConnection::Connect("127.0.0.1", static_cast<uint16_t>(port), testing_support::kHungAfterMs);
      socket->SetTimeout(30000);
      socket->WriteAll(request.data(), request.size());
      TCmdMessage reply;
      TIOHandlerStream in(*socket);
      reply.LoadResFromStream(in);
      return reply.ResCode();
    }));
  for (auto& s : senders) EXPECT_EQ(s.get(), -1);
  done = true;
  watch.join();

  // VmHWM is the highest resident size since the start, kept by the kernel, so memory needs no
  // sampling as the thread count does. The limit below is 64 x 4096 KiB, or 256 MiB, above the
  // idle figure, where full inflation would need 64 GiB.
  const int64_t peakKb = ProcStatus(pid, "VmHWM");
  RecordProperty("idle_KiB", std::to_string(idleKb));
  RecordProperty("peak_KiB", std::to_string(peakKb));
  RecordProperty("threads_idle", std::to_string(idleThreads));
  RecordProperty("threads_most", std::to_string(mostThreads.load()));
#ifndef __SANITIZE_ADDRESS__
  // The address sanitizer keeps freed memory in quarantine, so the peak says nothing there.
  EXPECT_LT(peakKb, idleKb + 64 * 4096) << "idle " << idleKb << " KiB";
#endif
  EXPECT_LE(mostThreads.load(), idleThreads);
  // The daemon must still answer after the flood, not merely have survived it.
  EXPECT_EQ(TVqNewsClient("127.0.0.1", port, testing_support::kHungAfterMs).GetMaxVqNewsID(), 0);
  daemon->Signal(SIGTERM);
  EXPECT_EQ(daemon->Wait(), 0);
}
