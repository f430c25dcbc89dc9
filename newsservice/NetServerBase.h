// The server half of the TCP command protocol. TNetServerBase listens on a TCP port, reads one
// command message per request from each connection, hands it to the command processor
// registered in the service container under the server's processor name, and writes the reply
// back on the same connection.
//
// Connections are served asynchronously by a fixed set of worker threads, each running one
// event loop of its own that accepts connections on its own listening socket (all on the one
// port) and serves them there, so a short exchange waits for no other thread; a connection that
// is idle, or sends or reads slowly, holds no thread, only its socket. One more thread watches
// for a worker held up in a processor and accepts the clients waiting on that worker's socket
// for the others, so a busy worker never delays a new client; it sleeps while no worker is in a
// processor, and the first worker to enter one wakes it. A worker runs the processor for
// each request that has arrived whole and writes its reply without waiting for a slow reader.
// The server's threads are WorkerThreads + 1, however many clients come.
//
// Limits, so that no peer can wedge or exhaust the server: it listens on the loopback address
// unless told otherwise; MaxConnections requests are processed at once (from the moment the
// request has arrived until its reply is written; further requests wait their turn);
// MaxOpenConnections connections are open at once (further clients wait in the listen queue);
// a request body above MaxMsgLen is refused before it is read, and one that inflates beyond it
// is refused; bodies above 64 KiB share a budget of MaxConnections x MaxMsgLen bytes while
// they arrive; each connection may stay silent ReadTimeoutMs inside or between requests, and a
// reader of a reply as long, before it is closed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text/DateTime.h"
#include "newsservice/NetBinServer.h"

class TCli;

namespace platform {
class TextEncoding;
}

// A host that keeps a list of the open connections; the server tells it of each connection
// that opens and closes, on the worker thread that serves the connection.
class ICliHost : public virtual IInterface {
public:
  LUMTREX_INTERFACE(ICliHost, IInterface, "{D00D74B0-0BE1-4C9E-A7F1-63734BEC295E}")
public:
  // A connection was accepted (`cli` lives until the matching CliDisconnected returns).
  virtual void CliConnected(TCli& cli) = 0;
  // The connection is closing.
  virtual void CliDisconnected(TCli& cli) = 0;
  // The number of connections the host holds.
  virtual int32_t CliCount() = 0;
};

// The server as its host program sees it.
class INetServerHost : public virtual IInterface {
public:
  LUMTREX_INTERFACE(INetServerHost, IInterface, "{21A92D3D-F4B5-4EC4-89DB-A86869A89327}")
public:
  // "TCPBIN".
  virtual std::string Protocol() = 0;
  // The port to listen on; a new port takes effect at the next switch-on.
  virtual int32_t GetPort() = 0;
  virtual void SetPort(int32_t value) = 0;
  // Listening or not; see TNetServerBase::SetActive.
  virtual bool GetActive() = 0;
  virtual void SetActive(bool value) = 0;
  // The message log handed to the processor with each request (may be none).
  virtual ComPtr<IMsgLog> GetMsgLog() = 0;
  virtual void SetMsgLog(ComPtr<IMsgLog> value) = 0;
  // The connection host (may be none).
  virtual ComPtr<ICliHost> GetCliHost() = 0;
  virtual void SetCliHost(ComPtr<ICliHost> value) = 0;
};

// One open connection as the server and its host see it.
class TCli {
public:
  TCli(TTcpConnection& connection, TDateTime onlineTime);
  TCli(const TCli&) = delete;
  TCli& operator=(const TCli&) = delete;

  // Free text for the host's use.
  std::string Key;
  // When the connection was accepted.
  TDateTime OnlineTime = 0;
  // The peer's address and port.
  const std::string& IP() const;
  int32_t Port() const;
  // Writes `S` and CR LF to the connection, in `encoding` or, without one, in UTF-8. Call it
  // on the thread serving the connection (from the processor or the host's CliConnected).
  // Raises ESocketError.
  void PostCmd(std::string_view S, const platform::TextEncoding* encoding = nullptr);

private:
  TTcpConnection& FConnection;
};

// Limits and address of a server.
struct TNetServerOptions {
  std::string BindAddress = "127.0.0.1";  // local address listened on
  int32_t MaxConnections = 64;            // requests processed at once
  int32_t MaxOpenConnections = 4096;      // connections open at once
  int32_t ReadTimeoutMs = 30000;          // silence allowed to a peer; then it is closed
  int32_t MaxMsgLen = 4 << 20;            // largest request body accepted, in bytes
  int32_t WorkerThreads = 0;              // 0: DefaultWorkerThreads()
};

// The worker threads of a server whose options give none: one per processor the process may
// run on, at most 8.
int32_t DefaultWorkerThreads();

class TNetServerBase : public TInterfacedObject, public INetServerHost {
  LUMTREX_CLASS(TNetServerBase, TInterfacedObject, INetServerHost)
public:
  // An inactive server for `Port` (0: a free port the system picks at switch-on) whose
  // processor is registered in the service container under `CmdPrcId` for IServerWork.
  TNetServerBase(int32_t Port, std::string_view CmdPrcId);
  // Switches off (waits for the worker threads); a failure is logged ("Close").
  ~TNetServerBase() override;

  std::string Protocol() override { return "TCPBIN"; }
  int32_t GetPort() override;
  void SetPort(int32_t value) override;
  bool GetActive() override;
  // On: resolves the processor ("CmdService not found" at Error and the server stays off when
  // none is registered) and listens; a failure to listen is logged ("服务启动出错") and leaves
  // the server off. Off: stops listening, closes every connection, waits for the worker threads
  // and releases the processor. Logs "服务启动成功" or "服务关闭" at Info afterwards. Never raises.
  void SetActive(bool value) override;
  ComPtr<IMsgLog> GetMsgLog() override;
  void SetMsgLog(ComPtr<IMsgLog> value) override;
  ComPtr<ICliHost> GetCliHost() override;
  void SetCliHost(ComPtr<ICliHost> value) override;

  // The limits; new ones take effect at the next switch-on.
  TNetServerOptions Options();
  void SetOptions(const TNetServerOptions& options);
  // The port listened on while active (the one the system picked for port 0); 0 when off.
  int32_t BoundPort();
  // The connections open now.
  int32_t ConnectionCount();
  // The threads running now: the workers and the watching one (0 when off).
  int32_t WorkerCount();
  // How often the watching thread has woken since switch-on (0 when off).
  int64_t WatchWakes();
  // How often the workers' checks for silent connections have run since switch-on (0 when
  // off); they run only while a worker has connections.
  int64_t SweepWakes();
  // The text of the last failure to switch on; empty after a successful start.
  std::string LastError();

private:
  struct TImpl;
  void StopListening();
  std::unique_ptr<TImpl> FImpl;
};
