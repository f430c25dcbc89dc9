#include "base/core/text/ConditionText.h"

#include "platform/text/CodePage.h"
#include "base/core/text/TextHelpers.h"

namespace {

bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

std::string FetchTokenStr(std::string& text, std::string_view separator) {
  std::string ansi = platform::Utf8ToCp936(text);
  std::string ansiSeparator = platform::Utf8ToCp936(separator);
  size_t at = ansiSeparator.empty() ? std::string::npos : ansi.find(ansiSeparator);
  if (at == std::string::npos) {
    text.clear();
    return platform::Cp936ToUtf8(ansi);
  }
  std::string token = platform::Cp936ToUtf8(std::string_view(ansi).substr(0, at));
  text = platform::Cp936ToUtf8(std::string_view(ansi).substr(at + ansiSeparator.size()));
  return token;
}

bool IsNumericStr(std::string_view text) {
  bool anyKept = false;
  for (char c : text) {
    if (!IsBlankByte(c)) anyKept = true;
    if ((c < '0' || c > '9') && c != '.') return false;
  }
  return anyKept;
}

bool IsRangeText(std::string_view text, std::string_view separator) {
  std::string rest(text);
  std::string low = FetchTokenStr(rest, separator);
  // Without a separator the rest is empty, which is not numeric.
  return IsNumericStr(low) && IsNumericStr(rest);
}

std::string MakeRangeCondition(std::string_view text, std::string_view separator) {
  if (!IsRangeText(text, separator)) return std::string(text);
  std::string rest(text);
  std::string low = FetchTokenStr(rest, separator);
  return ">=" + low + " and " + "<=" + rest;
}

std::string JoinConditionParts(std::string_view keyword, std::string_view text) {
  std::string rest = UpperCaseAscii(text);
  std::string result = "(" + FetchTokenStr(rest, keyword) + ")";
  for (std::string token = FetchTokenStr(rest, keyword); !token.empty();
       token = FetchTokenStr(rest, keyword))
    result += " " + std::string(keyword) + " (" + token + ")";
  return result;
}

std::string ExpandConditionText(std::string_view field, std::string_view filter) {
  std::string f(field);
  std::string t = ReplaceAllStr(filter, "〉", ">");
  t = ReplaceAllStr(t, "〈", "<");
  t = ReplaceAllStr(t, ">=", "≥");
  t = ReplaceAllStr(t, "<=", "≤");
  t = ReplaceAllStr(t, "=", f + "=");
  t = ReplaceAllStr(t, ">", f + ">");
  t = ReplaceAllStr(t, "<", f + "<");
  t = ReplaceAllStr(t, "≥", f + ">=");
  t = ReplaceAllStr(t, "≤", f + "<=");
  return JoinConditionParts("AND", JoinConditionParts("OR", t));
}
