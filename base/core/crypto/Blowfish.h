// The Blowfish block cipher (16 rounds, 8-byte blocks), encode type 1 of packets and
// messages, type 2 in enciphered files.
#pragma once

#include <cstdint>

#include "base/core/crypto/EncryptBase.h"

class TBlowfish : public TEncryptBase {
  LUMTREX_CLASS(TBlowfish, TEncryptBase)

public:
  static constexpr uint32_t Rounds = 16;
  static constexpr int32_t kTypeID = 2;
  static constexpr int32_t kBlockSize = 8;

  // A cipher with the initial boxes (no key prepared yet).
  TBlowfish();

  int32_t TypeID() const override { return kTypeID; }
  // Electronic codebook over the whole blocks; the last (length mod 8) bytes stay plain.
  void EnCodeBuffer(void* buffer, size_t length) override { ECBEncrypt(buffer, length); }
  void DeCodeBuffer(void* buffer, size_t length) override { ECBDecrypt(buffer, length); }

  // Each whole 8-byte block in place: two little-endian words, the first four bytes the left
  // half. A remainder shorter than a block is left as it is.
  void ECBEncrypt(void* buffer, size_t length) const;
  void ECBDecrypt(void* buffer, size_t length) const;
  // Cipher block chaining over the whole blocks; the chaining value (right and left word) is
  // taken and left updated for the next call.
  void CBCEncrypt(void* buffer, size_t length, uint32_t& right, uint32_t& left) const;
  void CBCDecrypt(void* buffer, size_t length, uint32_t& right, uint32_t& left) const;

  // One block given as its two halves, enciphered / deciphered in place.
  void EncryptBlock(uint32_t& left, uint32_t& right) const;
  void DecryptBlock(uint32_t& left, uint32_t& right) const;

protected:
  // The Blowfish key schedule over the key's bytes (1 to 72 of them count; longer keys are
  // cut by the schedule itself). False for the empty key (boxes left at their initial
  // values) and for a weak key (an S-box with two equal entries).
  bool InitKey(std::string_view key) override;
  int32_t GetBufSize() const override { return kBlockSize; }

private:
  static constexpr int kPEntries = Rounds + 2;
  struct TBoxes {
    uint32_t P[kPEntries];
    uint32_t S[4][256];
  };
  uint32_t F(uint32_t x) const {
    return ((FBoxes.S[0][x >> 24] + FBoxes.S[1][(x >> 16) & 0xFF]) ^ FBoxes.S[2][(x >> 8) & 0xFF]) +
           FBoxes.S[3][x & 0xFF];
  }
  void ResetBoxes();
  bool HasWeakSBox() const;

  TBoxes FBoxes;
};
