/*
 * Runs the TCP command client against a scripted server on the loopback address and checks both
 * what the caller gets back and the bytes that went out. A test fills a message from CreateMessage
 * and passes it to SendMessage, which writes the reply into that same message and returns its
 * result code. The server's lambda decides whether a request is answered, left hanging or broken
 * off, and Requests() gives the captured bytes. TQuickClient swaps the connect wait for a
 * recorder, so tests that use up their connect tries need no real sleep.
 */
#include "OnlineUpGrade/TcpClientBase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "FakeCmdServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using TAction = TFakeCmdServer::TAction;

std::string WireOf(TCmdMessage& m) {
  TMemoryStream s;
  m.SaveCmdToStream(s);
  return std::string(s.View());
}

// Answers like a service: parameters emptied, P5 = P1 + 1, Sp5 = "re:" + Sp1.
TAction Echo(TCmdMessage& m) {
  // P1 and Sp1 are copied out first because the reply is built in the request's own message and
  // EmptyPara clears them.
  int32_t p1 = m.P1();
  std::string sp1 = m.Sp1();
  m.EmptyPara();
  m.SetP5(p1 + 1);
  m.SetSp5("re:" + sp1);
  m.SetResCode(0);
  return TAction::Reply;
}

// A client that records its connect waits instead of sleeping.
struct TQuickClient {
  TTcpClientBase Client;
  std::vector<int32_t> Waits;
  TQuickClient(uint16_t port, int32_t timeout = 10000) : Client("127.0.0.1", port, timeout) {
    // The lambda holds this, so a TQuickClient must stay where it was built; a copy would go on
    // writing to the first object's Waits.
    Client.SetConnectWait([this](int32_t ms) { Waits.push_back(ms); });
  }
};

}  // namespace

TEST(TcpClientBase, CreateStoresTheSettings) {
  TTcpClientBase c("news.local", 65012, 10000);
  EXPECT_EQ(c.Host(), "news.local");
  EXPECT_EQ(c.Port(), 65012);
  EXPECT_EQ(c.Timeout(), 10000);
  EXPECT_EQ(c.DTag(), "");
  EXPECT_EQ(c.EnCodeType(), 0);
  EXPECT_EQ(c.DesKey(), "");
  EXPECT_EQ(c.CompressType(), 0);
  // A timeout of zero or less is replaced by 1000000, while 1, the smallest positive value, is
  // kept.
  EXPECT_EQ(TTcpClientBase("h", 1, 0).Timeout(), 1000000);
  EXPECT_EQ(TTcpClientBase("h", 1, -5).Timeout(), 1000000);
  EXPECT_EQ(TTcpClientBase("h", 1, 1).Timeout(), 1);
  auto m = c.CreateMessage();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Cmd(), 0);
  EXPECT_EQ(m->Sp1(), "");
}

TEST(TcpClientBase, ExchangeLeavesTheReplyInTheMessage) {
  TFakeCmdServer server(Echo);
  TQuickClient q(server.Port());
  auto m = q.Client.CreateMessage();
  m->SetCmd(6);
  m->SetP1(41);
  m->SetSp1("0101");

  // A second message with the same fields stands for the request, since SendMessage overwrites m
  // with the reply.
  TCmdMessage expected;
  expected.SetCmd(6);
  expected.SetP1(41);
  expected.SetSp1("0101");

  EXPECT_EQ(q.Client.SendMessage(*m), 0);
  // The request left as head and body, nothing more; the request's parameters are gone.
  EXPECT_EQ(server.Requests(), std::vector<std::string>{WireOf(expected)});
  // Cmd survives because Echo leaves it alone; P5 is 41 + 1.
  EXPECT_EQ(m->Cmd(), 6);
  EXPECT_EQ(m->P1(), 0);
  EXPECT_EQ(m->Sp1(), "");
  EXPECT_EQ(m->P5(), 42);
  EXPECT_EQ(m->Sp5(), "re:0101");
  EXPECT_TRUE(q.Waits.empty());
}

TEST(TcpClientBase, ReplyResultCodesComeBackAsTheyAre) {
  for (int32_t code : {kCmdResultFailed, -24, 7}) {  // -24: unknown command
    TFakeCmdServer server([code](TCmdMessage& m) {
      m.SetResCode(code);
      return TAction::Reply;
    });
    TQuickClient q(server.Port());
    auto m = q.Client.CreateMessage();
    m->SetCmd(15);
    m->SetP1(3);
    EXPECT_EQ(q.Client.SendMessage(*m), code);
    EXPECT_EQ(m->P1(), 3);  // echoed by this server
  }
}

TEST(TcpClientBase, SettingsTravelInTheHeadAndTheReplyKeepsThem) {
  // The server gets the same key the client sets below, because Echo has to read P1 and Sp1 from a
  // body sent with EnCodeType 1.
  TFakeCmdServer server(Echo, "shared key");
  TQuickClient q(server.Port());
  q.Client.SetDTag("news-7");
  q.Client.SetDesKey("shared key");
  q.Client.SetEnCodeType(1);
  q.Client.SetCompressType(1);
  auto m = q.Client.CreateMessage();
  m->SetCmd(2);
  m->SetP1(9);
  m->SetSp1(std::string(3000, 'x'));
  EXPECT_EQ(q.Client.SendMessage(*m), 0);
  EXPECT_EQ(m->P5(), 10);
  EXPECT_EQ(m->Sp5(), "re:" + std::string(3000, 'x'));
  EXPECT_EQ(m->UTag(), "news-7");
  EXPECT_EQ(m->EnCodeType(), 1);
  EXPECT_EQ(m->CompressType(), 1);

  // The tag fills the head from offset 0 and is padded with zeros; at 32 come two 16-bit fields,
  // low byte first, each holding 1. The literals contain zero bytes, so their lengths are given
  // explicitly.
  const std::string head = server.Requests().at(0).substr(0, 48);
  EXPECT_EQ(head.substr(0, 7), std::string("news-7\0", 7));
  EXPECT_EQ(head.substr(32, 4), std::string("\x01\x00\x01\x00", 4));
  EXPECT_LT(server.Requests().at(0).size(), 1000u);  // compressed
}

TEST(TcpClientBase, EmptyTagSendsAnAllZeroUid) {
  TFakeCmdServer server(Echo);
  TQuickClient q(server.Port());
  auto m = q.Client.CreateMessage();
  m->SetCmd(11);
  ASSERT_EQ(q.Client.SendMessage(*m), 0);
  EXPECT_EQ(server.Requests().at(0).substr(0, 32), std::string(32, '\0'));
}

TEST(TcpClientBase, NoListenerGivesMinus9AfterThreeTriesWithoutLogging) {
  TLogCapture log;
  TClosedPort closed;
  TQuickClient q(closed.Port());
  auto m = q.Client.CreateMessage();
  m->SetCmd(11);
  m->SetP1(5);
  EXPECT_EQ(q.Client.SendMessage(*m), kCmdResultNoExchange);
  // As many waits as tries, each 100 ms longer than the one before.
  EXPECT_EQ(q.Waits, (std::vector<int32_t>{100, 200, 300}));
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(m->P1(), 5);  // nothing came back
}

TEST(TcpClientBase, DefaultWaitsSleepBetweenTheTries) {
  TClosedPort closed;
  TTcpClientBase client("127.0.0.1", closed.Port(), 1000);
  auto m = client.CreateMessage();
  auto start = Clock::now();
  EXPECT_EQ(client.SendMessage(*m), kCmdResultNoExchange);
  auto elapsed = Clock::now() - start;
  // The real waits add up to 100 + 200 + 300 = 600 ms; 590 leaves a little room for timer
  // rounding.
  EXPECT_GE(elapsed, std::chrono::milliseconds(590));
  EXPECT_LT(elapsed, std::chrono::seconds(60));
}

TEST(TcpClientBase, ServerThatNeverAnswersGivesMinus9WithinTheTimeout) {
  TLogCapture log;
  TFakeCmdServer server([](TCmdMessage&) { return TAction::Hang; });
  TQuickClient q(server.Port(), 300);
  auto m = q.Client.CreateMessage();
  m->SetCmd(11);
  auto start = Clock::now();
  EXPECT_EQ(q.Client.SendMessage(*m), kCmdResultNoExchange);
  auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(250));
  EXPECT_LT(elapsed, std::chrono::seconds(60));  // it gives up at all
  // Timeout, tag and command are joined by colons, so an empty tag leaves two colons side by side.
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"|Send Command|300::11"});
  // One captured request shows that a timed-out exchange is not sent again.
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(TcpClientBase, BrokenExchangesGiveMinus9AndOneLogLine) {
  for (TAction action : {TAction::Close, TAction::EmptyHead}) {
    TLogCapture log;
    TFakeCmdServer server([action](TCmdMessage&) { return action; });
    TQuickClient q(server.Port());
    q.Client.SetDTag("tag");
    auto m = q.Client.CreateMessage();
    m->SetCmd(4);
    EXPECT_EQ(q.Client.SendMessage(*m), kCmdResultNoExchange);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"|Send Command|10000:tag:4"});
    // The connection itself succeeded, so no connect wait takes place.
    EXPECT_TRUE(q.Waits.empty());
  }
}

TEST(TcpClientBase, OneClientServesSeveralThreads) {
  TFakeCmdServer server(Echo);
  TTcpClientBase client("127.0.0.1", server.Port(), 10000);
  std::vector<std::future<bool>> calls;
  for (int t = 0; t < 4; ++t)
    calls.push_back(std::async(std::launch::async, [&client, t] {
      bool ok = true;
      for (int i = 0; i < 5; ++i) {
        auto m = client.CreateMessage();
        m->SetCmd(1);
        m->SetP1(t * 100 + i);
        // The numbers differ for every call, from 0 to 304, so a reply handed to the wrong thread
        // shows in P5. Testing ok first stops further sends after a failure.
        ok = ok && client.SendMessage(*m) == 0 && m->P5() == t * 100 + i + 1;
      }
      return ok;
    }));
  for (auto& call : calls) EXPECT_TRUE(call.get());
  EXPECT_EQ(server.Requests().size(), 20u);
}

// Event-loop descriptors of the process (epoll, eventfd, timerfd).
int EventDescriptors() {
  int count = 0;
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    // With ec, a descriptor closed in the meantime gives an empty target and is not counted,
    // instead of throwing.
    std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    if (target.find("eventpoll") != std::string::npos ||
        target.find("eventfd") != std::string::npos || target.find("timerfd") != std::string::npos)
      ++count;
  }
  return count;
}

TEST(TcpClientBase, AnExchangeMakesNoEventLoop) {
  // A count is never negative, so -1 in during would show that the server's lambda had not run.
  int before = -1, during = -1;
  TFakeCmdServer server([&](TCmdMessage& m) {
    during = EventDescriptors();  // the client waits for this reply meanwhile
    return Echo(m);
  });
  TTcpClientBase client("127.0.0.1", server.Port(), 10000);
  for (int i = 0; i < 3; ++i) {
    before = EventDescriptors();
    auto m = client.CreateMessage();
    m->SetCmd(1);
    ASSERT_EQ(client.SendMessage(*m), 0);
    EXPECT_EQ(during, before) << i;
  }
  EXPECT_EQ(EventDescriptors(), before);
}
