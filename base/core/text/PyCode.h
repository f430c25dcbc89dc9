// Pinyin initials of Chinese characters and the text matcher built on them, so that typing
// "zj" finds a text whose characters read z... j... (造价). Texts are UTF-8; positions are
// 1-based and count characters (code points).
#pragma once

#include <string>
#include <string_view>

class TPyCode {
public:
  // The lower-case pinyin initial of a character from U+4E00 to U+9FA5; 0 for any other
  // character and for the few in that range without a Mandarin reading.
  static char Initial(char32_t ch) noexcept;
  // Each character from U+4E00 to U+9FA5 replaced by its initial; any other character kept
  // when `keepOthers`, else dropped. Bytes that are no valid UTF-8 count as other characters.
  static std::string GetPyStart(std::string_view text, bool keepOthers);
  // The same into `result` (replaced), reusing its memory.
  static void GetPyStart(std::string_view text, bool keepOthers, std::string& result);
};

// The pattern is cut at `separator` into parts (empty parts skipped); each part must occur in
// `text` (letter case significant) at or after the end of the previous part's match. Returns
// the position of the first part's match, or 0 when a part is missing, the text is empty or
// the pattern has no part. When `anywhere` is false the first part must start the text unless
// the pattern begins with the separator, and the last part must end it unless the pattern
// ends with the separator.
int MatchTextParts(std::string_view pattern, std::string_view text, char separator, bool anywhere);

// MatchTextParts(pattern, text, separator, true) with ASCII letter case ignored; when that
// gives 0, the same against the text's pinyin initials (other characters kept, so positions
// stay those of the text). Returns the position found, or 0 (always 0 for an empty pattern).
int MatchTextOrPinyin(std::string_view pattern, std::string_view text, char separator);
