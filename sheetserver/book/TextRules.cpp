#include "sheetserver/book/TextRules.h"

#include <cctype>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <vector>

#include "platform/text/CodePage.h"
#include "platform/text/NumberText.h"
#include "sheetserver/book/SheetTypes.h"

namespace sheetserver {
namespace {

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


// One code point of UTF-8 at `i` (advanced past it); a byte that starts no valid sequence is
// returned as a value above 0x10FFFF, so it compares only with itself.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int len = (c >= 0xF0 && c < 0xF5) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC2 && c < 0xE0) ? 2 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0x110000u + c;
  }
  char32_t cp = c & (0xFF >> (len + 1));
  for (int k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return 0x110000u + c;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += len;
  return cp;
}

std::u32string Decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) out.push_back(NextCodePoint(s, i));
  return out;
}


// The Unicode case tables of the C library, without touching the process locale.
locale_t UnicodeLocale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!l) l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}

char32_t UpperCodePoint(char32_t cp) {
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
  if (cp > 0x10FFFF) return cp;
  locale_t loc = UnicodeLocale();
  return loc ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), loc)) : cp;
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

std::string UpperText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : static_cast<char>(c));
      ++i;
    } else {
      AppendUtf8(out, UpperCodePoint(NextCodePoint(text, i)));
    }
  }
  return out;
}

size_t Utf16UnitCount(std::string_view utf8) noexcept {
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Code point by code point, without making the upper-case texts: a sheet's name is compared
// with every other sheet's as it is added, thousands of times in a workbook of a large project.
bool SameTextIgnoreCase(std::string_view a, std::string_view b) {
  if (a == b) return true;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = NextCodePoint(a, i), y = NextCodePoint(b, j);
    if (x != y && UpperCodePoint(x) != UpperCodePoint(y)) return false;
  }
  return i == a.size() && j == b.size();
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


void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF) {
    out.push_back(static_cast<char>(cp - 0x110000u));
  } else if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace sheetserver
