// TCP connections of the command protocol: a connection with exact-length reads and whole
// writes, each bounded by a time-out, and a listener that hands out accepted connections.
// A connection waits on its own socket on the calling thread, so making one creates no event
// loop (no epoll, eventfd or timerfd): a client that opens a connection per exchange costs one
// socket per exchange and nothing more.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/core/streams/Streams.h"

// A connection failed: not made, closed by the peer, timed out or refused by the system.
class ESocketError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// The peer closed the connection ("Connection closed by peer"): an end of the conversation
// more than a failure, so callers can tell it from the other socket errors by its type.
class EConnectionClosed : public ESocketError {
public:
  EConnectionClosed() : ESocketError("Connection closed by peer") {}
};

// The time-out of connects, reads and writes unless the caller sets another: 30 s.
inline constexpr int kTcpDefaultTimeoutMs = 30000;

// One open TCP connection. Used by one thread at a time, except Shutdown.
class TTcpConnection {
public:
  // Connects to `host` (name or address) and `port` within `timeoutMs`. The caller owns the
  // result. Raises ESocketError ("Connect timed out", or the system's reason).
  static std::unique_ptr<TTcpConnection> Connect(const std::string& host, uint16_t port,
                                                 int timeoutMs = kTcpDefaultTimeoutMs);
  // A connection over the open socket `handle` that somebody else owns (an asynchronous
  // server's session): reads and writes wait as on any connection, Close lets the socket go
  // without closing it. The socket must outlive the result.
  static std::unique_ptr<TTcpConnection> Borrow(int handle);
  // The same for a socket whose peer address the caller knows already (from the accept).
  static std::unique_ptr<TTcpConnection> Borrow(int handle, const sockaddr* peer, socklen_t length);
  ~TTcpConnection();
  TTcpConnection(const TTcpConnection&) = delete;
  TTcpConnection& operator=(const TTcpConnection&) = delete;

  // The time-out of each ReadExact and WriteAll call in milliseconds (at least 1).
  int Timeout() const;
  void SetTimeout(int timeoutMs);

  // Waits until exactly `count` bytes have arrived. Raises ESocketError "Connection closed by
  // peer" when the peer closes first, "Read timed out" when the time-out passes (the bytes
  // that did arrive are consumed), or the system's reason.
  void ReadExact(void* buffer, size_t count);
  // Sends all `count` bytes. Raises ESocketError ("Write timed out", or the system's reason).
  void WriteAll(const void* buffer, size_t count);
  // Throws away the bytes that have arrived and were not read; returns how many.
  size_t DiscardPending();
  // Shuts the connection down in both directions, so a read or write waiting in another
  // thread ends at once with an error. Safe to call from any thread.
  void Shutdown() noexcept;
  // Closes the socket (a borrowed one is only let go); later reads and writes raise
  // ESocketError.
  void Close() noexcept;
  // True until Close.
  bool Connected() const;

  // The peer's address as text and its port.
  const std::string& PeerIP() const;
  uint16_t PeerPort() const;

private:
  struct TImpl;
  explicit TTcpConnection(std::unique_ptr<TImpl> impl);
  friend class TTcpListener;
  std::unique_ptr<TImpl> FImpl;
};

// A listening TCP socket.
class TTcpListener {
public:
  // Listens on `address` (loopback unless the caller says otherwise) and `port` (0: a free
  // port the system picks). Raises ESocketError with the system's reason (address in use...).
  explicit TTcpListener(uint16_t port, const std::string& address = "127.0.0.1");
  ~TTcpListener();
  TTcpListener(const TTcpListener&) = delete;
  TTcpListener& operator=(const TTcpListener&) = delete;

  // The port listened on.
  uint16_t Port() const;
  // Waits up to `timeoutMs` for the next connection; none when the time passes. The caller
  // owns the result, whose read and write time-out is kTcpDefaultTimeoutMs. Raises
  // ESocketError when the listener fails.
  std::unique_ptr<TTcpConnection> Accept(int timeoutMs);

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
