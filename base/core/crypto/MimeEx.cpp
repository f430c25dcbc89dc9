#include "base/core/crypto/MimeEx.h"

#include <algorithm>

#include "platform/text/Base64.h"
#include "base/core/streams/MemoryStreams.h"

namespace {

// The system's alphabet order. Every text form written by any build must use this one table.
constexpr platform::Base64Alphabet kMimeExAlphabet{
    "VQWZECDFGHIJKLMNOPRSTUXYABabcdefghijklmnopqrstuvwxyz0123456789+/"};

}  // namespace

std::string EncodeMimeEx(TStream& source) {
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&source)) {
    std::string_view all = memory->View();
    int64_t pos = std::min<int64_t>(memory->Position(), static_cast<int64_t>(all.size()));
    std::string out = EncodeMimeExStr(all.substr(static_cast<size_t>(pos)));
    memory->Seek(0, TSeekOrigin::soEnd);
    return out;
  }
  std::string bytes;
  char buffer[8192];
  while (size_t n = source.Read(buffer, sizeof buffer)) bytes.append(buffer, n);
  return EncodeMimeExStr(bytes);
}

void DecodeMimeEx(std::string_view text, TStream& dest) {
  std::string bytes = DecodeMimeExStr(text);
  dest.WriteBuffer(bytes.data(), bytes.size());
}

std::string EncodeMimeExStr(std::string_view bytes) {
  return platform::Base64Encode(bytes, false, kMimeExAlphabet);
}

std::string DecodeMimeExStr(std::string_view text) {
  return platform::Base64Decode(text, kMimeExAlphabet);
}
