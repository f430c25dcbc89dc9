#include "newsservice/NetServerBase.h"

#include <linux/filter.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "platform/process/Processors.h"
#include "platform/text/CodePage.h"
#include "base/core/services/LogServer.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/net/TcpConnection.h"
#include "base/core/services/WindsorContainer.h"

namespace {

using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kLogUser = "NetServer";
constexpr int kAcceptRetryMs = 100;         // after a failed accept (out of descriptors...)
constexpr size_t kSmallBody = 64 << 10;     // bodies up to this size need no share of the budget
constexpr int64_t kKeptReplyBuffer = 1 << 20;  // a worker keeps a reply buffer up to this size
constexpr int kMaxDefaultWorkers = 8;
// Connections a loop accepts in a row before it serves the others that are due.
constexpr int kAcceptBatch = 64;
// A request's head is read with up to this many bytes beyond it, so that a small request
// arrives in one system call; what belongs to the next request waits for it.
constexpr size_t kReadAhead = 4096;
// A loop inside one processor call for longer than this has the clients waiting on its
// listening socket taken over by the watching thread, which looks this often while any loop is
// inside one (and sleeps while none is).
constexpr std::chrono::milliseconds kBusyLoop{20};

// A counted resource handed out first come, first served: processing slots, and the bytes of
// large bodies. Whoever cannot have its amount at once waits in line; `resume` is called (on
// the thread that gives back) once the amount has been taken for it.
class TGate {
public:
  explicit TGate(int64_t capacity) : FFree(capacity) {}

  bool Take(int64_t amount, std::function<void()> resume) {
    std::lock_guard lock(FLock);
    if (FWaiters.empty() && amount <= FFree) {
      FFree -= amount;
      return true;
    }
    FWaiters.emplace_back(amount, std::move(resume));
    return false;
  }
  void Give(int64_t amount) {
    std::vector<std::function<void()>> resumed;
    {
      std::lock_guard lock(FLock);
      FFree += amount;
      while (!FWaiters.empty() && FWaiters.front().first <= FFree) {
        FFree -= FWaiters.front().first;
        resumed.push_back(std::move(FWaiters.front().second));
        FWaiters.pop_front();
      }
    }
    for (auto& resume : resumed) resume();
  }
  // Drops the waiters (when the server stops).
  void Clear() {
    std::deque<std::pair<int64_t, std::function<void()>>> dropped;
    std::lock_guard lock(FLock);
    dropped.swap(FWaiters);
  }

private:
  std::mutex FLock;
  int64_t FFree;
  std::deque<std::pair<int64_t, std::function<void()>>> FWaiters;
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

// The message object behind `message` when it is a TCmdMessage; none otherwise.
TCmdMessage* BinaryMessageOf(ICmdMessage& message) {
  void* out = nullptr;
  if (message.QueryInterface(ICmdMessageBin::StaticInterface().IID(), &out) != S_OK || !out)
    return nullptr;
  auto bin = ComPtr<ICmdMessageBin>::Attach(static_cast<ICmdMessageBin*>(out));
  return bin->GetCmdMessage();
}

// Sends each new connection to the listening socket numbered by the processor that received it,
// modulo `sockets`: a client that keeps to one processor meets the same, already running, loop
// every time instead of waking another. Without it (an older system) the port's sockets share
// connections by address, which only costs that speed.
void SteerByProcessor(int listenFd, uint32_t sockets) {
  sock_filter code[] = {
      {BPF_LD | BPF_W | BPF_ABS, 0, 0, static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_CPU)},
      {BPF_ALU | BPF_MOD | BPF_K, 0, 0, sockets},
      {BPF_RET | BPF_A, 0, 0, 0},
  };
  sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
  ::setsockopt(listenFd, SOL_SOCKET, SO_ATTACH_REUSEPORT_CBPF, &program, sizeof program);
}

std::string LengthRefused(int32_t msgLen, int32_t maxLen) {
  return "Command message length out of range: " + std::to_string(msgLen) + " (1 to " +
         std::to_string(maxLen) + ")";
}

// The connection's wording of a failed transfer.
std::string TransferError(const std::error_code& ec, bool timedOut, const char* timeoutText) {
  if (timedOut) return timeoutText;
  if (ec == asio::error::eof || ec == asio::error::connection_reset ||
      ec == asio::error::broken_pipe)
    return "Connection closed by peer";
  return "Socket error: " + SystemReason(ec);
}

}  // namespace

// The processors the process may run on, not those of the machine: a daemon given one
// processor (its unit's CPUAffinity, taskset) would otherwise switch between eight workers on it
// for every connection.
int32_t DefaultWorkerThreads() { return std::min(platform::AllowedProcessors(), kMaxDefaultWorkers); }

TCli::TCli(TTcpConnection& connection, TDateTime onlineTime)
    : OnlineTime(onlineTime), FConnection(connection) {}

const std::string& TCli::IP() const { return FConnection.PeerIP(); }

int32_t TCli::Port() const { return FConnection.PeerPort(); }

void TCli::PostCmd(std::string_view S, const platform::TextEncoding* encoding) {
  std::string line = encoding ? encoding->GetBytes(S) : std::string(S);
  line += "\r\n";
  FConnection.WriteAll(line.data(), line.size());
}

namespace {

struct TRun;
struct TSession;

// One worker thread and its event loop, with its own listening socket and the connections it
// accepted there and serves. The loops' listening sockets share the port (SO_REUSEPORT), so the
// system spreads new connections over them and each is served where it was accepted.
struct TLoop {
  asio::io_context Io{1};
  asio::executor_work_guard<asio::io_context::executor_type> Work{Io.get_executor()};
  asio::steady_timer Sweep{Io};
  tcp::acceptor Acceptor{Io};
  asio::steady_timer AcceptRetry{Io};
  // A connection accepted while MaxOpenConnections were open: it waits here, unserved and
  // uncounted, as it would in the listen queue, and the loop accepts no more until it is taken.
  int Parked = -1;
  tcp::endpoint ParkedPeer;
  // The peer of the connection being accepted: the accept tells it, so no call asks for it.
  tcp::endpoint Peer;
  bool Paused = false;  // has a parked connection waiting for a free place (under OpenLock)
  int ListenFd = -1;    // the listening socket, for the watching thread
  // When the processor call now running began (steady clock ticks); 0 outside of one. Set
  // before the loop asks for a watch (TRun::Watch), read by the watching thread.
  std::atomic<Clock::rep> BusySince{0};
  // Set on the loop's thread when the server stops: the sweep no longer re-arms. Cancelling
  // the timer alone does not do that, since its handler may already be queued with success.
  bool Stopping = false;
  // The time-out check is armed: it runs only while the loop has connections, so an idle
  // worker sleeps until a client comes.
  bool Sweeping = false;
  std::list<TSession*> Sessions;  // open connections of this loop
  TMemoryStream Reply;            // replies are built here, one after the other
  char ReadAhead[kReadAhead];     // a head's read with what follows it, before it goes to Input
  std::thread Thread;
};

// Everything one switch-on of the server uses; made at switch-on, dropped at switch-off.
struct TRun {
  TNetServerOptions Options;
  ComPtr<IServerWork> Work;
  ComPtr<IMsgLog> MsgLog;
  ComPtr<ICliHost> CliHost;
  std::chrono::milliseconds Timeout{0};
  std::vector<std::unique_ptr<TLoop>> Loops;
  // Watches for a loop held up in a processor and accepts its waiting clients for the others,
  // so that a busy loop never delays a new client. Its timer runs only while some loop is
  // inside a processor call: Watching is true from the moment a loop entering one finds the
  // watch asleep until the watching thread finds no loop inside one.
  TLoop WatchLoop;
  std::atomic<bool> Watching{false};
  std::atomic<int64_t> WatchWakes{0};  // the watching thread's wake-ups, for the host's view
  std::atomic<int64_t> SweepWakes{0};  // the workers' time-out checks, for the host's view
  tcp Protocol = tcp::v4();
  size_t NextLoop = 0;
  TGate Slots;        // requests processed at once
  TGate LargeBodies;  // bytes of large bodies arriving at once

  std::mutex OpenLock;  // the two below and the loops' Paused
  int32_t Open = 0;
  int32_t PausedLoops = 0;
  std::atomic<int32_t> OpenNow{0};

  TRun(const TNetServerOptions& options, std::vector<std::unique_ptr<TLoop>> loops)
      : Options(options),
        Timeout(std::max(options.ReadTimeoutMs, 1)),
        Loops(std::move(loops)),
        Slots(std::max(options.MaxConnections, 1)),
        LargeBodies(int64_t{std::max(options.MaxConnections, 1)} * std::max(options.MaxMsgLen, 1)) {}

  void StartAccept(TLoop& loop);
  bool Reserve(TLoop* pausing);
  void Watch();
  void WatchLater();
  bool TakeOverHeld();
  void TakeOver(TLoop& busy);
  void Unpark(TLoop& loop);
  // `peer` is none when the accept did not tell it.
  // `socket` is `fd` already in the loop's event set, or an empty socket of the loop.
  void Accepted(TLoop& loop, int fd, tcp::socket socket, const tcp::endpoint* peer);
  void Closed();
  void SweepLater(TLoop& loop);
};

// One open connection: reads a request, waits for a processing slot, runs the processor,
// writes the reply, and starts over, every step a callback on its loop.
struct TSession : std::enable_shared_from_this<TSession> {
  TSession(TRun& run, TLoop& loop, int fd, tcp::socket socket)
      : Run(run), Loop(loop), Fd(fd), Socket(std::move(socket)) {}

  TRun& Run;
  TLoop& Loop;
  // The connection; it joins the loop's event set (Socket) only when it first has to wait,
  // so an exchange that never waits costs no registration.
  int Fd;
  tcp::socket Socket;
  std::error_code Attach();
  std::list<TSession*>::iterator InLoop;
  Clock::time_point Deadline = Clock::time_point::max();
  bool TimedOut = false;
  bool IsClosed = false;
  std::unique_ptr<TTcpConnection> Handler;  // the socket as the processor and the host see it
  std::unique_ptr<TCli> Cli;

  // The request being served.
  std::unique_ptr<TDataPacket> Holder;
  ICmdMessage* Message = nullptr;
  TcpHead Head{};
  std::unique_ptr<uint8_t[]> Bytes;  // head and body of a binary request
  size_t Length = 0;                 // their size
  int64_t Reserved = 0;              // share of the large-body budget held
  bool HoldsSlot = false;
  // Bytes that arrived and are not used yet: a line request's text, or a binary request's
  // head with what came behind it (its body, or the start of the next request).
  std::string Input;
  bool KeepOpen = true;
  std::string Unsent;                // what a slow reader has not yet taken of a reply
  bool Replied = false;              // a reply was sent: the next request may never come

  void Start(const tcp::endpoint* peer);
  void Close();
  void ReadRequest();
  void AwaitRequest();
  void ReadHead();
  void HeadArrived();
  void ReadBody();
  void ReadLine();
  void RequestArrived();
  void Process();
  void SendReply();
  void ReplySent();
  // Reads until `size` bytes are there, taking first what Input holds: at `into` (which takes
  // exactly `size` bytes) or, without it, into Input, then calls `done` (with the failure, if
  // any, and whether any byte arrived). The deadline is refreshed whenever bytes arrive.
  using TReceived = void (TSession::*)(const std::error_code&, bool);
  void Receive(uint8_t* into, size_t size, TReceived done);
  void ReceiveMore(uint8_t* into, size_t size, TReceived done);
  void HeadRead(const std::error_code& ec, bool started);
  void BodyRead(const std::error_code& ec, bool started);
  size_t Filled = 0;  // bytes of `into` that have arrived
  void ReadFailed(const std::error_code& ec, bool started);
  void Refuse(const std::string& reason);
  void FreeBody();
  void ReleaseRequest();
  // Bytes moved, or a transfer starts: a new deadline, and no time-out is pending.
  void Touch() {
    Deadline = Clock::now() + Run.Timeout;
    TimedOut = false;
  }
};

// Each loop accepts on its own listening socket and serves the connection at once, on the same
// thread, so a short exchange involves no other thread. It accepts what waits, one connection
// after the other, until the queue is empty (then it waits for the socket to become readable)
// or kAcceptBatch have come (then it goes on after the handlers already due). The connections
// come non-blocking from the accept itself.
void TRun::StartAccept(TLoop& loop) {
  for (int accepted = 0;; ++accepted) {
    if (loop.Stopping || !loop.Acceptor.is_open()) return;
    if (accepted == kAcceptBatch) {
      asio::post(loop.Io, [this, &loop] { StartAccept(loop); });
      return;
    }
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    int fd = ::accept4(loop.ListenFd, reinterpret_cast<sockaddr*>(&address), &length,
                       SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      if (error == EINTR || error == ECONNABORTED) continue;
      if (error == EAGAIN || error == EWOULDBLOCK) {
        loop.Acceptor.async_wait(tcp::acceptor::wait_read,
                                 [this, &loop](const std::error_code& ec) {
                                   if (ec == asio::error::operation_aborted || loop.Stopping)
                                     return;
                                   StartAccept(loop);
                                 });
        return;
      }
      // Out of descriptors and the like: say so and try again a little later.
      TLogUtils::Error(kLogUser, "Accept", SystemReason(error));
      loop.AcceptRetry.expires_after(std::chrono::milliseconds(kAcceptRetryMs));
      loop.AcceptRetry.async_wait([this, &loop](const std::error_code& waited) {
        if (!waited && !loop.Stopping) StartAccept(loop);
      });
      return;
    }
    loop.Peer.resize(std::min<size_t>(length, loop.Peer.capacity()));
    std::memcpy(loop.Peer.data(), &address, loop.Peer.size());
    if (!Reserve(&loop)) {
      loop.Parked = fd;
      loop.ParkedPeer = loop.Peer;
      return;
    }
    Accepted(loop, fd, tcp::socket(loop.Io), &loop.Peer);
  }
}

// Counts a connection in when fewer than MaxOpenConnections are open. Otherwise `pausing`, the
// loop that holds the connection, if any, is marked paused, in the same step, so that the next
// close cannot miss it (saying so once when accepting stops).
bool TRun::Reserve(TLoop* pausing) {
  const int32_t most = std::max(Options.MaxOpenConnections, 1);
  std::lock_guard lock(OpenLock);
  if (Open >= most) {
    if (pausing && !pausing->Paused) {
      pausing->Paused = true;
      if (PausedLoops++ == 0)
        TLogUtils::Info(kLogUser, "Connect",
                        "Connection limit reached (" + std::to_string(most) + ")");
    }
    return false;
  }
  ++Open;
  OpenNow = Open;
  return true;
}

// Called by a loop that has just set its BusySince: wakes the watching thread unless its timer
// already runs. Costs one load while it runs, so a loop serving short requests back to back
// wakes it at most once per kBusyLoop.
void TRun::Watch() {
  if (Watching.load() || Watching.exchange(true)) return;
  asio::post(WatchLoop.Io, [this] {
    ++WatchWakes;
    WatchLater();
  });
}

// Looks again after kBusyLoop while some loop is inside a processor call. When none is, the
// timer stops; a loop that entered one meanwhile either saw Watching still true, and is then
// seen by the second look, or finds it false and wakes the watch itself (both sides store, then
// load, sequentially consistent).
void TRun::WatchLater() {
  if (WatchLoop.Stopping) return;
  WatchLoop.Sweep.expires_after(kBusyLoop);
  WatchLoop.Sweep.async_wait([this](const std::error_code& ec) {
    if (ec || WatchLoop.Stopping) return;
    ++WatchWakes;
    if (TakeOverHeld()) return WatchLater();
    Watching.store(false);
    if (TakeOverHeld() && !Watching.exchange(true)) WatchLater();
  });
}

// Takes over the waiting clients of every loop inside one processor call for kBusyLoop or
// longer; says whether any loop is inside one.
bool TRun::TakeOverHeld() {
  const Clock::rep now = Clock::now().time_since_epoch().count();
  const Clock::rep late = std::chrono::duration_cast<Clock::duration>(kBusyLoop).count();
  bool busy = false;
  for (auto& loop : Loops) {
    Clock::rep since = loop->BusySince.load();
    if (since == 0) continue;
    busy = true;
    if (now - since >= late) TakeOver(*loop);
  }
  return busy;
}

// Accepts what waits on the busy loop's listening socket (while places are free) and hands
// each connection to another loop that is not inside a processor call. Accepting on the
// descriptor beside the busy loop is safe: whichever accepts first has the client. When every
// other loop is inside one too, the clients stay where they wait: handed to a loop that is held
// up, they would wait as long as there, or longer.
void TRun::TakeOver(TLoop& busy) {
  for (;;) {
    TLoop* target = nullptr;
    for (size_t i = 0; i < Loops.size() && !target; ++i) {
      TLoop& candidate = *Loops[NextLoop];
      NextLoop = (NextLoop + 1) % Loops.size();
      if (&candidate != &busy && candidate.BusySince.load(std::memory_order_relaxed) == 0)
        target = &candidate;
    }
    if (!target || !Reserve(nullptr)) return;
    int fd = ::accept4(busy.ListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      Closed();  // nothing waiting (or the accept failed): the place goes back
      return;
    }
    std::error_code ec;
    auto socket = std::make_shared<tcp::socket>(target->Io);
    socket->assign(Protocol, fd, ec);
    if (ec) {
      ::close(fd);
      Closed();
      return;
    }
    asio::post(target->Io, [this, target, socket, fd] {
      if (target->Stopping) return Closed();
      Accepted(*target, fd, std::move(*socket), nullptr);
    });
  }
}

// A place came free: the parked connection is served if it still fits, and accepting goes on.
void TRun::Unpark(TLoop& loop) {
  if (loop.Stopping || loop.Parked < 0) return;
  if (!Reserve(&loop)) return;
  const int fd = std::exchange(loop.Parked, -1);
  Accepted(loop, fd, tcp::socket(loop.Io), &loop.ParkedPeer);
  StartAccept(loop);
}

void TRun::Accepted(TLoop& loop, int fd, tcp::socket socket, const tcp::endpoint* peer) {
  // No delay of a reply's last piece for an ACK: the listening socket's TCP_NODELAY, which
  // every connection accepted on it inherits.
  auto session = std::make_shared<TSession>(*this, loop, fd, std::move(socket));
  session->Start(peer);
}

// A connection ended: the paused loops try their parked connection again.
void TRun::Closed() {
  std::vector<TLoop*> resumed;
  {
    std::lock_guard lock(OpenLock);
    --Open;
    OpenNow = Open;
    if (PausedLoops > 0 && Open < std::max(Options.MaxOpenConnections, 1)) {
      for (auto& loop : Loops)
        if (std::exchange(loop->Paused, false)) resumed.push_back(loop.get());
      PausedLoops = 0;
    }
  }
  for (TLoop* loop : resumed) asio::post(loop->Io, [this, loop] { Unpark(*loop); });
}

// Closes the loop's connections that stayed silent past their deadline. The check runs a few
// times per time-out, so a connection is closed at most an eighth of the time-out late. A
// cancel that comes after the transfer has already completed finds nothing to end, so a
// connection still past its deadline is cancelled again at the next check. The check is armed
// by the loop's first connection and stops once the loop has none.
void TRun::SweepLater(TLoop& loop) {
  loop.Sweeping = !loop.Stopping;
  if (loop.Stopping) return;
  auto interval = std::clamp(Timeout / 8, std::chrono::milliseconds(5),
                             std::chrono::milliseconds(250));
  loop.Sweep.expires_after(interval);
  loop.Sweep.async_wait([this, &loop](const std::error_code& ec) {
    if (ec || loop.Stopping) {
      loop.Sweeping = false;
      return;
    }
    ++SweepWakes;
    if (loop.Sessions.empty()) {
      loop.Sweeping = false;
      return;
    }
    Clock::time_point now = Clock::now();
    for (TSession* session : loop.Sessions) {
      if (session->Deadline > now) continue;
      session->TimedOut = true;
      std::error_code ignored;
      session->Socket.cancel(ignored);  // the waiting read or write ends with the time-out
    }
    SweepLater(loop);
  });
}

void TSession::Start(const tcp::endpoint* peer) {
  InLoop = Loop.Sessions.insert(Loop.Sessions.end(), this);
  if (!Loop.Sweeping) Run.SweepLater(Loop);
  Handler = peer ? TTcpConnection::Borrow(Fd, peer->data(), static_cast<socklen_t>(peer->size()))
                 : TTcpConnection::Borrow(Fd);
  Handler->SetTimeout(static_cast<int>(Run.Timeout.count()));
  try {
    Cli = std::make_unique<TCli>(*Handler, platform::Now());
    if (Run.CliHost) Run.CliHost->CliConnected(*Cli);
  } catch (const std::exception& e) {
    TLogUtils::Error(kLogUser, "Connect", e.what());
    Close();
    return;
  }
  ReadRequest();
}

std::error_code TSession::Attach() {
  std::error_code ec;
  if (!Socket.is_open()) Socket.assign(Run.Protocol, Fd, ec);
  return ec;
}

void TSession::Close() {
  if (IsClosed) return;
  IsClosed = true;
  Loop.Sessions.erase(InLoop);
  std::error_code ignored;
  if (Socket.is_open())
    Socket.close(ignored);
  else
    ::close(Fd);
  ReleaseRequest();
  try {
    if (Run.CliHost && Cli) Run.CliHost->CliDisconnected(*Cli);
  } catch (const std::exception& e) {
    TLogUtils::Error(kLogUser, "Close", e.what());
  }
  Handler->Close();
  Run.Closed();
}

// The request's bytes are no longer needed once decoded: they and their share of the budget go.
void TSession::FreeBody() {
  Bytes.reset();
  Length = 0;
  if (Reserved > 0) Run.LargeBodies.Give(std::exchange(Reserved, 0));
}

// Gives back what the request held: its bytes, its share of the budget, its slot.
void TSession::ReleaseRequest() {
  FreeBody();
  if (HoldsSlot) {
    HoldsSlot = false;
    Run.Slots.Give(1);
  }
}

void TSession::Receive(uint8_t* into, size_t size, TReceived done) {
  Touch();
  Filled = 0;
  if (into) {
    Filled = std::min(size, Input.size());
    std::memcpy(into, Input.data(), Filled);
    Input.erase(0, Filled);
  }
  ReceiveMore(into, size, done);
}

// The socket is non-blocking: each read takes what has arrived, and only when nothing has does
// the loop wait for the socket (edge-triggered, so the reads go on until the system says so).
void TSession::ReceiveMore(uint8_t* into, size_t size, TReceived done) {
  for (;;) {
    const size_t have = into ? Filled : Input.size();
    if (have >= size) return (this->*done)({}, true);
    ssize_t n;
    int error = 0;
    if (into) {
      n = ::recv(Fd, into + Filled, size - Filled, 0);
      error = errno;
    } else {
      n = ::recv(Fd, Loop.ReadAhead, sizeof Loop.ReadAhead, 0);
      error = errno;
      if (n > 0) Input.append(Loop.ReadAhead, static_cast<size_t>(n));
    }
    if (n > 0) {
      if (into) Filled += static_cast<size_t>(n);
      Touch();
      continue;
    }
    if (n == 0) return (this->*done)(asio::error::eof, have > 0);
    if (error == EINTR) continue;
    if (error != EAGAIN && error != EWOULDBLOCK)
      return (this->*done)(std::error_code(error, std::system_category()), have > 0);
    break;
  }
  if (std::error_code ec = Attach()) return (this->*done)(ec, (into ? Filled : Input.size()) > 0);
  Socket.async_wait(tcp::socket::wait_read,
                    [self = shared_from_this(), into, size, done](const std::error_code& ec) {
                      if (self->IsClosed) return;
                      if (ec)
                        return (self.get()->*done)(ec, self->Filled > 0 || !self->Input.empty());
                      self->ReceiveMore(into, size, done);
                    });
}

// A new request starts with a new message from the processor.
void TSession::ReadRequest() {
  KeepOpen = true;
  Message = nullptr;
  Holder.reset();
  if (Replied && Input.empty()) return AwaitRequest();
  try {
    Run.Work->CreateMessage(Holder);
    Message = &CmdMessageOf(Holder.get());
  } catch (const std::exception& e) {
    TLogUtils::Error(kLogUser, "Command", e.what());
    Handler->DiscardPending();
    Close();
    return;
  }
  if (Message->GetHeadSize() != 0)
    ReadHead();
  else
    ReadLine();
}

// After a reply most peers close: the first bytes of a next request are waited for before a
// message is made for it.
void TSession::AwaitRequest() {
  Touch();
  for (;;) {
    ssize_t n = ::recv(Fd, Loop.ReadAhead, sizeof Loop.ReadAhead, 0);
    if (n > 0) {
      Input.append(Loop.ReadAhead, static_cast<size_t>(n));
      return ReadRequest();
    }
    if (n == 0) return ReadFailed(asio::error::eof, false);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return ReadFailed(std::error_code(errno, std::system_category()), false);
    break;
  }
  if (std::error_code ec = Attach()) return ReadFailed(ec, false);
  Socket.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const std::error_code& ec) {
    if (self->IsClosed) return;
    if (ec) return self->ReadFailed(ec, false);
    self->AwaitRequest();
  });
}

void TSession::ReadHead() { Receive(nullptr, sizeof Head, &TSession::HeadRead); }

void TSession::HeadRead(const std::error_code& ec, bool started) {
  if (ec) return ReadFailed(ec, started);
  std::memcpy(&Head, Input.data(), sizeof Head);
  Input.erase(0, sizeof Head);
  HeadArrived();
}

// The announced length is checked before any of the body is read; a large body first waits
// for its share of the budget.
void TSession::HeadArrived() {
  const int32_t maxLen = std::max(Run.Options.MaxMsgLen, 1);
  if (Head.MsgLen < 1 || Head.MsgLen > maxLen) {
    KeepOpen = false;  // what follows cannot be told apart from a next request
    return Refuse(LengthRefused(Head.MsgLen, maxLen));
  }
  if (static_cast<size_t>(Head.MsgLen) > kSmallBody) {
    Deadline = Clock::time_point::max();  // waiting for the budget is not the peer's silence
    auto self = shared_from_this();
    auto resume = [self] {
      asio::post(self->Loop.Io, [self] {
        if (self->IsClosed) return self->Run.LargeBodies.Give(self->Head.MsgLen);
        self->Reserved = self->Head.MsgLen;
        self->ReadBody();
      });
    };
    if (!Run.LargeBodies.Take(Head.MsgLen, resume)) return;
    Reserved = Head.MsgLen;
  }
  ReadBody();
}

// The body goes behind a copy of the head, so the message reads both from one block. The block
// is not cleared: its pages cost memory only as the bytes arrive.
void TSession::ReadBody() {
  Length = sizeof Head + static_cast<size_t>(Head.MsgLen);
  Bytes.reset(new uint8_t[Length]);
  std::memcpy(Bytes.get(), &Head, sizeof Head);
  Receive(Bytes.get() + sizeof Head, Length - sizeof Head, &TSession::BodyRead);
}

void TSession::BodyRead(const std::error_code& ec, bool) {
  if (ec) return ReadFailed(ec, true);
  RequestArrived();
}

// A request without binary head is one UTF-8 text line up to LF (a CR before it is dropped),
// at most MaxMsgLen bytes.
void TSession::ReadLine() {
  const size_t maxLen = static_cast<size_t>(std::max(Run.Options.MaxMsgLen, 1));
  Touch();
  if (std::error_code ec = Attach()) return ReadFailed(ec, !Input.empty());
  asio::async_read_until(
      Socket, asio::dynamic_buffer(Input, maxLen + 1), '\n',
      [self = shared_from_this(), maxLen](const std::error_code& ec, size_t) {
        if (self->IsClosed) return;
        if (ec == asio::error::not_found) {
          self->KeepOpen = false;
          return self->Refuse("Command line too long (more than " + std::to_string(maxLen) +
                              " bytes)");
        }
        if (ec) return self->ReadFailed(ec, !self->Input.empty());
        self->RequestArrived();
      });
}

// A peer that closes between requests is let go quietly; one that closes or stays silent
// inside a request is logged. Neither gets a reply.
void TSession::ReadFailed(const std::error_code& ec, bool started) {
  if (started)
    TLogUtils::Info(kLogUser, "Command", TransferError(ec, TimedOut, "Read timed out"));
  Close();
}

// A request refused before it was read whole: an empty message with ResCode -1.
void TSession::Refuse(const std::string& reason) {
  Message->Clear();
  Message->SetResCode(-1);
  TLogUtils::Info(kLogUser, "Command", reason);
  SendReply();
}

void TSession::RequestArrived() {
  Deadline = Clock::time_point::max();  // the rest is the server's own time
  auto self = shared_from_this();
  auto resume = [self] {
    asio::post(self->Loop.Io, [self] {
      if (self->IsClosed) return self->Run.Slots.Give(1);
      self->HoldsSlot = true;
      self->Process();
    });
  };
  if (!Run.Slots.Take(1, resume)) return;
  HoldsSlot = true;
  Process();
}

// Decodes the request (inflating no further than MaxMsgLen), lets the processor handle it,
// and replies. A failure answers an empty message with ResCode -1; a failure of the
// connection itself (the processor wrote to it) closes it without a reply.
void TSession::Process() {
  try {
    if (Bytes) {
      if (TCmdMessage* binary = BinaryMessageOf(*Message))
        binary->SetMaxLen(std::max(Run.Options.MaxMsgLen, 1));
      TReadOnlyMemoryStream request(Bytes.get(), Length);
      Message->LoadCmdFromStream(request);
      FreeBody();
    } else {
      size_t end = Input.find('\n');
      size_t length = end > 0 && Input[end - 1] == '\r' ? end - 1 : end;
      TMemoryStream line;
      line.WriteBuffer(Input.data(), length);
      Input.erase(0, end + 1);
      line.SetPosition(0);
      Message->LoadCmdFromStream(line);
    }
    struct TBusy {
      std::atomic<Clock::rep>& Since;
      ~TBusy() { Since.store(0, std::memory_order_relaxed); }
    } busy{Loop.BusySince};
    busy.Since.store(Clock::now().time_since_epoch().count());
    Run.Watch();
    Run.Work->Process(*Message, Handler->PeerIP(), *Handler, Run.MsgLog.Get(),
                      Handler->PeerPort());
  } catch (const ESocketError& e) {
    TLogUtils::Info(kLogUser, "Command", e.what());
    return Close();
  } catch (const std::exception& e) {
    FreeBody();
    Message->Clear();
    Message->SetResCode(-1);
    TLogUtils::Info(kLogUser, "Command", e.what());
  }
  SendReply();
}

// The reply is built in the worker's one buffer and sent at once; only what a slow reader does
// not take at once is copied aside and written as the reader takes it.
void TSession::SendReply() {
  TMemoryStream& buffer = Loop.Reply;
  size_t length = 0;
  auto save = [&] {
    buffer.SetPosition(0);
    Message->SaveResToStream(buffer);
    length = static_cast<size_t>(buffer.Position());
  };
  try {
    // No client takes a body beyond the protocol's limit: such an answer becomes a failure.
    // A binary body is encoded first, so that one too long is refused before it is copied.
    const size_t maxBody = static_cast<size_t>(kCmdMessageMaxLen);
    size_t body = 0;
    TCmdMessage* binary =
        Message->GetHeadSize() == TCmdMessage::kHeadSize ? BinaryMessageOf(*Message) : nullptr;
    if (binary) body = static_cast<size_t>(binary->EnCodeStream().Size());
    if (body <= maxBody) {
      save();
      body = length > sizeof(TcpHead) ? length - sizeof(TcpHead) : 0;
    }
    if (body > maxBody) {
      TLogUtils::Info(kLogUser, "SendCmdTo",
                      LengthRefused(static_cast<int32_t>(std::min<size_t>(body, INT32_MAX)),
                                    kCmdMessageMaxLen));
      Message->Clear();
      Message->SetResCode(-1);
      save();
    }
  } catch (const std::exception& e) {
    TLogUtils::Info(kLogUser, "SendCmdTo", e.what());
    Handler->DiscardPending();
    return ReplySent();
  }
  size_t sent = 0;
  while (sent < length) {
    ssize_t n = ::send(Fd, buffer.Memory() + sent, length - sent,
                       MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (sent < length && errno != EAGAIN && errno != EWOULDBLOCK) {
    TLogUtils::Info(kLogUser, "SendCmdTo",
                    TransferError(std::error_code(errno, std::generic_category()), false, ""));
    Handler->DiscardPending();
    return Close();
  }
  if (sent < length) Unsent.assign(reinterpret_cast<const char*>(buffer.Memory()) + sent, length - sent);
  if (buffer.Capacity() > kKeptReplyBuffer) buffer.Clear();
  if (Unsent.empty()) return ReplySent();

  Touch();
  if (std::error_code ec = Attach()) {
    TLogUtils::Info(kLogUser, "SendCmdTo", TransferError(ec, false, ""));
    Handler->DiscardPending();
    return Close();
  }
  asio::async_write(
      Socket, asio::buffer(Unsent),
      [this](const std::error_code& ec, size_t) -> size_t {
        if (ec) return 0;
        Touch();
        return 65536;
      },
      [self = shared_from_this()](const std::error_code& ec, size_t) {
        if (self->IsClosed) return;
        std::string().swap(self->Unsent);
        if (ec) {
          TLogUtils::Info(kLogUser, "SendCmdTo", TransferError(ec, self->TimedOut, "Write timed out"));
          self->Handler->DiscardPending();
          return self->Close();
        }
        self->ReplySent();
      });
}

// After a request that was not read to its announced end, what is left of it is thrown away
// and the connection closed, so that closing does not reset it before the peer has read the
// reply.
void TSession::ReplySent() {
  ReleaseRequest();
  if (!KeepOpen) {
    Handler->DiscardPending();
    ::shutdown(Fd, SHUT_WR);
    return Close();
  }
  Replied = true;
  // The next request from the loop, not from here: a peer that sends requests back to back
  // would otherwise have them served ever deeper down this stack.
  asio::post(Loop.Io, [self = shared_from_this()] {
    if (!self->IsClosed) self->ReadRequest();
  });
}

}  // namespace

struct TNetServerBase::TImpl {
  std::mutex StateLock;  // SetActive and the properties
  int32_t Port = 0;
  std::string CmdPrcId;
  TNetServerOptions Options;
  ComPtr<IMsgLog> MsgLog;
  ComPtr<ICliHost> CliHost;
  ComPtr<IServerWork> CmdService;
  std::string LastError;
  std::unique_ptr<TRun> Run;
  int32_t BoundPort = 0;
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
  return FImpl->Run != nullptr;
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
  return FImpl->Run ? FImpl->BoundPort : 0;
}

int32_t TNetServerBase::ConnectionCount() {
  std::lock_guard lock(FImpl->StateLock);
  return FImpl->Run ? FImpl->Run->OpenNow.load() : 0;
}

int32_t TNetServerBase::WorkerCount() {
  std::lock_guard lock(FImpl->StateLock);
  return FImpl->Run ? static_cast<int32_t>(FImpl->Run->Loops.size()) + 1 : 0;
}

int64_t TNetServerBase::SweepWakes() {
  std::lock_guard lock(FImpl->StateLock);
  return FImpl->Run ? FImpl->Run->SweepWakes.load() : 0;
}

int64_t TNetServerBase::WatchWakes() {
  std::lock_guard lock(FImpl->StateLock);
  return FImpl->Run ? FImpl->Run->WatchWakes.load() : 0;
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
  if (value == (d.Run != nullptr)) return;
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
        std::vector<std::unique_ptr<TLoop>> loops;
        int32_t workers = d.Options.WorkerThreads > 0 ? d.Options.WorkerThreads
                                                      : DefaultWorkerThreads();
        for (int32_t i = 0; i < workers; ++i) loops.push_back(std::make_unique<TLoop>());
        auto run = std::make_unique<TRun>(d.Options, std::move(loops));
        run->Work = d.CmdService;
        run->MsgLog = d.MsgLog;
        run->CliHost = d.CliHost;
        std::error_code ec;
        asio::ip::address address = asio::ip::make_address(d.Options.BindAddress, ec);
        if (ec) throw ESocketError("Socket error: " + d.Options.BindAddress + ": " + SystemReason(ec));
        tcp::endpoint endpoint(address, static_cast<uint16_t>(d.Port));
        auto check = [&] {
          if (ec) throw ESocketError("Socket error: " + SystemReason(ec));
        };
        // The port is taken first by a socket of the usual kind, so that one in use fails
        // here and SO_REUSEPORT lets only this server's own loops share it.
        {
          tcp::acceptor probe(run->Loops.front()->Io);
          probe.open(endpoint.protocol(), ec);
          check();
          probe.set_option(tcp::acceptor::reuse_address(true), ec);
          check();
          probe.bind(endpoint, ec);
          check();
          endpoint.port(probe.local_endpoint(ec).port());
          check();
        }
        for (auto& loop : run->Loops) {
          tcp::acceptor& acceptor = loop->Acceptor;
          acceptor.open(endpoint.protocol(), ec);
          check();
          acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
          check();
          acceptor.set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>(true),
                              ec);
          check();
          acceptor.bind(endpoint, ec);
          check();
          // Inherited by the accepted connections (one system call less for each).
          acceptor.set_option(tcp::no_delay(true), ec);
          check();
          acceptor.listen(asio::socket_base::max_listen_connections, ec);
          check();
          // The loop accepts until the queue is empty, and so does the watching thread.
          acceptor.non_blocking(true, ec);
          check();
          loop->ListenFd = acceptor.native_handle();
        }
        SteerByProcessor(run->Loops.front()->ListenFd, static_cast<uint32_t>(run->Loops.size()));
        d.BoundPort = endpoint.port();
        run->Protocol = endpoint.protocol();
        TRun& r = *run;
        for (auto& loop : r.Loops) {
          TLoop& l = *loop;
          asio::post(l.Io, [&r, &l] { r.StartAccept(l); });
        }
        std::vector<TLoop*> threads{&r.WatchLoop};
        for (auto& loop : r.Loops) threads.push_back(loop.get());
        for (TLoop* loop : threads) {
          loop->Thread = std::thread([&io = loop->Io] {
            for (;;) {
              try {
                io.run();
                return;
              } catch (const std::exception& e) {
                TLogUtils::Error(kLogUser, "Command", e.what());
              }
            }
          });
        }
        d.Run = std::move(run);
      }
    } else {
      StopListening();
    }
  } catch (const std::exception& e) {
    d.LastError = e.what();
    TLogUtils::Error(kLogUser, "服务启动出错", e.what());
    StopListening();
  }
  if (!d.Run) d.CmdService.Reset();
  TLogUtils::Info(kLogUser, "", d.Run ? "服务启动成功" : "服务关闭");
}

// Stops accepting, closes every connection on its own loop and waits for the worker threads.
// Called with StateLock held.
void TNetServerBase::StopListening() {
  std::unique_ptr<TRun> run = std::move(FImpl->Run);
  if (!run) return;
  TRun* r = run.get();
  // The watching thread goes first: it uses the loops' listening sockets.
  asio::post(r->WatchLoop.Io, [r] {
    r->WatchLoop.Stopping = true;
    r->WatchLoop.Sweep.cancel();
  });
  r->WatchLoop.Work.reset();
  if (r->WatchLoop.Thread.joinable()) r->WatchLoop.Thread.join();
  for (auto& loop : r->Loops) {
    TLoop* l = loop.get();
    asio::post(l->Io, [l] {
      l->Stopping = true;
      l->Sweep.cancel();
      std::error_code ignored;
      l->Acceptor.close(ignored);
      l->AcceptRetry.cancel();
      if (l->Parked >= 0) ::close(std::exchange(l->Parked, -1));
      while (!l->Sessions.empty()) l->Sessions.front()->Close();
    });
    l->Work.reset();
  }
  for (auto& loop : r->Loops)
    if (loop->Thread.joinable()) loop->Thread.join();
  r->Slots.Clear();
  r->LargeBodies.Clear();
  // Handlers left in the loops (sessions that waited for a slot) go with the loops.
  for (auto& loop : r->Loops) loop->Io.stop();
  r->WatchLoop.Io.stop();
  run.reset();
}
