#include "OnlineUpGrade/TcpClientBase.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "base/core/net/CmdMessage.h"
#include "base/core/net/IOHandlerStream.h"
#include "base/core/services/LogServer.h"
#include "base/core/streams/MemoryStreams.h"
#include "platform/text/NumberText.h"
#include "base/core/net/TcpConnection.h"

namespace {

using Clock = std::chrono::steady_clock;

void SleepFor(int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Milliseconds left until `deadline`; raises the connection's time-out error when none are.
int RemainingMs(Clock::time_point deadline, const char* timeoutMessage) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) throw ESocketError(timeoutMessage);
  return static_cast<int>(std::min<int64_t>(left, INT32_MAX));
}

// Reads from the connection with one deadline for the whole reply, so a server that sends a
// byte now and then cannot hold the caller longer than the client's time-out.
class TDeadlineReadStream : public TIOHandlerStream {
public:
  TDeadlineReadStream(TTcpConnection& connection, Clock::time_point deadline)
      : TIOHandlerStream(connection), FConnection(connection), FDeadline(deadline) {}

  size_t Read(void* buffer, size_t count) override {
    FConnection.SetTimeout(RemainingMs(FDeadline, "Read timed out"));
    return TIOHandlerStream::Read(buffer, count);
  }

private:
  TTcpConnection& FConnection;
  Clock::time_point FDeadline;
};

// Up to kConnectTries connects, each bounded by `timeoutMs`; after failed try n waits
// n × kConnectRetryWaitMs (also after the last one). None when every try failed.
std::unique_ptr<TTcpConnection> ConnectWithRetries(const std::string& host, uint16_t port,
                                                   int32_t timeoutMs, const TConnectWait& wait) {
  for (int attempt = 1; attempt <= kConnectTries; ++attempt) {
    try {
      return TTcpConnection::Connect(host, port, timeoutMs);
    } catch (const std::exception&) {
      wait(attempt * kConnectRetryWaitMs);
    }
  }
  return nullptr;
}

// Head and body leave in one write; the reply is read into the same message.
int32_t Exchange(TTcpConnection& connection, TCmdMessage& message, int32_t timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  TMemoryStream request;
  message.SaveCmdToStream(request);
  connection.SetTimeout(RemainingMs(deadline, "Write timed out"));
  connection.WriteAll(request.Memory(), static_cast<size_t>(request.Size()));
  TDeadlineReadStream reply(connection, deadline);
  message.LoadResFromStream(reply);
  return message.ResCode();
}

}  // namespace

TTcpClientBase::TTcpClientBase(std::string_view Host, int32_t Port, int32_t TimeOut)
    : FHost(Host), FPort(Port), FTimeout(TimeOut < 1 ? kTcpClientDefaultTimeout : TimeOut) {}

std::unique_ptr<TCmdMessage> TTcpClientBase::CreateMessage() const {
  return std::make_unique<TCmdMessage>();
}

void TTcpClientBase::SetConnectWait(TConnectWait wait) { FConnectWait = std::move(wait); }

int32_t TTcpClientBase::SendMessage(TCmdMessage& message) const {
  message.SetUTag(FDTag);
  message.SetDesKey(FDesKey);
  message.SetEnCodeType(static_cast<uint16_t>(FEnCodeType));
  message.SetCompressType(static_cast<uint16_t>(FCompressType));

  const int32_t timeoutMs = std::max(FTimeout, int32_t{1});
  auto connection = ConnectWithRetries(FHost, static_cast<uint16_t>(FPort), timeoutMs,
                                       FConnectWait ? FConnectWait : TConnectWait(SleepFor));
  if (!connection) return kCmdResultNoExchange;
  try {
    int32_t result = Exchange(*connection, message, timeoutMs);
    connection->Close();
    return result;
  } catch (const std::exception&) {
    connection->Close();
    TLogUtils::Info("", "Send Command",
                    platform::IntToStr(FTimeout) + ":" + message.UTag() + ":" +
                        platform::IntToStr(message.Cmd()));
    return kCmdResultNoExchange;
  }
}
