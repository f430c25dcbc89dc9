// Result codes of services and lower layers: 0 is success, a failure is non-zero and as a rule
// negative. The message of a code is found by its absolute value in one table. Service errors
// are raised as VqNetSrvException.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Exception.h"

// An error reported by a web service, or a failed service call.
class VqNetSrvException : public Exception {
public:
  using Exception::Exception;
};

// Codes the system itself uses.
inline constexpr int32_t kResultOk = 0;
inline constexpr int32_t kResultFailed = -1;          // a failed command
inline constexpr int32_t kResultTcpFailed = -9;       // a TCP exchange failed
inline constexpr int32_t kResultUnknownCommand = -24; // a command number nobody knows
inline constexpr int32_t kResultNothingToDo = -31;    // a background job with nothing to do
inline constexpr int32_t kResultShutdown = -51;       // a worker thread shut down

// The message of `code` (sign ignored): "操作成功" for 0; "未知出错代码" for a code without a
// text and for the lowest 32-bit integer.
std::string GetErrorCodeMsg(int32_t code);
