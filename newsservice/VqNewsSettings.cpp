#include "newsservice/VqNewsSettings.h"

#include "newsservice/ServiceRegistry.h"

#include "base/core/services/LogServer.h"
#include "platform/Exception.h"
#include "platform/settings/Registry.h"
#include "platform/text/NumberText.h"

namespace {

std::string ReadText(std::string_view name, std::string_view def) {
  std::string value;
  ReadServiceRegString(kVqNewsRegName, kVqNewsRegSection, name, value, def);
  return value;
}

// The whole number stored under `name` (decimal, or hexadecimal after "$"), `def` when there is
// none. A text that is no whole number raises EConvertError naming the setting and the settings
// file, which fails the start.
int32_t ReadNumber(std::string_view name, int32_t def) {
  const std::string text = ReadText(name, std::to_string(def));
  if (std::optional<int32_t> value = platform::TryStrToInt(text)) return *value;
  throw EConvertError(std::string(name) + " in " + platform::RegistryStoreFile(platform::RegHive::LocalMachine) +
                      ": '" + text + "' is not a whole number");
}

void LogSettingProblem(const std::string& text) { TLogUtils::Error("", "Settings", text); }

}  // namespace

std::string ReadVqNewsServerURL() { return ReadText("VqNewsServerURL", ""); }

int32_t ReadVqNewsRefreshMinutes() { return ReadNumber("THDVqNewsTime", 5); }

TNetServerOptions ReadVqNewsServerOptions(int32_t& port, std::vector<std::string>* problems) {
  auto report = [&](const std::string& text) {
    LogSettingProblem(text);
    if (problems) problems->push_back(text);
  };
  // Reading the store's text values falls back to the defaults when the file does not parse
  // or cannot be read; the store says where it does not parse (file and line) or why it cannot
  // be read.
  const std::string notRead = "Machine-wide settings not read, defaults used: ";
  const std::string file = platform::RegistryStoreFile(platform::RegHive::LocalMachine);
  if (std::string reason = platform::RegistryStoreFault(platform::RegHive::LocalMachine); !reason.empty())
    report(notRead + (reason.rfind(file + " ", 0) == 0 ? reason : file + ": " + reason));
  // The number named `name`, or `def` when it lies outside min..max.
  auto number = [&](std::string_view name, int32_t def, int32_t min, int32_t max) {
    int32_t value = ReadNumber(name, def);
    if (value >= min && value <= max) return value;
    report("Setting \"" + std::string(name) + "\" = " + std::to_string(value) +
           " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + "); " +
           std::to_string(def) + " is used");
    return def;
  };
  TNetServerOptions options;
  port = number("ListenPort", kDefaultVqNewsPort, 0, 65535);
  options.BindAddress = ReadText("ListenAddress", options.BindAddress);
  options.MaxConnections = number("MaxConnections", options.MaxConnections, 1, 1 << 20);
  options.MaxOpenConnections =
      number("MaxOpenConnections", options.MaxOpenConnections, 1, 1 << 20);
  options.ReadTimeoutMs = number("ReadTimeout", options.ReadTimeoutMs, 1, 24 * 3600 * 1000);
  options.MaxMsgLen = number("MaxMsgLen", options.MaxMsgLen, 1, kCmdMessageMaxLen);
  options.WorkerThreads = number("WorkerThreads", options.WorkerThreads, 0, 256);
  return options;
}
