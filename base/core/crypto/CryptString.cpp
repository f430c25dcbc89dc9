#include "base/core/crypto/CryptString.h"

#include "platform/text/CodePage.h"

namespace {

// The initial key state (17-bit values) and the moduli of SetKeyEx. Every build and every
// peer that exchanges encoded texts uses these same values.
constexpr int32_t kInitialStartKey = 0x1A5C3;
constexpr int32_t kInitialMultKey = 0x1D2B7;
constexpr int32_t kInitialAddKey = 0x13E69;
// 2^23: the largest 24-bit modulus for which StartKey x 256 stays inside 32 signed bits, so
// no key makes SetKeyEx overflow.
constexpr int32_t kStartKeyModulus = 0x800000;
constexpr int32_t kStepKeyModulus = 0x9E3779B;

constexpr char kEscape = '\\';
constexpr char kEscapedZero = '/';

uint8_t KeyByte(uint32_t key) { return static_cast<uint8_t>(key >> 8); }

uint32_t Step(uint32_t key, uint8_t c, uint32_t mult, uint32_t add) { return (key + c) * mult + add; }

int32_t CheckedMul(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}

int32_t CheckedAdd(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}

}  // namespace

TCryptString::TCryptString() { Reset(); }

TCryptString::TCryptString(std::string_view key) { SetKeyEx(key); }

void TCryptString::Reset() {
  FStartKey = kInitialStartKey;
  FMultKey = kInitialMultKey;
  FAddKey = kInitialAddKey;
}

bool TCryptString::SetKey(std::string_view key) {
  Reset();
  uint32_t start = static_cast<uint32_t>(FStartKey);
  uint32_t mult = static_cast<uint32_t>(FMultKey);
  uint32_t add = static_cast<uint32_t>(FAddKey);
  for (unsigned char b : key) {
    start *= b + 1u;
    mult += static_cast<uint32_t>(b) * b;
    add += b;
  }
  FStartKey = static_cast<int32_t>(start);
  FMultKey = static_cast<int32_t>(mult);
  FAddKey = static_cast<int32_t>(add);
  return true;
}

bool TCryptString::SetKeyEx(std::string_view key) {
  Reset();
  for (unsigned char b : key) {
    FStartKey = CheckedMul(FStartKey, b + 1) % kStartKeyModulus;
    FMultKey = CheckedAdd(FMultKey, CheckedMul(b, b)) % kStepKeyModulus;
    FAddKey = CheckedAdd(FAddKey, b) % kStepKeyModulus;
  }
  return true;
}

std::string TCryptString::EnCodeStr(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8 + 4);
  uint32_t key = static_cast<uint32_t>(FStartKey);
  const auto mult = static_cast<uint32_t>(FMultKey), add = static_cast<uint32_t>(FAddKey);
  for (unsigned char d : bytes) {
    auto c = static_cast<uint8_t>(d ^ KeyByte(key));
    if (c == 0) {
      out += kEscape;
      out += kEscapedZero;
    } else if (c == static_cast<uint8_t>(kEscape)) {
      out += kEscape;
      out += kEscape;
    } else {
      out += static_cast<char>(c);
    }
    key = Step(key, c, mult, add);
  }
  return out;
}

std::string TCryptString::DeCodeStr(std::string_view encoded) const {
  std::string out;
  out.reserve(encoded.size());
  uint32_t key = static_cast<uint32_t>(FStartKey);
  const auto mult = static_cast<uint32_t>(FMultKey), add = static_cast<uint32_t>(FAddKey);
  for (size_t i = 0; i < encoded.size(); ++i) {
    auto c = static_cast<uint8_t>(encoded[i]);
    if (c == static_cast<uint8_t>(kEscape) && i + 1 < encoded.size()) {
      char next = encoded[i + 1];
      if (next == kEscapedZero) {
        c = 0;
        ++i;
      } else if (next == kEscape) {
        ++i;
      }
    }
    out += static_cast<char>(c ^ KeyByte(key));
    key = Step(key, c, mult, add);
  }
  return out;
}

namespace {
const TCryptString& SharedEncoder() {
  static const TCryptString encoder;
  return encoder;
}
}  // namespace

std::string EnCryptStr(std::string_view text) {
  return SharedEncoder().EnCodeStr(platform::Utf8ToCp936(text));
}

std::string DeCryptStr(std::string_view encoded) {
  return platform::Cp936ToUtf8(SharedEncoder().DeCodeStr(encoded));
}
