#include "newsservice/VqNewsSettings.h"

#include "newsservice/ServiceRegistry.h"

namespace {

std::string ReadText(std::string_view name, std::string_view def) {
  std::string value;
  ReadServiceRegString(kVqNewsRegName, kVqNewsRegSection, name, value, def);
  return value;
}

int32_t ReadNumber(std::string_view name, int32_t def) {
  return ReadServiceRegInteger(kVqNewsRegName, kVqNewsRegSection, name, std::to_string(def));
}

}  // namespace

std::string ReadVqNewsServerURL() { return ReadText("VqNewsServerURL", ""); }

int32_t ReadVqNewsRefreshMinutes() { return ReadNumber("THDVqNewsTime", 5); }

TNetServerOptions ReadVqNewsServerOptions(int32_t& port) {
  TNetServerOptions options;
  port = ReadNumber("ListenPort", kDefaultVqNewsPort);
  options.BindAddress = ReadText("ListenAddress", options.BindAddress);
  options.MaxConnections = ReadNumber("MaxConnections", options.MaxConnections);
  options.ReadTimeoutMs = ReadNumber("ReadTimeout", options.ReadTimeoutMs);
  options.MaxMsgLen = ReadNumber("MaxMsgLen", options.MaxMsgLen);
  return options;
}
