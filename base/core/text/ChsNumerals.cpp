#include "base/core/text/ChsNumerals.h"

#include <string_view>

#include "base/core/text/TextHelpers.h"

namespace {

struct TNumeralWords {
  const char* digits[10];
  const char* places[7];  // place 1 .. 6 at index 1 .. 6; 7 and above have none
};

constexpr TNumeralWords kLower = {
    {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"},
    {"", "", "十", "百", "千", "万", ""},
};
constexpr TNumeralWords kUpper = {
    {"零", "壹", "贰", "叁", "肆", "伍", "陸", "柒", "捌", "玖"},
    {"", "", "拾", "佰", "仟", "万", "亿"},
};
constexpr std::string_view kZero = "零";

const char* Place(const TNumeralWords& w, size_t place) { return place < 7 ? w.places[place] : ""; }

std::string Digits(int64_t number) {
  uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
  return std::to_string(magnitude);
}

std::string Words(const std::string& digits, const TNumeralWords& w) {
  std::string text;
  size_t n = digits.size();
  for (size_t i = 1; i <= n; ++i) {
    int d = digits[i - 1] - '0';
    if (n == 2 && i == 1 && d == 1) {
      text += Place(w, 2);
    } else if (i != 1 && i != n && d == 0) {
      text += kZero;
    } else if (i == n && d == 0) {
      // nothing for a final zero
    } else {
      text += w.digits[d];
      text += Place(w, n - i + 1);
    }
  }
  return text;
}

std::string PlaceFirst(const std::string& digits, const TNumeralWords& w) {
  std::string text;
  size_t n = digits.size();
  for (size_t i = 1; i <= n; ++i) {
    int d = digits[i - 1] - '0';
    if (n == 2 && i == 2 && digits[0] == '1') {
      text = std::string(Place(w, 2)) + w.digits[d];
    } else {
      text += Place(w, i);
      text += w.digits[d];
    }
  }
  return "(" + text + ")";
}

std::string Numeral(int64_t number, int style, const TNumeralWords& w) {
  std::string digits = Digits(number);
  std::string text;
  switch (style) {
    case 1: text = Words(digits, w); break;
    case 2: text = "(" + Words(digits, w) + ")"; break;
    case 3: text = digits; break;
    case 4: text = "(" + digits + ")"; break;
    case 5: text = PlaceFirst(digits, w); break;
    default: return {};
  }
  std::string twoZeros = std::string(kZero) + std::string(kZero);
  while (text.find(twoZeros) != std::string::npos) text = ReplaceAllStr(text, twoZeros, kZero);
  if (text.size() >= kZero.size() && text.compare(text.size() - kZero.size(), kZero.size(), kZero) == 0)
    text.resize(text.size() - kZero.size());
  return text;
}

}  // namespace

std::string IntToChsNum(int64_t number, int style) { return Numeral(number, style, kLower); }

std::string IntToChsNumUpper(int64_t number, int style) { return Numeral(number, style, kUpper); }

// Built from the smallest unit upwards, each part put in front.
std::string MSecToDurationText(int64_t msec, int level) {
  std::string text;
  if (level >= 4) text = std::to_string(msec % 1000) + "毫秒";
  int64_t seconds = msec / 1000;
  if (seconds > 0 && seconds % 60 > 0 && level > 2)
    text = std::to_string(seconds % 60) + "秒" + text;
  if (msec / 60000 > 0) {
    int64_t minutes = (msec / 60000) % 60;
    if (minutes > 0 && level > 1) text = std::to_string(minutes) + "分" + text;
    int64_t hours = msec / 3600000;
    if (hours % 24 > 0 && level > 0) text = std::to_string(hours % 24) + "小时" + text;
    if (hours / 24 > 0) text = std::to_string(hours / 24) + "天" + text;
  }
  return text;
}
