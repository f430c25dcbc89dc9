// Structure checks over the repository's sources: a file's code without its comments and string
// literals, and the lines that use what a folder must not.
//
//   const TForbiddenUse kForbidden[] = {{R"(\bMessageBoxService\s*\(\s*\))", "the message box service"}};
//   for (const std::string& use : ForbiddenUses(text, kForbidden)) ADD_FAILURE() << use;
#pragma once

#include <filesystem>
#include <fstream>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// A pattern a line of code must not match, and what a match uses.
struct TForbiddenUse {
  const char* Pattern;
  const char* Why;
};

// The text without its comments and string literals, lines kept, so a comment may name what
// the code may not use. The quotes of a literal stay, and so does the name of an included file.
inline std::string CodeOnly(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
      if (i < text.size()) out += '\n';
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      for (i += 2; i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/'); ++i)
        if (text[i] == '\n') out += '\n';
      ++i;
    } else if (c == '\'') {
      // A character literal ('"' among them) stays as it is.
      out += c;
      for (++i; i < text.size() && text[i] != '\'' && text[i] != '\n'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) out += text[i++];
        out += text[i];
      }
      out += '\'';
      if (i < text.size() && text[i] == '\n') out += '\n';
    } else if (c == '"' && !out.ends_with("include ") && !out.ends_with("include")) {
      out += '"';
      for (++i; i < text.size() && text[i] != '"' && text[i] != '\n'; ++i)
        if (text[i] == '\\') ++i;
      out += '"';
      if (i < text.size() && text[i] == '\n') out += '\n';
    } else {
      out += c;
    }
  }
  return out;
}

// "line: why" for every forbidden use in the code of `text`, in line order.
inline std::vector<std::string> ForbiddenUses(std::string_view text, std::span<const TForbiddenUse> forbidden) {
  std::vector<std::regex> patterns;
  for (const TForbiddenUse& f : forbidden) patterns.emplace_back(f.Pattern);
  std::vector<std::string> found;
  std::istringstream lines(CodeOnly(text));
  std::string line;
  for (int n = 1; std::getline(lines, line); ++n)
    for (size_t k = 0; k < patterns.size(); ++k)
      if (std::regex_search(line, patterns[k])) found.push_back(std::to_string(n) + ": " + forbidden[k].Why);
  return found;
}

// "file:line: why" for every forbidden use in the files of `folder` (not below it), leaving out
// the file named `except`; `scanned` is the number of files read.
inline std::vector<std::string> ForbiddenUsesInFolder(const std::filesystem::path& folder,
                                                      std::span<const TForbiddenUse> forbidden, int& scanned,
                                                      std::string_view except = {}) {
  std::vector<std::string> found;
  scanned = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::filesystem::path& file = entry.path();
    if (!entry.is_regular_file() || file.filename() == except) continue;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ++scanned;
    for (const std::string& use : ForbiddenUses(text.str(), forbidden))
      found.push_back(file.filename().string() + ":" + use);
  }
  return found;
}
