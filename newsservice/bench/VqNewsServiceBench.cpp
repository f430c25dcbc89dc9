// Exchanges per second between the news client and the news service on the loopback address
// (one connection per exchange, as the client makes them), and the cache's search alone.
// BM_DaemonBesideRedis runs the daemon VqNewsMgrSvr as a process of its own and, in the same
// run, redis-benchmark against a redis-server on a loopback port, both with 1, 2, 8 and 16 clients
// and a new connection per request, in turns, round after round; it reports both rates (the
// median round of each), the daemon's most threads during its run
// beside their bound, and its resident memory idle and after the run (skipped when redis is
// not installed). The servers run on one half of the processors the bench may use and the
// clients on the other, the same for both sides (the label names them): run it pinned, e.g.
// `taskset -c 0-5 build/newsservice/newsservice_bench --benchmark_filter=Redis`.
// LUMTREX_BENCH_VQNEWSMGRSVR names another daemon program to run (another build's).
//   build/newsservice/newsservice_bench --benchmark_counters_tabular=true
//   build/newsservice/newsservice_bench --benchmark_filter=Redis
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "base/core/net/TcpConnection.h"
#include "testsupport/BenchRounds.h"
#include "testsupport/TestFolders.h"

#include "newsservice/NetServerBase.h"
#include "OnlineUpGrade/VqNewsClient.h"
#include "newsservice/VqNewsManager.h"
#include "newsservice/VqNewsService.h"

namespace {

constexpr int kNews = 200;

// A cache of a feed's size: 8 classifies, 24 types, 200 news.
void FillCache(TVqNewsManager& cache) {
  auto classifys = std::make_unique<TVqNewsClassifyList>();
  auto types = std::make_unique<TVqNewsTypeList>();
  for (int c = 1; c <= 8; ++c) {
    auto* classify = static_cast<TVqNewsClassifyrec*>(classifys->AddNew());
    classify->ClassifyID = c;
    classify->ClassifyName = "分类" + std::to_string(c);
    for (int t = 0; t < 3; ++t) {
      auto* type = static_cast<TVqNewsTypeRec*>(types->AddNew());
      type->ClassifyID = c;
      type->NewsTypeID = c * 10 + t;
      type->TypeName = "类型";
    }
  }
  classifys->VqNewsClassifyVer = 1;
  types->VqNewsTypeVer = 1;
  cache.ReplaceVqNewsClassifys(classifys);
  cache.ReplaceVqNewsTypes(types);
  TVqNewsList news;
  for (int i = 1; i <= kNews; ++i) {
    auto* n = static_cast<TVqNewsRec*>(news.AddNew());
    n->NewsId = i;
    n->Sort = i;
    n->ClassifyID = 1 + i % 8;
    n->NewsTypeID = n->ClassifyID * 10 + i % 3;
    n->Title = i % 7 == 0 ? "工程造价指数发布第" + std::to_string(i) + "期" : "建设工程材料价格信息";
    n->Describe = "本月各地区人工、材料、机械台班价格及造价指数的说明";
    n->NewsUrl = "http://news.example/" + std::to_string(i);
  }
  cache.AppendVqNewses(news);
}

struct TBenchService {
  TBenchService() {
    FillCache(Cache);
    Bindings().Bind<BVqNewsManager>(&Cache);
    RegisterVqNewsService();
    Server->SetActive(true);
    Port = Server->BoundPort();
  }
  TVqNewsManager Cache;
  ComPtr<TNetServerBase> Server{new TNetServerBase(0, kVqNewsServiceName)};
  int32_t Port = 0;
};

TBenchService& Service() {
  static TBenchService service;
  return service;
}

void BM_Exchange(benchmark::State& state, uint16_t cmd) {
  TVqNewsClient client("127.0.0.1", Service().Port, 10000);
  for (auto _ : state) {
    auto m = client.CreateMessage();
    m->SetCmd(cmd);
    if (cmd == vncSearchVqNewses) {
      m->SetP1(-1);
      m->SetSp2("gczj");
    } else if (cmd == vncGetLastVqNewses) {
      m->SetP1(kNews - 20);  // the panel's poll: the few newest items
    }
    if (client.SendMessage(*m) != 0) {
      state.SkipWithError("exchange failed");
      break;
    }
    benchmark::DoNotOptimize(m->Sp5().size());
  }
  state.counters["exchanges/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_Exchange, MaxNewsID, vncGetMaxVqNewsID)
    ->ThreadRange(1, 16)->UseRealTime();
BENCHMARK_CAPTURE(BM_Exchange, LastNews20, vncGetLastVqNewses)
    ->ThreadRange(1, 16)->UseRealTime();
BENCHMARK_CAPTURE(BM_Exchange, Search, vncSearchVqNewses)->ThreadRange(1, 16)->UseRealTime();

void BM_SearchInCache(benchmark::State& state) {
  TVqNewsManager& cache = Service().Cache;
  for (auto _ : state) {
    TVqNewsList found;
    int32_t unviewed = 0;
    benchmark::DoNotOptimize(cache.SearchVqNewses("", -1, "gczj", found, unviewed));
  }
  state.SetItemsProcessed(state.iterations() * kNews);
}
BENCHMARK(BM_SearchInCache);

// -- The daemon beside redis ---------------------------------------------------------------------

extern "C" char** environ;

// Below the 28,000 or so ephemeral ports of the loopback: each side's run uses a port of its
// own, so no connection waits for a port still in TIME_WAIT and the rates compare the servers.
constexpr int kRequests = 20000;
// The daemon's threads besides the workers: main, signal waiter, refresh thread, the server's
// watcher of busy workers.
constexpr int kDaemonFixedThreads = 4;

// The processors this process may run on, in two halves: the servers (the daemon, redis-server)
// run on the first, their clients (this process's client threads, redis-benchmark) on the
// second, the same for both sides, so that neither side's clients take the processors of its
// server and both meet the same machine. One processor alone serves both.
struct TCpuSplit {
  cpu_set_t Servers;
  cpu_set_t Clients;
  std::string Text;  // "servers 0-2, clients 3-5"
};

std::string CpuListText(const std::vector<int>& cpus) {
  std::string text;
  for (size_t i = 0; i < cpus.size();) {
    size_t j = i;
    while (j + 1 < cpus.size() && cpus[j + 1] == cpus[j] + 1) ++j;
    if (!text.empty()) text += ",";
    text += std::to_string(cpus[i]) + (j > i ? "-" + std::to_string(cpus[j]) : "");
    i = j + 1;
  }
  return text;
}

const TCpuSplit& CpuSplit() {
  static const TCpuSplit split = [] {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
    const size_t servers = std::max<size_t>(1, (cpus.size() + 1) / 2);
    std::vector<int> first(cpus.begin(), cpus.begin() + std::min(servers, cpus.size()));
    std::vector<int> second(cpus.begin() + std::min(servers, cpus.size()), cpus.end());
    if (second.empty()) second = first;
    TCpuSplit s;
    CPU_ZERO(&s.Servers);
    CPU_ZERO(&s.Clients);
    for (int c : first) CPU_SET(c, &s.Servers);
    for (int c : second) CPU_SET(c, &s.Clients);
    s.Text = "servers " + CpuListText(first) + ", clients " + CpuListText(second);
    return s;
  }();
  return split;
}

// Runs the calling thread on `cpus` from now on.
void PinThisThread(const cpu_set_t& cpus) { pthread_setaffinity_np(pthread_self(), sizeof cpus, &cpus); }

// A child process with its standard output in a pipe, on the processors `cpus` (all of this
// process's when none are given).
struct TChild {
  pid_t Pid = 0;
  int Out = -1;
  TChild(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
         const cpu_set_t* cpus = nullptr) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> argStore(args), envStore(env);
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    // A child starts on the processors of the thread that makes it.
    cpu_set_t own;
    CPU_ZERO(&own);
    pthread_getaffinity_np(pthread_self(), sizeof own, &own);
    if (cpus) PinThisThread(*cpus);
    if (posix_spawnp(&Pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) Pid = 0;
    if (cpus) PinThisThread(own);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    Out = pipeFds[0];
  }
  ~TChild() {
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      waitpid(Pid, nullptr, 0);
    }
    if (Out >= 0) close(Out);
  }
  std::string ReadLine() {
    std::string line;
    char c;
    while (read(Out, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  std::string ReadAll() {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(Out, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
  }
};

int64_t ProcStatus(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  return -1;
}

uint16_t FreePort() {
  TTcpListener probe(0);
  return probe.Port();
}

// The higher of redis-benchmark's PING rates ("PING_INLINE: 123.45 requests per second").
double RedisPingRate(uint16_t port, int clients, int requests) {
  TChild bench({"redis-benchmark", "-q", "-n", std::to_string(requests), "-k", "0", "-c",
                std::to_string(clients), "-t", "ping", "-p", std::to_string(port)},
               {}, &CpuSplit().Clients);
  std::string text = bench.ReadAll();
  double best = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line, '\n');) {
    size_t cr = line.rfind('\r');
    if (cr != std::string::npos) line = line.substr(cr + 1);
    size_t colon = line.find("PING");
    if (colon == std::string::npos || (colon = line.find(": ", colon)) == std::string::npos)
      continue;
    best = std::max(best, std::atof(line.c_str() + colon + 2));
  }
  return best;
}

using testing_support::MedianOf;

// The daemon's rate over `requests` new connections from `clientCount` client threads;
// `failed` counts the exchanges that failed.
double DaemonRate(int32_t port, int clientCount, int requests, std::atomic<int>& failed) {
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < clientCount; ++c)
    clients.emplace_back([&, c] {
      PinThisThread(CpuSplit().Clients);
      TVqNewsClient client("127.0.0.1", port, 10000);
      for (int i = c; i < requests; i += clientCount) {
        auto m = client.CreateMessage();
        m->SetCmd(vncGetMaxVqNewsID);
        if (client.SendMessage(*m) != 0) ++failed;
      }
    });
  for (auto& c : clients) c.join();
  return requests / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both servers run side by side; each iteration is kRounds rounds of kRequests / kRounds
// requests to each, the daemon first in even rounds and redis first in odd ones, so that both
// meet the same state of a shared machine. The rates are the median rounds of each side.
void BM_DaemonBesideRedis(benchmark::State& state) {
  const int clientCount = static_cast<int>(state.range(0));
  if (system("command -v redis-server >/dev/null && command -v redis-benchmark >/dev/null") != 0) {
    state.SkipWithError("redis-server or redis-benchmark is not installed");
    return;
  }
  constexpr int kRounds = 5;
  constexpr int kRoundRequests = kRequests / kRounds;
  testing_support::TempFolder root;
  std::filesystem::create_directories(root / "bin");
  std::filesystem::create_directories(root / "machine");
  // Another build's daemon may be named for a comparison of two builds.
  const char* daemonPath = std::getenv("LUMTREX_BENCH_VQNEWSMGRSVR");
  std::filesystem::copy_file(daemonPath && *daemonPath ? daemonPath : VQNEWSMGRSVR_PATH,
                             root / "bin/VqNewsMgrSvr");
  // The daemon's default workers: one per processor it runs on, as the servers' half gives it.
  testing_support::WriteTextFile(root / "machine/registry.conf",
                                 "[Software\\Velmoran\\VqNewsMgrsvr\\System]\n\"ListenPort\"=sz:\"0\"\n");
  const int daemonWorkers = std::clamp(CPU_COUNT(&CpuSplit().Servers), 1, 8);
  for (auto _ : state) {
    TChild daemon({root / "bin/VqNewsMgrSvr"},
                  {"XDG_CONFIG_HOME=" + (root / "config"), "XDG_STATE_HOME=" + (root / "state"),
                   "XDG_DATA_HOME=" + (root / "data"), "XDG_CACHE_HOME=" + (root / "cache"),
                   "VELMORAN_MACHINE_DIR=" + (root / "machine")},
                  &CpuSplit().Servers);
    std::string line = daemon.ReadLine();
    size_t colon = line.rfind(':');
    if (colon == std::string::npos) {
      state.SkipWithError(("the daemon did not start: " + line).c_str());
      return;
    }
    int32_t port = std::stoi(line.substr(colon + 1));
    TVqNewsClient(("127.0.0.1"), port, 10000).GetMaxVqNewsID();
    const int64_t idleKb = ProcStatus(daemon.Pid, "VmRSS");

    uint16_t redisPort = FreePort();
    TChild redis({"redis-server", "--port", std::to_string(redisPort), "--bind", "127.0.0.1",
                  "--save", "", "--appendonly", "no", "--daemonize", "no"},
                 {}, &CpuSplit().Servers);
    for (int i = 0; i < 100; ++i) {  // until it listens
      try {
        TTcpConnection::Connect("127.0.0.1", redisPort, 100);
        break;
      } catch (const std::exception&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }

    std::atomic<bool> running{true};
    std::atomic<int64_t> mostThreads{0};
    std::thread watch([&] {
      while (running) {
        mostThreads = std::max(mostThreads.load(), ProcStatus(daemon.Pid, "Threads"));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    std::atomic<int> failed{0};
    std::vector<double> newsRates, redisRates;
    for (int round = 0; round < kRounds; ++round) {
      if (round % 2 == 0) {
        newsRates.push_back(DaemonRate(port, clientCount, kRoundRequests, failed));
        redisRates.push_back(RedisPingRate(redisPort, clientCount, kRoundRequests));
      } else {
        redisRates.push_back(RedisPingRate(redisPort, clientCount, kRoundRequests));
        newsRates.push_back(DaemonRate(port, clientCount, kRoundRequests, failed));
      }
    }
    running = false;
    watch.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int64_t afterKb = ProcStatus(daemon.Pid, "VmRSS");

    double newsRate = MedianOf(newsRates), redisRate = MedianOf(redisRates);
    state.counters["news/s"] = newsRate;
    state.counters["redis/s"] = redisRate;
    state.counters["ratio"] = redisRate > 0 ? newsRate / redisRate : 0;
    state.counters["failed"] = failed.load();
    state.counters["threads_max"] = double(mostThreads.load());
    state.counters["threads_bound"] = daemonWorkers + kDaemonFixedThreads;
    state.counters["rss_idle_KiB"] = double(idleKb);
    state.counters["rss_after_KiB"] = double(afterKb);
    state.counters["rss_x_idle"] = idleKb > 0 ? double(afterKb) / double(idleKb) : 0;
    state.SetLabel(CpuSplit().Text);
  }
}
BENCHMARK(BM_DaemonBesideRedis)->ArgName("clients")->Arg(1)->Arg(2)->Arg(8)->Arg(16)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
