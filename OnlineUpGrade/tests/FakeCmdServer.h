// Test helpers for the command client: a scripted command server on 127.0.0.1 (a port the
// system picks) and a logger that records its lines.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/core/net/CmdMessage.h"
#include "base/core/services/LogServer.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/net/TcpConnection.h"

// One request per connection. The script sees the decoded request and turns it into the reply
// in place, or asks the server to hang (read until the client goes away), to close at once,
// or to answer with a head that announces no body.
class TFakeCmdServer {
public:
  enum class TAction { Reply, Hang, Close, EmptyHead };
  using TScript = std::function<TAction(TCmdMessage& message)>;

  explicit TFakeCmdServer(TScript script, std::string desKey = {})
      : FScript(std::move(script)), FDesKey(std::move(desKey)), FThread([this] { Run(); }) {}
  ~TFakeCmdServer() {
    FStop = true;
    {
      std::lock_guard lock(FLock);
      if (FCurrent) FCurrent->Shutdown();
    }
    FThread.join();
  }

  uint16_t Port() const { return FListener.Port(); }
  // The raw bytes (head and body) of every request received, in order.
  std::vector<std::string> Requests() const {
    std::lock_guard lock(FLock);
    return FRequests;
  }

private:
  void Run() {
    while (!FStop) {
      std::unique_ptr<TTcpConnection> connection;
      try {
        connection = FListener.Accept(50);
      } catch (const std::exception&) {
        return;
      }
      if (!connection) continue;
      {
        std::lock_guard lock(FLock);
        FCurrent = connection.get();
      }
      try {
        Serve(*connection);
      } catch (const std::exception&) {
        // the client went away or sent garbage: next connection
      }
      std::lock_guard lock(FLock);
      FCurrent = nullptr;
    }
  }

  void Serve(TTcpConnection& connection) {
    connection.SetTimeout(10000);
    std::string raw(TCmdMessage::kHeadSize, '\0');
    connection.ReadExact(raw.data(), raw.size());
    int32_t length = 0;
    std::memcpy(&length, raw.data() + 36, 4);
    if (length < 1 || length > (1 << 20)) return;
    raw.resize(raw.size() + static_cast<size_t>(length));
    connection.ReadExact(raw.data() + TCmdMessage::kHeadSize, static_cast<size_t>(length));
    {
      std::lock_guard lock(FLock);
      FRequests.push_back(raw);
    }
    TCmdMessage message;
    message.SetDesKey(FDesKey);
    TReadOnlyMemoryStream in(raw.data(), raw.size());
    message.LoadCmdFromStream(in);
    switch (FScript(message)) {
      case TAction::Reply: {
        TMemoryStream reply;
        message.SaveResToStream(reply);
        connection.WriteAll(reply.Memory(), static_cast<size_t>(reply.Size()));
        // Wait for the client to close, so it reads the reply before the connection ends.
        char byte;
        connection.ReadExact(&byte, 1);
        break;
      }
      case TAction::Hang: {
        char byte;
        connection.ReadExact(&byte, 1);  // ends when the client closes
        break;
      }
      case TAction::Close:
        break;
      case TAction::EmptyHead: {
        const std::string head(TCmdMessage::kHeadSize, '\0');
        connection.WriteAll(head.data(), head.size());
        char byte;
        connection.ReadExact(&byte, 1);
        break;
      }
    }
  }

  TScript FScript;
  std::string FDesKey;
  TTcpListener FListener{0};
  std::atomic<bool> FStop{false};
  mutable std::mutex FLock;
  TTcpConnection* FCurrent = nullptr;
  std::vector<std::string> FRequests;
  std::thread FThread;
};

// Records what reaches the logger, as "user|action|message".
class TRecordingLog : public TLogServerBase {
  LUMTREX_CLASS(TRecordingLog, TLogServerBase)
public:
  TRecordingLog() : TLogServerBase(llAll) {}
  int32_t Add(std::string_view UserID, std::string_view Action, std::string_view Msg) override {
    std::lock_guard lock(FLock);
    Lines.push_back(std::string(UserID) + "|" + std::string(Action) + "|" + std::string(Msg));
    return 0;
  }
  std::vector<std::string> Lines;

private:
  std::mutex FLock;
};

// Makes a recording logger the process logger for its lifetime.
class TLogCapture {
public:
  TLogCapture() : FLog(new TRecordingLog) { Bindings().Bind<BLogServer>(FLog); }
  ~TLogCapture() { Bindings().Unbind<BLogServer>(); }
  const std::vector<std::string>& Lines() const { return FLog->Lines; }

private:
  ComPtr<TRecordingLog> FLog;
};

// A port on 127.0.0.1 that refuses connections while the object lives: it stays bound without
// listening, so no other program on the machine can start listening on it meanwhile.
class TClosedPort {
public:
  TClosedPort() : FFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (FFd < 0 || ::bind(FFd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(FFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::string reason = std::strerror(errno);
      if (FFd >= 0) ::close(FFd);
      throw ESocketError("Socket error: " + reason);
    }
    FPort = ntohs(address.sin_port);
  }
  ~TClosedPort() {
    if (FFd >= 0) ::close(FFd);
  }
  TClosedPort(const TClosedPort&) = delete;
  TClosedPort& operator=(const TClosedPort&) = delete;
  uint16_t Port() const { return FPort; }

private:
  int FFd;
  uint16_t FPort = 0;
};
