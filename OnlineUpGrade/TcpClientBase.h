// The client half of the TCP command protocol: one TCmdMessage goes to the server and its
// reply comes back into the same message. Every exchange opens a connection of its own and
// closes it again; no connection outlives a call.
//
//   TVqNewsClient client("127.0.0.1", 65012, 10000);       // or any TTcpClientBase
//   auto msg = client.CreateMessage();
//   msg->SetCmd(11);
//   if (client.SendMessage(*msg) == kCmdResultOk) use(msg->P5());
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TCmdMessage;

// Result codes of the command protocol (the reply's ResCode, or the client's own -9); a
// server answers -24 for a command number it does not know.
inline constexpr int32_t kCmdResultOk = 0;
// The command failed inside the server.
inline constexpr int32_t kCmdResultFailed = -1;
// No exchange took place: no connection, or it broke or timed out before a whole reply.
inline constexpr int32_t kCmdResultNoExchange = -9;

// Connect tries per exchange; after failed try n the client waits n × kConnectRetryWaitMs.
inline constexpr int kConnectTries = 3;
inline constexpr int32_t kConnectRetryWaitMs = 100;
// The time-out stored when the constructor is given one below 1.
inline constexpr int32_t kTcpClientDefaultTimeout = 1000000;

// Waits between connect tries (argument in milliseconds).
using TConnectWait = std::function<void(int32_t ms)>;

class TTcpClientBase {
public:
  // Host name or address, TCP port (used as a 16-bit port) and time-out in milliseconds; a
  // time-out below 1 is stored as kTcpClientDefaultTimeout.
  TTcpClientBase(std::string_view Host, int32_t Port, int32_t TimeOut);

  // A new, empty message; the caller owns it.
  std::unique_ptr<TCmdMessage> CreateMessage() const;

  // One exchange: copies DTag (into the head's UID), DesKey, EnCodeType and CompressType into
  // the message, connects (kConnectTries tries, each bounded by Timeout), sends head and body
  // in one write and reads the reply into the same message; writing and reading together are
  // bounded by Timeout. Returns the reply's ResCode, or kCmdResultNoExchange when no
  // connection could be made (nothing logged) or the exchange failed (one Info line, action
  // "Send Command", "<Timeout>:<UTag>:<Cmd>"). Never raises for network or reply faults.
  // Reads the client's settings only, so one client may serve several threads.
  int32_t SendMessage(TCmdMessage& message) const;

  // -- Settings -------------------------------------------------------------------------------
  const std::string& Host() const { return FHost; }
  void SetHost(std::string_view v) { FHost = v; }
  int32_t Port() const { return FPort; }
  void SetPort(int32_t v) { FPort = v; }
  // Milliseconds for each connect try and for the write-and-read of one exchange.
  int32_t Timeout() const { return FTimeout; }
  void SetTimeout(int32_t v) { FTimeout = v; }
  // Text put into the UID of every request head (empty: all zeros).
  const std::string& DTag() const { return FDTag; }
  void SetDTag(std::string_view v) { FDTag = v; }
  // Cipher type of every request (0 none, 1 Blowfish) and its key.
  int32_t EnCodeType() const { return FEnCodeType; }
  void SetEnCodeType(int32_t v) { FEnCodeType = v; }
  const std::string& DesKey() const { return FDesKey; }
  void SetDesKey(std::string_view v) { FDesKey = v; }
  // Compression of every request (1 zlib).
  int32_t CompressType() const { return FCompressType; }
  void SetCompressType(int32_t v) { FCompressType = v; }
  // Replaces the wait between failed connect tries (default: the calling thread sleeps);
  // none restores the default. Set it before the client is shared between threads.
  void SetConnectWait(TConnectWait wait);

private:
  std::string FHost;
  int32_t FPort;
  int32_t FTimeout;
  std::string FDTag;
  int32_t FEnCodeType = 0;
  std::string FDesKey;
  int32_t FCompressType = 0;
  TConnectWait FConnectWait;
};
