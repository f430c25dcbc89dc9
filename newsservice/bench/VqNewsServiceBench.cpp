// Exchanges per second between the news client and the news service on the loopback address
// (one connection per exchange, as the client makes them), and the cache's search alone.
// BM_DaemonBesideRedis runs the daemon VqNewsMgrSvr as a process of its own and, in the same
// run, a redis-server answering PING on a loopback port, both driven by the same client loop
// with 1, 2, 8 and 16 clients and a new connection per request, in turns, round after round;
// it reports both rates (the median round of each), each server's processor time per request,
// the daemon's most threads during its run beside their bound, and its resident memory idle
// and after the run (skipped when redis is not installed). The servers run on one half of the
// processors the bench may use and the clients on the other, the same for both sides (the
// label names them): run it pinned, e.g.
// `taskset -c 0-5 build/newsservice/newsservice_bench --benchmark_filter=Redis`.
// LUMTREX_BENCH_VQNEWSMGRSVR names another daemon program to run (another build's).
//   build/newsservice/newsservice_bench --benchmark_counters_tabular=true
//   build/newsservice/newsservice_bench --benchmark_filter=Redis
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "base/core/net/CmdMessage.h"
#include "base/core/net/TcpConnection.h"
#include "base/core/streams/MemoryStreams.h"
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
constexpr int kRequests = 27000;
// The daemon's threads besides the workers: main, signal waiter, refresh thread, the server's
// watcher of busy workers.
constexpr int kDaemonFixedThreads = 4;

// The processors this process may run on, in two halves: the servers (the daemon, redis-server)
// run on the first, their clients (this process's client loop, the same for both) on the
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

// One client program for both servers, so that the rates compare the servers and not two
// clients: `clientCount` connections at once on one thread with epoll, as redis-benchmark
// drives redis, each connecting, sending `request`, reading until `replyLength` finds the
// reply whole, closing (the client closes first) and starting over with a new connection,
// until `requests` replies have come. `replyLength` gives the length of the whole reply from
// the bytes that have arrived, or 0 while it cannot tell yet. `failed` counts the exchanges
// that failed (refused, closed early, or no progress for 10 s).
using TReplyLength = size_t (*)(std::string_view arrived);

double ClientLoopRate(uint16_t port, int clientCount, int requests, std::string_view request,
                      TReplyLength replyLength, std::atomic<int>& failed) {
  struct TSlot {
    int Fd = -1;
    size_t Sent = 0;
    std::string Reply;
  };
  const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll < 0) {
    failed += requests;
    return 0;
  }
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(port);
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<TSlot> slots(static_cast<size_t>(std::max(clientCount, 1)));
  int started = 0, done = 0;
  auto finish = [&](TSlot& slot, bool ok) {
    ::close(slot.Fd);  // leaves the epoll set with it
    slot.Fd = -1;
    ++done;
    if (!ok) ++failed;
  };
  // A new connection in `slot`, while requests are left to make.
  auto connect = [&](size_t index) {
    TSlot& slot = slots[index];
    while (slot.Fd < 0 && started < requests) {
      ++started;
      slot.Sent = 0;
      slot.Reply.clear();
      slot.Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      int one = 1;
      ::setsockopt(slot.Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      epoll_event event{};
      event.events = EPOLLIN | EPOLLOUT | EPOLLET;
      event.data.u64 = index;
      if ((::connect(slot.Fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0 &&
           errno != EINPROGRESS) ||
          ::epoll_ctl(epoll, EPOLL_CTL_ADD, slot.Fd, &event) != 0)
        finish(slot, false);
    }
  };
  auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < slots.size(); ++i) connect(i);
  std::vector<epoll_event> events(slots.size());
  char buffer[4096];
  while (done < requests) {
    int n = ::epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 10000);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {  // no progress: the rest fail
      for (TSlot& slot : slots)
        if (slot.Fd >= 0) finish(slot, false);
      failed += requests - started;
      done += requests - started;
      break;
    }
    for (int e = 0; e < n; ++e) {
      const size_t index = events[e].data.u64;
      TSlot& slot = slots[index];
      if (slot.Fd < 0) continue;
      bool ok = true, whole = false;
      if (slot.Sent < request.size() && (events[e].events & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
        ssize_t sent = ::send(slot.Fd, request.data() + slot.Sent, request.size() - slot.Sent,
                              MSG_NOSIGNAL);
        if (sent > 0) slot.Sent += static_cast<size_t>(sent);
        else if (errno != EAGAIN) ok = false;
      }
      if (ok && slot.Sent == request.size() &&
          (events[e].events & (EPOLLIN | EPOLLERR | EPOLLHUP))) {
        for (;;) {
          ssize_t got = ::recv(slot.Fd, buffer, sizeof buffer, 0);
          if (got > 0) {
            slot.Reply.append(buffer, static_cast<size_t>(got));
            size_t length = replyLength(slot.Reply);
            if (length > 0 && slot.Reply.size() >= length) {
              whole = true;
              break;
            }
          } else {
            if (got == 0 || errno != EAGAIN) ok = false;
            break;
          }
        }
      }
      if (!ok || whole) {
        finish(slot, ok);
        connect(index);
      }
    }
  }
  ::close(epoll);
  return requests / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The daemon's reply: its head, which tells the body's length, and the body.
size_t NewsReplyLength(std::string_view arrived) {
  if (arrived.size() < sizeof(TcpHead)) return 0;
  TcpHead head;
  std::memcpy(&head, arrived.data(), sizeof head);
  return sizeof head + static_cast<size_t>(std::max(head.MsgLen, 0));
}

// redis's reply to PING: one line.
size_t RedisReplyLength(std::string_view arrived) {
  size_t end = arrived.find("\r\n");
  return end == std::string_view::npos ? 0 : end + 2;
}

// The bytes TVqNewsClient sends for GetMaxVqNewsID, the panel's poll.
std::string NewsRequest() {
  TVqNewsClient client("127.0.0.1", 0, 10000);
  auto m = client.CreateMessage();
  m->SetCmd(vncGetMaxVqNewsID);
  m->SetUTag(client.DTag());
  m->SetDesKey(client.DesKey());
  m->SetEnCodeType(static_cast<uint16_t>(client.EnCodeType()));
  m->SetCompressType(static_cast<uint16_t>(client.CompressType()));
  TMemoryStream bytes;
  m->SaveCmdToStream(bytes);
  return std::string(reinterpret_cast<const char*>(bytes.Memory()),
                     static_cast<size_t>(bytes.Size()));
}

// The rate of one side: its clients' loop runs on the clients' processors.
double SideRate(uint16_t port, int clientCount, int requests, std::string_view request,
                TReplyLength replyLength, std::atomic<int>& failed) {
  double rate = 0;
  std::thread clients([&] {
    PinThisThread(CpuSplit().Clients);
    rate = ClientLoopRate(port, clientCount, requests, request, replyLength, failed);
  });
  clients.join();
  return rate;
}

using testing_support::MedianOf;
// The processor time `pid` has used so far, in seconds (the system counts it in ticks of
// 1/100 s or so, so it tells apart only runs of some seconds).
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(in, text);
  size_t end = text.rfind(')');
  if (end == std::string::npos) return 0;
  std::istringstream fields(text.substr(end + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i == 14 || i == 15) ticks += std::atof(field.c_str());  // utime, stime
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Both servers run side by side; each iteration is kRounds rounds of kRequests / kRounds
// requests to each, the daemon first in even rounds and redis first in odd ones, so that both
// meet the same state of a shared machine. The rates are the median rounds of each side.
void BM_DaemonBesideRedis(benchmark::State& state) {
  const int clientCount = static_cast<int>(state.range(0));
  if (system("command -v redis-server >/dev/null") != 0) {
    state.SkipWithError("redis-server is not installed");
    return;
  }
  // Nine rounds: on a shared machine a burst of other work can slow a few of them.
  constexpr int kRounds = 9;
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
    std::atomic<int> failed{0}, redisFailed{0};
    std::vector<double> newsRates, redisRates;
    const std::string newsRequest = NewsRequest();
    auto news = [&] {
      newsRates.push_back(SideRate(static_cast<uint16_t>(port), clientCount, kRoundRequests,
                                   newsRequest, NewsReplyLength, failed));
    };
    auto ping = [&] {
      redisRates.push_back(SideRate(redisPort, clientCount, kRoundRequests, "PING\r\n",
                                    RedisReplyLength, redisFailed));
    };
    const double newsCpu = ProcessCpuSeconds(daemon.Pid), redisCpu = ProcessCpuSeconds(redis.Pid);
    for (int round = 0; round < kRounds; ++round) {
      if (round % 2 == 0) {
        news();
        ping();
      } else {
        ping();
        news();
      }
    }
    // Each server's processor time per request over all its rounds.
    state.counters["news_cpu_us"] = (ProcessCpuSeconds(daemon.Pid) - newsCpu) * 1e6 / kRequests;
    state.counters["redis_cpu_us"] = (ProcessCpuSeconds(redis.Pid) - redisCpu) * 1e6 / kRequests;
    state.counters["redis_failed"] = redisFailed.load();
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
