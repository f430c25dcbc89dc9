#include "base/core/records/SysUtils.h"

#include <gtest/gtest.h>

#include "platform/text/Base64.h"

TEST(TSysUtils, ScalarsToTextAndBack) {
  EXPECT_EQ(TSysUtils::ToString(int32_t{-5}), "-5");
  EXPECT_EQ(TSysUtils::ToString(int64_t{1} << 40), "1099511627776");
  EXPECT_EQ(TSysUtils::ToString(uint32_t{4000000000u}), "4000000000");
  EXPECT_EQ(TSysUtils::ToString(uint16_t{65535}), "65535");
  EXPECT_EQ(TSysUtils::ToString(uint8_t{200}), "200");
  EXPECT_EQ(TSysUtils::ToString(true), "TRUE");
  EXPECT_EQ(TSysUtils::ToString("text"), "text");
  EXPECT_EQ(TSysUtils::ToString(0.1 + 0.2), "0.3");

  int32_t i = 1;
  TSysUtils::FromString("x", i);
  EXPECT_EQ(i, 0);
  uint32_t u = 0;
  TSysUtils::FromString("4294967297", u);
  EXPECT_EQ(u, 1u);
  uint8_t b = 0;
  TSysUtils::FromString("300", b);
  EXPECT_EQ(b, 44);
  bool t = false;
  TSysUtils::FromString("是", t);
  EXPECT_TRUE(t);
  double d = 1;
  TSysUtils::FromString("bad", d);
  EXPECT_EQ(d, 0);
}

TEST(TSysUtils, GuidsBytesListsAndDates) {
  TGUID g = *platform::StringToGuid("{00112233-4455-6677-8899-AABBCCDDEEFF}");
  EXPECT_EQ(TSysUtils::ToString(g), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
  TGUID back{};
  TSysUtils::FromString("00112233-4455-6677-8899-aabbccddeeff", back);
  EXPECT_EQ(back, g);
  TSysUtils::FromString("", back);
  EXPECT_EQ(back, platform::kNullGuid);
  EXPECT_THROW(TSysUtils::FromString("{bad}", back), EConvertError);

  TBytes bytes{0, 255, 7};
  TBytes bytesBack;
  TSysUtils::FromString(TSysUtils::ToString(bytes), bytesBack);
  EXPECT_EQ(bytesBack, bytes);

  std::vector<std::string> lines{"甲", "", "c"}, linesBack;
  EXPECT_EQ(platform::Base64Decode(TSysUtils::ToString(lines)), "甲\r\n\r\nc\r\n");
  TSysUtils::FromString(TSysUtils::ToString(lines), linesBack);
  EXPECT_EQ(linesBack, lines);

  TDateTime when = *platform::TryStrToDateTime("2024-3-5 08:07:09");
  EXPECT_EQ(TSysUtils::ToStringEx(when), "2024-3-5 08:07:09");
  EXPECT_EQ(TSysUtils::ToStringEx(*platform::TryStrToDateTime("2024-3-5")), "2024-3-5");
  TDateTime parsed = 0;
  TSysUtils::FromStringEx("2024-3-5 08:07:09", parsed);
  EXPECT_DOUBLE_EQ(parsed, when);
  EXPECT_THROW(TSysUtils::FromStringEx("nope", parsed), EConvertError);
}

TEST(TSysUtils, Arrays) {
  EXPECT_EQ(TSysUtils::ToString(std::vector<int32_t>{1, -2}, true), "2,1,-2");
  EXPECT_EQ(TSysUtils::ToString(std::vector<int32_t>{1, -2}, false), "1,-2");
  EXPECT_EQ(TSysUtils::ToString(std::vector<double>{0.5, 2}, false), "0.5,2");
  EXPECT_EQ(TSysUtils::ToString(std::vector<uint16_t>{}, true), "0");
  std::vector<int32_t> ints;
  TSysUtils::FromString("3,5", ints, true);
  EXPECT_EQ(ints, (std::vector<int32_t>{5, 0, 0}));
  TSysUtils::FromString("3,5", ints, false);
  EXPECT_EQ(ints, (std::vector<int32_t>{3, 5}));
  TSysUtils::FromString("", ints, false);
  EXPECT_TRUE(ints.empty());
  std::vector<double> reals;
  TSysUtils::FromString("2,0.5,x", reals, true);
  EXPECT_EQ(reals, (std::vector<double>{0.5, 0}));
  try {
    TSysUtils::FromString("-1,4", ints, true);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "数据格式错误\r\n-1,4");
  }
  std::vector<std::string> texts{"a", "乙"}, textsBack;
  EXPECT_EQ(platform::Base64Decode(TSysUtils::ToString(texts, true)), "2\na\n乙");
  TSysUtils::FromString(TSysUtils::ToString(texts, true), textsBack, true);
  EXPECT_EQ(textsBack, texts);
  TSysUtils::FromString(TSysUtils::ToString(texts, false), textsBack, false);
  EXPECT_EQ(textsBack, texts);
}
