// Feeds arbitrary bytes to the enciphered-packet readers: the stream form (binary and XML
// body), the built form and the data-string text form. Every input must end in a clean
// exception or a loaded packet, never a crash or an allocation of what a length claims.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/core/crypto/Blowfish.h"
#include "base/core/crypto/EnDataPacket.h"

namespace {

// An inner record with a text and a list of numbers.
class TFuzzRecord : public TDataPacket {
  LUMTREX_CLASS(TFuzzRecord, TDataPacket)
public:
  void LoadFromStream(TStream& s) override {
    TDataPacket::LoadFromStream(s);
    StreamReadStr(s, FText);
    StreamReadIntArray(s, FInts);
  }
  std::string FText;
  std::vector<int32_t> FInts;
};

const bool kCipherSet = [] {
  EnDataCipherClass = &TBlowfish::StaticClass();
  return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the reader and whether it has the key of the seed packets.
  const uint8_t mode = data[0];
  const char* key = mode & 1 ? "fuzz key" : "";
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  TEnDataContainer container;
  if (mode & 2) container.SetDataClass(&TFuzzRecord::StaticClass());
  container.SetEnCodeKey(key);
  try {
    TReadOnlyMemoryStream s(bytes);
    switch ((mode >> 2) % 4) {
      case 0: container.LoadFromStreamEnCode(s, false); break;
      case 1: container.LoadFromStreamEnCode(s, true); break;
      case 2: container.SetEnCodeStream(s); break;
      default: DeCodeDataStr(key, bytes); break;
    }
  } catch (const Exception&) {
  }
  return 0;
}
