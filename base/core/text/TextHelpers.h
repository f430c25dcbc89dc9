// Small text helpers the whole system shares: trimming and cutting, tokens, replacing,
// escaping, matching by wildcard and by code list, yes/no texts. Texts are UTF-8; where a
// helper counts characters it counts code points and never cuts inside one. "Blank" means a
// byte with a code up to 32. None of them raises on bad input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/AsciiCase.h"

// The text with the letters "a" to "z" changed to upper case (no other character changes).
using platform::UpperCaseAscii;
// Without leading blanks.
std::string TrimLeftStr(std::string_view text);
// Without leading and trailing blanks.
std::string TrimStr(std::string_view text);
// Without any blank anywhere.
std::string RemoveBlanks(std::string_view text);
// Without control characters below 32 other than tab, line feed and carriage return.
std::string RemoveCtrlChars(std::string_view text);
// The first / last n characters (the whole text when shorter; empty for n <= 0).
std::string LeftStrEx(std::string_view text, int n);
std::string RightStrEx(std::string_view text, int n);
// True when `text` begins with `prefix`, ASCII letter case ignored; true for an empty prefix.
bool StartsTextEx(std::string_view prefix, std::string_view text);

// Cuts the part before the first `separator` off `text` and returns it; `text` keeps what
// follows the separator. Without a separator returns the whole text and empties `text`.
std::string FetchToken(std::string& text, char separator);
// Empties `list`, then adds each part between separators: empty parts between two separators
// are kept, a separator at the very end adds no empty part, an empty text gives no part.
// The separator is an ASCII character.
void SplitStrToList(std::vector<std::string>& list, std::string_view text, char separator);
// The lines of a text split at CR LF, LF or CR; a line break at the very end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);
// The lines joined by CR LF, with no line break after the last.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);
// A text file's bytes as UTF-8: a byte-order mark selects UTF-8 or UTF-16 (either order),
// anything else is code page 936.
std::string DecodeTextFile(std::string_view bytes);
// Every occurrence of `from` replaced by `to`, letter case significant (`from` empty: text).
std::string ReplaceAllStr(std::string_view text, std::string_view from, std::string_view to);
// Walks the text and replaces, at each place, the first of `words` (in list order, ASCII
// letter case ignored) that stands there by the replacement of the same index (the empty text
// when `replacements` is shorter); a character where no word stands is copied whole. The text
// comes back unchanged when no word occurs in it.
std::string ReplaceWordsByList(std::string_view text, const std::vector<std::string>& words,
                               const std::vector<std::string>& replacements);
// Drops every "[...]" part and every blank but line feeds; each run of line feeds between
// kept characters becomes one "+"; the "+" of line feeds at the very end is dropped (a "+"
// written there stays).
std::string JoinLinesStripBrackets(std::string_view text);

// A double quote becomes backslash and apostrophe; a backslash becomes two backslashes.
std::string EscapeQuotes(std::string_view text);
// The inverse: backslash + apostrophe is a double quote, two backslashes are one; a backslash
// before any other character stays with it.
std::string UnescapeQuotes(std::string_view text);

// The leading hexadecimal digits (either case) as a number, its low 32 bits; 0 when none.
int32_t HexToIntStr(std::string_view text);
// A new random GUID as text, with or without the surrounding braces.
std::string NewGuidStr(bool braces = true);

// "TRUE" / "FALSE".
std::string BoolToStrEx(bool value);
// "是" / "否".
std::string BoolToChsStr(bool value);
// True for "TRUE", "T" or "是" in any letter case, false for every other text.
bool StrToBoolEx(std::string_view text);

// "%" matches any run of characters, everything else itself (case significant). The literal
// runs are found in order, each at its first occurrence in what is left; the first must stand
// at the start unless the pattern begins with "%", the last must end the text unless the
// pattern ends with "%"; after each run only the next 500 characters are kept. A pattern
// without "%" (also the empty one) matches only the identical text.
bool MatchWildcard(std::string_view text, std::string_view pattern);
// True when one of the first 501 patterns of `codes` (cut at "|", or at "," when there is no
// "|") matches `code`: a pattern (upper-cased; the code is not) matches a code beginning with
// it; "LOW~HIGH" matches a code not below LOW and either not above HIGH or beginning with HIGH
// (byte order). Empty codes or lists match nothing.
bool MatchCodeList(std::string_view codes, std::string_view code);

// The MD5 digest of the text's bytes in code page 936 as 32 upper-case hexadecimal digits.
std::string StrToMD5Hex(std::string_view text);
