#include "newsservice/NetBinServer.h"

void TNetBinServer::CreateMessage(std::unique_ptr<TDataPacket>& message) {
  message = std::make_unique<TCmdMessage>();
}

void TNetBinServer::Process(ICmdMessage& message, const std::string& PeerIP,
                            TTcpConnection& IOHandler, IMsgLog* MsgLog, int32_t) {
  void* out = nullptr;
  if (message.QueryInterface(ICmdMessageBin::StaticInterface().IID(), &out) != S_OK || !out)
    throw Exception("Not a binary command message");
  auto bin = ComPtr<ICmdMessageBin>::Attach(static_cast<ICmdMessageBin*>(out));
  TCmdMessage& cmd = *bin->GetCmdMessage();
  int32_t result = ExecCmd(cmd.Cmd(), PeerIP, IOHandler, cmd, MsgLog);
  cmd.SetResCode(result);
}

int32_t TNetBinServer::ExecCmd(uint16_t Cmd, const std::string&, TTcpConnection&,
                               TCmdMessage& message, IMsgLog* MsgLog) {
  if (MsgLog)
    MsgLog->WriteLine("Cmd=" + std::to_string(Cmd) + " p1=" + std::to_string(message.P1()) +
                      " sp1=" + message.Sp1());
  return kCmdUnknown;
}
