#include "base/core/net/HttpRequest.h"

#include <curl/curl.h>

#include <memory>

#include "platform/Exception.h"
#include "base/core/services/LogServer.h"
#include "platform/text/NumberText.h"
#include "base/core/text/TextHelpers.h"

namespace {

// Time-outs when the caller sets none (connect, and a transfer without progress).
constexpr long kDefaultConnectTimeoutMs = 30000;
constexpr long kDefaultStallSeconds = 60;
constexpr long kMaxRedirects = 10;

// libcurl's process-wide set-up, once, before the first handle.
void EnsureCurlInitialised() {
  static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)rc;
}

struct TCurlDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct TSListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The address as the request sends it: scheme, host, port and object path.
struct TUrlParts {
  bool Secure = false;
  std::string Host;
  int32_t Port = 80;
  std::string Path = "/";
};

// Splits the URL the way the system always has: an optional scheme, the host up to the first
// "/", a decimal port after a colon in it, and the rest (query included) as the path.
TUrlParts SplitUrl(std::string_view url) {
  TUrlParts parts;
  if (StartsTextEx("https://", url)) {
    parts.Secure = true;
    parts.Port = 443;
    url.remove_prefix(8);
  } else if (StartsTextEx("http://", url)) {
    url.remove_prefix(7);
  }
  size_t slash = url.find('/');
  std::string_view host = url.substr(0, slash);
  if (slash != std::string_view::npos) parts.Path = std::string(url.substr(slash));
  // A bracketed IPv6 address holds colons of its own.
  size_t colon = host.find(':', host.starts_with('[') ? host.find(']') : 0);
  if (colon != std::string_view::npos) {
    std::string_view port = host.substr(colon + 1);
    auto value = platform::TryStrToInt(port);
    if (!value || port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos)
      throw platform::InvalidIntegerError(port);
    parts.Port = *value;
    host = host.substr(0, colon);
  }
  parts.Host = std::string(host);
  return parts;
}

// The value of "charset=" in a Content-Type header; empty when it names none.
std::string CharsetOf(std::string_view contentType) {
  std::string lower(contentType);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  size_t at = lower.find("charset=");
  if (at == std::string::npos) return {};
  std::string_view value = std::string_view(contentType).substr(at + 8);
  size_t end = value.find(';');
  return TrimStr(value.substr(0, end));
}

struct TAnswerBuffer {
  std::string Bytes;
  bool TooLarge = false;
};

size_t CollectAnswer(char* data, size_t size, size_t count, void* userData) {
  auto* buffer = static_cast<TAnswerBuffer*>(userData);
  size_t n = size * count;
  if (buffer->Bytes.size() + n > kMaxHttpAnswerBytes) {
    buffer->TooLarge = true;
    return 0;  // ends the transfer with a write error
  }
  buffer->Bytes.append(data, n);
  return n;
}

// The action a failure is logged under, by the step of the request it belongs to.
const char* FailedStep(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return "InternetConnect";
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "HTTPOpenRequest";
    default:
      return "HttpSendRequest";
  }
}

}  // namespace

bool WinInetRequest(const std::string& url, std::string_view body,
                    const platform::TextEncoding* encoding, std::string& answer,
                    int32_t sendTimeout, int32_t* httpStatus) {
  return WinInetRequest(url, body, encoding, answer, sendTimeout, httpStatus, THttpTlsOptions{});
}

bool WinInetRequest(const std::string& url, std::string_view body,
                    const platform::TextEncoding* encoding, std::string& answer,
                    int32_t sendTimeout, int32_t* httpStatus, const THttpTlsOptions& tls) {
  answer.clear();
  if (httpStatus) *httpStatus = 0;
  TUrlParts parts = SplitUrl(url);
  if (tls.HttpsOnly && !parts.Secure) {
    TLogUtils::Debug("", "HTTPOpenRequest", "not an https address: " + url);
    return false;
  }
  std::string target = (parts.Secure ? "https://" : "http://") + parts.Host + ":" +
                       std::to_string(parts.Port) + parts.Path;

  EnsureCurlInitialised();
  std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
  if (!curl) {
    TLogUtils::Debug("", "InternetOpen", "curl_easy_init failed");
    return false;
  }
  CURL* h = curl.get();
  char errorText[CURL_ERROR_SIZE] = {};
  TAnswerBuffer buffer;
  std::unique_ptr<curl_slist, TSListDeleter> headers;
  auto addHeader = [&](const char* header) {
    headers.reset(curl_slist_append(headers.release(), header));
  };
  addHeader("Content-Type: application/x-www-form-urlencoded");
  addHeader("Accept: */*");
  addHeader("Expect:");  // send the body at once, without waiting for "100 Continue"

  curl_easy_setopt(h, CURLOPT_URL, target.c_str());
  const char* protocols = tls.HttpsOnly ? "https" : "http,https";
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  if (!tls.CaFile.empty()) {
    // The extra file joins the system's hashed store rather than replacing it.
    curl_easy_setopt(h, CURLOPT_CAINFO, tls.CaFile.c_str());
    curl_easy_setopt(h, CURLOPT_CAPATH, "/etc/ssl/certs");
  }
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, CollectAnswer);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &buffer);
  if (!body.empty()) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  if (sendTimeout > 0) {
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(sendTimeout));
  } else {
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, kDefaultConnectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kDefaultStallSeconds);
  }

  CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) {
    std::string why = buffer.TooLarge ? "answer larger than the limit"
                                      : (errorText[0] ? errorText : curl_easy_strerror(rc));
    TLogUtils::Debug("", FailedStep(rc), why);
    return false;
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (httpStatus) *httpStatus = static_cast<int32_t>(status);

  if (encoding) {
    answer = encoding->GetString(buffer.Bytes);
  } else {
    char* contentType = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    std::string charset = contentType ? CharsetOf(contentType) : std::string();
    answer = charset.empty() ? platform::TextEncoding::Utf8().GetString(buffer.Bytes)
                             : platform::TextEncoding::FromName(charset).GetString(buffer.Bytes);
  }
  if (status >= 400) {
    TLogUtils::Debug("", "HttpSendRequest", "HTTP status " + std::to_string(status));
    return false;
  }
  return true;
}
