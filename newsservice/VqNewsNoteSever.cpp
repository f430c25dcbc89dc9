#include "newsservice/VqNewsNoteSever.h"

#include "OnlineUpGrade/VqNewsRecords.h"
#include "base/core/text/TextHelpers.h"

TVqNewsNoteSever::TVqNewsNoteSever(std::string_view url, std::string_view encode)
    : THttpClientbase(url, kRequestTimeoutMs, encode) {}

int32_t TVqNewsNoteSever::RequestList(std::string_view command, std::vector<std::string> form,
                                      TDataPacket& packet) {
  std::string ans;
  int32_t result = SendCommand(command, form, ans);
  if (result == 0) DecodeResult(ans, packet);
  return result;
}

int32_t TVqNewsNoteSever::GetVqNewsAreaList(int32_t VqNewsAreaVer, int32_t Option,
                                            TVqNewsAreaList& list) {
  return RequestList("GetVqNewsAreaList",
                     {"VqNewsAreaVer=" + std::to_string(VqNewsAreaVer),
                      "Option=" + std::to_string(Option)},
                     list);
}

int32_t TVqNewsNoteSever::GetVqNewsClassifyList(int32_t NewsClassifyVer, int32_t Option,
                                                TVqNewsClassifyList& list) {
  return RequestList("GetVqNewsClassifyList",
                     {"NewsClassifyVer=" + std::to_string(NewsClassifyVer),
                      "Option=" + std::to_string(Option)},
                     list);
}

int32_t TVqNewsNoteSever::GetVqNewsTypeList(int32_t NewsTypeVer, int32_t Option,
                                            TVqNewsTypeList& list) {
  return RequestList("GetVqNewsTypeList",
                     {"NewsTypeVer=" + std::to_string(NewsTypeVer),
                      "Option=" + std::to_string(Option)},
                     list);
}

int32_t TVqNewsNoteSever::GetVqNewsList(int32_t StartNewID, int32_t Option, TVqNewsList& list) {
  return RequestList("GetVqNewsList",
                     {"StartNewID=" + std::to_string(StartNewID), "Option=" + std::to_string(Option)},
                     list);
}

int32_t TVqNewsNoteSever::AppendNewsViewNums(int32_t NewsID, bool& result) {
  std::vector<std::string> form = {"NewsID=" + std::to_string(NewsID)};
  std::string ans;
  int32_t code = SendCommand("AppendNewsViewNums", form, ans);
  if (code == 0) DecodeBoolResult(ans, result);
  return code;
}

int32_t TVqNewsNoteSever::GetVqNewsViewASorts(std::string_view NewsIds, int32_t Option,
                                              std::string& text) {
  std::vector<std::string> form = {"NewsIds=" + std::string(NewsIds),
                                   "Option=" + std::to_string(Option)};
  std::string ans;
  int32_t code = SendCommand("GetVqNewsViewASorts", form, ans);
  if (code == 0) DecodeStrResult(ans, text);
  return code;
}

void TVqNewsNoteSever::DecodeBoolResult(std::string_view ans, bool& value) {
  DecodeElement(ans, "boolean", [&](platform::XmlNode node) { value = StrToBoolEx(node.Text()); });
}
