// The machine-wide settings of the news service: text values of section "System" under the
// service's key "Software\Velmoran\VqNewsMgrsvr" of the machine store (ServiceRegistry.h).
//
//   "THDVqNewsTime"    refresh interval in minutes (whole number, default "5"; below 1 counts
//                      as 1)
//   "VqNewsServerURL"  address of the upstream news service (default empty: no upstream,
//                      the cache file alone is served)
//   "ListenAddress"    local address the TCP server listens on (default "127.0.0.1")
//   "ListenPort"       its port (default "65012")
//   "MaxConnections"   requests processed at once (default "64")
//   "MaxOpenConnections" connections open at once (default "4096")
//   "ReadTimeout"      ms a connection may stay silent inside or between requests ("30000")
//   "MaxMsgLen"        largest request body in bytes, also after inflating (default "4194304")
//   "WorkerThreads"    threads serving the connections (default "0": one per processor the
//                      daemon may run on, at most 8)
// A number outside its range is logged with its name and the default is used instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "newsservice/NetServerBase.h"

// The name the service reads its settings under, whatever its own file is called.
inline constexpr std::string_view kVqNewsRegName = "VqNewsMgrsvr";
inline constexpr std::string_view kVqNewsRegSection = "System";

inline constexpr int32_t kDefaultVqNewsPort = 65012;

// "VqNewsServerURL"; empty when not set.
std::string ReadVqNewsServerURL();
// "THDVqNewsTime" in minutes. Raises EConvertError when it is not a whole number.
int32_t ReadVqNewsRefreshMinutes();
// The TCP server's port and options from the settings. A number outside its range is logged
// at Error (action "Settings", naming the value) and replaced by its default; a machine-wide
// store that does not parse is logged with its file and line, one that cannot be read with its
// file and the system's reason, and the defaults are used. Each such text is also added to
// `problems` when given. Raises EConvertError when a number is not a whole number.
TNetServerOptions ReadVqNewsServerOptions(int32_t& port,
                                          std::vector<std::string>* problems = nullptr);
