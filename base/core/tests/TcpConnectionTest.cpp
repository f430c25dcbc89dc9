#include "base/core/net/TcpConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "base/core/net/IOHandlerStream.h"
#include "testsupport/HungLimit.h"

namespace {

using Clock = std::chrono::steady_clock;

// A connected pair over loopback: `Client` made by Connect, `Server` by Accept.
struct TLoopbackPair {
  TTcpListener Listener{0};
  std::unique_ptr<TTcpConnection> Client;
  std::unique_ptr<TTcpConnection> Server;

  TLoopbackPair() {
    auto accepted = std::async(std::launch::async, [this] { return Listener.Accept(10000); });
    Client = TTcpConnection::Connect("127.0.0.1", Listener.Port(), 10000);
    Server = accepted.get();
  }
};

std::string ReadText(TTcpConnection& c, size_t n) {
  std::string s(n, '\0');
  c.ReadExact(s.data(), n);
  return s;
}

void ExpectSocketError(const std::function<void()>& action, const std::string& message) {
  try {
    action();
    ADD_FAILURE() << "no error";
  } catch (const ESocketError& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

}  // namespace

TEST(TcpConnection, ReadsExactlyWhatWasAskedAcrossSeveralWrites) {
  TLoopbackPair pair;
  ASSERT_TRUE(pair.Server);
  EXPECT_EQ(pair.Server->PeerIP(), "127.0.0.1");
  EXPECT_NE(pair.Server->PeerPort(), 0);
  EXPECT_EQ(pair.Client->PeerIP(), "127.0.0.1");
  EXPECT_EQ(pair.Client->PeerPort(), pair.Listener.Port());

  std::promise<void> firstRead;
  std::thread writer([&] {
    pair.Client->WriteAll("abc", 3);
    pair.Client->WriteAll("defgh", 5);
    firstRead.get_future().wait();
    pair.Client->WriteAll("ij", 2);
  });
  EXPECT_EQ(ReadText(*pair.Server, 8), "abcdefgh");
  firstRead.set_value();
  EXPECT_EQ(ReadText(*pair.Server, 2), "ij");
  writer.join();
}

TEST(TcpConnection, ReadTimesOutWhenTooFewBytesArrive) {
  TLoopbackPair pair;
  pair.Server->SetTimeout(100);
  pair.Client->WriteAll("xy", 2);
  auto start = Clock::now();
  ExpectSocketError([&] { ReadText(*pair.Server, 3); }, "Read timed out");
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(90));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));  // ends at all: a ceiling no load reaches
  // The connection stays usable.
  pair.Client->WriteAll("z", 1);
  EXPECT_EQ(ReadText(*pair.Server, 1), "z");
}

TEST(TcpConnection, ReportsAPeerThatClosesMidRead) {
  TLoopbackPair pair;
  pair.Client->WriteAll("12345", 5);
  pair.Client->Close();
  EXPECT_FALSE(pair.Client->Connected());
  ExpectSocketError([&] { ReadText(*pair.Server, 10); }, "Connection closed by peer");
  // Its own type: callers tell a closed connection from a failed one without reading texts.
  EXPECT_THROW(ReadText(*pair.Server, 1), EConnectionClosed);
  ExpectSocketError([&] { pair.Client->WriteAll("a", 1); },
                    "Socket error: connection is closed");
}

TEST(TcpConnection, ShutdownFromAnotherThreadEndsAWaitingRead) {
  TLoopbackPair pair;
  auto reading = std::async(std::launch::async, [&] {
    try {
      ReadText(*pair.Server, 4);
      return std::string("no error");
    } catch (const ESocketError& e) {
      return e.Message();
    }
  });
  // The read waits 30 s by default; the shutdown ends it at once.
  std::this_thread::yield();
  pair.Server->Shutdown();
  ASSERT_EQ(reading.wait_for(testing_support::kHungAfter), std::future_status::ready);
  EXPECT_EQ(reading.get(), "Connection closed by peer");
}

TEST(TcpConnection, DiscardsPendingInput) {
  TLoopbackPair pair;
  pair.Client->WriteAll("0123456789", 10);
  EXPECT_EQ(ReadText(*pair.Server, 1), "0");
  // Wait for the rest to arrive, then drop it.
  size_t dropped = 0;
  for (auto end = Clock::now() + testing_support::kHungAfter; dropped < 9 && Clock::now() < end;)
    dropped += pair.Server->DiscardPending();
  EXPECT_EQ(dropped, 9u);
  pair.Client->WriteAll("k", 1);
  EXPECT_EQ(ReadText(*pair.Server, 1), "k");
}

TEST(TcpConnection, ConnectAndAcceptFailCleanly) {
  uint16_t freePort;
  {
    TTcpListener probe(0);
    freePort = probe.Port();
  }
  EXPECT_THROW(TTcpConnection::Connect("127.0.0.1", freePort, 2000), ESocketError);
  EXPECT_THROW(TTcpConnection::Connect("no-such-host.invalid", 1, 2000), ESocketError);

  TTcpListener listener(0);
  auto start = Clock::now();
  EXPECT_EQ(listener.Accept(50), nullptr);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
  EXPECT_THROW(TTcpListener(listener.Port()), ESocketError);  // address in use
  EXPECT_THROW(TTcpListener(0, "not an address"), ESocketError);
}

TEST(TcpConnection, ConnectsByNameAndByNumericAddress) {
  TTcpListener listener(0);
  for (const char* host : {"localhost", "127.0.0.1"}) {
    auto accepted = std::async(std::launch::async, [&] { return listener.Accept(10000); });
    auto client = TTcpConnection::Connect(host, listener.Port(), 10000);
    auto server = accepted.get();
    ASSERT_NE(server, nullptr) << host;
    client->WriteAll("hi", 2);
    EXPECT_EQ(ReadText(*server, 2), "hi") << host;
  }
}

TEST(IOHandlerStream, ReadsFromTheConnectionAndRefusesTheRest) {
  TLoopbackPair pair;
  TIOHandlerStream stream(*pair.Server);
  int32_t v = 0x01020304;
  pair.Client->WriteAll(&v, 4);
  pair.Client->WriteAll("\x05\x00hello\x00", 8);
  int32_t got = 0;
  StreamReadInt(stream, got);
  EXPECT_EQ(got, v);
  std::string text;
  StreamReadStr(stream, text);
  EXPECT_EQ(text, "hello");

  auto expectRefused = [](const std::function<void()>& action, const char* message) {
    try {
      action();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), message);
    }
  };
  expectRefused([&] { stream.Write("a", 1); }, "不支持Write");
  expectRefused([&] { stream.Seek(0, TSeekOrigin::soCurrent); }, "不支持Seek");
  expectRefused([&] { stream.Position(); }, "不支持Seek");
  expectRefused([&] { stream.Size(); }, "不支持Size");

  pair.Server->SetTimeout(50);
  EXPECT_THROW(StreamReadInt(stream, got), ESocketError);
}
