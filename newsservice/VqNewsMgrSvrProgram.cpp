#include "newsservice/VqNewsMgrSvrProgram.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>

#include "platform/files/AppPaths.h"
#include "base/core/services/LogServer.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "newsservice/SystemdUnit.h"
#include "newsservice/VqNewsService.h"
#include "newsservice/VqNewsSvrfrmMain.h"
#include "startup/Startup.h"

namespace {

constexpr const char* kUsage =
    "usage: VqNewsMgrSvr [--install [folder] | --uninstall [folder] | --help]\n"
    "  (no option)          run the news service until SIGTERM or SIGINT\n"
    "  --install [folder]   write the systemd unit (default /etc/systemd/system)\n"
    "  --uninstall [folder] remove the systemd unit\n"
    "  --unit-text [program] print the systemd unit that starts program (default: this one)\n";

std::string UnitFileName() { return std::string(TVqNewsSvrfrmMain::Name) + ".service"; }

std::string UnitText(const std::string& program) {
  return SystemdUnitText(program.empty() ? platform::ProgramFilePath() : program, TVqNewsSvrfrmMain::DisplayName);
}

int Install(const std::string& folder) {
  std::string text = UnitText({});
  std::string path = InstallSystemdUnit(folder, UnitFileName(), text);
  std::cout << "Installed " << path << "\nThen: systemctl daemon-reload && systemctl enable --now "
            << UnitFileName() << std::endl;
  return 0;
}

int Uninstall(const std::string& folder) {
  std::string unit = UnitFileName();
  if (!UninstallSystemdUnit(folder, unit)) {
    std::cout << unit << " is not installed in " << folder << std::endl;
    return 0;
  }
  std::cout << "Removed " << unit << " from " << folder << "\nThen: systemctl daemon-reload"
            << std::endl;
  return 0;
}

// Waits on its own thread for SIGTERM or SIGINT (blocked in every thread, so only this one
// takes them) and ends the main loop.
class TSignalWaiter {
public:
  explicit TSignalWaiter(std::shared_ptr<TEventLoopDispatcher> loop)
      : FThread([this, loop] {
          const timespec poll{0, 200 * 1000 * 1000};
          while (!FDone.load()) {
            if (sigtimedwait(&Signals(), nullptr, &poll) > 0) {
              loop->Quit();
              return;
            }
          }
        }) {}
  ~TSignalWaiter() {
    FDone = true;
    FThread.join();
  }
  // The signals that stop the service; blocked before any other thread starts.
  static const sigset_t& Signals() {
    static const sigset_t set = [] {
      sigset_t s;
      sigemptyset(&s);
      sigaddset(&s, SIGTERM);
      sigaddset(&s, SIGINT);
      return s;
    }();
    return set;
  }

private:
  std::atomic<bool> FDone{false};
  std::thread FThread;
};

// Each open connection costs a descriptor: the soft limit rises to the hard one, so that the
// connection limit of the settings, not the shell's default of 1024, is what holds.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

// The daemon's start-up: its log, its service class in the service container, and the main
// loop that the service's threads post to (run by the program body).
constexpr TStartupStep kVqNewsStartup[] = {
    {"log", [](TBindings& bindings) { InitLogServer("", -1, bindings); }},
    {"news service", [](TBindings&) { RegisterVqNewsService(); }},
    {"main loop",
     [](TBindings& bindings) {
       auto loop = std::make_shared<TEventLoopDispatcher>();
       bindings.Bind<BMainThreadDispatcher>(loop);
       bindings.Bind<BProcessEvents>(loop);
     }},
};

int Run() {
  pthread_sigmask(SIG_BLOCK, &TSignalWaiter::Signals(), nullptr);
  signal(SIGPIPE, SIG_IGN);  // a peer that went away is an error of that write, not the end
  RunStartup(VqNewsStartup());
  auto loop = std::dynamic_pointer_cast<TEventLoopDispatcher>(Bindings().Get<BMainThreadDispatcher>());
  struct TUninstall {
    ~TUninstall() {
      Bindings().Unbind<BProcessEvents>();
      Bindings().Unbind<BMainThreadDispatcher>();
    }
  } uninstall;

  RaiseDescriptorLimit();
  TVqNewsSvrfrmMain module;
  module.ServiceCreate();
  for (const std::string& problem : module.SettingsProblems())
    std::cerr << "VqNewsMgrSvr: " << problem << std::endl;
  if (!module.ServiceStart()) {
    std::cerr << "VqNewsMgrSvr: cannot listen on " << module.StartError() << std::endl;
    module.ServiceDestroy();
    return 1;
  }
  {
    // Every thread of the service runs before it says it listens, so that whoever waits for
    // that line finds the service whole.
    TSignalWaiter waiter(loop);
    std::cout << "VqNewsMgrSvr listening on " << module.ListenAddress() << ":"
              << module.ListenPort() << std::endl;
    for (;;) {
      try {
        loop->Run();
        break;
      } catch (const std::exception& e) {
        TLogUtils::Error("", "Run", e.what());
      }
    }
  }
  module.ServiceStop();
  module.ServiceDestroy();
  return 0;
}

}  // namespace

std::span<const TStartupStep> VqNewsStartup() { return kVqNewsStartup; }

TVqNewsCommandLine ParseVqNewsCommandLine(const std::vector<std::string>& args) {
  TVqNewsCommandLine line;
  if (args.empty()) return line;
  const std::string& option = args[0];
  if (option == "--help" || option == "-h") {
    line.Action = TVqNewsCommandLine::caHelp;
  } else if (option == "--install" || option == "--uninstall") {
    line.Action = option == "--install" ? TVqNewsCommandLine::caInstall
                                        : TVqNewsCommandLine::caUninstall;
    line.UnitFolder = args.size() > 1 ? args[1] : std::string(kSystemdUnitFolder);
    if (args.size() > 2 || line.UnitFolder.empty()) {
      line.Action = TVqNewsCommandLine::caError;
      line.Error = "bad arguments for " + option;
    }
    return line;
  } else if (option == "--unit-text") {
    line.Action = TVqNewsCommandLine::caUnitText;
    line.UnitProgram = args.size() > 1 ? args[1] : std::string();
    if (args.size() > 2 || (args.size() > 1 && args[1].empty())) {
      line.Action = TVqNewsCommandLine::caError;
      line.Error = "bad arguments for " + option;
    }
    return line;
  } else {
    line.Action = TVqNewsCommandLine::caError;
    line.Error = "unknown option " + option;
  }
  if (args.size() > 1) {
    line.Action = TVqNewsCommandLine::caError;
    line.Error = "unexpected argument " + args[1];
  }
  return line;
}

int RunVqNewsMgrSvr(int argc, char** argv) {
  TVqNewsCommandLine line = ParseVqNewsCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  try {
    switch (line.Action) {
      case TVqNewsCommandLine::caHelp:
        std::cout << kUsage;
        return 0;
      case TVqNewsCommandLine::caError:
        std::cerr << "VqNewsMgrSvr: " << line.Error << "\n" << kUsage;
        return 2;
      case TVqNewsCommandLine::caInstall:
        return Install(line.UnitFolder);
      case TVqNewsCommandLine::caUninstall:
        return Uninstall(line.UnitFolder);
      case TVqNewsCommandLine::caUnitText:
        std::cout << UnitText(line.UnitProgram);
        return 0;
      case TVqNewsCommandLine::caRun:
        return Run();
    }
  } catch (const std::exception& e) {
    std::cerr << "VqNewsMgrSvr: " << e.what() << std::endl;
    TLogUtils::Error("", "VqNewsMgrSvr", e.what());
  }
  return 1;
}
