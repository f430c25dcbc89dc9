#include "base/core/text/TextHelpers.h"

#include <openssl/evp.h>

#include <algorithm>

#include "platform/files/FileLookup.h"
#include "platform/objects/Guid.h"
#include "platform/text/CodePage.h"

namespace {

constexpr size_t kWildcardKeep = 500;
constexpr size_t kMaxCodePatterns = 501;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
// Byte length of the first n characters of a UTF-8 text (all of it when shorter).
size_t BytesOfChars(std::string_view text, size_t n) {
  size_t i = 0;
  for (size_t chars = 0; i < text.size(); ++chars) {
    if (chars == n) return i;
    ++i;
    while (i < text.size() && IsContinuation(text[i])) ++i;
  }
  return i;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return prefix.size() <= text.size() &&
         platform::SameTextAscii(text.substr(0, prefix.size()), prefix);
}

bool ContainsNoCase(std::string_view text, std::string_view word) {
  if (word.empty()) return false;
  for (size_t i = 0; i + word.size() <= text.size(); ++i)
    if (StartsWithNoCase(text.substr(i), word)) return true;
  return false;
}

bool MatchCodePattern(std::string_view pattern, std::string_view code) {
  size_t tilde = pattern.find('~');
  if (tilde == std::string_view::npos) return code.substr(0, pattern.size()) == pattern;
  std::string_view low = pattern.substr(0, tilde);
  std::string_view high = pattern.substr(tilde + 1);
  return code >= low && (code <= high || code.substr(0, high.size()) == high);
}

}  // namespace

std::string TrimLeftStr(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return std::string(text.substr(i));
}

std::string TrimStr(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string RemoveBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (!IsBlank(c)) out += c;
  return out;
}

std::string RemoveCtrlChars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 32 || c == '\t' || c == '\n' || c == '\r') out += c;
  return out;
}

std::string LeftStrEx(std::string_view text, int n) {
  if (n <= 0) return {};
  return std::string(text.substr(0, BytesOfChars(text, static_cast<size_t>(n))));
}

std::string RightStrEx(std::string_view text, int n) {
  if (n <= 0) return {};
  size_t total = platform::Utf8Length(text);
  if (static_cast<size_t>(n) >= total) return std::string(text);
  return std::string(text.substr(BytesOfChars(text, total - static_cast<size_t>(n))));
}

bool StartsTextEx(std::string_view prefix, std::string_view text) {
  return StartsWithNoCase(text, prefix);
}

std::string FetchToken(std::string& text, char separator) {
  size_t at = text.find(separator);
  std::string token;
  if (at == std::string::npos) {
    token.swap(text);
    return token;
  }
  token.assign(text, 0, at);
  text.erase(0, at + 1);
  return token;
}

void SplitStrToList(std::vector<std::string>& list, std::string_view text, char separator) {
  list.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t at = text.find(separator, start);
    if (at == std::string_view::npos) at = text.size();
    list.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string JoinLinesCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += "\r\n";
    text += lines[i];
  }
  return text;
}

std::string ReplaceAllStr(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t at; (at = text.find(from, start)) != std::string_view::npos; start = at + from.size()) {
    out.append(text, start, at - start);
    out.append(to);
  }
  out.append(text.substr(start));
  return out;
}

std::string ReplaceWordsByList(std::string_view text, const std::vector<std::string>& words,
                               const std::vector<std::string>& replacements) {
  bool any = std::any_of(words.begin(), words.end(),
                         [&](const std::string& w) { return ContainsNoCase(text, w); });
  if (!any) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    std::string_view rest = text.substr(i);
    size_t k = 0;
    for (; k < words.size(); ++k)
      if (!words[k].empty() && StartsWithNoCase(rest, words[k])) break;
    if (k < words.size()) {
      if (k < replacements.size()) out += replacements[k];
      i += words[k].size();
      continue;
    }
    // No word stands here: copy the whole character (no word starts inside one).
    size_t n = BytesOfChars(rest, 1);
    out.append(rest.substr(0, n));
    i += n;
  }
  return out;
}

std::string JoinLinesStripBrackets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inBracket = false;
  bool inLineRun = false;
  for (char c : text) {
    if (inBracket) {
      if (c == ']') inBracket = false;
      continue;
    }
    if (c == '[') {
      inBracket = true;
    } else if (c == '\n') {
      if (!inLineRun) out += '+';
      inLineRun = true;
    } else if (!IsBlank(c)) {
      out += c;
      inLineRun = false;
    }
  }
  // Only the "+" of final line breaks goes: a "+" written at the end stays, so "1+" stays an
  // incomplete formula.
  if (inLineRun && !out.empty()) out.pop_back();
  return out;
}

std::string EscapeQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '"')
      out += "\\'";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out;
}

std::string UnescapeQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[i + 1];
      if (next == '\'' || next == '\\') {
        out += next == '\'' ? '"' : '\\';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

int32_t HexToIntStr(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return static_cast<int32_t>(value);
}

std::string NewGuidStr(bool braces) { return platform::GuidToString(platform::NewGuid(), braces); }

std::string BoolToStrEx(bool value) { return value ? "TRUE" : "FALSE"; }

std::string BoolToChsStr(bool value) { return value ? "是" : "否"; }

bool StrToBoolEx(std::string_view text) {
  return platform::SameTextAscii(text, "TRUE") || platform::SameTextAscii(text, "T") ||
         text == "是";
}

// Each literal run is searched from where the previous one ended; after a run the rest of the
// text is cut to its next 500 characters, as the system always did (a final run is then
// checked against the end of that cut rest).
bool MatchWildcard(std::string_view text, std::string_view pattern) {
  if (pattern.find('%') == std::string_view::npos) return text == pattern;
  std::vector<std::string_view> runs;
  for (size_t start = 0;;) {
    size_t at = pattern.find('%', start);
    runs.push_back(pattern.substr(start, at == std::string_view::npos ? pattern.npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  std::string_view rest = text;
  for (size_t i = 0; i < runs.size(); ++i) {
    std::string_view run = runs[i];
    if (run.empty()) continue;
    size_t at;
    if (i == 0) {
      if (rest.substr(0, run.size()) != run) return false;
      at = 0;
    } else {
      at = rest.find(run);
      if (at == std::string_view::npos) return false;
      if (i + 1 == runs.size() && at + run.size() != rest.size()) return false;
    }
    rest = rest.substr(at + run.size());
    rest = rest.substr(0, BytesOfChars(rest, kWildcardKeep));
  }
  return true;
}

bool MatchCodeList(std::string_view codes, std::string_view code) {
  if (codes.empty() || code.empty()) return false;
  char separator = codes.find('|') != std::string_view::npos ? '|' : ',';
  size_t tried = 0;
  for (size_t start = 0; start <= codes.size() && tried < kMaxCodePatterns; ++tried) {
    size_t at = codes.find(separator, start);
    if (at == std::string_view::npos) at = codes.size();
    std::string pattern = UpperCaseAscii(codes.substr(start, at - start));
    if (!pattern.empty() && MatchCodePattern(pattern, code)) return true;
    start = at + 1;
  }
  return false;
}

std::string StrToMD5Hex(std::string_view text) {
  std::string bytes = platform::Utf8ToCp936(text);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xF];
  }
  return out;
}

std::string DecodeTextFile(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  if (bytes.substr(0, 2) == "\xFF\xFE") return platform::Utf16BytesToUtf8(bytes.substr(2), false);
  if (bytes.substr(0, 2) == "\xFE\xFF") return platform::Utf16BytesToUtf8(bytes.substr(2), true);
  return platform::Cp936ToUtf8(bytes);
}
