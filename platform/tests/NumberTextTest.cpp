#include "platform/text/NumberText.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

#include "testsupport/CommaLocale.h"
#include "platform/Exception.h"

using namespace platform;

TEST(NumberText, GeneralFormWith15Digits) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.1 + 0.2, "0.3"},     {0, "0"},           {-0.0, "0"},
      {100, "100"},           {-3.1, "-3.1"},     {1.0 / 3, "0.333333333333333"},
      {0.0001, "0.0001"},     {0.00001, "1E-5"},  {1.5e-7, "1.5E-7"},
      {123456789012345.0, "123456789012345"},     {1e15, "1E15"},
      {1.25e20, "1.25E20"},   {2.5, "2.5"},       {123.456, "123.456"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
}

TEST(NumberText, IgnoresTheProcessLocale) {
  TCommaLocale comma;
  ASSERT_TRUE(comma.Active()) << "no locale with a decimal comma could be made";
  EXPECT_EQ(FloatToStr(2.5), "2.5");
  EXPECT_EQ(FloatToStr(1.5e-7), "1.5E-7");
  EXPECT_EQ(FloatToStrFixed(2.5, 2), "2.50");
  EXPECT_EQ(FloatToStrFixed(0.125, 2), "0.13");
  EXPECT_EQ(TryStrToFloat("2.5").value_or(0), 2.5);
  EXPECT_EQ(TryStrToFloat("1.5e999").value_or(0), HUGE_VAL);
  EXPECT_EQ(TryStrToFloat("-1.5e999").value_or(0), -HUGE_VAL);
  EXPECT_EQ(TryStrToFloat("1.5e-999").value_or(1), 0.0);
}

TEST(NumberText, FixedRoundsHalfAwayFromZeroOnTheStoredValue) {
  EXPECT_EQ(FloatToStrFixed(0.125, 2), "0.13");
  EXPECT_EQ(FloatToStrFixed(-0.125, 2), "-0.13");
  EXPECT_EQ(FloatToStrFixed(2.675, 2), "2.67");  // stored just below 2.675
  EXPECT_EQ(FloatToStrFixed(9.995, 2), "9.99");
  EXPECT_EQ(FloatToStrFixed(99.5, 0), "100");
  EXPECT_EQ(FloatToStrFixed(-0.001, 2), "0.00");
  EXPECT_EQ(FloatToStrFixed(1234.5, 3), "1234.500");
}

namespace {

// The significant digits (no trailing zeros) and the decimal exponent of the first digit, with
// the sign, of a text in the general form ("-0.00125", "1.5E-7", "1200").
std::pair<std::string, int> DigitsOfGeneral(std::string text) {
  std::string sign;
  if (!text.empty() && text[0] == '-') sign = "-", text.erase(0, 1);
  int exponent = 0;
  if (const size_t e = text.find('E'); e != std::string::npos) {
    exponent = std::stoi(text.substr(e + 1));
    text.resize(e);
    text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
  } else {
    const size_t dot = text.find('.');
    const size_t whole = dot == std::string::npos ? text.size() : dot;
    if (dot != std::string::npos) text.erase(dot, 1);
    const size_t zeros = text.find_first_not_of('0');
    exponent = static_cast<int>(whole) - static_cast<int>(zeros) - 1;
    text.erase(0, zeros);
  }
  while (text.size() > 1 && text.back() == '0') text.pop_back();
  return {sign + text, exponent};
}

// The same from printf's correctly rounded "%.*e" of `digits` significant digits.
std::pair<std::string, int> PrintfDigits(double value, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(value));
  std::string text(buf);
  const size_t e = text.find('e');
  const int exponent = std::stoi(text.substr(e + 1));
  text.resize(e);
  text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
  while (text.size() > 1 && text.back() == '0') text.pop_back();
  return {text, exponent};
}

// printf's exact expansion of the stored value rounded at `decimals` with halves going up,
// the sign kept unless the result is zero.
std::string PrintfFixed(double value, int decimals) {
  std::vector<char> buf(1200);
  std::snprintf(buf.data(), buf.size(), "%.*f", decimals + 60, std::fabs(value));
  std::string digits(buf.data());
  const char first = digits[digits.size() - 60];
  digits.resize(digits.size() - 60);
  if (decimals == 0) digits.pop_back();
  if (first >= '5') {
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0 && (digits[i] == '.' || digits[i] == '9'); --i)
      if (digits[i] == '9') digits[i] = '0';
    if (i < 0) digits.insert(digits.begin(), '1');
    else ++digits[i];
  }
  const bool zero = digits.find_first_not_of("0.") == std::string::npos;
  return value < 0 && !zero ? "-" + digits : digits;
}

}  // namespace

// The general and fixed forms agree with printf's correctly rounded digits over many values:
// short decimals as data holds them, their products, values just beside a half, large and tiny
// values, random bit patterns and subnormals.
TEST(NumberText, FormsAgreeWithPrintfOverManyValues) {
  std::mt19937_64 random(52);
  std::vector<double> values = {0.125, 2.675, 9.995, 0.5, 1e15, 4.5e15, 1e-300, 5e-324, 2.2250738585072014e-308,
                                123456789012345.6, 999999999999999.9, 0.1 + 0.2, 1.0 / 3};
  auto decimal = [&](int maxDigits) {
    const long long mantissa = static_cast<long long>(random() % 10000000000000000ull) %
                               static_cast<long long>(std::pow(10.0, 1 + random() % maxDigits));
    return static_cast<double>(mantissa) / std::pow(10.0, static_cast<double>(random() % 8));
  };
  for (int i = 0; i < 4000; ++i) {
    const double a = decimal(8), b = decimal(6);
    double bits;
    const uint64_t pattern = random();
    std::memcpy(&bits, &pattern, sizeof bits);
    for (double v : {a, -a, a * b, a / (b + 1), a + 0.005, std::nextafter(a + 0.005, 0.0), a * 1e9, bits})
      if (std::isfinite(v)) values.push_back(v);
  }
  for (const double v : values) {
    for (const int digits : {15, 6, 1}) {
      const auto [expectDigits, expectExponent] = PrintfDigits(v, digits);
      const auto [digitsGiven, exponentGiven] = DigitsOfGeneral(FloatToStrPrec(v, digits));
      if (v == 0) continue;
      ASSERT_EQ(digitsGiven, (v < 0 ? "-" : "") + expectDigits) << v << " " << digits;
      ASSERT_EQ(exponentGiven, expectExponent) << v << " " << digits;
    }
    if (std::fabs(v) >= 1e300) continue;
    for (const int decimals : {0, 2, 4, 18})
      ASSERT_EQ(FloatToStrFixed(v, decimals), PrintfFixed(v, decimals)) << v << " " << decimals;
  }
}

TEST(NumberText, ReadsRealsStrictly) {
  EXPECT_EQ(TryStrToFloat(" 12.5 "), 12.5);
  EXPECT_EQ(TryStrToFloat("-.5"), -0.5);
  EXPECT_EQ(TryStrToFloat("1e3"), 1000);
  EXPECT_EQ(TryStrToFloat("+7."), 7);
  for (const char* bad : {"", " ", "abc", "1,5", "1e", "--1", "0x10", "inf", "nan", "12abc", "."})
    EXPECT_FALSE(TryStrToFloat(bad).has_value()) << bad;
}

TEST(NumberText, ReadsIntegers) {
  EXPECT_EQ(TryStrToInt("0x1F"), 31);
  EXPECT_EQ(TryStrToInt("$FF"), 255);
  EXPECT_EQ(TryStrToInt(" -42 "), -42);
  EXPECT_EQ(TryStrToInt("$FFFFFFFF"), -1);
  EXPECT_FALSE(TryStrToInt("12abc").has_value());
  EXPECT_EQ(StrToInt(" 5 "), 5);
  try {
    StrToInt("5 min");
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'5 min' is not a valid integer value");
  }
  EXPECT_FALSE(TryStrToInt("2147483648").has_value());
  // Plain digits, short and long, beside the texts that only look like them.
  const std::pair<const char*, std::optional<int32_t>> cases[] = {
      {"0", 0},          {"-0", 0},          {"007", 7},       {"123456789", 123456789},
      {"-999999999", -999999999},            {"1234567890", 1234567890},         {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},            {"-2147483649", std::nullopt},      {"+5", 5},
      {"-", std::nullopt}, {"", std::nullopt}, {"1-", std::nullopt}, {"--1", std::nullopt},
      {"1 2", std::nullopt}, {"12 ", 12},   {"-x", std::nullopt}, {"\xEF\xBC\x91", std::nullopt}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(TryStrToInt(text), expected) << '"' << text << '"';
  EXPECT_EQ(TryStrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_FALSE(TryStrToInt64("9223372036854775808").has_value());
}
