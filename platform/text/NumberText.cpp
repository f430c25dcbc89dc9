#include "platform/text/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>

#include "platform/Exception.h"

namespace platform {
namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

// The digits come from printf's correctly rounded "%.*e"; the decision between fixed and
// scientific follows the decimal exponent E of 0.d1d2... x 10^E: scientific when E > digits or
// E < -3.
std::string FloatToStrPrec(double value, int digits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (digits < 1) digits = 1;
  if (digits > 18) digits = 18;
  if (value == 0) return "0";

  char buf[64];
  // to_chars is printf's correctly rounded form in the C locale, whatever the process locale.
  // The shortest form that reads back as the value is far quicker to make, and when it has no
  // more digits than asked it is that form: a normal double lies within 2^-53 of itself from it,
  // closer than half a step of 15 digits, so rounding the value to those digits gives it.
  std::to_chars_result written{buf, std::errc{}};
  bool shortestFits = false;
  if (digits <= 15 && std::isnormal(value)) {
    written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view shortest(buf, static_cast<size_t>(written.ptr - buf));
    const size_t e = shortest.find('e');
    const size_t marks = (shortest.front() == '-' ? 1 : 0) + (shortest.find('.') < e ? 1 : 0);
    shortestFits = e - marks <= static_cast<size_t>(digits);
  }
  if (!shortestFits)
    written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits - 1);
  // buf: [-]d.ddddde[+-]xx
  std::string_view text(buf, static_cast<size_t>(written.ptr - buf));
  bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  size_t ePos = text.find('e');
  int exp10 = 0;
  std::string_view expText = text.substr(ePos + 1);
  if (!expText.empty() && expText.front() == '+') expText.remove_prefix(1);
  std::from_chars(expText.data(), expText.data() + expText.size(), exp10);
  // The digits without the point and trailing zeros (at most 18), kept on the stack.
  char digitsBuf[32];
  size_t count = 0;
  for (char c : text.substr(0, ePos))
    if (c != '.') digitsBuf[count++] = c;
  while (count > 1 && digitsBuf[count - 1] == '0') --count;
  const std::string_view mantissa(digitsBuf, count);
  if (mantissa == "0") return "0";

  int exponent = exp10 + 1;  // as in 0.d1d2... x 10^exponent
  std::string out;
  out.reserve(count + 8 + static_cast<size_t>(std::abs(exponent)));
  if (negative) out += '-';
  if (exponent > digits || exponent < -3) {
    out += mantissa[0];
    if (mantissa.size() > 1) {
      out += '.';
      out.append(mantissa.substr(1));
    }
    out += 'E';
    char expBuf[8];
    out.append(expBuf, std::to_chars(expBuf, expBuf + sizeof expBuf, exp10).ptr);
    return out;
  }
  if (exponent <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent), '0');
    out += mantissa;
  } else if (static_cast<size_t>(exponent) >= mantissa.size()) {
    out += mantissa;
    out.append(static_cast<size_t>(exponent) - mantissa.size(), '0');
  } else {
    out.append(mantissa.substr(0, static_cast<size_t>(exponent)));
    out += '.';
    out.append(mantissa.substr(static_cast<size_t>(exponent)));
  }
  return out;
}

std::string FloatToStr(double value) { return FloatToStrPrec(value, 15); }

// glibc prints the exact decimal expansion of a double; rounding that text at the wanted place
// with halves going away from zero gives what the platform gives: 0.125 -> "0.13", and 2.675
// (stored as 2.67499999...) -> "2.67".
std::string FloatToStrFixed(double value, int decimals) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  char buf[512];
  std::string digits;
  char first = '0';
  // The shortest form that reads back as the value, when it has no more decimals than asked and
  // the value is below 2^51 steps of the last decimal: the stored value lies within 2^-53 of
  // itself from it, less than a quarter step, so rounding it at that decimal gives that form.
  static constexpr double kScale[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                      1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  if (std::fabs(value) * kScale[decimals] < 0x1p51) {
    const auto shortest = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    const std::string_view text(buf, static_cast<size_t>(shortest.ptr - buf));
    const size_t dot = text.find('.');
    const size_t fraction = dot == std::string_view::npos ? 0 : text.size() - dot - 1;
    if (fraction <= static_cast<size_t>(decimals)) {
      digits.reserve(text.size() + static_cast<size_t>(decimals) + 2);
      digits.assign(text);
      if (decimals > 0 && dot == std::string_view::npos) digits += '.';
      digits.append(static_cast<size_t>(decimals) - fraction, '0');
    }
  }
  if (digits.empty()) {
    // 40 extra digits: printf's own rounding at the far end can never reach the first dropped
    // digit, since a double has no run of 39 nines below its 17 significant digits.
    constexpr int kExtra = 40;
    auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed,
                                 decimals + kExtra);
    digits.assign(buf, written.ptr);
    // Decide on the first dropped digit; a '5' there already means "at least half".
    first = digits[digits.size() - kExtra];
    digits.resize(digits.size() - kExtra);
    if (decimals == 0) digits.pop_back();  // the '.'
  }
  if (first >= '5') {
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0; --i) {
      if (digits[i] == '.') continue;
      if (digits[i] == '9') {
        digits[i] = '0';
        continue;
      }
      ++digits[i];
      break;
    }
    if (i < 0) digits.insert(digits.begin(), '1');
  }
  bool zero = digits.find_first_not_of("0.") == std::string::npos;
  if (value < 0 && !zero) digits.insert(digits.begin(), '-');
  return digits;
}

std::optional<double> TryStrToFloat(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty()) return std::nullopt;
  std::string_view body = text;
  bool negative = false;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // Validate the shape: digits [. digits] [e [sign] digits], with at least one mantissa digit.
  size_t i = 0, mantissaDigits = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++mantissaDigits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;
  std::string plain;
  if (body.front() == '.') plain = "0";
  plain.append(body);
  double value = 0;
  auto [ptr, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Overflow gives infinity, underflow zero, like strtod (in the C locale).
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    value = strtod_l(plain.c_str(), nullptr, cLocale);
  } else if (ec != std::errc() || ptr != plain.data() + plain.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<int64_t> TryStrToInt64(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  if (base == 16) {
    // Hexadecimal texts are bit patterns: "$FFFFFFFFFFFFFFFF" is -1.
    int64_t v = static_cast<int64_t>(magnitude);
    return negative ? -v : v;
  }
  if (negative) {
    if (magnitude > uint64_t{1} << 63) return std::nullopt;
    return static_cast<int64_t>(0 - magnitude);
  }
  if (magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(magnitude);
}

std::optional<int32_t> TryStrToInt(std::string_view text) {
  // Up to nine decimal digits after an optional minus, as most integer texts are: read at once.
  if (const size_t sign = !text.empty() && text.front() == '-' ? 1 : 0;
      text.size() > sign && text.size() - sign <= 9) {
    int32_t value = 0;
    size_t i = sign;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    if (i == text.size()) return sign ? -value : value;
  }
  auto v = TryStrToInt64(text);
  if (!v) return std::nullopt;
  std::string_view t = TrimBlanks(text);
  bool hex = t.find('$') != std::string_view::npos || t.find_first_of("xX") != std::string_view::npos;
  if (hex) {
    // "$FFFFFFFF" is -1 as a 32-bit value.
    if (*v > UINT32_MAX || *v < INT32_MIN) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(*v));
  }
  if (*v > INT32_MAX || *v < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(*v);
}

int32_t StrToInt(std::string_view text) {
  if (auto v = TryStrToInt(text)) return *v;
  throw InvalidIntegerError(text);
}

EConvertError InvalidIntegerError(std::string_view text) {
  return EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

}  // namespace platform
