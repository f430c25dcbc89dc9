#include "base/core/crypto/MimeEx.h"

#include <gtest/gtest.h>

#include "platform/text/Base64.h"
#include "base/core/streams/MemoryStreams.h"

TEST(MimeEx, RoundTripsEveryLengthWithTheSystemsOwnAlphabet) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>(i * 37));
  for (size_t n : {0, 1, 2, 3, 4, 5, 64, 299, 300}) {
    SCOPED_TRACE(n);
    std::string part = bytes.substr(0, n);
    std::string text = EncodeMimeExStr(part);
    EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(DecodeMimeExStr(text), part);
    if (n >= 3) {
      EXPECT_NE(text, platform::Base64Encode(part, false));  // not the standard order
    }
  }
  // Three zero bytes give the character of value 0 four times; fill characters are "=".
  EXPECT_EQ(EncodeMimeExStr(std::string(3, '\0')), "VVVV");
  EXPECT_EQ(EncodeMimeExStr(std::string(1, '\0')), "VV==");
}

TEST(MimeEx, StreamFormsReadFromThePositionAndAppend) {
  TMemoryStream source;
  source.WriteBuffer("xxabc", 5);
  source.SetPosition(2);
  EXPECT_EQ(EncodeMimeEx(source), EncodeMimeExStr("abc"));
  EXPECT_EQ(source.Position(), 5);

  TMemoryStream dest;
  dest.WriteBuffer("12", 2);
  DecodeMimeEx(EncodeMimeExStr("abc"), dest);
  EXPECT_EQ(dest.View(), "12abc");
}
