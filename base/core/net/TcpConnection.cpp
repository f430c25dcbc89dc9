#include "base/core/net/TcpConnection.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include <asio.hpp>

using asio::ip::tcp;

namespace {

// Runs `io` until the started operation has called back or `timeoutMs` has passed. On time-out
// the operation is cancelled and its handler run; returns false then (the handler may still
// have seen success when the operation ended just in time, so callers look at its result).
// Every blocking step of this file goes through here, so none waits without a limit.
template <class Cancel>
bool RunWithTimeout(asio::io_context& io, const bool& done, int timeoutMs, Cancel cancel) {
  io.restart();
  io.run_for(std::chrono::milliseconds(timeoutMs));
  if (done) return true;
  cancel();
  io.restart();
  io.run();
  return false;
}

[[noreturn]] void RaiseSocketError(const std::error_code& ec) {
  if (ec == asio::error::eof || ec == asio::error::connection_reset)
    throw EConnectionClosed();
  throw ESocketError("Socket error: " + ec.message());
}

}  // namespace

struct TTcpConnection::TImpl {
  asio::io_context Io{1};
  tcp::socket Socket{Io};
  int TimeoutMs = kTcpDefaultTimeoutMs;
  std::string PeerIP;
  uint16_t PeerPort = 0;
  std::mutex CloseLock;  // orders Shutdown against Close

  void TakePeer() {
    std::error_code ec;
    tcp::endpoint peer = Socket.remote_endpoint(ec);
    if (!ec) {
      PeerIP = peer.address().to_string();
      PeerPort = peer.port();
    }
  }
  void CheckOpen() const {
    if (!Socket.is_open()) throw ESocketError("Socket error: connection is closed");
  }
};

TTcpConnection::TTcpConnection(std::unique_ptr<TImpl> impl) : FImpl(std::move(impl)) {}

TTcpConnection::~TTcpConnection() { Close(); }

std::unique_ptr<TTcpConnection> TTcpConnection::Connect(const std::string& host, uint16_t port,
                                                        int timeoutMs) {
  auto impl = std::make_unique<TImpl>();
  timeoutMs = std::max(timeoutMs, 1);
  tcp::resolver resolver(impl->Io);
  std::error_code result;
  bool done = false, cancelled = false;
  // A numeric address needs no resolver (which would start a resolver thread per connect).
  std::error_code notNumeric;
  asio::ip::address address = asio::ip::make_address(host, notNumeric);
  if (!notNumeric) {
    impl->Socket.async_connect(tcp::endpoint(address, port), [&](const std::error_code& ec) {
      result = ec;
      done = true;
    });
  } else {
    resolver.async_resolve(host, std::to_string(port),
                           [&](const std::error_code& ec, tcp::resolver::results_type endpoints) {
                             if (ec || cancelled) {
                               result = ec ? ec : asio::error::operation_aborted;
                               done = true;
                               return;
                             }
                             asio::async_connect(impl->Socket, endpoints,
                                                 [&](const std::error_code& ec2, const tcp::endpoint&) {
                                                   result = ec2;
                                                   done = true;
                                                 });
                           });
  }
  bool inTime = RunWithTimeout(impl->Io, done, timeoutMs, [&] {
    cancelled = true;
    resolver.cancel();
    std::error_code ignored;
    impl->Socket.close(ignored);
  });
  if (result) {
    if (!inTime) throw ESocketError("Connect timed out");
    throw ESocketError("Socket error: " + result.message());
  }
  impl->TakePeer();
  return std::unique_ptr<TTcpConnection>(new TTcpConnection(std::move(impl)));
}

int TTcpConnection::Timeout() const { return FImpl->TimeoutMs; }

void TTcpConnection::SetTimeout(int timeoutMs) { FImpl->TimeoutMs = std::max(timeoutMs, 1); }

// Runs one transfer of the whole buffer (asio::async_read or asio::async_write) within the
// connection's time-out.
template <class Op>
void TTcpConnection::Transfer(Op transfer, const char* timeoutMessage) {
  FImpl->CheckOpen();
  std::error_code result;
  bool done = false;
  transfer(FImpl->Socket, [&](const std::error_code& ec, size_t) {
    result = ec;
    done = true;
  });
  bool inTime = RunWithTimeout(FImpl->Io, done, FImpl->TimeoutMs, [&] {
    std::error_code ignored;
    FImpl->Socket.cancel(ignored);
  });
  if (result) {
    if (!inTime) throw ESocketError(timeoutMessage);
    RaiseSocketError(result);
  }
}

void TTcpConnection::ReadExact(void* buffer, size_t count) {
  if (count == 0) return;
  Transfer([&](auto& socket, auto handler) {
    asio::async_read(socket, asio::buffer(buffer, count), handler);
  }, "Read timed out");
}

void TTcpConnection::WriteAll(const void* buffer, size_t count) {
  if (count == 0) return;
  Transfer([&](auto& socket, auto handler) {
    asio::async_write(socket, asio::buffer(buffer, count), handler);
  }, "Write timed out");
}

size_t TTcpConnection::DiscardPending() {
  if (!FImpl->Socket.is_open()) return 0;
  size_t total = 0;
  char sink[4096];
  for (;;) {
    std::error_code ec;
    size_t available = FImpl->Socket.available(ec);
    if (ec || available == 0) return total;
    size_t n = FImpl->Socket.read_some(asio::buffer(sink, std::min(available, sizeof sink)), ec);
    if (ec) return total;
    total += n;
  }
}

void TTcpConnection::Shutdown() noexcept {
  std::lock_guard lock(FImpl->CloseLock);
  // The system call on the handle is safe beside a read waiting in another thread, and wakes it.
  if (FImpl->Socket.is_open()) ::shutdown(FImpl->Socket.native_handle(), SHUT_RDWR);
}

void TTcpConnection::Close() noexcept {
  std::lock_guard lock(FImpl->CloseLock);
  std::error_code ignored;
  FImpl->Socket.close(ignored);
}

bool TTcpConnection::Connected() const { return FImpl->Socket.is_open(); }

const std::string& TTcpConnection::PeerIP() const { return FImpl->PeerIP; }

uint16_t TTcpConnection::PeerPort() const { return FImpl->PeerPort; }

struct TTcpListener::TImpl {
  asio::io_context Io{1};
  tcp::acceptor Acceptor{Io};
};

TTcpListener::TTcpListener(uint16_t port, const std::string& address)
    : FImpl(std::make_unique<TImpl>()) {
  std::error_code ec;
  asio::ip::address ip = asio::ip::make_address(address, ec);
  if (ec) throw ESocketError("Socket error: " + address + ": " + ec.message());
  tcp::endpoint endpoint(ip, port);
  auto& acceptor = FImpl->Acceptor;
  auto check = [&] {
    if (ec) throw ESocketError("Socket error: " + ec.message());
  };
  acceptor.open(endpoint.protocol(), ec);
  check();
  acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  check();
  acceptor.bind(endpoint, ec);
  check();
  acceptor.listen(asio::socket_base::max_listen_connections, ec);
  check();
}

TTcpListener::~TTcpListener() = default;

uint16_t TTcpListener::Port() const {
  std::error_code ec;
  return FImpl->Acceptor.local_endpoint(ec).port();
}

std::unique_ptr<TTcpConnection> TTcpListener::Accept(int timeoutMs) {
  auto impl = std::make_unique<TTcpConnection::TImpl>();
  std::error_code result;
  bool done = false;
  FImpl->Acceptor.async_accept(impl->Io, [&](const std::error_code& ec, tcp::socket socket) {
    result = ec;
    if (!ec) impl->Socket = std::move(socket);
    done = true;
  });
  bool inTime = RunWithTimeout(FImpl->Io, done, std::max(timeoutMs, 1), [&] {
    std::error_code ignored;
    FImpl->Acceptor.cancel(ignored);
  });
  if (result) {
    if (!inTime) return nullptr;
    throw ESocketError("Socket error: " + result.message());
  }
  impl->TakePeer();
  return std::unique_ptr<TTcpConnection>(new TTcpConnection(std::move(impl)));
}
