#include "OnlineUpGrade/UpgradeManageSvr.h"

#include "base/core/net/ResultCodes.h"
#include "base/core/settings/SysIni.h"
#include "platform/text/AsciiCase.h"

#ifndef LUMTREX_SUPPORT_SITE
#define LUMTREX_SUPPORT_SITE ""
#endif
#ifndef LUMTREX_UPGRADE_URL
#define LUMTREX_UPGRADE_URL ""
#endif

namespace {

bool KeptInForm(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '!': case '$': case '\'': case '(': case ')': case '*':
    case '-': case '.': case '@': case '_':
      return true;
    default:
      return false;
  }
}

std::string Field(std::string_view name, std::string_view value) {
  return std::string(name) + "=" + EncodeFormValue(value);
}

std::string PlainField(std::string_view name, std::string_view value) {
  return std::string(name) + "=" + std::string(value);
}

// The form of the size and hash requests.
std::vector<std::string> FileFields(std::string_view userName, std::string_view userIp,
                                    std::string_view UserKey, std::string_view softClassify,
                                    std::string_view softName, std::string_view fileName) {
  return {PlainField("userName", userName), Field("userIp", userIp), Field("UserKey", UserKey),
          Field("softName", softName), Field("softClassify", softClassify),
          Field("fileName", fileName)};
}

}  // namespace

void DecodeUpgradeFileList(std::string_view ans, TUpgradeFileList& list) {
  THttpClientbase::DecodeElement(ans, "UpgradeFileList",
                                 [&](platform::XmlNode node) { list.XMLDecode(node); });
}

std::string EncodeFormValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(value.size() * 3);
  for (unsigned char c : value) {
    if (KeptInForm(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string GetOnlineUpgradeUrl() {
  std::string url = RegSysIni().ReadString("System", "OnLineUpgradeUrl", "");
  if (url.empty()) url = LUMTREX_UPGRADE_URL;
  static constexpr std::string_view kPlain = "/OnLineUpgrade/";
  if (size_t at = url.find(kPlain); at != std::string::npos)
    url.replace(at, kPlain.size(), "/OnLineUpgradeUTF8/");
  return url;
}

std::string GetUpgradeSupportUrl(std::string_view oemVersion) {
  std::string url = RegSysIni().ReadString("System", "WEBURLUPGRADE", "");
  if (!url.empty()) return url;
  std::string site = LUMTREX_SUPPORT_SITE;
  if (site.empty()) return {};
  return site + "/VelmoranService/products/Wvkt7/" + platform::LowerCaseAscii(oemVersion) + "/upgrade/";
}

std::string GetUpgradeCaFile() { return ReadAppHKLMString("System", "UpgradeCaFile", ""); }

TUpgradeManageSvr::TUpgradeManageSvr(std::string_view svr, std::string_view caFile)
    : THttpClientbase(svr, "UTF-8") {
  SetTlsOptions(THttpTlsOptions{true, std::string(caFile)});
}

int32_t TUpgradeManageSvr::Post(std::string_view command,
                                const std::vector<std::string>& fields, std::string& ans) {
  std::string body;
  for (const std::string& f : fields) {
    if (!body.empty()) body += '&';
    body += f;
  }
  return SendCommandBody(command, body, ans);
}

// Operations 1 to 4: the request's result (-1 until it answered), the answer decoded only
// after success; nothing they raise leaves them.
int32_t TUpgradeManageSvr::PostQuietly(std::string_view command,
                                       const std::vector<std::string>& fields,
                                       const std::function<void(const std::string&)>& decode) {
  int32_t result = kResultFailed;
  try {
    std::string ans;
    result = Post(command, fields, ans);
    if (result == kResultOk) decode(ans);
  } catch (...) {
  }
  return result;
}

int32_t TUpgradeManageSvr::GetUpgradeList(std::string_view userName, std::string_view userIp,
                                          std::string_view UserKey, std::string_view softName,
                                          std::string_view softClassify,
                                          std::string_view softVersion,
                                          TUpgradeFileList& retValue) {
  return PostQuietly("GetUpgradeList",
                     {PlainField("userName", userName), Field("userIp", userIp),
                      Field("UserKey", UserKey), Field("softName", softName),
                      Field("softClassify", softClassify), Field("softVersion", softVersion)},
                     [&](const std::string& ans) { DecodeUpgradeFileList(ans, retValue); });
}

int32_t TUpgradeManageSvr::GetFileData(std::string_view userName, std::string_view userIp,
                                       std::string_view UserKey, std::string_view softClassify,
                                       std::string_view softName, std::string_view fileName,
                                       int64_t startPos, int32_t bytes, std::string& retValue) {
  return PostQuietly("GetFileData",
                     {PlainField("userName", userName), Field("userIp", userIp),
                      Field("UserKey", UserKey), Field("softClassify", softClassify),
                      Field("softName", softName), Field("fileName", fileName),
                      PlainField("startPos", std::to_string(startPos)),
                      PlainField("bytes", std::to_string(bytes))},
                     [&](const std::string& ans) { DecodeStrResult(ans, retValue); });
}

int32_t TUpgradeManageSvr::GetFileSize(std::string_view userName, std::string_view userIp,
                                       std::string_view UserKey, std::string_view softClassify,
                                       std::string_view softName, std::string_view fileName,
                                       int64_t& retValue) {
  return PostQuietly("GetFileSize", FileFields(userName, userIp, UserKey, softClassify, softName, fileName),
                     [&](const std::string& ans) { DecodeInt64Result(ans, retValue); });
}

int32_t TUpgradeManageSvr::GetFileHash(std::string_view userName, std::string_view userIp,
                                       std::string_view UserKey, std::string_view softClassify,
                                       std::string_view softName, std::string_view fileName,
                                       std::string& retValue) {
  return PostQuietly("GetFileHash", FileFields(userName, userIp, UserKey, softClassify, softName, fileName),
                     [&](const std::string& ans) { DecodeStrResult(ans, retValue); });
}

int32_t TUpgradeManageSvr::GetUpgradeListByPara(const TUpgradeFilePara& para,
                                                TUpgradeFileList& retValue) {
  std::string ans;
  CheckErrorCode(Post("GetUpgradeListByPara", {Field("para", para.XMLText())}, ans));
  DecodeUpgradeFileList(ans, retValue);
  return kResultOk;
}

int32_t TUpgradeManageSvr::GetFileDataByPara(const TUpgradeFilePara& para, int64_t startPos,
                                             int32_t bytes, std::string& retValue) {
  std::string ans;
  CheckErrorCode(Post("GetFileDataByPara",
                      {Field("para", para.XMLText()),
                       PlainField("startPos", std::to_string(startPos)),
                       PlainField("bytes", std::to_string(bytes))},
                      ans));
  DecodeStrResult(ans, retValue);
  return kResultOk;
}

int32_t TUpgradeManageSvr::GetFileSizeByPara(const TUpgradeFilePara& para, int64_t& retValue) {
  std::string ans;
  CheckErrorCode(Post("GetFileSizeByPara", {Field("para", para.XMLText())}, ans));
  DecodeInt64Result(ans, retValue);
  return kResultOk;
}

int32_t TUpgradeManageSvr::GetFileHashByPara(const TUpgradeFilePara& para,
                                             std::string& retValue) {
  std::string ans;
  CheckErrorCode(Post("GetFileHashByPara", {Field("para", para.XMLText())}, ans));
  DecodeStrResult(ans, retValue);
  return kResultOk;
}

int32_t TUpgradeManageSvr::GetUpgradeListByParaList(std::string_view userName,
                                                    std::string_view userIp,
                                                    std::string_view UserKey,
                                                    const TUpgradeFileParaList& paraList,
                                                    TUpgradeFileList& retValue) {
  std::string ans;
  int32_t result = Post("GetUpgradeListByParaList",
                        {Field("userName", userName), Field("userIp", userIp),
                         Field("UserKey", UserKey), Field("paraList", paraList.XMLText())},
                        ans);
  if (result == kResultOk) DecodeUpgradeFileList(ans, retValue);
  return result;
}
