// The client of the upgrade web service: it reports the installed modules, receives the list
// of newer files and downloads each file in pieces. Every command is an HTTP POST to the
// service address followed by "/" and the command name; the answer is an XML document.
//
// The address must be https: the client refuses any other scheme (also on redirects), and
// libcurl verifies the certificate and the host name against the system's CA store plus the
// machine-wide PEM file "UpgradeCaFile" when one is set.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>
#include <string>
#include <string_view>

#include "OnlineUpGrade/UpgradeRecords.h"
#include "base/core/net/HttpClientBase.h"

class IUpgradeManageSvr : public IApplication {
public:
  LUMTREX_INTERFACE(IUpgradeManageSvr, IApplication, "{4EC61A77-DE2F-40BF-AB09-A938C294972A}")

  // 0 success, -1 request failed; decode failures are swallowed (0 with a partial list).
  virtual int32_t GetUpgradeList(std::string_view userName, std::string_view userIp,
                                 std::string_view UserKey, std::string_view softName,
                                 std::string_view softClassify, std::string_view softVersion,
                                 TUpgradeFileList& retValue) = 0;
  // One piece of a file in the text form of a data container (DeCodeDataStr without key).
  virtual int32_t GetFileData(std::string_view userName, std::string_view userIp,
                              std::string_view UserKey, std::string_view softClassify,
                              std::string_view softName, std::string_view fileName,
                              int64_t startPos, int32_t bytes, std::string& retValue) = 0;
  // The file's size in `retValue`.
  virtual int32_t GetFileSize(std::string_view userName, std::string_view userIp,
                              std::string_view UserKey, std::string_view softClassify,
                              std::string_view softName, std::string_view fileName,
                              int64_t& retValue) = 0;
  // The file's MD5 text in `retValue`.
  virtual int32_t GetFileHash(std::string_view userName, std::string_view userIp,
                              std::string_view UserKey, std::string_view softClassify,
                              std::string_view softName, std::string_view fileName,
                              std::string& retValue) = 0;
  // Operations 5 to 8 raise VqNetSrvException with the result code's message when the request
  // fails and return 0 otherwise.
  virtual int32_t GetUpgradeListByPara(const TUpgradeFilePara& para,
                                       TUpgradeFileList& retValue) = 0;
  virtual int32_t GetFileDataByPara(const TUpgradeFilePara& para, int64_t startPos,
                                    int32_t bytes, std::string& retValue) = 0;
  virtual int32_t GetFileSizeByPara(const TUpgradeFilePara& para, int64_t& retValue) = 0;
  virtual int32_t GetFileHashByPara(const TUpgradeFilePara& para, std::string& retValue) = 0;
  // The request's result (0 or -1); after success the answer is decoded and a decode failure
  // (or the service's "Error_Result") is raised.
  virtual int32_t GetUpgradeListByParaList(std::string_view userName, std::string_view userIp,
                                           std::string_view UserKey,
                                           const TUpgradeFileParaList& paraList,
                                           TUpgradeFileList& retValue) = 0;
};

class TUpgradeManageSvr : public THttpClientbase, public IUpgradeManageSvr {
  LUMTREX_CLASS(TUpgradeManageSvr, THttpClientbase, IUpgradeManageSvr)
public:
  // A client of `svr` sending UTF-8, https only, trusting also the PEM file `caFile` (none
  // when empty). Raises VqNetSrvException "未指定服务地址." for an empty address.
  TUpgradeManageSvr(std::string_view svr, std::string_view caFile);

  std::string GetVersion() override { return THttpClientbase::GetVersion(); }
  int32_t GetUpgradeList(std::string_view userName, std::string_view userIp,
                         std::string_view UserKey, std::string_view softName,
                         std::string_view softClassify, std::string_view softVersion,
                         TUpgradeFileList& retValue) override;
  int32_t GetFileData(std::string_view userName, std::string_view userIp,
                      std::string_view UserKey, std::string_view softClassify,
                      std::string_view softName, std::string_view fileName, int64_t startPos,
                      int32_t bytes, std::string& retValue) override;
  int32_t GetFileSize(std::string_view userName, std::string_view userIp,
                      std::string_view UserKey, std::string_view softClassify,
                      std::string_view softName, std::string_view fileName,
                      int64_t& retValue) override;
  int32_t GetFileHash(std::string_view userName, std::string_view userIp,
                      std::string_view UserKey, std::string_view softClassify,
                      std::string_view softName, std::string_view fileName,
                      std::string& retValue) override;
  int32_t GetUpgradeListByPara(const TUpgradeFilePara& para, TUpgradeFileList& retValue) override;
  int32_t GetFileDataByPara(const TUpgradeFilePara& para, int64_t startPos, int32_t bytes,
                            std::string& retValue) override;
  int32_t GetFileSizeByPara(const TUpgradeFilePara& para, int64_t& retValue) override;
  int32_t GetFileHashByPara(const TUpgradeFilePara& para, std::string& retValue) override;
  int32_t GetUpgradeListByParaList(std::string_view userName, std::string_view userIp,
                                   std::string_view UserKey,
                                   const TUpgradeFileParaList& paraList,
                                   TUpgradeFileList& retValue) override;

private:
  // Posts the form built from name=value pairs (already encoded as wanted).
  int32_t Post(std::string_view command, const std::vector<std::string>& fields,
               std::string& ans);
  // Post for operations 1 to 4: `decode` runs after success; nothing raised leaves it.
  int32_t PostQuietly(std::string_view command, const std::vector<std::string>& fields,
                      const std::function<void(const std::string&)>& decode);
};

// The list of offered files in an answer of the service: its element "UpgradeFileList" read into
// `list`; raises VqNetSrvException for an "Error_Result" met first (see
// THttpClientbase::DecodeElement).
void DecodeUpgradeFileList(std::string_view ans, TUpgradeFileList& list);

// A form value as the upgrade service expects it: UTF-8 bytes, ASCII letters, digits and
// ! $ ' ( ) * - . @ _ kept, a blank as "+", every other byte "%" with two lower-case hex
// digits.
std::string EncodeFormValue(std::string_view value);

// The service address: "OnLineUpgradeUrl" of section "System" in the program's registry key,
// else the maker's address set when building (empty: no upgrade service); the first
// "/OnLineUpgrade/" in it becomes "/OnLineUpgradeUTF8/".
std::string GetOnlineUpgradeUrl();
// The machine-wide "UpgradeCaFile" (section "System"): a PEM file of further trusted CAs.
std::string GetUpgradeCaFile();
// The page the notes button opens: "WEBURLUPGRADE" (section "System"), else the maker's support
// site set when building followed by "/VelmoranService/products/Wvkt7/", the OEM version in
// lower case and "/upgrade/" (empty when no site was set).
std::string GetUpgradeSupportUrl(std::string_view oemVersion);
