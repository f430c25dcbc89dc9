// The upstream news service as the news service sees it: an HTTP command service whose
// answers are XML documents (list answers in the lists' XML form, plain answers as an element
// "string" or "boolean", failures as "Error_Result").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/net/HttpClientBase.h"

class TVqNewsAreaList;
class TVqNewsClassifyList;
class TVqNewsTypeList;
class TVqNewsList;

// Each operation returns 0 when the request succeeded and its answer was decoded, -1 when the
// request failed or the answer was an HTML page (the output then untouched); a decode that
// meets "Error_Result" raises VqNetSrvException with the service's code and message.
class IVqNewsNoteSever : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IVqNewsNoteSever, IInterface, "{223C6853-C032-40D9-B1E9-6DDAD32A7F99}")
public:
  // "GetVqNewsAreaList": the area list (replaced) when the upstream has one.
  virtual int32_t GetVqNewsAreaList(int32_t VqNewsAreaVer, int32_t Option, TVqNewsAreaList& list) = 0;
  // "GetVqNewsClassifyList".
  virtual int32_t GetVqNewsClassifyList(int32_t NewsClassifyVer, int32_t Option,
                                        TVqNewsClassifyList& list) = 0;
  // "GetVqNewsTypeList".
  virtual int32_t GetVqNewsTypeList(int32_t NewsTypeVer, int32_t Option, TVqNewsTypeList& list) = 0;
  // "GetVqNewsList": the news whose IDs are above StartNewID.
  virtual int32_t GetVqNewsList(int32_t StartNewID, int32_t Option, TVqNewsList& list) = 0;
  // "AppendNewsViewNums": counts one view of the item; `result` the upstream's answer.
  virtual int32_t AppendNewsViewNums(int32_t NewsID, bool& result) = 0;
  // "GetVqNewsViewASorts": "id=views,sort;..." for the IDs given as "id,id,...".
  virtual int32_t GetVqNewsViewASorts(std::string_view NewsIds, int32_t Option, std::string& text) = 0;
};

class TVqNewsNoteSever : public THttpClientbase, public IVqNewsNoteSever {
  LUMTREX_CLASS(TVqNewsNoteSever, THttpClientbase, IVqNewsNoteSever)
public:
  // Each request may take this long before it counts as failed.
  static constexpr int32_t kRequestTimeoutMs = 30000;

  // A client of the upstream at `url`, sending its texts in `encode` (the service uses
  // "UTF-8"). Raises VqNetSrvException "未指定服务地址." for an empty address.
  TVqNewsNoteSever(std::string_view url, std::string_view encode);

  int32_t GetVqNewsAreaList(int32_t VqNewsAreaVer, int32_t Option, TVqNewsAreaList& list) override;
  int32_t GetVqNewsClassifyList(int32_t NewsClassifyVer, int32_t Option,
                                TVqNewsClassifyList& list) override;
  int32_t GetVqNewsTypeList(int32_t NewsTypeVer, int32_t Option, TVqNewsTypeList& list) override;
  int32_t GetVqNewsList(int32_t StartNewID, int32_t Option, TVqNewsList& list) override;
  int32_t AppendNewsViewNums(int32_t NewsID, bool& result) override;
  int32_t GetVqNewsViewASorts(std::string_view NewsIds, int32_t Option, std::string& text) override;

  // The first top-level element named "boolean" (any case): true for "TRUE", "T" or "是"
  // (any case), false for any other text. An "Error_Result" met before raises
  // VqNetSrvException; without such an element, or for a text that is no XML, `value` stays.
  static void DecodeBoolResult(std::string_view ans, bool& value);

private:
  // Sends the command with the form lines and decodes the answer into `packet`.
  int32_t RequestList(std::string_view command, std::vector<std::string> form, TDataPacket& packet);
};
