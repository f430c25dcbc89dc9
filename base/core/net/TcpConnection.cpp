#include "base/core/net/TcpConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

// A connection waits on its own socket with poll(), on the calling thread: no event-loop
// object (epoll, eventfd, timerfd) is made per connection or per exchange, and every wait has
// the connection's time-out.

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void RaiseErrno(int error) {
  if (error == ECONNRESET || error == EPIPE) throw EConnectionClosed();
  throw ESocketError("Socket error: " + SystemReason(error));
}

// Milliseconds left until `deadline` (0 when it has passed).
int LeftMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT32_MAX));
}

// Waits for `events` on `fd` until `deadline`; false when the time passed first.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, LeftMs(deadline));
    if (n > 0) return true;
    if (n == 0) {
      if (Clock::now() >= deadline) return false;
      continue;
    }
    if (errno != EINTR) RaiseErrno(errno);
  }
}

// The address and port of a socket address as text and number.
void PeerOf(const sockaddr_storage& address, std::string& ip, uint16_t& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    port = ntohs(a.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    port = ntohs(a.sin6_port);
  }
  ip = text;
}

// A numeric address, or none when `host` is no numeric address.
bool NumericAddress(const std::string& host, uint16_t port, sockaddr_storage& out,
                    socklen_t& length) {
  std::memset(&out, 0, sizeof out);
  auto& v4 = reinterpret_cast<sockaddr_in&>(out);
  if (::inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    length = sizeof v4;
    return true;
  }
  auto& v6 = reinterpret_cast<sockaddr_in6&>(out);
  if (::inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    length = sizeof v6;
    return true;
  }
  return false;
}

// One connect try to `address` within `deadline`; the open socket, or -1 with `error` set
// (ETIMEDOUT when the time passed).
int ConnectTo(const sockaddr* address, socklen_t length, Clock::time_point deadline, int& error) {
  int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd, address, length) == 0) return fd;
  error = errno;
  if (error == EINPROGRESS) {
    try {
      if (!WaitFor(fd, POLLOUT, deadline)) {
        error = ETIMEDOUT;
      } else {
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
        if (error == 0) return fd;
      }
    } catch (const ESocketError&) {
      error = EIO;
    }
  }
  ::close(fd);
  return -1;
}

}  // namespace

struct TTcpConnection::TImpl {
  int Fd = -1;
  bool Owned = true;  // Close closes the socket; a borrowed one is only let go
  int TimeoutMs = kTcpDefaultTimeoutMs;
  std::string PeerIP;
  uint16_t PeerPort = 0;
  std::mutex CloseLock;  // orders Shutdown against Close

  void TakePeer() {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(Fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
      PeerOf(peer, PeerIP, PeerPort);
  }
  void CheckOpen() const {
    if (Fd < 0) throw ESocketError("Socket error: connection is closed");
  }
};

TTcpConnection::TTcpConnection(std::unique_ptr<TImpl> impl) : FImpl(std::move(impl)) {}

TTcpConnection::~TTcpConnection() { Close(); }

std::unique_ptr<TTcpConnection> TTcpConnection::Connect(const std::string& host, uint16_t port,
                                                        int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 1));
  auto impl = std::make_unique<TImpl>();
  int error = 0;
  sockaddr_storage numeric;
  socklen_t length = 0;
  bool named = false;
  if (NumericAddress(host, port, numeric, length)) {
    impl->Fd = ConnectTo(reinterpret_cast<sockaddr*>(&numeric), length, deadline, error);
  } else {
    named = true;
    // A name is looked up by the system's resolver, within its own time-outs.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int status = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (status != 0)
      throw ESocketError("Socket error: " + host + ": " + ::gai_strerror(status));
    for (addrinfo* a = found; a && impl->Fd < 0 && Clock::now() < deadline; a = a->ai_next)
      impl->Fd = ConnectTo(a->ai_addr, a->ai_addrlen, deadline, error);
    ::freeaddrinfo(found);
  }
  if (impl->Fd < 0) {
    if (error == ETIMEDOUT || error == 0) throw ESocketError("Connect timed out");
    RaiseErrno(error);
  }
  // The peer of a numeric address is the address itself, without asking the system.
  if (named) impl->TakePeer();
  else PeerOf(numeric, impl->PeerIP, impl->PeerPort);
  return std::unique_ptr<TTcpConnection>(new TTcpConnection(std::move(impl)));
}

std::unique_ptr<TTcpConnection> TTcpConnection::Borrow(int handle) {
  auto impl = std::make_unique<TImpl>();
  impl->Fd = handle;
  impl->Owned = false;
  impl->TakePeer();
  return std::unique_ptr<TTcpConnection>(new TTcpConnection(std::move(impl)));
}

std::unique_ptr<TTcpConnection> TTcpConnection::Borrow(int handle, const sockaddr* peer,
                                                       socklen_t length) {
  auto impl = std::make_unique<TImpl>();
  impl->Fd = handle;
  impl->Owned = false;
  sockaddr_storage address{};
  std::memcpy(&address, peer, std::min<size_t>(length, sizeof address));
  PeerOf(address, impl->PeerIP, impl->PeerPort);
  return std::unique_ptr<TTcpConnection>(new TTcpConnection(std::move(impl)));
}

int TTcpConnection::Timeout() const { return FImpl->TimeoutMs; }

void TTcpConnection::SetTimeout(int timeoutMs) { FImpl->TimeoutMs = std::max(timeoutMs, 1); }

void TTcpConnection::ReadExact(void* buffer, size_t count) {
  FImpl->CheckOpen();
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(FImpl->TimeoutMs);
  auto* out = static_cast<char*>(buffer);
  while (count > 0) {
    ssize_t n = ::recv(FImpl->Fd, out, count, MSG_DONTWAIT);
    if (n > 0) {
      out += n;
      count -= static_cast<size_t>(n);
    } else if (n == 0) {
      throw EConnectionClosed();
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(FImpl->Fd, POLLIN, deadline)) throw ESocketError("Read timed out");
    } else if (errno != EINTR) {
      RaiseErrno(errno);
    }
  }
}

void TTcpConnection::WriteAll(const void* buffer, size_t count) {
  FImpl->CheckOpen();
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(FImpl->TimeoutMs);
  auto* in = static_cast<const char*>(buffer);
  while (count > 0) {
    ssize_t n = ::send(FImpl->Fd, in, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
      in += n;
      count -= static_cast<size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(FImpl->Fd, POLLOUT, deadline)) throw ESocketError("Write timed out");
    } else if (errno != EINTR) {
      RaiseErrno(errno);
    }
  }
}

size_t TTcpConnection::DiscardPending() {
  if (FImpl->Fd < 0) return 0;
  size_t total = 0;
  char sink[4096];
  for (;;) {
    ssize_t n = ::recv(FImpl->Fd, sink, sizeof sink, MSG_DONTWAIT);
    if (n <= 0) return total;
    total += static_cast<size_t>(n);
  }
}

void TTcpConnection::Shutdown() noexcept {
  std::lock_guard lock(FImpl->CloseLock);
  // Safe beside a wait in another thread, and wakes it.
  if (FImpl->Fd >= 0) ::shutdown(FImpl->Fd, SHUT_RDWR);
}

void TTcpConnection::Close() noexcept {
  std::lock_guard lock(FImpl->CloseLock);
  if (FImpl->Fd >= 0 && FImpl->Owned) ::close(FImpl->Fd);
  FImpl->Fd = -1;
}

bool TTcpConnection::Connected() const { return FImpl->Fd >= 0; }

const std::string& TTcpConnection::PeerIP() const { return FImpl->PeerIP; }

uint16_t TTcpConnection::PeerPort() const { return FImpl->PeerPort; }

struct TTcpListener::TImpl {
  int Fd = -1;
  ~TImpl() {
    if (Fd >= 0) ::close(Fd);
  }
};

TTcpListener::TTcpListener(uint16_t port, const std::string& address)
    : FImpl(std::make_unique<TImpl>()) {
  sockaddr_storage local;
  socklen_t length = 0;
  if (!NumericAddress(address, port, local, length))
    throw ESocketError("Socket error: " + address + ": not an address");
  auto check = [](bool ok) {
    if (!ok) throw ESocketError("Socket error: " + SystemReason(errno));
  };
  FImpl->Fd = ::socket(local.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  check(FImpl->Fd >= 0);
  int one = 1;
  check(::setsockopt(FImpl->Fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0);
  check(::bind(FImpl->Fd, reinterpret_cast<sockaddr*>(&local), length) == 0);
  check(::listen(FImpl->Fd, SOMAXCONN) == 0);
}

TTcpListener::~TTcpListener() = default;

uint16_t TTcpListener::Port() const {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (::getsockname(FImpl->Fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  std::string ip;
  uint16_t port = 0;
  PeerOf(local, ip, port);
  return port;
}

std::unique_ptr<TTcpConnection> TTcpListener::Accept(int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 1));
  for (;;) {
    int fd = ::accept4(FImpl->Fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      auto impl = std::make_unique<TTcpConnection::TImpl>();
      impl->Fd = fd;
      impl->TakePeer();
      return std::unique_ptr<TTcpConnection>(new TTcpConnection(std::move(impl)));
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) RaiseErrno(errno);
    if (!WaitFor(FImpl->Fd, POLLIN, deadline)) return nullptr;
  }
}
