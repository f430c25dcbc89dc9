#include "base/core/net/HttpClientBase.h"

#include <array>

#include "platform/text/AsciiCase.h"
#include "base/core/net/ErrorResult.h"
#include "platform/files/FileLookup.h"
#include "base/core/net/HttpRequest.h"
#include "base/core/services/LogServer.h"
#include "platform/text/NumberText.h"
#include "base/core/text/TextHelpers.h"
#include "base/core/text/ValueText.h"

namespace {

// How much of the parameters and of the answer a Debug entry shows (characters).
constexpr int kLoggedParamChars = 256;
constexpr int kLoggedAnswerChars = 2048;
// What a Debug entry shows instead of a secret value.
constexpr std::string_view kMaskedValue = "***";

platform::TextEncoding EncodingByName(std::string_view name) {
  if (name.empty()) return platform::TextEncoding::Utf8();
  if (platform::SameTextAscii(name, "GBK")) return platform::TextEncoding::Cp936();
  return platform::TextEncoding::FromName(name);
}

// Characters a form value keeps as they are (RFC 3986 "unreserved"); every other byte is
// written as "%XX", so "&", "=" and "+" in a value cannot split or change the form.
bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '.' || c == '_' || c == '~';
}

std::string PercentEncode(std::string_view bytes) { return PercentEncodeBytes(bytes, IsUnreserved); }

// Parameter names whose values are secrets: a Debug entry masks them.
bool IsSecretName(std::string_view name) {
  static constexpr std::array<std::string_view, 8> kParts = {
      "pass", "pwd", "key", "token", "secret", "auth", "utag", "cred"};
  std::string lower = platform::LowerCaseAscii(name);
  for (std::string_view part : kParts)
    if (lower.find(part) != std::string::npos) return true;
  return false;
}

// One name=value pair for the log: the value of a secret name masked.
std::string MaskedPair(std::string_view pair) {
  size_t eq = pair.find('=');
  if (eq != std::string_view::npos && IsSecretName(pair.substr(0, eq)))
    return std::string(pair.substr(0, eq + 1)) + std::string(kMaskedValue);
  return std::string(pair);
}

// The parameter lines as one text for the log, values of secret names masked.
std::string LoggedParams(const std::vector<std::string>& postdata) {
  std::vector<std::string> lines;
  lines.reserve(postdata.size());
  for (const std::string& line : postdata) lines.push_back(MaskedPair(line));
  return value_text::JoinLines(lines);
}

// The text of the element `name` read by `parse` into `value`; EConvertError when it is no
// integer.
template <typename T, typename Parse>
void DecodeInteger(std::string_view ans, std::string_view name, T& value, Parse parse) {
  THttpClientbase::DecodeElement(ans, name, [&](platform::XmlNode node) {
    std::string text = node.Text();
    auto parsed = parse(text);
    if (!parsed) throw platform::InvalidIntegerError(text);
    value = *parsed;
  });
}

}  // namespace

// -- THttpClientbase ------------------------------------------------------------------------

THttpClientbase::THttpClientbase(std::string_view svr) : THttpClientbase(svr, 0, "") {}

THttpClientbase::THttpClientbase(std::string_view svr, std::string_view encode)
    : THttpClientbase(svr, 0, encode) {}

THttpClientbase::THttpClientbase(std::string_view svr, int32_t timeout, std::string_view encode)
    : FSvrUrl(svr), FTimeOut(timeout >= 1 ? timeout : 0) {
  if (FSvrUrl.empty()) throw VqNetSrvException("未指定服务地址.");
  if (FSvrUrl.back() != '/') FSvrUrl += '/';
  FEncoding = EncodingByName(encode);
}

std::string THttpClientbase::GetVersion() {
  std::string ans, version;
  if (SendCommand("GetVersion", ans) == kResultOk) DecodeStrResult(ans, version);
  return version;
}

int32_t THttpClientbase::SendCommand(std::string_view meth, std::string& ans) {
  std::vector<std::string> none;
  return SendCommand(meth, none, ans);
}

int32_t THttpClientbase::SendCommand(std::string_view meth, std::vector<std::string>& postdata,
                                     std::string& ans) {
  std::string url = FSvrUrl + std::string(meth);
  std::string body = EncodeFormData(postdata, FEncoding);  // ASCII after encoding
  bool answered = WinInetRequest(url, body, &FEncoding, ans, FTimeOut, nullptr, FTls);
  int32_t result = answered && !StartsTextEx("<html>", ans) ? kResultOk : kResultFailed;
  TLogUtils::Debug("", meth,
                   LeftStrEx(LoggedParams(postdata), kLoggedParamChars) + "ans := " +
                       LeftStrEx(ans, kLoggedAnswerChars));
  return result;
}

int32_t THttpClientbase::SendCommandBody(std::string_view meth, std::string_view body,
                                         std::string& ans) {
  std::string url = FSvrUrl + std::string(meth);
  bool answered = WinInetRequest(url, body, &FEncoding, ans, FTimeOut, nullptr, FTls);
  int32_t result = answered && !StartsTextEx("<html>", ans) ? kResultOk : kResultFailed;
  TLogUtils::Debug("", meth,
                   LeftStrEx(MaskSecretFormValues(body), kLoggedParamChars) + "ans := " +
                       LeftStrEx(ans, kLoggedAnswerChars));
  return result;
}

bool THttpClientbase::DecodeElement(std::string_view ans, std::string_view name,
                                    const std::function<void(platform::XmlNode)>& read) {
  platform::XmlDocument doc = NewXmlDocument();
  if (!doc.TryLoadText(ans)) return false;
  for (platform::XmlNode node = doc.Node().FirstChild(); node; node = node.NextSibling()) {
    if (node.IsElement() && platform::SameTextAscii(node.Name(), name)) {
      read(node);
      return true;
    }
    CheckErrorResult(node);
  }
  return false;
}

void THttpClientbase::DecodeResult(std::string_view ans, TDataPacket& packet) {
  std::string_view className = packet.ClassName();
  DecodeElement(ans, className.substr(className.empty() ? 0 : 1),
                [&](platform::XmlNode node) { packet.XMLDecode(node); });
}

void THttpClientbase::DecodeIntResult(std::string_view ans, int32_t& value) {
  DecodeInteger(ans, "int", value, platform::TryStrToInt);
}

void THttpClientbase::DecodeInt64Result(std::string_view ans, int64_t& value) {
  DecodeInteger(ans, "int64", value, platform::TryStrToInt64);
}

void THttpClientbase::DecodeStrResult(std::string_view ans, std::string& value) {
  value.clear();
  DecodeElement(ans, "string", [&](platform::XmlNode node) {
    value = value_text::AdjustLineBreaks(node.Text());
  });
}

void THttpClientbase::CheckErrorResult(platform::XmlNode node) {
  if (!node.IsElement() || node.Name() != kErrorResultElement) return;
  TError_Result error;
  error.XMLDecode(node);
  throw VqNetSrvException(error.Code + "\r\n" + error.Msg);
}

void THttpClientbase::CheckErrorCode(int32_t code) {
  if (code != kResultOk) throw VqNetSrvException(GetErrorCodeMsg(code));
}

// -- Free functions -------------------------------------------------------------------------

std::string EncodeFormData(std::vector<std::string>& postdata,
                           const platform::TextEncoding& encoding) {
  std::string body;
  for (std::string& line : postdata) {
    size_t eq = line.find('=');
    if (eq != std::string::npos && eq + 1 < line.size())
      line = line.substr(0, eq + 1) + PercentEncode(encoding.GetBytes(line.substr(eq + 1)));
    body += line;
    if (postdata.size() > 1) body += '&';
  }
  return TrimStr(body);
}

std::string PercentEncodeBytes(std::string_view bytes, bool (*keep)(unsigned char c)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (unsigned char c : bytes) {
    if (keep(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string MaskSecretFormValues(std::string_view form) {
  std::string out;
  out.reserve(form.size());
  for (;;) {
    size_t amp = form.find('&');
    out += MaskedPair(form.substr(0, amp));
    if (amp == std::string_view::npos) return out;
    out += '&';
    form.remove_prefix(amp + 1);
  }
}

std::string GetUrlParamValue(std::string_view name, std::string_view url) {
  if (name.empty()) return {};
  size_t question = url.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = url.substr(question + 1);
  std::string lowerQuery = platform::LowerCaseAscii(query);
  size_t at = lowerQuery.find(platform::LowerCaseAscii(name) + "=");
  if (at == std::string::npos) return {};
  std::string_view value = query.substr(at + name.size() + 1);
  return std::string(value.substr(0, value.find('&')));
}
