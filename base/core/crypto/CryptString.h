// The keyed string encoder: turns bytes into unreadable bytes without a zero byte and back,
// with a running key that depends on every byte already processed. Not a cipher: it keeps
// texts from being read at a glance (the container summary's text fields use it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Exception.h"

class TCryptString {
public:
  // The initial key state.
  TCryptString();
  // SetKeyEx with `key`.
  explicit TCryptString(std::string_view key);

  // Resets the key state, then for each byte b of `key`: StartKey *= b + 1, MultKey += b * b,
  // AddKey += b, wrapping in 32 bits. Returns true.
  bool SetKey(std::string_view key);
  // As SetKey, but after each step StartKey is reduced modulo a 24-bit constant and MultKey and
  // AddKey modulo a 28-bit constant; a product outside the signed 32-bit range raises
  // EIntOverflow. Returns true.
  bool SetKeyEx(std::string_view key);
  // The encoded bytes: each byte XOR the key byte (bits 8..15 of the running key); a result 0
  // is written "\/", a backslash "\\". At most twice as long, never holding a zero byte.
  std::string EnCodeStr(std::string_view bytes) const;
  // The decoded bytes of an encoded text.
  std::string DeCodeStr(std::string_view encoded) const;

  int32_t StartKey() const { return FStartKey; }
  int32_t MultKey() const { return FMultKey; }
  int32_t AddKey() const { return FAddKey; }

private:
  void Reset();

  int32_t FStartKey;
  int32_t FMultKey;
  int32_t FAddKey;
};

// An arithmetic overflow of the checked key setup ("Arithmetic overflow").
class EIntOverflow : public Exception {
public:
  EIntOverflow() : Exception("Arithmetic overflow") {}
};

// The text in code page 936, encoded by the shared default-key encoder (bytes, code page 936).
std::string EnCryptStr(std::string_view text);
// The inverse: the decoded bytes read as code page 936 text.
std::string DeCryptStr(std::string_view encoded);
