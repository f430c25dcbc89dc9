// Helpers of the news service tests: a raw command-protocol client that can also send what a
// well-behaved client never would, and a logger swap for the duration of a test.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <memory>
#include <string>

#include "base/core/net/CmdMessage.h"
#include "base/core/net/IOHandlerStream.h"
#include "testsupport/HungLimit.h"
#include "testsupport/LevelRecordingLog.h"
#include "base/core/services/LogServer.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/net/TcpConnection.h"

namespace news_test {

// A recording logger that wakes whoever waits for an entry.
class TWaitableLog : public TLevelRecordingLog {
public:
  void Log(int32_t level, std::string_view u, std::string_view a, std::string_view m) override {
    TLevelRecordingLog::Log(level, u, a, m);
    std::lock_guard lock(FLock);
    FChanged.notify_all();
  }
  // True when an entry of that level and action exists whose message contains `text`.
  bool Has(int32_t level, const std::string& action, const std::string& text = "") const {
    for (const auto& e : Entries())
      if (e.Level == level && e.Action == action && e.Msg.find(text) != std::string::npos)
        return true;
    return false;
  }
  // Waits until Has(...) holds; false when it does not before the server is taken for hung.
  bool WaitFor(int32_t level, const std::string& action, const std::string& text = "") {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, testing_support::kHungAfter,
                             [&] { return Has(level, action, text); });
  }

private:
  std::mutex FLock;
  std::condition_variable FChanged;
};

// Binds a waitable recording logger until destruction.
class TLogCapture {
public:
  TLogCapture() : FLog(new TWaitableLog) { Bindings().Bind<BLogServer>(FLog); }
  ~TLogCapture() { Bindings().Unbind<BLogServer>(); }
  TWaitableLog& Log() { return *FLog; }
  bool Has(int32_t level, const std::string& action, const std::string& text = "") const {
    return FLog->Has(level, action, text);
  }
  bool WaitFor(int32_t level, const std::string& action, const std::string& text = "") {
    return FLog->WaitFor(level, action, text);
  }

private:
  ComPtr<TWaitableLog> FLog;
};

// One open connection to a server on the loopback address.
class TRawClient {
public:
  explicit TRawClient(int32_t port, int timeoutMs = testing_support::kHungAfterMs)
      : FSocket(TTcpConnection::Connect("127.0.0.1", static_cast<uint16_t>(port), timeoutMs)) {
    FSocket->SetTimeout(timeoutMs);
  }

  // The head and body of `message` as the client of the protocol sends them.
  static std::string Wire(TCmdMessage& message) {
    TMemoryStream stream;
    message.SaveCmdToStream(stream);
    return std::string(stream.View());
  }
  // A head with `msgLen` and `compressType`, followed by `body` as given.
  static std::string RawRequest(int32_t msgLen, std::string_view body, uint16_t compressType = 0) {
    TcpHead head{};
    head.MsgLen = msgLen;
    head.CompressType = compressType;
    std::string wire(reinterpret_cast<const char*>(&head), sizeof head);
    wire.append(body);
    return wire;
  }

  void Send(std::string_view bytes) { FSocket->WriteAll(bytes.data(), bytes.size()); }
  // Reads one reply into `reply`; raises the connection's errors.
  void Receive(TCmdMessage& reply) {
    TIOHandlerStream stream(*FSocket);
    reply.LoadResFromStream(stream);
  }
  // Sends the message and reads the reply into it; returns the reply's ResCode.
  int32_t Exchange(TCmdMessage& message) {
    Send(Wire(message));
    Receive(message);
    return message.ResCode();
  }
  // True when the server closed the connection (rather than sending anything) within the
  // connection's time-out.
  bool ClosedByServer() {
    char c;
    try {
      FSocket->ReadExact(&c, 1);
    } catch (const EConnectionClosed&) {
      return true;
    } catch (const ESocketError&) {
    }
    return false;
  }
  // One line up to LF (which is not returned).
  std::string ReadLine() {
    std::string line;
    char c = 0;
    for (;;) {
      FSocket->ReadExact(&c, 1);
      if (c == '\n') return line;
      line += c;
    }
  }
  TTcpConnection& Socket() { return *FSocket; }

private:
  std::unique_ptr<TTcpConnection> FSocket;
};

}  // namespace news_test
