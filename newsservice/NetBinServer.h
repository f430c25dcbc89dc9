// Command processors of the TCP command server: IServerWork is what the server hands each
// request to, TNetBinServer the base of processors for binary command messages (TCmdMessage),
// whose subclasses override ExecCmd.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/net/CmdMessage.h"
#include "platform/objects/Interface.h"

class TTcpConnection;

// An optional log of the requests a processor handles: one text line per call.
class IMsgLog : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IMsgLog, IInterface, "{2CDB58C8-3C6B-45A0-9B36-F037723D8CF7}")
public:
  // Writes one line.
  virtual void WriteLine(std::string_view text) = 0;
};

// A command processor. The server resolves one by name when it is switched on and calls it
// from every connection's thread at once: implementations keep no per-request state.
class IServerWork : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IServerWork, IInterface, "{1A6D3233-CED7-4A95-8E54-F961C7BCD585}")
public:
  // A new empty request message into `message` (the caller owns it); it answers ICmdMessage.
  virtual void CreateMessage(std::unique_ptr<TDataPacket>& message) = 0;
  // Handles the decoded request and leaves the reply in the same message. `IOHandler` is the
  // request's connection (used only on this thread); `MsgLog` may be none. Raises what the
  // handling raises; the server then answers ResCode -1.
  virtual void Process(ICmdMessage& message, const std::string& PeerIP, TTcpConnection& IOHandler,
                       IMsgLog* MsgLog, int32_t PeerPort) = 0;
};

class TNetBinServer : public TInterfacedObject, public IServerWork {
  LUMTREX_CLASS(TNetBinServer, TInterfacedObject, IServerWork)
public:
  // -- Virtual operations, in slot order -------------------------------------------------------
  // A new TCmdMessage.
  void CreateMessage(std::unique_ptr<TDataPacket>& message) override;
  // ExecCmd with the message's Cmd; its result becomes the message's ResCode. Raises
  // Exception when the message is no TCmdMessage.
  void Process(ICmdMessage& message, const std::string& PeerIP, TTcpConnection& IOHandler,
               IMsgLog* MsgLog, int32_t PeerPort) override;
  // The command itself; returns the result code. The base writes "Cmd=%d p1=%d sp1=%s" to
  // `MsgLog` when one is given and returns -24 (unknown command).
  virtual int32_t ExecCmd(uint16_t Cmd, const std::string& PeerIP, TTcpConnection& IOHandler,
                          TCmdMessage& message, IMsgLog* MsgLog);
};

// The result code of a command number the processor does not know.
inline constexpr int32_t kCmdUnknown = -24;
