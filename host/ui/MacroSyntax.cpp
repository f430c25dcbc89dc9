#include "host/ui/MacroSyntax.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/text/AsciiCase.h"

namespace {

// The list is kept as the system ships it, gaps (SNOW, HGKDSK and the like) included.
constexpr std::array<std::string_view, 327> kKeywords = {
#include "host/ui/MacroKeywords.inc"
};

bool IsIdentChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

bool IsWordKind(TMacroTokenKind kind) {
  return kind == TMacroTokenKind::Identifier || kind == TMacroTokenKind::Keyword;
}

void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

}  // namespace

std::span<const std::string_view> MacroKeywords() { return kKeywords; }

TMacroKeywordSet::TMacroKeywordSet() {
  FWords.reserve(kKeywords.size() * 2);
  for (std::string_view w : kKeywords) FWords.emplace(w);
}

bool TMacroKeywordSet::Contains(std::string_view word) const {
  return FWords.count(platform::UpperCaseAscii(word)) != 0;
}

void TMacroKeywordSet::Append(std::string_view word) {
  if (!word.empty()) FWords.insert(platform::UpperCaseAscii(word));
}

void TokenizeMacroLine(std::string_view line, const TMacroKeywordSet& keywords,
                       std::vector<TMacroToken>& tokens) {
  tokens.clear();
  const int32_t n = static_cast<int32_t>(line.size());
  int32_t i = 0;
  auto add = [&](int32_t start, int32_t end, TMacroTokenKind kind) {
    if (!tokens.empty() && kind == TMacroTokenKind::Default && tokens.back().Kind == kind &&
        tokens.back().Start + tokens.back().Length == start) {
      tokens.back().Length += end - start;
      return;
    }
    tokens.push_back({start, end - start, kind});
  };
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == ';') {
      add(i, n, TMacroTokenKind::Comment);
      break;
    }
    if (c == '"') {
      size_t close = line.find('"', static_cast<size_t>(i) + 1);
      int32_t end = close == std::string_view::npos ? n : static_cast<int32_t>(close) + 1;
      add(i, end, TMacroTokenKind::String);
      i = end;
      continue;
    }
    if (IsIdentChar(c)) {
      int32_t end = i + 1;
      while (end < n && IsIdentChar(static_cast<unsigned char>(line[end]))) ++end;
      std::string_view word = line.substr(static_cast<size_t>(i), static_cast<size_t>(end - i));
      TMacroTokenKind kind = keywords.Contains(word)   ? TMacroTokenKind::Keyword
                             : (c >= '0' && c <= '9') ? TMacroTokenKind::Number
                                                      : TMacroTokenKind::Identifier;
      add(i, end, kind);
      i = end;
      continue;
    }
    if (c == ':' && i + 1 < n && line[i + 1] == '=') {
      add(i, i + 2, keywords.Contains(":=") ? TMacroTokenKind::Keyword : TMacroTokenKind::Symbol);
      i += 2;
      continue;
    }
    if (c <= ' ' || c >= 0x80) {
      add(i, i + 1, TMacroTokenKind::Default);
    } else {
      add(i, i + 1, TMacroTokenKind::Symbol);
    }
    ++i;
  }
}

std::vector<TOutlineEntry> ScanOutline(const std::vector<std::string>& lines,
                                       const TMacroKeywordSet& keywords) {
  std::vector<TOutlineEntry> entries;
  std::vector<TMacroToken> tokens;
  bool wantName = false;
  for (size_t l = 0; l < lines.size(); ++l) {
    const std::string& line = lines[l];
    TokenizeMacroLine(line, keywords, tokens);
    for (const TMacroToken& t : tokens) {
      if (!IsWordKind(t.Kind)) continue;
      std::string_view word(line.data() + t.Start, static_cast<size_t>(t.Length));
      if (wantName) {
        wantName = false;
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const TOutlineEntry& e) { return e.Name == word; });
        if (it != entries.end()) it->Line = static_cast<int32_t>(l) + 1;
        else entries.push_back({std::string(word), static_cast<int32_t>(l) + 1});
        continue;
      }
      wantName = platform::SameTextAscii(word, "FUNCTION") || platform::SameTextAscii(word, "PROCEDURE");
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const TOutlineEntry& a, const TOutlineEntry& b) {
    return platform::CompareTextAscii(a.Name, b.Name) < 0;
  });
  return entries;
}

TMacroTokenStyle MacroTokenStyle(TMacroTokenKind kind) {
  switch (kind) {
    case TMacroTokenKind::Comment: return {0xB9D1EA, false};  // an active caption's gradient
    case TMacroTokenKind::String: return {0x008000, false};
    case TMacroTokenKind::Keyword: return {0x000080, true};
    default: return {0x000000, false};
  }
}

std::string MacroSourceToHtml(const std::vector<std::string>& lines, const TMacroKeywordSet& keywords) {
  std::string out;
  out.reserve(256 + lines.size() * 64);
  out +=
      "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" "
      "content=\"text/html; charset=gb2312\">\r\n<title>Untitled</title>\r\n</head>\r\n<body>\r\n"
      "<pre><code><font face=\"Courier New\" size=\"2\">";
  std::vector<TMacroToken> tokens;
  char color[16];
  for (size_t l = 0; l < lines.size(); ++l) {
    const std::string& line = lines[l];
    TokenizeMacroLine(line, keywords, tokens);
    for (const TMacroToken& t : tokens) {
      std::string_view text(line.data() + t.Start, static_cast<size_t>(t.Length));
      TMacroTokenStyle style = MacroTokenStyle(t.Kind);
      if (style.Color == 0 && !style.Bold) {
        AppendEscaped(out, text);
        continue;
      }
      std::snprintf(color, sizeof color, "#%06X", static_cast<unsigned>(style.Color));
      out += "<span style=\"color: ";
      out += color;
      if (style.Bold) out += "; font-weight: bold";
      out += "\">";
      AppendEscaped(out, text);
      out += "</span>";
    }
    if (l + 1 < lines.size()) out += "\r\n";
  }
  out += "</font>\r\n</code></pre>\r\n</body>\r\n</html>\r\n";
  return out;
}
