#include "base/core/crypto/PacketCipher.h"

#include <algorithm>

#include "platform/text/CodePage.h"
#include "base/core/records/DataPacket.h"
#include "base/core/streams/ZStreams.h"

void TPacketCipher::SetKey(std::string_view key, bool rekeyCliper) {
  FKey = key;
  if (rekeyCliper && FCliper) FCliper->SetKey(CipherKeyBytes(FKey));
}

void TPacketCipher::CreateDefault(const TClassInfo* cipherClass) {
  if (FCliper == FDefaultCliper.get()) FCliper = nullptr;
  FDefaultCliper.reset();
  if (!cipherClass) return;
  FDefaultCliper = TEncryptBase::CreateKey(*cipherClass, CipherKeyBytes(FKey));
  FCliper = FDefaultCliper.get();
}

void TPacketCipher::Apply(void* buffer, size_t length, const TClassInfo* cipherClass,
                          bool encipher) {
  if (FKey.empty()) return;
  std::unique_ptr<TEncryptBase> forThisCall;
  TEncryptBase* cipher = FCliper;
  if (!cipher) {
    if (!cipherClass) return;
    forThisCall = TEncryptBase::CreateKey(*cipherClass, CipherKeyBytes(FKey));
    cipher = forThisCall.get();
  }
  if (encipher) cipher->EnCodeBuffer(buffer, length);
  else cipher->DeCodeBuffer(buffer, length);
}

std::string CipherKeyBytes(std::string_view key) { return platform::Utf8ToCp936(key); }

void WritePacketBody(const TDataPacket& packet, TStream& dest, bool compress, bool xml) {
  auto write = [&](TStream& s) {
    if (xml) packet.SaveToStreamXML(s);
    else packet.SaveToStream(s);
  };
  if (!compress) {
    write(dest);
    return;
  }
  TZCompressionStream zip(dest, zcFastest);
  write(zip);
  zip.Finish();
}
