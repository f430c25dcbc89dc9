// The client side of the system's web services (remote file service, upgrade service,
// upstream news service): a command is an HTTP request to the service address followed by
// the command name, its parameters travel as a form body, and the answer is an XML document
// whose top element holds the result or an "Error_Result" element. Each service client
// derives from THttpClientbase and adds one method per command:
//
//   std::vector<std::string> params = {"UTag=" + tag, "Path=" + path};
//   std::string ans;
//   if (SendCommand("DeleteFile", params, ans) != 0) throw VqNetSrvException(GetErrorCodeMsg(-1));
//   int32_t code = 0;
//   DecodeIntResult(ans, code);   // raises VqNetSrvException for an "Error_Result"
//
// A client holds no lock: one object serves one thread at a time. Requests block.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/CodePage.h"
#include "base/core/records/DataPacket.h"
#include "platform/objects/Interface.h"
#include "base/core/net/HttpRequest.h"
#include "base/core/net/ResultCodes.h"
#include "platform/xml/XmlDom.h"
#include "base/core/records/XmlValues.h"

// A service that tells its version.
class IApplication : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IApplication, IInterface, "{2BA1E302-6D98-405A-9E32-18B1F1D5C91F}")

  // The service's version text; empty when it cannot be asked.
  virtual std::string GetVersion() = 0;
};

class THttpClientbase : public TInterfacedObject, public IApplication {
  LUMTREX_CLASS(THttpClientbase, TInterfacedObject, IApplication)
public:
  // A client of the service at `svr` ("/" is appended when missing), sending with the
  // encoding `encode`: "GBK" (any case) and "gb2312" select code page 936, another name that
  // encoding, no name UTF-8. `timeout` in ms limits each request (0 or less: the defaults of
  // WinInetRequest). Raises VqNetSrvException "未指定服务地址." for an empty address and
  // platform::EEncodingError for an unknown encoding name.
  explicit THttpClientbase(std::string_view svr);
  THttpClientbase(std::string_view svr, std::string_view encode);
  THttpClientbase(std::string_view svr, int32_t timeout, std::string_view encode);

  // "GetVersion" sent as a GET; the answer's "string" element, or empty when the request
  // fails.
  std::string GetVersion() override;

  // Sends the command `meth` with the name=value lines of `postdata` as form body (a GET when
  // there are none); the lines keep their encoded values afterwards. 0 when an answer came
  // with a status below 400 and does not begin with "<html>" (any case), else -1. `ans`
  // receives the answer text in either case (empty when no answer came). Logs at Debug the
  // command, the parameters (values of secret names masked) and the answer's beginning.
  int32_t SendCommand(std::string_view meth, std::vector<std::string>& postdata, std::string& ans);
  int32_t SendCommand(std::string_view meth, std::string& ans);
  // Posts `body` as it is (already form-encoded by the caller) for the command `meth`; the
  // result and `ans` as SendCommand.
  int32_t SendCommandBody(std::string_view meth, std::string_view body, std::string& ans);

  // -- Answer decoders: each walks the answer's top-level nodes; the first whose name matches
  // (any case) is read and ends the walk, and an "Error_Result" element met before raises
  // VqNetSrvException "<Code>\r\n<Msg>". A text that is no XML, or has no match, leaves the
  // output as it was.
  // Fills `packet` by XMLDecode from the element named after its class without the first
  // letter (TFileRec reads "FileRec").
  static void DecodeResult(std::string_view ans, TDataPacket& packet);
  // The element "int" as a 32-bit integer; EConvertError when it is none.
  static void DecodeIntResult(std::string_view ans, int32_t& value);
  // The element "int64" as a 64-bit integer; EConvertError when it is none.
  static void DecodeInt64Result(std::string_view ans, int64_t& value);
  // The element "string" (`value` is emptied first), line breaks as CR LF.
  static void DecodeStrResult(std::string_view ans, std::string& value);
  // The walk of the decoders for the element `name`, calling `read` with it; false when no
  // element matched. Service clients build further decoders on it.
  static bool DecodeElement(std::string_view ans, std::string_view name,
                            const std::function<void(platform::XmlNode)>& read);
  // Raises VqNetSrvException "<Code>\r\n<Msg>" when `node` is named exactly "Error_Result".
  static void CheckErrorResult(platform::XmlNode node);
  // Raises VqNetSrvException with GetErrorCodeMsg(code) for any code but 0.
  static void CheckErrorCode(int32_t code);

  // The service address, ending with "/".
  const std::string& SvrUrl() const noexcept { return FSvrUrl; }
  // The request time-out in ms; 0 for the defaults.
  int32_t TimeOut() const noexcept { return FTimeOut; }
  const platform::TextEncoding& Encoding() const noexcept { return FEncoding; }
  // Limits of the transport (https only, extra trusted CAs); none by default.
  const THttpTlsOptions& TlsOptions() const noexcept { return FTls; }
  void SetTlsOptions(THttpTlsOptions value) { FTls = std::move(value); }

protected:
  std::string FSvrUrl;
  int32_t FTimeOut = 0;
  platform::TextEncoding FEncoding;
  THttpTlsOptions FTls;
};

// The form body of name=value lines: each non-empty value is replaced in `postdata` by its
// percent-encoded bytes in `encoding` (every byte but A-Z a-z 0-9 - . _ ~ as "%XX"); names
// stay as they are. One line gives that line; more lines are each followed by "&". Blanks and
// control characters at both ends are trimmed. No lines give the empty body.
std::string EncodeFormData(std::vector<std::string>& postdata, const platform::TextEncoding& encoding);

// A new, empty XML document for an answer (the same as NewXMLDocument of the records).
inline platform::XmlDocument NewXmlDocument() { return NewXMLDocument(); }

// The bytes with every byte for which `keep` is false written as "%XX" (upper-case hex).
std::string PercentEncodeBytes(std::string_view bytes, bool (*keep)(unsigned char c));

// A form text of "&"-separated name=value pairs as a log may show it: the values of secret
// names (passwords, keys, tokens, credentials) replaced by "***".
std::string MaskSecretFormValues(std::string_view form);

// The value of the parameter `name` in the query of `url`: after the "?", behind the first
// "<name>=" (any case, anywhere in the query), up to the next "&" or the end. Empty when the
// name is empty, the URL has no "?" or the name does not occur.
std::string GetUrlParamValue(std::string_view name, std::string_view url);
