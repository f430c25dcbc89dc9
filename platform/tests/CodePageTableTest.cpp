// The code page 936 conversion against the platform's converter (iconv) itself: every character
// both ways, and every kind of bad input, must come out byte for byte as iconv makes it, with
// the same "?" for what it cannot convert.
#include "platform/text/CodePage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <string>
#include <vector>

using namespace platform;

namespace {

size_t Utf8SequenceLength(std::string_view in) {
  const auto b = static_cast<unsigned char>(in[0]);
  size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (n == 0 || n > in.size()) return 1;
  // The sequence counts only when it is well-formed UTF-8.
  return IsValidUtf8(in.substr(0, n)) ? n : 1;
}

// The conversion as iconv does it, one call over the whole text: at each byte sequence it
// refuses, "?" and a skip of the refused character (or of one byte).
class TIconvReference {
public:
  TIconvReference(const char* to, const char* from, bool fromUtf8)
      : FCd(iconv_open(to, from)), FFromUtf8(fromUtf8) {}
  ~TIconvReference() { iconv_close(FCd); }

  std::string operator()(std::string_view input) const {
    std::string out(input.size() * 4 + 8, '\0');
    iconv(FCd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size(), outLeft = out.size();
    char* dst = out.data();
    while (inLeft > 0) {
      if (iconv(FCd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1)) break;
      EXPECT_NE(errno, E2BIG);
      *dst++ = '?';
      --outLeft;
      const size_t skip = FFromUtf8 ? Utf8SequenceLength(std::string_view(in, inLeft)) : 1;
      in += skip;
      inLeft -= skip;
    }
    out.resize(out.size() - outLeft);
    return out;
  }

private:
  iconv_t FCd;
  bool FFromUtf8;
};

std::string Utf8Of(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

std::string Bytes(std::initializer_list<unsigned> bytes) {
  std::string s;
  for (unsigned b : bytes) s += static_cast<char>(b);
  return s;
}

}  // namespace

// Every character of Unicode to code page 936, and every byte pair back, as iconv converts
// them; every pair that is a character comes back to the same two bytes.
TEST(CodePageTable, EveryCharacterAndEveryBytePairAgreesWithIconvAndRoundTrips) {
  const TIconvReference toGbk("CP936", "UTF-8", true);
  const TIconvReference fromGbk("UTF-8", "CP936", false);
  int mismatches = 0;
  for (char32_t cp = 1; cp <= 0x10FFFF && mismatches < 10; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string text = Utf8Of(cp);
    const std::string expected = toGbk(text);
    if (Utf8ToCp936(text) != expected) {
      ++mismatches;
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(cp);
    }
  }
  int characters = 0;
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    for (unsigned trail = 0; trail <= 0xFF && mismatches < 10; ++trail) {
      const std::string pair = Bytes({lead, trail});
      const std::string text = Cp936ToUtf8(pair);
      if (text != fromGbk(pair)) {
        ++mismatches;
        ADD_FAILURE() << std::hex << lead << " " << trail;
      }
      // A pair that is one character (no "?") converts back to itself.
      if (text.find('?') == std::string::npos && Utf8Length(text) == 1) {
        ++characters;
        EXPECT_EQ(Utf8ToCp936(text), pair) << std::hex << lead << " " << trail;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  // GBK has 21,886 two-byte characters (user-defined areas included, as iconv reads them).
  EXPECT_GT(characters, 21000);
}

// Lead bytes alone, at the end, before every possible second byte and before a third byte,
// and broken UTF-8 of every shape: the same "?" in the same places as iconv.
TEST(CodePageTable, BadBytesGiveWhatIconvGives) {
  const TIconvReference toGbk("CP936", "UTF-8", true);
  const TIconvReference fromGbk("UTF-8", "CP936", false);
  int mismatches = 0;
  auto check = [&](const TIconvReference& reference, auto convert, const std::string& input) {
    if (mismatches >= 10) return;
    if (convert(input) == reference(input)) return;
    ++mismatches;
    std::string hex;
    for (unsigned char c : input) hex += std::to_string(c) + " ";
    ADD_FAILURE() << hex;
  };
  auto gbkToUtf8 = [](const std::string& s) { return Cp936ToUtf8(s); };
  auto utf8ToGbk = [](const std::string& s) { return Utf8ToCp936(s); };
  for (unsigned a = 0x80; a <= 0xFF; ++a) {
    check(fromGbk, gbkToUtf8, Bytes({a}));
    check(fromGbk, gbkToUtf8, Bytes({'x', a}));
    for (unsigned b = 0; b <= 0xFF; ++b) {
      for (unsigned c : {0x41u, 0x81u, 0xA1u, 0xFFu}) check(fromGbk, gbkToUtf8, Bytes({a, b, c}));
      // Every UTF-8 start byte before every byte: truncated, overlong, surrogate, too large.
      check(toGbk, utf8ToGbk, Bytes({a, b}));
      check(toGbk, utf8ToGbk, Bytes({a, b, 0x80, 'z'}));
      check(toGbk, utf8ToGbk, Bytes({a, 0x80, b, 0x80}));
    }
  }
  for (const std::string& input : {Bytes({0xED, 0xA0, 0x80}), Bytes({0xC0, 0x80}), Bytes({0xE0, 0x80, 0x80}),
                                   Bytes({0xF4, 0x90, 0x80, 0x80}), Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}),
                                   std::string("\xE5\xBC\xA0\xE5\xBC") + "\xE5" "a"})
    check(toGbk, utf8ToGbk, input);
  EXPECT_EQ(mismatches, 0);
}

// Long mixed texts, in one piece: ASCII runs of every length next to Chinese and bad bytes.
TEST(CodePageTable, LongMixedTextsAgreeWithIconv) {
  const TIconvReference toGbk("CP936", "UTF-8", true);
  const TIconvReference fromGbk("UTF-8", "CP936", false);
  std::string utf8;
  for (int i = 0; i < 300; ++i) utf8 += std::string(i % 17, 'a') + "工程造价€·\xF0\x9F\x98\x80" + (i % 5 ? "" : "\xC3");
  EXPECT_EQ(Utf8ToCp936(utf8), toGbk(utf8));
  const std::string gbk = toGbk(utf8) + "\x81";
  EXPECT_EQ(Cp936ToUtf8(gbk), fromGbk(gbk));
}

// Texts of every length around the eight-byte steps and around the size where the conversion
// stops using its small stack buffer, with one character (or one bad lead byte, or the euro
// byte) at every place: the ASCII before and after it must come through whole.
TEST(CodePageTable, EveryLengthAndPlaceOfACharacterAgreesWithIconv) {
  const TIconvReference fromGbk("UTF-8", "CP936", false);
  int mismatches = 0;
  std::vector<size_t> lengths;
  for (size_t n = 1; n <= 40; ++n) lengths.push_back(n);
  for (size_t n = 160; n <= 180; ++n) lengths.push_back(n);
  for (size_t n = 496; n <= 530; ++n) lengths.push_back(n);
  for (const std::string& inner : {Bytes({0xB9, 0xA4}), Bytes({0x81}), Bytes({0x80}), Bytes({0xD4, 0xEC, 0xBC, 0xDB})}) {
    for (size_t length : lengths) {
      for (size_t at = 0; at + inner.size() <= length && mismatches < 10; ++at) {
        std::string text(length, 'a');
        for (size_t k = 0; k < length; ++k) text[k] = static_cast<char>('a' + k % 26);
        text.replace(at, inner.size(), inner);
        if (Cp936ToUtf8(text) != fromGbk(text)) {
          ++mismatches;
          ADD_FAILURE() << "length " << length << " at " << at << " first byte " << (inner[0] & 0xFF);
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}
