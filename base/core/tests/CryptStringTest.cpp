#include "base/core/crypto/CryptString.h"

#include <gtest/gtest.h>

#include <random>

TEST(TCryptString, RoundTripsArbitraryBytesWithoutZeroBytes) {
  std::mt19937 gen(11);
  TCryptString crypt;
  TCryptString keyed("密钥 key");
  std::vector<std::string> samples = {"", std::string(1, '\0'), "\\", "\\/", std::string(300, '\0'),
                                      std::string(300, '\\'), "工程量清单"};
  for (int i = 0; i < 200; ++i) {
    std::string bytes(gen() % 64, '\0');
    for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
    samples.push_back(bytes);
  }
  for (const std::string& bytes : samples) {
    for (const TCryptString* c : {&crypt, &keyed}) {
      std::string encoded = c->EnCodeStr(bytes);
      EXPECT_EQ(encoded.find('\0'), std::string::npos);
      EXPECT_LE(encoded.size(), 2 * bytes.size());
      EXPECT_EQ(c->DeCodeStr(encoded), bytes);
    }
  }
  EXPECT_EQ(crypt.EnCodeStr(""), "");
}

TEST(TCryptString, AnotherKeyDoesNotDecode) {
  TCryptString a("alpha"), sameKey("alpha"), other("beta");
  std::string encoded = a.EnCodeStr("a secret text");
  EXPECT_NE(encoded, "a secret text");
  EXPECT_EQ(sameKey.DeCodeStr(encoded), "a secret text");
  EXPECT_NE(other.DeCodeStr(encoded), "a secret text");
}

TEST(TCryptString, KeySetup) {
  TCryptString initial;
  TCryptString c;
  EXPECT_TRUE(c.SetKey(""));
  EXPECT_EQ(c.StartKey(), initial.StartKey());
  EXPECT_EQ(c.MultKey(), initial.MultKey());
  EXPECT_EQ(c.AddKey(), initial.AddKey());
  EXPECT_TRUE(c.SetKeyEx(""));
  EXPECT_EQ(c.AddKey(), initial.AddKey());

  // SetKey wraps in 32 bits: StartKey x (b + 1), MultKey + b * b, AddKey + b.
  c.SetKey("\x02\x03");
  EXPECT_EQ(c.StartKey(), static_cast<int32_t>(static_cast<uint32_t>(initial.StartKey()) * 3u * 4u));
  EXPECT_EQ(c.MultKey(), initial.MultKey() + 4 + 9);
  EXPECT_EQ(c.AddKey(), initial.AddKey() + 5);
  // SetKeyEx never overflows, however long the key.
  EXPECT_NO_THROW(c.SetKeyEx(std::string(1000, '\xFF')));
  EXPECT_GE(c.StartKey(), 0);
  EXPECT_LT(c.StartKey(), 1 << 24);
  EXPECT_LT(c.MultKey(), 1 << 28);
}

TEST(TCryptString, SharedFunctionsWorkOnCodePage936Text) {
  std::string encoded = EnCryptStr("项目名称 ABC");
  EXPECT_EQ(encoded.find('\0'), std::string::npos);
  EXPECT_EQ(DeCryptStr(encoded), "项目名称 ABC");
  // The encoded bytes are those of the code page 936 text.
  EXPECT_EQ(TCryptString().DeCodeStr(encoded), "\xCF\xEE\xC4\xBF\xC3\xFB\xB3\xC6 ABC");
}
