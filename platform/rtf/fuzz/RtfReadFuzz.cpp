// The RTF reader under random input: it either reads a document or raises the format error;
// what it reads is written again and must read back to the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform::rtf;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  TRtfDocument doc;
  try {
    TRtfReadLog log;
    doc = ReadRtf(input, &log);
  } catch (const ERtfError&) {
    return 0;
  }
  if (!(ReadRtf(WriteRtf(doc)) == doc)) std::abort();
  return 0;
}
