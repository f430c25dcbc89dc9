#include "sheetserver/book/TextRules.h"

#include <cctype>
#include <vector>

#include "platform/text/CodePage.h"
#include "platform/text/NumberText.h"
#include "sheetserver/book/SheetTypes.h"

namespace sheetserver {
namespace {

using platform::NextCodePoint;

constexpr std::string_view kDecimalsTemplate = "0.0000000000000";

// True for "'sheet name'!A1" and "'sheet name'!$A$1".
bool ReadsAsWorkbookPlace(std::string_view a) {
  if (a.size() < 5 || a[0] != '\'') return false;
  size_t i = 1;
  for (;; ++i) {
    if (i >= a.size()) return false;
    if (a[i] == '\'') {
      if (i + 1 < a.size() && a[i + 1] == '\'') {
        ++i;
        continue;
      }
      break;
    }
  }
  if (i == 1 || i + 1 >= a.size() || a[i + 1] != '!') return false;
  i += 2;
  if (i < a.size() && a[i] == '$') ++i;
  size_t letters = 0;
  while (i < a.size() && std::isalpha(static_cast<unsigned char>(a[i]))) ++i, ++letters;
  if (letters < 1 || letters > 3) return false;
  if (i < a.size() && a[i] == '$') ++i;
  size_t digits = 0;
  while (i < a.size() && std::isdigit(static_cast<unsigned char>(a[i]))) ++i, ++digits;
  return digits > 0 && i == a.size();
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

std::u32string Decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) out.push_back(NextCodePoint(s, i));
  return out;
}


bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when `name` reads as an A1 reference (letters then digits, within the sheet) or an
// R1C1 reference (R, R<n>, C, C<n>, R<n>C<n>).
bool ReadsAsCellReference(std::string_view name) {
  std::string upper;
  for (char c : name) upper.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
  size_t i = 0;
  while (i < upper.size() && IsAsciiLetter(upper[i])) ++i;
  if (i >= 1 && i <= 3 && i < upper.size()) {
    size_t j = i;
    while (j < upper.size() && IsDigit(upper[j])) ++j;
    if (j == upper.size()) return true;
  }
  // R1C1 forms
  size_t k = 0;
  auto digits = [&] {
    while (k < upper.size() && IsDigit(upper[k])) ++k;
  };
  if (k < upper.size() && upper[k] == 'R') {
    ++k;
    digits();
  }
  if (k < upper.size() && upper[k] == 'C') {
    ++k;
    digits();
  }
  return k == upper.size() && k > 0;
}

}  // namespace

std::string NumberFormatOfText(std::string_view s) {
  if (s.empty()) return "";
  size_t k = 0;
  bool point = false;
  for (size_t n = s.size(); n-- > 0;) {
    char c = s[n];
    if (IsDigit(c)) continue;
    if (c == '.') {
      if (point) return "";
      point = true;
      size_t d = s.size() - 1 - n;
      k = d > 0 ? d + 1 : 0;
      continue;
    }
    if ((c == '+' || c == '-') && n == 0) continue;
    return "";
  }
  if ((s[0] == '0' && k == 0) || s == "+" || s == "-") return "@";
  return std::string(kDecimalsTemplate.substr(0, std::min(k + 1, kDecimalsTemplate.size()))) + "_ ";
}

double TextToDouble(std::string_view text) {
  // "5." and ".5" are numbers here; the general reader wants a digit on both sides.
  std::string t(text);
  size_t p = t.find('.');
  if (p != std::string::npos) {
    bool before = p > 0 && IsDigit(t[p - 1]);
    bool after = p + 1 < t.size() && IsDigit(t[p + 1]);
    if (before && !after) t.insert(p + 1, "0");
    else if (!before && after) t.insert(p, "0");
  }
  if (auto v = platform::TryStrToFloat(t)) return *v;
  throw ESheetError("'" + std::string(text) + "' is not a valid floating point value");
}

std::string AdjustLineBreaks(std::string_view text, bool crlf) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (crlf) out.push_back('\r');
      out.push_back('\n');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Greedy match with one back-track point: after a "%", the rest of the pattern is tried at
// every later start until it fits. Linear in the usual case, text × pattern at worst.
bool MatchWildcard(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return true;
  std::u32string t = Decode(text), p = Decode(pattern);
  size_t ti = 0, pi = 0, starP = std::u32string::npos, starT = 0;
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == U'%') {
      starP = pi++;
      starT = ti;
    } else if (pi < p.size() && p[pi] == t[ti]) {
      ++pi;
      ++ti;
    } else if (starP != std::u32string::npos) {
      pi = starP + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'%') ++pi;
  return pi == p.size();
}

std::string NumberToText(double value) { return platform::FloatToStr(value); }

std::string SheetNameFault(std::string_view name) {
  if (name.empty()) return "A sheet name must not be empty";
  if (!platform::IsValidUtf8(name)) return "A sheet name must be valid text";
  if (platform::Utf8ToUtf16(name).size() > 31)
    return "The sheet name \"" + std::string(name) + "\" is longer than 31 characters";
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return "A sheet name must not hold control characters";
    if (std::string_view(":\\/?*[]").find(static_cast<char>(c)) != std::string_view::npos)
      return "The sheet name \"" + std::string(name) + "\" holds one of the characters : \\ / ? * [ ]";
  }
  return "";
}

std::string DefinedNameFault(std::string_view name) {
  auto fault = [&] { return "\"" + std::string(name) + "\" is no valid name for a defined name"; };
  if (name.empty() || !platform::IsValidUtf8(name) || platform::Utf8Length(name) > 255) return fault();
  size_t i = 0;
  char32_t first = NextCodePoint(name, i);
  if (!(first == '_' || first == '\\' || first >= 0x80 || IsAsciiLetter(static_cast<char>(first))))
    return fault();
  while (i < name.size()) {
    char32_t cp = NextCodePoint(name, i);
    if (cp >= 0x80) continue;
    char c = static_cast<char>(cp);
    if (!(IsAsciiLetter(c) || IsDigit(c) || c == '_' || c == '.' || c == '\\')) return fault();
  }
  if (ReadsAsCellReference(name)) return fault();
  return "";
}

std::string QuotedSheetName(std::string_view name) {
  std::string out = "'";
  for (char c : name) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

THyperlinkKind HyperlinkKindOfAddress(std::string_view address) {
  for (std::string_view p : {"http://", "https://", "www.", "ftp://", "mailto:"})
    if (StartsWithNoCase(address, p)) return THyperlinkKind::Url;
  if (address.substr(0, 2) == "\\\\") return THyperlinkKind::Unc;
  if (ReadsAsWorkbookPlace(address)) return THyperlinkKind::Workbook;
  return THyperlinkKind::File;
}


}  // namespace sheetserver
