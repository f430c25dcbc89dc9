// The web: form and URL encoding, HTTP GET and POST requests, and the parameters of URLs.
#include "base/core/net/HttpClientBase.h"
#include "base/core/net/HttpRequest.h"
#include "base/core/services/LogServer.h"
#include "base/core/text/TextHelpers.h"
#include "macro/funcs/SupperFuncs_p.h"

namespace {

// How much of the data and of the answer the Debug entry of a request shows (characters).
constexpr int kLoggedDataChars = 256;
constexpr int kLoggedAnswerChars = 2048;

platform::TextEncoding EncodingArg(const TVarList& args, size_t index) {
  if (args.size() <= index) return platform::TextEncoding::Utf8();
  return platform::TextEncoding::FromName(args[index].AsString());
}

// Bytes a URL keeps as they are: letters, digits, the marks "-_.!~*'()" and the characters
// that give a URL its structure (";/?:@&=+$,#"); every other byte is written "%XX".
bool KeptInUrl(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("-_.!~*'();/?:@&=+$,#").find(static_cast<char>(c)) != std::string_view::npos;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void EncodingRequest(TSupperMacro&, TVarList& args, Variant& result) {
  std::vector<std::string> lines;
  SplitStrToList(lines, args[0].AsString(), '&');
  result = Variant(EncodeFormData(lines, EncodingArg(args, 1)));
}

void UrlEncode(TSupperMacro&, TVarList& args, Variant& result) {
  result = Variant(PercentEncodeBytes(args[0].AsString(), KeptInUrl));
}

// "%XX" becomes its byte; a "%" without two hexadecimal digits stays as it is. The bytes are
// read as UTF-8.
void UrlDecode(TSupperMacro&, TVarList& args, Variant& result) {
  std::string text = args[0].AsString(), bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    int hi, lo;
    if (text[i] == '%' && i + 2 < text.size() && (hi = HexValue(text[i + 1])) >= 0 &&
        (lo = HexValue(text[i + 2])) >= 0) {
      bytes += static_cast<char>(hi << 4 | lo);
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  result = Variant(platform::TextEncoding::Utf8().GetString(bytes));
}

// HTTPGET and HTTPPOST: null unless the request succeeded with an answer that is no HTML
// page; never raises. The Debug entry masks the values of secret form fields.
void HttpRequest(const std::string& url, const std::string& data, const TVarList& args,
                 size_t timeoutIndex, Variant& result) {
  result = Variant::Null();
  try {
    std::optional<platform::TextEncoding> encoding;
    if (args.size() > timeoutIndex + 1) encoding = EncodingArg(args, timeoutIndex + 1);
    int32_t timeout = args.size() > timeoutIndex ? args[timeoutIndex].AsInteger() : 0;
    bool ansi = encoding && (encoding->Name() == "gb2312" || encoding->Name() == "gbk");
    std::string body = ansi ? platform::Utf8ToCp936(data) : data;
    std::string answer;
    bool ok = WinInetRequest(url, body, encoding ? &*encoding : nullptr, answer, timeout);
    if (ok && !StartsTextEx("<html>", answer)) result = Variant(answer);
    TLogUtils::Debug("", "HttpRequest", LeftStrEx(MaskSecretFormValues(data), kLoggedDataChars) + "ans := " +
                                            LeftStrEx(answer, kLoggedAnswerChars));
  } catch (const std::exception& e) {
    result = Variant::Null();
    TLogUtils::Debug("", "HttpRequest Error", e.what());
  }
}

void HttpGet(TSupperMacro&, TVarList& args, Variant& result) {
  HttpRequest(args[0].AsString(), std::string(), args, 1, result);
}

void HttpPost(TSupperMacro&, TVarList& args, Variant& result) {
  HttpRequest(args[0].AsString(), args[1].AsString(), args, 2, result);
}

void IsNull(TSupperMacro&, TVarList& args, Variant& result) { result = Variant(args[0].IsNull()); }

void GetUrlParam(TSupperMacro&, TVarList& args, Variant& result) {
  result = Variant(GetUrlParamValue(args[1].AsString(), args[0].AsString()));
}

const TSupperFunc kWebFuncs[] = {
    {"ENCODINGREQUEST", 1, 2, EncodingRequest},
    {"URLENCODE", 1, 1, UrlEncode},
    {"URLDECODE", 1, 1, UrlDecode},
    {"HTTPGET", 1, 3, HttpGet},
    {"HTTPPOST", 2, 4, HttpPost},
    {"ISNULL", 1, 1, IsNull},
    {"GETURLPARAM", 2, 2, GetUrlParam},
};

}  // namespace

std::span<const TSupperFunc> WebFuncs() { return kWebFuncs; }
