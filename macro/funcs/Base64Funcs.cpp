// Base64 of texts in a chosen encoding (standard alphabet, "=" padding).
#include "macro/funcs/SupperFuncs_p.h"
#include "platform/text/Base64.h"
#include "platform/text/CodePage.h"

namespace {

constexpr size_t kLineChars = 76;

platform::TextEncoding Base64EncodingArg(const TVarList& args) {
  return args.size() > 1 ? platform::TextEncoding::FromName(args[1].AsString()) : platform::TextEncoding::Utf8();
}

// Lines of 76 characters, each ended by CR LF, the last one too when it is full.
void EncodeBase64(TSupperMacro&, TVarList& args, Variant& result) {
  std::string bytes = Base64EncodingArg(args).GetBytes(args[0].AsString());
  std::string text = platform::Base64Encode(bytes, true);
  size_t chars = (bytes.size() + 2) / 3 * 4;
  if (chars > 0 && chars % kLineChars == 0) text += "\r\n";
  result = Variant(text);
}

// Characters outside the alphabet (line breaks, non-ASCII) are skipped; each group of four
// gives up to three bytes, and "=" ends its group early, so padded pieces may follow each
// other.
void DecodeBase64(TSupperMacro&, TVarList& args, Variant& result) {
  platform::TextEncoding encoding = Base64EncodingArg(args);
  std::string text = args[0].AsString(), bytes;
  uint32_t bits = 0;
  int have = 0;    // characters of the current group read so far (padding included)
  int values = 0;  // of them, alphabet characters before any "="
  bool padded = false;
  auto endGroup = [&] {
    if (values >= 2) bytes += static_cast<char>(bits >> 16);
    if (values >= 3) bytes += static_cast<char>(bits >> 8);
    if (values == 4) bytes += static_cast<char>(bits);
    bits = 0;
    have = values = 0;
    padded = false;
  };
  for (char c : text) {
    int v = platform::kBase64Standard.Value(c);
    if (c == '=') {
      padded = true;
    } else if (v < 0) {
      continue;
    } else if (!padded) {
      bits |= static_cast<uint32_t>(v) << (18 - 6 * values);
      ++values;
    }
    if (++have == 4) endGroup();
  }
  endGroup();
  result = Variant(encoding.GetString(bytes));
}

const TSupperFunc kBase64Funcs[] = {
    {"ENCODEBASE64", 1, 2, EncodeBase64},
    {"DECODEBASE64", 1, 2, DecodeBase64},
};

}  // namespace

std::span<const TSupperFunc> Base64Funcs() { return kBase64Funcs; }
