#include "base/core/text/NumberHelpers.h"

#include <cmath>
#include <utility>

#include "platform/text/NumberText.h"
#include "base/core/text/TextHelpers.h"

namespace {

constexpr const char* kChsDigits[10] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};
// Units by position from the right: the last digit is the fen.
constexpr const char* kMoneyUnits[15] = {"分", "角", "圆", "拾", "佰", "仟", "万", "拾",
                                         "佰", "仟", "亿", "拾", "佰", "仟", "万"};
// The clean-up of the raw numeral text, in this order (each replaces every occurrence).
constexpr std::pair<const char*, const char*> kMoneyRewrites[] = {
    {"零拾", "零"},         {"零佰", "零"},     {"零仟", "零"},     {"零零零", "零"},
    {"零零", "零"},         {"零角零分", "整"}, {"零分", "整"},     {"零角", "零"},
    {"零亿零万零圆", "亿圆"}, {"亿零万零圆", "亿圆"}, {"零亿零万", "亿"}, {"零万零圆", "万圆"},
    {"零亿", "亿"},         {"零万", "万"},     {"零圆", "圆"},     {"零零", "零"},
};

void DropLeading(std::string& text, std::string_view word) {
  if (text.compare(0, word.size(), word) == 0) text.erase(0, word.size());
}

}  // namespace

std::string ZeroPadInt(int64_t n, int width) {
  std::string padded = std::string(15, '0') + platform::IntToStr(n);
  if (width <= 0) return {};
  if (static_cast<size_t>(width) >= padded.size()) return padded;
  return padded.substr(padded.size() - static_cast<size_t>(width));
}

double RoundFloat(int decimals, double x) {
  double scale = decimals > 0 ? std::pow(10.0, decimals) : 1.0;
  double rounded = std::trunc(std::fabs(x) * scale + 0.500001) / scale;
  return x < 0 ? -rounded : rounded;
}

bool FloatEqual(double a, double b) { return std::fabs(b - a) < kFloatTolerance; }
double MaxFloat(double a, double b) { return a > b ? a : b; }
double MinFloat(double a, double b) { return a < b ? a : b; }
int MaxInteger(int a, int b) { return a > b ? a : b; }
int MinInteger(int a, int b) { return a < b ? a : b; }
void SwapInt(int& a, int& b) { std::swap(a, b); }

double StrToFloatSafe(std::string_view text) {
  // Leading blanks are allowed, trailing ones are not.
  if (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) return 0;
  return platform::TryStrToFloat(text).value_or(0);
}

int64_t StrToIntRound(std::string_view text) {
  double rounded = std::nearbyint(StrToFloatSafe(text));
  if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) return 0;
  return static_cast<int64_t>(rounded);
}

std::string FloatToStrDec(int decimals, double x) {
  if (decimals < 0) decimals = 0;
  std::string text = platform::FloatToStrFixed(x, decimals);
  if (decimals == 0) return text;
  size_t end = text.size();
  for (size_t i = text.size(); i-- > 0;) {
    if (text[i] == '.') {
      end = i;
      break;
    }
    if (text[i] > '0') {
      end = i + 1;
      break;
    }
  }
  text.resize(end);
  return text;
}

std::string FloatToStrDef(double x) { return FloatToStrDec(kDefaultDecimals, x); }
std::string FloatToStrTrim(double x) { return FloatToStrDec(kDefaultDecimals, x); }

std::string FormatFloatZero(int, int decimals, double x) {
  if (decimals < 0) decimals = 0;
  return platform::FloatToStrFixed(RoundFloat(decimals, x), decimals);
}

std::string FormatFloatEx(int width, int decimals, double x) {
  if (x == 0) return {};
  return FormatFloatZero(width, decimals, x);
}

std::string MoneyToChsUpper(double x) {
  if (!std::isfinite(x)) return {};
  if (x < 0) return "负" + MoneyToChsUpper(-x);
  std::string fen = platform::FloatToStrFixed(std::trunc(x * 100 + 0.50001), 0);
  std::string text;
  for (size_t i = 0; i < fen.size(); ++i) {
    text += kChsDigits[fen[i] - '0'];
    size_t position = fen.size() - 1 - i;  // 0 for the fen
    if (position < std::size(kMoneyUnits)) text += kMoneyUnits[position];
  }
  for (const auto& [from, to] : kMoneyRewrites) text = ReplaceAllStr(text, from, to);
  DropLeading(text, "圆");
  DropLeading(text, "零");
  DropLeading(text, "角");
  DropLeading(text, "分");
  if (text.compare(0, 3, "整") == 0) text = "零圆整";
  return text;
}
