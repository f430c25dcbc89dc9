// The news service's command processor: answers the fourteen news commands from the process's
// news cache (VqNewsManager()). It knows nothing of sockets: it gets the decoded request and
// leaves the reply in the same message. Request records and lists travel as their XML text in
// Sp1/Sp2, answers in Sp5 (XML text) and P5 (numbers).
#pragma once

#include <cstdint>
#include <string>

#include "newsservice/NetBinServer.h"

// The name the processor is registered under in the service container.
inline constexpr std::string_view kVqNewsServiceName = "VqNewsService";

class TVqNewsService : public TNetBinServer {
  LUMTREX_CLASS(TVqNewsService, TNetBinServer)
public:
  // Commands 1 to 14: read the request fields, run the cache query into a list or record of
  // its own, empty P1..P5 and Sp1..Sp5, put the answer into Sp5 and/or P5; 0, or -1 when any
  // step raised (the message then holds what the steps before left). Any other command: -24
  // at once, the message untouched.
  int32_t ExecCmd(uint16_t Cmd, const std::string& PeerIP, TTcpConnection& IOHandler,
                  TCmdMessage& message, IMsgLog* MsgLog) override;
};

// Registers TVqNewsService in the process's service container under "VqNewsService" for
// IServerWork, a new instance per resolve. Safe to call more than once.
void RegisterVqNewsService();
