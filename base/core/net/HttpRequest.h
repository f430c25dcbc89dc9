// One HTTP request of the web-service protocol over libcurl: POST of a form body, or GET when
// there is none, with TLS verification and time-outs always on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/CodePage.h"

// The largest answer read (bytes); a longer one fails the request.
inline constexpr size_t kMaxHttpAnswerBytes = size_t{512} << 20;

// Requests `url`: "https://" selects TLS (default port 443), "http://" or no scheme plain HTTP
// (port 80); a port after the host must be decimal (else EConvertError is raised). A non-empty
// `body` is posted, an empty one makes a GET; both carry the header "Content-Type:
// application/x-www-form-urlencoded". `sendTimeout` > 0 limits the whole request to that many
// ms; otherwise connecting is limited to 30 s and a transfer that stalls for 60 s fails.
//
// The answer's bytes are decoded with `encoding` when given, else with the charset of the
// answer's Content-Type (EEncodingError for a charset unknown here), else as UTF-8.
// True when an answer with a status below 400 was read. A status of 400 or more gives false
// with the decoded error page in `answer`; a transport failure gives false with `answer`
// empty. Failures are logged at Debug. `httpStatus`, when given, receives the status (0
// without an answer).
bool WinInetRequest(const std::string& url, std::string_view body,
                    const platform::TextEncoding* encoding, std::string& answer,
                    int32_t sendTimeout, int32_t* httpStatus = nullptr);

// What a client may ask beyond the defaults: only "https://" addresses (also for redirects;
// any other address fails without a connection), and a PEM file of further trusted CA
// certificates used besides the system's store.
struct THttpTlsOptions {
  bool HttpsOnly = false;
  std::string CaFile;
};

// WinInetRequest with `tls` applied.
bool WinInetRequest(const std::string& url, std::string_view body,
                    const platform::TextEncoding* encoding, std::string& answer,
                    int32_t sendTimeout, int32_t* httpStatus, const THttpTlsOptions& tls);
