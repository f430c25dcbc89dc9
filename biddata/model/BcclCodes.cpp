#include "biddata/model/BcclCodes.h"

#include "base/core/settings/SysIni.h"

std::vector<std::string> ReadBcclCodes(TSysIni& settings) {
  std::vector<std::string> codes;
  std::vector<std::string> keys;
  settings.ReadSection("BCCLDM", keys);
  for (const std::string& key : keys) {
    std::string code = settings.ReadString("BCCLDM", key, "");
    if (!code.empty()) codes.push_back(std::move(code));
  }
  if (!codes.empty()) return codes;
  std::string_view rest = kDefaultBcclCodes;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view piece = rest.substr(0, comma);
    if (!piece.empty()) codes.emplace_back(piece);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return codes;
}
