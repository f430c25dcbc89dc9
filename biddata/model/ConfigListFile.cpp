#include "biddata/model/ConfigListFile.h"

#include <filesystem>

#include "base/core/records/DataPacket.h"
#include "base/core/services/LogServer.h"
#include "base/core/settings/SysDir.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/text/TextHelpers.h"
#include "platform/files/FileLookup.h"
#include "platform/xml/XmlDom.h"

std::string SystemConfigFile(std::string_view name) {
  const std::string& folder = SysDir().System();
  if (auto found = platform::FindFileNoCase(folder, name)) return found->string();
  return folder + std::string(name);
}

bool LoadConfigList(TDataPacket& list, const std::string& fileName) {
  list.Clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) return false;
  auto report = [&](std::string_view reason) {
    if (auto log = GetLogServer()) log->Error("", "配置文件", "“" + fileName + "”" + std::string(reason));
  };
  std::string text;
  try {
    TMemoryStream bytes;
    bytes.LoadFromFile(fileName);
    text = DecodeTextFile(bytes.View());
  } catch (const std::exception& e) {
    report(std::string("不能读取: ") + e.what());
    return false;
  }
  // The packet's own reader clears silently on bad XML; the parse here tells the log why.
  platform::XmlDocument probe;
  if (!probe.TryLoadText(text)) {
    report("不是正确的Xml文件！");
    return false;
  }
  try {
    list.SetXMLText(text);
  } catch (const std::exception& e) {
    list.Clear();
    report(std::string("内容错误: ") + e.what());
    return false;
  }
  return true;
}
