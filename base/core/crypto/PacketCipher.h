// What enciphered packets and command messages share: the choice of the
// cipher for a key and an encode type, and the body helpers (compress then encipher on
// writing; decipher then decompress on reading).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/crypto/EncryptBase.h"
#include "base/core/streams/MemoryStreams.h"

class TDataPacket;

// The key (text), the cipher in use (not owned) and the default cipher (owned).
class TPacketCipher {
public:
  const std::string& Key() const { return FKey; }
  // Keeps the key; re-keys the cipher in use when `rekeyCliper` and one is set.
  void SetKey(std::string_view key, bool rekeyCliper);
  TEncryptBase* Cliper() const { return FCliper; }
  void SetCliper(TEncryptBase* cipher) { FCliper = cipher; }
  // Frees an earlier default cipher, makes one of `cipherClass` keyed by Key and uses it.
  // Without a class nothing is made and the cipher in use stays.
  void CreateDefault(const TClassInfo* cipherClass);
  // Enciphers (or deciphers) in place: nothing without a key; the cipher in use when one is
  // set; else a cipher of `cipherClass` keyed for this call only; nothing without a class.
  void Apply(void* buffer, size_t length, const TClassInfo* cipherClass, bool encipher);

private:
  std::string FKey;
  TEncryptBase* FCliper = nullptr;
  std::unique_ptr<TEncryptBase> FDefaultCliper;
};

// The bytes of `key` the ciphers take: the text in code page 936.
std::string CipherKeyBytes(std::string_view key);

// Writes the binary form of `packet` (SaveToStream), or with `xml` its XML text form
// (SaveToStreamXML), to `dest` at its position, through zlib at the fastest level when
// `compress`.
void WritePacketBody(const TDataPacket& packet, TStream& dest, bool compress, bool xml = false);
