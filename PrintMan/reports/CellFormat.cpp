#include "PrintMan/reports/CellFormat.h"

#include <algorithm>

namespace printman {

namespace {

constexpr std::string_view kRmbPrefix = "[RMB]";
constexpr std::string_view kParentheses = "_(";

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

void EraseAll(std::string& text, std::string_view part) {
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

}  // namespace

std::string BuildFormat(const TCellFormatOptions& o) {
  std::string code = o.Thousands ? "#,##0." : "0.";
  code.append(static_cast<size_t>(std::clamp(o.Decimals, 0, kMaxFormatDecimals)), '0');
  if (o.StripZeros) code.back() = '#';
  if (o.Parentheses) code += kParentheses;
  if (o.Category == fcPercent) code += '%';
  if (!o.ZeroText.empty()) code += ";[" + o.ZeroText + "]";
  if (o.Category == fcRmb) code.insert(0, kRmbPrefix);
  return code;
}

TParsedFormat ParseFormat(std::string_view text) {
  TParsedFormat p;
  std::string code(text);
  if (code.starts_with(kRmbPrefix)) {
    p.Rmb = true;
    code.erase(0, kRmbPrefix.size());
  }
  if (const size_t semicolon = code.find(';'); semicolon != std::string::npos) {
    const std::string zero = code.substr(semicolon + 1);
    if (zero.size() >= 2 && zero.front() == '[' && zero.back() == ']') p.ZeroText = zero.substr(1, zero.size() - 2);
    code.erase(semicolon);
  }
  if (!code.empty() && code.back() == '%') {
    p.Percent = true;
    code.pop_back();
  }
  p.Thousands = code.find(',') != std::string::npos;
  EraseAll(code, ",");
  if (const size_t point = code.find('.'); point != std::string::npos) {
    code.erase(0, point + 1);
    while (static_cast<size_t>(p.Decimals) < code.size() && (code[size_t(p.Decimals)] == '#' || code[size_t(p.Decimals)] == '0'))
      ++p.Decimals;
  }
  if (EndsWith(code, kParentheses)) {
    p.Parentheses = true;
    EraseAll(code, kParentheses);
  }
  p.StripZeros = !code.empty() && code.back() == '#';
  return p;
}

TCellFormatOptions FormatOptionsOf(std::string_view code) {
  TCellFormatOptions o;
  if (code.empty() || code == kGeneralFormat) return o;
  const TParsedFormat p = ParseFormat(code);
  o.Decimals = std::clamp(p.Decimals, 0, kMaxFormatDecimals);
  o.ZeroText = p.ZeroText;
  o.Thousands = p.Thousands;
  o.Parentheses = p.Parentheses;
  o.StripZeros = p.StripZeros;
  o.Category = p.Percent ? fcPercent : p.Rmb ? fcRmb : fcNumber;
  return o;
}

}  // namespace printman
