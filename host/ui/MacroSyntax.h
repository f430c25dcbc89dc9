// The look of MiniMacro source in the editor: the keyword list, one line's tokens (";" comments
// to the line end, double-quoted strings, identifiers of A-Z a-z 0-9 "_" "$"), the outline of
// FUNCTION and PROCEDURE names, and the HTML form of a highlighted source. Widget-free, so the
// editor's lexer, its outline and the HTML export share one tokenizer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

enum class TMacroTokenKind : uint8_t { Default, Comment, String, Keyword, Identifier, Number, Symbol };

struct TMacroToken {
  int32_t Start = 0;   // byte offset in the line
  int32_t Length = 0;  // bytes
  TMacroTokenKind Kind = TMacroTokenKind::Default;
};

// The editor's built-in keywords, upper case, in the order the system lists them.
std::span<const std::string_view> MacroKeywords();

// A keyword list: the built-in words plus the ones a host adds; lookups ignore case.
class TMacroKeywordSet {
public:
  TMacroKeywordSet();
  bool Contains(std::string_view word) const;
  // Adds the word upper-cased.
  void Append(std::string_view word);
  size_t Count() const noexcept { return FWords.size(); }

private:
  std::unordered_set<std::string> FWords;
};

// The tokens of one line (without its line break), appended to `tokens` after emptying it.
// Blanks and other characters between tokens are Default tokens.
void TokenizeMacroLine(std::string_view line, const TMacroKeywordSet& keywords,
                       std::vector<TMacroToken>& tokens);

// One outline entry: a function or procedure name and its line (from 1; the last line where
// the name was declared).
struct TOutlineEntry {
  std::string Name;
  int32_t Line = 0;
};
// The names following the keyword FUNCTION or PROCEDURE (any case), sorted by name ignoring
// case; a name declared again keeps one entry with the later line.
std::vector<TOutlineEntry> ScanOutline(const std::vector<std::string>& lines,
                                       const TMacroKeywordSet& keywords);

// Colours (0xRRGGBB) and boldness of each kind, shared by the editor and the HTML export.
struct TMacroTokenStyle {
  uint32_t Color = 0;
  bool Bold = false;
};
TMacroTokenStyle MacroTokenStyle(TMacroTokenKind kind);

// The source as an HTML page: title "Untitled", Courier New, no background colour, each
// token in its colour.
std::string MacroSourceToHtml(const std::vector<std::string>& lines, const TMacroKeywordSet& keywords);
