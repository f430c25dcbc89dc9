// The base64 variant of the system's text forms (enciphered packets, data strings, command
// message bodies): groups of four characters for three bytes, "=" as fill, no line breaks,
// and an alphabet order of the system's own.
#pragma once

#include <string>
#include <string_view>

#include "base/core/streams/Streams.h"

// The text of the bytes of `source` from its position to its end.
std::string EncodeMimeEx(TStream& source);
// Appends the bytes of `text` to `dest` at its position. Characters outside the alphabet are
// skipped and decoding stops at the first "=", as in every base64 reader here.
void DecodeMimeEx(std::string_view text, TStream& dest);
// The text of `bytes`.
std::string EncodeMimeExStr(std::string_view bytes);
// The bytes of `text`.
std::string DecodeMimeExStr(std::string_view text);
