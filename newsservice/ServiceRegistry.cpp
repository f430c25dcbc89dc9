#include "newsservice/ServiceRegistry.h"

#include "platform/files/AppPaths.h"
#include "platform/settings/Registry.h"
#include "platform/text/NumberText.h"

bool IsWow64Native() { return false; }

std::string ServiceRegKey(std::string_view ExeName, std::string_view Section, bool wow64) {
  std::string key = wow64 ? "Software\\WOW6432Node\\Velmoran\\" : "Software\\Velmoran\\";
  key += platform::ModuleBaseName(ExeName);
  key += '\\';
  key += Section;
  return key;
}

void ReadServiceRegString(std::string_view ExeName, std::string_view Section,
                          std::string_view ValueName, std::string& Value, std::string_view Default) {
  Value = platform::ReadRegSz(platform::RegHive::LocalMachine,
                              ServiceRegKey(ExeName, Section, IsWow64Native()), ValueName, Default);
}

int32_t ReadServiceRegInteger(std::string_view ExeName, std::string_view Section,
                              std::string_view ValueName, std::string_view Default) {
  std::string text;
  ReadServiceRegString(ExeName, Section, ValueName, text, Default);
  return platform::StrToInt(text);
}
