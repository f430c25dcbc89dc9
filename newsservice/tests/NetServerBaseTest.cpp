#include "newsservice/NetServerBase.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>
#include <vector>

#include "platform/text/CodePage.h"
#include "ServerTestSupport.h"
#include "base/core/services/WindsorContainer.h"
#include "testsupport/HungLimit.h"
#include "testsupport/ScopedComponent.h"

using news_test::TLogCapture;
using news_test::TRawClient;

namespace {

constexpr const char* kTestWork = "NetServerTest.Work";
constexpr const char* kLineWork = "NetServerTest.LineWork";

// A gate command 3 waits at while it is closed.
struct THold {
  std::mutex Lock;
  std::condition_variable Changed;
  bool Closed = false;
  int Entered = 0;
  void Close() {
    std::lock_guard lock(Lock);
    Closed = true;
    Entered = 0;
  }
  void Open() {
    std::lock_guard lock(Lock);
    Closed = false;
    Changed.notify_all();
  }
  void Enter() {
    std::unique_lock lock(Lock);
    ++Entered;
    Changed.notify_all();
    Changed.wait_for(lock, testing_support::kHungAfter, [&] { return !Closed; });
  }
  bool WaitEntered() {
    std::unique_lock lock(Lock);
    return Changed.wait_for(lock, testing_support::kHungAfter, [&] { return Entered > 0; });
  }
};
THold Hold;

// Command 1 echoes (P5 = P1 + 1, Sp5 = "echo:" + Sp1), command 2 fails inside the handler;
// others go to the base.
class TTestWork : public TNetBinServer {
  LUMTREX_CLASS(TTestWork, TNetBinServer)
public:

  int32_t ExecCmd(uint16_t Cmd, const std::string& PeerIP, TTcpConnection& IOHandler,
                  TCmdMessage& message, IMsgLog* MsgLog) override {
    switch (Cmd) {
      case 1: {
        int32_t p1 = message.P1();
        std::string sp1 = message.Sp1();
        message.EmptyPara();
        message.SetP5(p1 + 1);
        message.SetSp5("echo:" + sp1);
        return 0;
      }
      case 2:
        message.SetP5(77);
        throw Exception("handler failed");
      case 3:  // holds its worker until the test lets it go
        Hold.Enter();
        message.EmptyPara();
        return 0;
      case 4:  // an answer one byte beyond what the protocol carries
        message.EmptyPara();
        message.SetSp5(std::string(kCmdMessageMaxLen + 1, 'a'));
        return 0;
      default:
        return TNetBinServer::ExecCmd(Cmd, PeerIP, IOHandler, message, MsgLog);
    }
  }
};

// A message without binary head: the request is one text line "<cmd> <p1>", the reply the
// line "<ResCode> <P5>".
class TLineMessage : public TCmdMessage {
  LUMTREX_CLASS(TLineMessage, TCmdMessage)
public:
  int32_t GetHeadSize() override { return 0; }
  void LoadCmdFromStream(TStream& stream) override {
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    stream.ReadBuffer(text.data(), text.size());
    int cmd = 0, p1 = 0;
    if (std::sscanf(text.c_str(), "%d %d", &cmd, &p1) != 2) throw Exception("bad line");
    SetCmd(static_cast<uint16_t>(cmd));
    SetP1(p1);
  }
  void SaveResToStream(TStream& stream) override {
    std::string line = std::to_string(ResCode()) + " " + std::to_string(P5()) + "\r\n";
    stream.WriteBuffer(line.data(), line.size());
  }
};

class TLineWork : public TTestWork {
  LUMTREX_CLASS(TLineWork, TTestWork)
public:
  void CreateMessage(std::unique_ptr<TDataPacket>& message) override {
    message = std::make_unique<TLineMessage>();
  }
};

class TLinesLog : public TInterfacedObject, public IMsgLog {
  LUMTREX_CLASS(TLinesLog, TInterfacedObject, IMsgLog)
public:
  void WriteLine(std::string_view text) override {
    std::lock_guard lock(FLock);
    Lines.emplace_back(text);
  }
  std::vector<std::string> Lines;

private:
  std::mutex FLock;
};

class TCountingHost : public TInterfacedObject, public ICliHost {
  LUMTREX_CLASS(TCountingHost, TInterfacedObject, ICliHost)
public:
  void CliConnected(TCli& cli) override {
    {
      std::lock_guard lock(FLock);
      ++FCount;
      Peers.push_back(cli.IP());
      EXPECT_GT(cli.OnlineTime, 0);
      EXPECT_GT(cli.Port(), 0);
    }
    if (!Greeting.empty()) cli.PostCmd(Greeting, Encoding.get());
  }
  // A line written to every new connection, in Encoding (none: UTF-8).
  std::string Greeting;
  std::unique_ptr<platform::TextEncoding> Encoding;
  void CliDisconnected(TCli&) override {
    std::lock_guard lock(FLock);
    --FCount;
    FChanged.notify_all();
  }
  // Waits until at most `count` connections are held; false when the server is taken for hung.
  bool WaitForCount(int32_t count) {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, testing_support::kHungAfter, [&] { return FCount <= count; });
  }
  int32_t CliCount() override {
    std::lock_guard lock(FLock);
    return FCount;
  }
  std::vector<std::string> Peers;

private:
  std::mutex FLock;
  std::condition_variable FChanged;
  int32_t FCount = 0;
};

std::unique_ptr<TCmdMessage> Request(uint16_t cmd, int32_t p1 = 0, std::string_view sp1 = {}) {
  auto m = std::make_unique<TCmdMessage>();
  m->SetCmd(cmd);
  m->SetP1(p1);
  m->SetSp1(sp1);
  return m;
}

// A server for the test work on an ephemeral port, switched on.
class NetServer : public ::testing::Test {
protected:
  void Start(TNetServerOptions options = {}) {
    Server->SetOptions(options);
    Server->SetActive(true);
    ASSERT_TRUE(Server->GetActive()) << Server->LastError();
    Port = Server->BoundPort();
  }
  // Serves a fresh client while the test's other connections misbehave.
  void ExpectServed(int32_t p1) {
    TRawClient other(Port);
    auto m = Request(1, p1, "x");
    ASSERT_EQ(other.Exchange(*m), 0);
    EXPECT_EQ(m->P5(), p1 + 1);
  }

  // `clients` clients at once, each making `each` echo exchanges on a new connection apiece;
  // each future gives the number answered rightly.
  std::vector<std::future<int>> EchoClients(int clients, int each) {
    std::vector<std::future<int>> result;
    for (int t = 0; t < clients; ++t)
      result.push_back(std::async(std::launch::async, [this, t, each] {
        int good = 0;
        for (int i = 0; i < each; ++i) {
          TRawClient client(Port);
          auto m = Request(1, t * 1000 + i);
          if (client.Exchange(*m) == 0 && m->P5() == t * 1000 + i + 1) ++good;
        }
        return good;
      }));
    return result;
  }

  // A request held in the processor (command 3 waits on Hold, closed here); the future gives
  // its exchange's result once Hold opens.
  std::future<int> HeldRequest() {
    Hold.Close();
    auto held = std::async(std::launch::async, [this] {
      TRawClient client(Port);
      auto request = Request(3, 5);
      return client.Exchange(*request);
    });
    EXPECT_TRUE(Hold.WaitEntered());
    return held;
  }

  // The test works, registered while the test runs: the servers end before them.
  TScopedComponent FTestWork{kTestWork, IServerWork::StaticInterface(), TTestWork::StaticClass(), lsTransient};
  TScopedComponent FLineWork{kLineWork, IServerWork::StaticInterface(), TLineWork::StaticClass(), lsTransient};
  TLogCapture Logs;
  ComPtr<TNetServerBase> Server{new TNetServerBase(0, kTestWork)};
  int32_t Port = 0;
};

}  // namespace

TEST_F(NetServer, AnswersRequestsInOrderOnOneConnection) {
  Start();
  EXPECT_EQ(Server->Protocol(), "TCPBIN");
  EXPECT_TRUE(Logs.Has(llInfo, "", "服务启动成功"));
  TRawClient client(Port);
  auto first = Request(1, 41, "a");
  auto second = Request(1, 9, "工程");
  client.Send(TRawClient::Wire(*first) + TRawClient::Wire(*second));  // both before any reply
  TCmdMessage reply;
  client.Receive(reply);
  EXPECT_EQ(reply.ResCode(), 0);
  EXPECT_EQ(reply.P5(), 42);
  EXPECT_EQ(reply.Sp5(), "echo:a");
  client.Receive(reply);
  EXPECT_EQ(reply.P5(), 10);
  EXPECT_EQ(reply.Sp5(), "echo:工程");

  // Many requests of varied lengths in one write: the server reads ahead of each head and
  // keeps what belongs to the requests after it, wherever the reads split them.
  std::string wire;
  constexpr int kBatch = 300;
  for (int i = 0; i < kBatch; ++i)
    wire += TRawClient::Wire(*Request(1, i, std::string(i % 97, 'q')));
  client.Send(wire);
  for (int i = 0; i < kBatch; ++i) {
    client.Receive(reply);
    ASSERT_EQ(reply.P5(), i + 1);
    ASSERT_EQ(reply.Sp5(), "echo:" + std::string(i % 97, 'q'));
  }
}

TEST_F(NetServer, ReplyKeepsTheRequestHead) {
  Start();
  TRawClient client(Port);
  auto m = Request(1, 1, std::string(3000, 'z'));
  m->SetUTag("client-7");
  m->SetCompressType(1);
  ASSERT_EQ(client.Exchange(*m), 0);
  EXPECT_EQ(m->UTag(), "client-7");
  EXPECT_EQ(m->CompressType(), 1);
  EXPECT_LT(m->MsgLen(), 1000);  // the echoed text came back compressed
  EXPECT_EQ(m->Sp5(), "echo:" + std::string(3000, 'z'));
}

TEST_F(NetServer, UnknownCommandAndHandlerFailure) {
  auto log = ComPtr<TLinesLog>(new TLinesLog);
  Start();
  TRawClient client(Port);
  auto unknown = Request(15, 3, "abc");
  unknown->SetP2(5);
  EXPECT_EQ(client.Exchange(*unknown), kCmdUnknown);
  EXPECT_EQ(unknown->Cmd(), 15);
  EXPECT_EQ(unknown->P1(), 3);
  EXPECT_EQ(unknown->P2(), 5);
  EXPECT_EQ(unknown->Sp1(), "abc");

  auto failing = Request(2, 3, "abc");
  EXPECT_EQ(client.Exchange(*failing), -1);
  EXPECT_EQ(failing->Cmd(), 0);  // the message is emptied after a failure
  EXPECT_EQ(failing->P5(), 0);
  EXPECT_EQ(failing->Sp1(), "");
  EXPECT_TRUE(Logs.Has(llInfo, "Command", "handler failed"));
  ExpectServed(1);

  // The base writes its line only to a message log that is set.
  Server->SetActive(false);
  Server->SetMsgLog(log);
  Start();
  TRawClient logged(Port);
  auto again = Request(15, 3, "abc");
  EXPECT_EQ(logged.Exchange(*again), kCmdUnknown);
  EXPECT_EQ(log->Lines, std::vector<std::string>{"Cmd=15 p1=3 sp1=abc"});
}

TEST_F(NetServer, NoProcessorLeavesTheServerOff) {
  auto server = ComPtr<TNetServerBase>(new TNetServerBase(0, "NetServerTest.Missing"));
  server->SetActive(true);
  EXPECT_FALSE(server->GetActive());
  EXPECT_EQ(server->LastError(), "CmdService not found");
  EXPECT_TRUE(Logs.Has(llError, "Create", "CmdService not found"));
  EXPECT_TRUE(Logs.Has(llInfo, "", "服务关闭"));
}

TEST_F(NetServer, PortInUseLeavesTheServerOff) {
  Start();
  auto second = ComPtr<TNetServerBase>(new TNetServerBase(Port, kTestWork));
  second->SetActive(true);
  EXPECT_FALSE(second->GetActive());
  EXPECT_FALSE(second->LastError().empty());
  EXPECT_TRUE(Logs.Has(llError, "服务启动出错"));
  ExpectServed(5);
}

TEST_F(NetServer, TruncatedBodyGetsNoReplyAndOthersAreServed) {
  Start();
  {
    TRawClient client(Port);
    auto m = Request(1, 1, "abcdef");
    std::string wire = TRawClient::Wire(*m);
    client.Send(wire.substr(0, wire.size() - 5));
    ExpectServed(2);
    client.Socket().Close();
  }
  // The server notices the close and logs it.
  EXPECT_TRUE(Logs.WaitFor(llInfo, "Command", "Connection closed by peer"));
  ExpectServed(3);
}

TEST_F(NetServer, RefusedLengthsAnswerMinusOneAndClose) {
  TNetServerOptions options;
  options.MaxMsgLen = 1000;
  Start(options);
  for (int32_t msgLen : {-1, 0, 1001, 0x7FFFFFFF}) {
    TRawClient client(Port);
    client.Send(TRawClient::RawRequest(msgLen, "garbage that follows"));
    TCmdMessage reply;
    client.Receive(reply);
    EXPECT_EQ(reply.ResCode(), -1) << msgLen;
    EXPECT_EQ(reply.Cmd(), 0);
    EXPECT_TRUE(client.ClosedByServer()) << msgLen;
    ExpectServed(msgLen & 0xFF);
  }
  EXPECT_TRUE(Logs.Has(llInfo, "Command", "length out of range: 2147483647"));
}

TEST_F(NetServer, UndecodableBodiesAnswerMinusOneAndKeepTheConnection) {
  Start();
  auto good = Request(1, 1, "abc");
  std::string body = TRawClient::Wire(*good).substr(sizeof(TcpHead));
  // A counted string claiming more bytes than the body holds.
  std::string refused = body;
  size_t at = refused.find(std::string("\x03\x00" "abc", 5));
  ASSERT_NE(at, std::string::npos);
  refused[at] = '\xFF';
  refused[at + 1] = '\xFF';
  std::string zlibGarbage = "\x78\x9C not a deflate stream at all";

  struct Case {
    const char* name;
    std::string request;
  } cases[] = {
      {"refused string length", TRawClient::RawRequest(int32_t(refused.size()), refused)},
      {"zlib garbage", TRawClient::RawRequest(int32_t(zlibGarbage.size()), zlibGarbage, 1)},
      {"short body", TRawClient::RawRequest(10, std::string(10, '\0'))},
  };
  TRawClient client(Port);
  for (const Case& c : cases) {
    client.Send(c.request);
    TCmdMessage reply;
    client.Receive(reply);
    EXPECT_EQ(reply.ResCode(), -1) << c.name;
    EXPECT_EQ(reply.CompressType(), 0) << c.name;  // the emptied head goes uncompressed
    // The connection goes on with the next request.
    auto next = Request(1, 20);
    EXPECT_EQ(client.Exchange(*next), 0) << c.name;
    EXPECT_EQ(next->P5(), 21);
  }
}

TEST_F(NetServer, IdleConnectionsAreClosedAndDoNotBlockOthers) {
  TNetServerOptions options;
  options.ReadTimeoutMs = 200;
  Start(options);
  TRawClient idle(Port);
  TRawClient halfHead(Port);
  halfHead.Send(std::string(20, '\0'));
  ExpectServed(7);
  EXPECT_TRUE(idle.ClosedByServer());
  EXPECT_TRUE(halfHead.ClosedByServer());
  EXPECT_TRUE(Logs.Has(llInfo, "Command", "Read timed out"));
  ExpectServed(8);
}

// The checks for silent connections run only while a worker has connections: none while the
// server is idle, some while a silent client is open (it is closed on time), none again after.
TEST_F(NetServer, TimeOutChecksRunOnlyWhileConnectionsAreOpen) {
  TNetServerOptions options;
  options.WorkerThreads = 2;
  options.ReadTimeoutMs = 80;  // a check every 10 ms while armed
  Start(options);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(Server->SweepWakes(), 0);

  {
    TRawClient silent(Port);
    EXPECT_TRUE(silent.ClosedByServer());
  }
  EXPECT_GT(Server->SweepWakes(), 0);
  // The last check finds the worker without connections and is not armed again (waited for
  // until the count holds still, so that a loaded machine's late check does not count).
  int64_t after = Server->SweepWakes(), before = -1;
  const auto until = std::chrono::steady_clock::now() + testing_support::kHungAfter;
  while (after != before && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    before = std::exchange(after, Server->SweepWakes());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(Server->SweepWakes(), after);
  ExpectServed(3);  // a new client is still served, and its silence still ends it
  TRawClient silent(Port);
  EXPECT_TRUE(silent.ClosedByServer());
}

TEST_F(NetServer, ConnectionsBeyondTheOpenCapWaitForASlot) {
  TNetServerOptions options;
  options.MaxOpenConnections = 2;
  auto host = ComPtr<TCountingHost>(new TCountingHost);
  Server->SetCliHost(host);
  Start(options);
  auto first = std::make_unique<TRawClient>(Port);
  TRawClient second(Port);
  // Both are open once each has had an answer.
  auto m = Request(1, 1);
  ASSERT_EQ(first->Exchange(*m), 0);
  ASSERT_EQ(second.Exchange(*m), 0);
  EXPECT_EQ(host->CliCount(), 2);
  EXPECT_EQ(Server->ConnectionCount(), 2);
  EXPECT_EQ(host->Peers.front(), "127.0.0.1");
  // A third client is taken only when one of the two leaves.
  auto third = std::async(std::launch::async, [this] {
    TRawClient client(Port);
    auto request = Request(1, 30);
    return client.Exchange(*request) == 0 ? request->P5() : -1;
  });
  EXPECT_TRUE(Logs.WaitFor(llInfo, "Connect", "Connection limit reached (2)"));
  EXPECT_EQ(third.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  first.reset();
  EXPECT_EQ(third.get(), 31);
}

TEST_F(NetServer, RequestsBeyondMaxConnectionsWaitTheirTurn) {
  TNetServerOptions options;
  options.MaxConnections = 1;
  options.WorkerThreads = 2;
  Start(options);
  EXPECT_EQ(Server->WorkerCount(), 3);  // and the accepting thread
  auto held = HeldRequest();
  // Open connections are not limited by it: this one is taken, but its request waits.
  auto waiting = std::async(std::launch::async, [this] {
    TRawClient client(Port);
    auto request = Request(1, 8);
    return client.Exchange(*request) == 0 ? request->P5() : -1;
  });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_GE(Server->ConnectionCount(), 2);
  Hold.Open();
  EXPECT_EQ(held.get(), 0);
  EXPECT_EQ(waiting.get(), 9);
}

// Each worker accepts its own share of the clients; those that arrive for a worker held up in
// a processor are taken over by the others. Many new clients, so that some surely arrive for
// the held worker: every one is answered while it still holds.
TEST_F(NetServer, AWorkerHeldInAProcessorDelaysNoNewClient) {
  TNetServerOptions options;
  options.WorkerThreads = 2;
  Start(options);
  auto held = HeldRequest();
  for (auto& c : EchoClients(4, 10)) {
    ASSERT_EQ(c.wait_for(testing_support::kHungAfter), std::future_status::ready);
    EXPECT_EQ(c.get(), 10);
  }
  EXPECT_EQ(held.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  Hold.Open();
  EXPECT_EQ(held.get(), 0);
}

// The watching thread sleeps while no worker is in a processor: it never wakes while the
// server is idle, and after a short request it looks once more, finds none and sleeps again.
TEST_F(NetServer, AnIdleServersWatchingThreadSleeps) {
  TNetServerOptions options;
  options.WorkerThreads = 2;
  Start(options);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Server->WatchWakes(), 0);

  ExpectServed(1);
  const auto until = std::chrono::steady_clock::now() + testing_support::kHungAfter;
  while (Server->WatchWakes() < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const int64_t woken = Server->WatchWakes();
  EXPECT_GE(woken, 2);  // woken by the request, then its look finding none
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Server->WatchWakes(), woken);
}

TEST_F(NetServer, SilentAndSlowPeersDoNotDelayALegitimateClient) {
  // Some 2,200 descriptors: both ends of every connection live in this process.
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_cur < 4096 && limit.rlim_max > limit.rlim_cur) {
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  if (limit.rlim_cur < 2400) GTEST_SKIP() << "too few descriptors: " << limit.rlim_cur;
  // The defaults (64 requests at once), with silence allowed for longer than the test waits for an
  // answer: a client held behind the slow peers would only be served once they time out, so an
  // answer at all shows that it was not held, however slowly a loaded machine serves it.
  TNetServerOptions options;
  options.ReadTimeoutMs = 2 * testing_support::kHungAfterMs;
  Start(options);
  std::vector<std::unique_ptr<TTcpConnection>> silent, slow;
  for (int i = 0; i < 1000; ++i)
    silent.push_back(TTcpConnection::Connect("127.0.0.1", static_cast<uint16_t>(Port), testing_support::kHungAfterMs));
  // Slow peers: half send a head a byte at a time, half a whole head and then its body a byte
  // at a time.
  const std::string request = TRawClient::RawRequest(1000, std::string(1000, 'x'));
  std::vector<size_t> sent(64, 0);
  for (int i = 0; i < 64; ++i) {
    slow.push_back(TTcpConnection::Connect("127.0.0.1", static_cast<uint16_t>(Port), testing_support::kHungAfterMs));
    if (i % 2) {
      slow.back()->WriteAll(request.data(), sizeof(TcpHead));
      sent[i] = sizeof(TcpHead);
    }
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (size_t i = 0; i < slow.size(); ++i) slow[i]->WriteAll(&request[sent[i]++], 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  for (int round = 0; round < 5; ++round) ExpectServed(round);
  done = true;
  trickle.join();
  // A connect returns once the kernel completed the handshake; the server accepts in its own
  // time (slowly under a sanitizer), so every peer is counted within a ceiling, not at once.
  const auto ceiling = std::chrono::steady_clock::now() + testing_support::kHungAfter;
  while (Server->ConnectionCount() < 1064 && std::chrono::steady_clock::now() < ceiling)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(Server->ConnectionCount(), 1064);
}

// Making and measuring the 64 MiB answer takes long under a sanitizer or on a loaded machine:
// the client waits for the refusal with a ceiling far above that.
TEST_F(NetServer, AnswersBeyondTheProtocolLimitBecomeFailures) {
  Start();
  TRawClient client(Port, 300000);
  auto huge = Request(4);
  EXPECT_EQ(client.Exchange(*huge), -1);
  EXPECT_EQ(huge->Sp5(), "");
  EXPECT_TRUE(Logs.Has(llInfo, "SendCmdTo", "length out of range"));
  auto next = Request(1, 2);
  EXPECT_EQ(client.Exchange(*next), 0);
}

TEST_F(NetServer, SwitchingOffClosesOpenConnections) {
  Start();
  TRawClient client(Port);
  auto m = Request(1, 1);
  ASSERT_EQ(client.Exchange(*m), 0);
  Server->SetActive(false);
  EXPECT_FALSE(Server->GetActive());
  EXPECT_EQ(Server->BoundPort(), 0);
  EXPECT_EQ(Server->ConnectionCount(), 0);
  EXPECT_TRUE(client.ClosedByServer());
  EXPECT_TRUE(Logs.Has(llInfo, "", "服务关闭"));
  EXPECT_THROW(TRawClient{Port}, ESocketError);
  Start();  // and on again
  ExpectServed(1);
}

// The idle sweep runs every 5 ms here, so switching off often meets a sweep that is already
// due. Switching off must still end: a bounded wait, so that a regression fails, not hangs.
TEST_F(NetServer, SwitchingOffWhileTheIdleSweepIsDueEnds) {
  TNetServerOptions options;
  options.ReadTimeoutMs = 1;
  options.WorkerThreads = 4;
  Server->SetOptions(options);
  auto stopped = std::make_shared<std::promise<void>>();
  auto done = stopped->get_future();
  std::thread([server = Server, stopped] {
    for (int i = 0; i < 300; ++i) {
      server->SetActive(true);
      std::this_thread::sleep_for(std::chrono::microseconds(i * 37 % 6000));
      server->SetActive(false);
    }
    stopped->set_value();
  }).detach();
  ASSERT_EQ(done.wait_for(testing_support::kHungAfter), std::future_status::ready)
      << "switching off waits forever";
  EXPECT_FALSE(Server->GetActive());
}

// A server without a worker count runs one worker per processor it may run on (at most 8), not
// one per processor of the machine: given one processor it serves with one worker and its
// watching thread.
TEST_F(NetServer, DefaultWorkersFollowTheProcessorsTheServerMayRunOn) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) cpus.push_back(c);
  for (size_t n : {size_t{1}, size_t{2}, cpus.size()}) {
    if (n > cpus.size()) continue;
    SCOPED_TRACE(n);
    int32_t defaults = 0, running = 0;
    // On a thread of its own, whose processors the server's threads take over.
    std::thread([&] {
      cpu_set_t some;
      CPU_ZERO(&some);
      for (size_t i = 0; i < n; ++i) CPU_SET(cpus[i], &some);
      if (pthread_setaffinity_np(pthread_self(), sizeof some, &some) != 0) return;
      defaults = DefaultWorkerThreads();
      Start();
      running = Server->WorkerCount();
      Server->SetActive(false);
    }).join();
    const int32_t expected = std::min<int32_t>(static_cast<int32_t>(n), 8);
    EXPECT_EQ(defaults, expected);
    EXPECT_EQ(running, expected + 1) << "the workers and the watching thread";
  }
}

TEST_F(NetServer, ManyClientsAtOnce) {
  Start();
  for (auto& c : EchoClients(8, 50)) EXPECT_EQ(c.get(), 50);
}

TEST_F(NetServer, TextLineMessages) {
  auto server = ComPtr<TNetServerBase>(new TNetServerBase(0, kLineWork));
  TNetServerOptions options;
  options.MaxMsgLen = 100;
  server->SetOptions(options);
  server->SetActive(true);
  ASSERT_TRUE(server->GetActive());
  TRawClient client(server->BoundPort());
  client.Send("1 41\r\n");
  EXPECT_EQ(client.ReadLine(), "0 42\r");
  client.Send("15 3\n");
  EXPECT_EQ(client.ReadLine(), "-24 0\r");
  client.Send("garbage\n");  // a line that does not decode: -1, and the connection goes on
  EXPECT_EQ(client.ReadLine(), "-1 0\r");
  client.Send("1 1\n");
  EXPECT_EQ(client.ReadLine(), "0 2\r");
  client.Send(std::string(200, 'x'));  // a line beyond the limit: -1, then closed
  EXPECT_EQ(client.ReadLine(), "-1 0\r");
  EXPECT_TRUE(client.ClosedByServer());
  EXPECT_TRUE(Logs.Has(llInfo, "Command", "Command line too long"));
}

TEST_F(NetServer, HostGetsEachConnectionAndCanWriteToIt) {
  auto host = ComPtr<TCountingHost>(new TCountingHost);
  host->Greeting = "欢迎";
  host->Encoding = std::make_unique<platform::TextEncoding>(platform::TextEncoding::Cp936());
  Server->SetCliHost(host);
  EXPECT_EQ(Server->GetCliHost(), ComPtr<ICliHost>(host));
  Start();
  {
    TRawClient client(Port);
    EXPECT_EQ(client.ReadLine(), platform::Utf8ToCp936("欢迎") + "\r");
    auto m = Request(1, 1);
    EXPECT_EQ(client.Exchange(*m), 0);
    EXPECT_EQ(host->CliCount(), 1);
  }
  EXPECT_TRUE(host->WaitForCount(0));
}
