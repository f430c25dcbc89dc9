#include "newsservice/NetServerBase.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <vector>
#include <mutex>
#include <thread>

#include "platform/CodePage.h"
#include "base/core/net/IOHandlerStream.h"
#include "base/core/services/LogServer.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/net/TcpConnection.h"
#include "base/core/services/WindsorContainer.h"

namespace {

constexpr std::string_view kLogUser = "NetServer";
constexpr int kAcceptPollMs = 100;  // how soon the accept loop notices a switch-off

// The request as it arrives on a connection: reads exactly what the message asks for, waits
// for the first byte of a request on its own (so a peer that closes between requests is told
// apart from one that closes inside a request), and checks the head's MsgLen against the
// server's limit as soon as the head has passed, before the message reads the body.
class TRequestStream final : public TStream {
public:
  // `binaryHead`: the request starts with a TcpHead whose MsgLen is checked.
  TRequestStream(TTcpConnection& connection, int32_t maxLen, bool binaryHead)
      : FConnection(connection), FMaxLen(maxLen), FBinaryHead(binaryHead) {}

  size_t Read(void* buffer, size_t count) override {
    if (count == 0) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    if (FRead == 0) {
      FConnection.ReadExact(out, 1);
      done = 1;
    }
    if (count > done) FConnection.ReadExact(out + done, count - done);
    for (size_t i = 0; i < count && FRead + i < sizeof FHead; ++i) FHead[FRead + i] = out[i];
    FRead += count;
    CheckHead();
    return count;
  }
  size_t Write(const void*, size_t) override { throw EStreamError("不支持Write"); }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    if (offset == 0 && origin == TSeekOrigin::soCurrent) return static_cast<int64_t>(FRead);
    throw EStreamError("不支持Seek");
  }
  int64_t Size() override { return static_cast<int64_t>(FRead); }

  // One text line in UTF-8 up to LF (a CR before it is dropped), at most MaxLen bytes.
  std::string ReadLine() {
    std::string line;
    char c = 0;
    for (;;) {
      Read(&c, 1);
      if (c == '\n') break;
      if (line.size() >= static_cast<size_t>(FMaxLen))
        throw ECmdMessageError("Command line too long (more than " + std::to_string(FMaxLen) +
                               " bytes)");
      line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    FLineDone = true;
    return line;
  }

  // True once a byte of the request has arrived.
  bool Started() const { return FRead > 0; }
  // True when the request was read to its announced end, so the next one starts cleanly.
  bool Complete() const {
    return FLineDone ||
           (FChecked && FMsgLen > 0 && FRead == sizeof FHead + static_cast<size_t>(FMsgLen));
  }

private:
  void CheckHead() {
    if (!FBinaryHead || FChecked || FRead < offsetof(TcpHead, MsgLen) + sizeof(int32_t)) return;
    std::memcpy(&FMsgLen, FHead + offsetof(TcpHead, MsgLen), sizeof FMsgLen);
    FChecked = true;
    if (FMsgLen > FMaxLen)
      throw ECmdMessageError("Command message length out of range: " + std::to_string(FMsgLen) +
                             " (1 to " + std::to_string(FMaxLen) + ")");
  }

  TTcpConnection& FConnection;
  int32_t FMaxLen;
  bool FBinaryHead;
  uint8_t FHead[sizeof(TcpHead)] = {};
  size_t FRead = 0;
  int32_t FMsgLen = 0;
  bool FChecked = false;
  bool FLineDone = false;
};

// The request message's ICmdMessage (no reference is kept: the holder owns the object).
ICmdMessage& CmdMessageOf(TDataPacket* message) {
  void* out = nullptr;
  if (!message || message->QueryInterface(ICmdMessage::StaticInterface().IID(), &out) != S_OK ||
      !out)
    throw Exception("The command processor made no command message");
  auto* result = static_cast<ICmdMessage*>(out);
  result->_Release();
  return *result;
}

}  // namespace

TCli::TCli(TTcpConnection& connection, TDateTime onlineTime)
    : OnlineTime(onlineTime), FConnection(connection) {}

const std::string& TCli::IP() const { return FConnection.PeerIP(); }

int32_t TCli::Port() const { return FConnection.PeerPort(); }

void TCli::PostCmd(std::string_view S, const platform::TextEncoding* encoding) {
  std::string line = encoding ? encoding->GetBytes(S) : std::string(S);
  line += "\r\n";
  FConnection.WriteAll(line.data(), line.size());
}

// What the accept loop and the workers hand every connection, fixed at switch-on.
struct TNetServerBase::TAcceptSettings {
  TNetServerOptions Options;
  ComPtr<IServerWork> Work;
  ComPtr<IMsgLog> MsgLog;
  ComPtr<ICliHost> CliHost;
};

// One connection being served.
struct TNetServerBase::TConnection {
  TTcpConnection& Socket;
  const TAcceptSettings& Settings;
  std::unique_ptr<TCli> Cli;
};

// Connections are served by worker threads, one connection per worker at a time: the accept
// loop queues each accepted connection and starts a worker when no idle one is left, and a
// worker that has closed its connection waits for the next one. Workers live until the server
// is switched off, so a busy server does not make and end a thread per connection.
struct TNetServerBase::TImpl {
  std::mutex StateLock;  // SetActive and the properties
  int32_t Port = 0;
  std::string CmdPrcId;
  TNetServerOptions Options;
  ComPtr<IMsgLog> MsgLog;
  ComPtr<ICliHost> CliHost;
  ComPtr<IServerWork> CmdService;
  std::unique_ptr<TTcpListener> Listener;
  std::string LastError;
  std::unique_ptr<TAcceptSettings> Settings;
  std::thread AcceptThread;

  std::mutex ConnLock;                // everything below
  std::condition_variable WorkReady;  // a connection was queued, or Stopping
  std::condition_variable SlotFreed;  // a connection ended, or Stopping
  bool Stopping = false;
  std::deque<std::unique_ptr<TTcpConnection>> Pending;  // accepted, waiting for a worker
  std::vector<TTcpConnection*> Serving;                 // being served by a worker
  size_t Idle = 0;                                      // workers waiting for a connection
  std::vector<std::thread> Workers;

  // Connections accepted and not yet closed.
  size_t Busy() const { return Pending.size() + Serving.size(); }
};

TNetServerBase::TNetServerBase(int32_t Port, std::string_view CmdPrcId)
    : FImpl(std::make_unique<TImpl>()) {
  FImpl->Port = Port;
  FImpl->CmdPrcId = CmdPrcId;
}

TNetServerBase::~TNetServerBase() {
  try {
    SetActive(false);
  } catch (const std::exception& e) {
    TLogUtils::Error(kLogUser, "Close", e.what());
  }
}

int32_t TNetServerBase::GetPort() {
  std::lock_guard lock(FImpl->StateLock);
  return FImpl->Port;
}

void TNetServerBase::SetPort(int32_t value) {
  std::lock_guard lock(FImpl->StateLock);
  FImpl->Port = value;
}

bool TNetServerBase::GetActive() {
  std::lock_guard lock(FImpl->StateLock);
  return FImpl->Listener != nullptr;
}

ComPtr<IMsgLog> TNetServerBase::GetMsgLog() {
  std::lock_guard lock(FImpl->StateLock);
  return FImpl->MsgLog;
}

void TNetServerBase::SetMsgLog(ComPtr<IMsgLog> value) {
  std::lock_guard lock(FImpl->StateLock);
  FImpl->MsgLog = std::move(value);
}

ComPtr<ICliHost> TNetServerBase::GetCliHost() {
  std::lock_guard lock(FImpl->StateLock);
  return FImpl->CliHost;
}

void TNetServerBase::SetCliHost(ComPtr<ICliHost> value) {
  std::lock_guard lock(FImpl->StateLock);
  FImpl->CliHost = std::move(value);
}

TNetServerOptions TNetServerBase::Options() {
  std::lock_guard lock(FImpl->StateLock);
  return FImpl->Options;
}

void TNetServerBase::SetOptions(const TNetServerOptions& options) {
  std::lock_guard lock(FImpl->StateLock);
  FImpl->Options = options;
}

int32_t TNetServerBase::BoundPort() {
  std::lock_guard lock(FImpl->StateLock);
  return FImpl->Listener ? FImpl->Listener->Port() : 0;
}

int32_t TNetServerBase::ConnectionCount() {
  std::lock_guard lock(FImpl->ConnLock);
  return static_cast<int32_t>(FImpl->Busy());
}

std::string TNetServerBase::LastError() {
  std::lock_guard lock(FImpl->StateLock);
  return FImpl->LastError;
}

// Switching on resolves the processor first and listens only when there is one; any failure
// leaves the server off. The outcome is always logged at Info.
void TNetServerBase::SetActive(bool value) {
  std::lock_guard lock(FImpl->StateLock);
  TImpl& d = *FImpl;
  if (value == (d.Listener != nullptr)) return;
  try {
    if (value) {
      d.LastError.clear();
      d.CmdService = WindsorContainer().Resolve<IServerWork>(d.CmdPrcId);
      if (!d.CmdService) {
        d.LastError = "CmdService not found";
        TLogUtils::Error(kLogUser, "Create", d.LastError);
      } else {
        if (d.Port < 0 || d.Port > 65535)
          throw ESocketError("Socket error: invalid port " + std::to_string(d.Port));
        d.Listener = std::make_unique<TTcpListener>(static_cast<uint16_t>(d.Port),
                                                    d.Options.BindAddress);
        {
          std::lock_guard connLock(d.ConnLock);
          d.Stopping = false;
        }
        d.Settings.reset(new TAcceptSettings{d.Options, d.CmdService, d.MsgLog, d.CliHost});
        d.AcceptThread = std::thread([this] { AcceptLoop(); });
      }
    } else {
      StopListening();
    }
  } catch (const std::exception& e) {
    d.LastError = e.what();
    TLogUtils::Error(kLogUser, "服务启动出错", e.what());
    StopListening();
  }
  if (!d.Listener) d.CmdService.Reset();
  TLogUtils::Info(kLogUser, "", d.Listener ? "服务启动成功" : "服务关闭");
}

// Stops accepting, closes the queued connections, wakes every worker (shutting its socket
// down ends a read in progress) and waits for all of them. Called with StateLock held.
void TNetServerBase::StopListening() {
  TImpl& d = *FImpl;
  {
    std::lock_guard connLock(d.ConnLock);
    d.Stopping = true;
  }
  d.SlotFreed.notify_all();
  if (d.AcceptThread.joinable()) d.AcceptThread.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard connLock(d.ConnLock);
    d.Pending.clear();
    for (TTcpConnection* socket : d.Serving) socket->Shutdown();
    workers.swap(d.Workers);
  }
  d.WorkReady.notify_all();
  for (std::thread& worker : workers) worker.join();
  d.Listener.reset();
  d.Settings.reset();
}

// At the connection limit the loop stops accepting until a connection ends: clients that
// connect meanwhile wait in the listen queue (and are served in turn) instead of being
// turned away.
void TNetServerBase::AcceptLoop() {
  TImpl& d = *FImpl;
  const TNetServerOptions& options = d.Settings->Options;
  const size_t limit = static_cast<size_t>(std::max(options.MaxConnections, 1));
  bool atLimit = false;
  for (;;) {
    {
      std::unique_lock connLock(d.ConnLock);
      if (d.Stopping) return;
      if (d.Busy() >= limit) {
        if (!atLimit)
          TLogUtils::Info(kLogUser, "Connect",
                          "Connection limit reached (" + std::to_string(limit) + ")");
        atLimit = true;
        d.SlotFreed.wait(connLock, [&] { return d.Stopping || d.Busy() < limit; });
        continue;
      }
    }
    atLimit = false;
    std::unique_ptr<TTcpConnection> socket;
    try {
      socket = d.Listener->Accept(kAcceptPollMs);
    } catch (const std::exception& e) {
      // Out of descriptors and the like: say so and try again a little later.
      TLogUtils::Error(kLogUser, "Accept", e.what());
      std::unique_lock connLock(d.ConnLock);
      d.SlotFreed.wait_for(connLock, std::chrono::milliseconds(kAcceptPollMs),
                           [&] { return d.Stopping; });
      continue;
    }
    if (!socket) continue;
    socket->SetTimeout(options.ReadTimeoutMs);
    std::lock_guard connLock(d.ConnLock);
    if (d.Stopping) return;
    d.Pending.push_back(std::move(socket));
    if (d.Pending.size() > d.Idle) {
      try {
        d.Workers.emplace_back([this] { WorkerLoop(); });
      } catch (const std::exception& e) {
        TLogUtils::Error(kLogUser, "Connect", e.what());
        if (d.Workers.empty()) d.Pending.clear();  // nobody would ever serve it
      }
    }
    d.WorkReady.notify_one();
  }
}

void TNetServerBase::WorkerLoop() {
  TImpl& d = *FImpl;
  for (;;) {
    std::unique_ptr<TTcpConnection> socket;
    {
      std::unique_lock connLock(d.ConnLock);
      ++d.Idle;
      d.WorkReady.wait(connLock, [&] { return d.Stopping || !d.Pending.empty(); });
      --d.Idle;
      if (d.Stopping) return;
      socket = std::move(d.Pending.front());
      d.Pending.pop_front();
      d.Serving.push_back(socket.get());
    }
    TConnection connection{*socket, *d.Settings, nullptr};
    ConnectionLoop(connection);
    socket->Close();
    {
      std::lock_guard connLock(d.ConnLock);
      std::erase(d.Serving, socket.get());
    }
    d.SlotFreed.notify_all();
  }
}

void TNetServerBase::ConnectionLoop(TConnection& connection) {
  try {
    ServerConnect(connection);
    bool stopping = false;
    while (!stopping && ServerExecute(connection)) {
      std::lock_guard connLock(FImpl->ConnLock);
      stopping = FImpl->Stopping;
    }
  } catch (const std::exception& e) {
    TLogUtils::Error(kLogUser, "Connect", e.what());
  }
  connection.Socket.Close();
  try {
    if (connection.Settings.CliHost && connection.Cli)
      connection.Settings.CliHost->CliDisconnected(*connection.Cli);
  } catch (const std::exception& e) {
    TLogUtils::Error(kLogUser, "Close", e.what());
  }
}

void TNetServerBase::ServerConnect(TConnection& connection) {
  connection.Cli = std::make_unique<TCli>(connection.Socket, platform::Now());
  if (connection.Settings.CliHost) connection.Settings.CliHost->CliConnected(*connection.Cli);
}

// One request: read it, let the processor handle it, reply. A failure while reading or
// processing answers an empty message with ResCode -1; a connection that closed or stayed idle
// past the time-out is closed without a reply; after a request that was not read to its
// announced end (a refused length) the reply is sent and the connection closed, as the bytes
// that follow cannot be told apart from the next request.
bool TNetServerBase::ServerExecute(TConnection& connection) {
  TTcpConnection& socket = connection.Socket;
  IServerWork& work = *connection.Settings.Work;
  std::unique_ptr<TDataPacket> holder;
  ICmdMessage* message = nullptr;
  try {
    work.CreateMessage(holder);
    message = &CmdMessageOf(holder.get());
  } catch (const std::exception& e) {
    try {
      socket.DiscardPending();
    } catch (const std::exception& discard) {
      TLogUtils::Info(kLogUser, "DiscardAll", discard.what());
    }
    TLogUtils::Error(kLogUser, "Command", e.what());
    return false;
  }

  bool binaryHead = message->GetHeadSize() != 0;
  TRequestStream request(socket, std::max(connection.Settings.Options.MaxMsgLen, 1), binaryHead);
  bool keepOpen = true;
  try {
    if (binaryHead) {
      message->LoadCmdFromStream(request);
    } else {
      TMemoryStream line;
      std::string text = request.ReadLine();
      line.WriteBuffer(text.data(), text.size());
      line.SetPosition(0);
      message->LoadCmdFromStream(line);
    }
    work.Process(*message, socket.PeerIP(), socket, connection.Settings.MsgLog.Get(),
                 socket.PeerPort());
  } catch (const ESocketError& e) {
    // A client that closes between requests has simply finished; anything else is logged.
    if (request.Started() || !dynamic_cast<const EConnectionClosed*>(&e))
      TLogUtils::Info(kLogUser, "Command", e.what());
    return false;
  } catch (const std::exception& e) {
    keepOpen = request.Complete();
    message->Clear();
    message->SetResCode(-1);
    TLogUtils::Info(kLogUser, "Command", e.what());
  }

  try {
    SendReply(*message, socket);
  } catch (const std::exception& e) {
    socket.DiscardPending();
    TLogUtils::Info(kLogUser, "SendCmdTo", e.what());
  }
  // What is left of a request that was not read to its end is thrown away, so that closing
  // does not reset the connection before the peer has read the reply.
  if (!keepOpen) socket.DiscardPending();
  return keepOpen;
}

void TNetServerBase::SendReply(ICmdMessage& message, TTcpConnection& connection) {
  TMemoryStream buffer;
  message.SaveResToStream(buffer);
  connection.WriteAll(buffer.Memory(), static_cast<size_t>(buffer.Size()));
}
