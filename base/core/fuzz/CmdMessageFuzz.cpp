// Feeds arbitrary bytes to the command message reader as if they came off the wire: the
// 48-byte head and the body, read with and without a key. Every input must end in a clean
// exception or a loaded message, never a crash or an allocation of what a length claims.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/core/net/CmdMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the receiver: with the key of the seed messages or without one.
  const bool withKey = data[0] & 1;
  std::string_view wire(reinterpret_cast<const char*>(data + 1), size - 1);
  TCmdMessage message;
  if (withKey) message.SetDesKey("fuzz key");
  try {
    TReadOnlyMemoryStream s(wire);
    message.LoadCmdFromStream(s);
    // A message read is sent back as the answer.
    TMemoryStream reply;
    message.SaveResToStream(reply);
  } catch (const Exception&) {
  }
  return 0;
}
