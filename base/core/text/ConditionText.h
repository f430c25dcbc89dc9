// A user's filter text rewritten into a condition over a field, range conditions, and the
// token and number tests they use.
#pragma once

#include <string>
#include <string_view>

// The part of `text` before the first `separator`; `text` keeps what follows it. Both are
// searched in code page 936, so characters outside it become "?" in the token and the rest.
// Without the separator the token is the whole text and `text` becomes empty.
std::string FetchTokenStr(std::string& text, std::string_view separator);
// True when the text is not empty after trimming and every character of it (blanks
// included) is a digit or a point.
bool IsNumericStr(std::string_view text);
// True when the parts before and after the first separator are both numeric.
bool IsRangeText(std::string_view text, std::string_view separator);
// For a range text ">=" + low + " and " + "<=" + high; any other text unchanged.
std::string MakeRangeCondition(std::string_view text, std::string_view separator);
// The upper-cased text cut at `keyword` (found anywhere, also inside words), each part in
// parentheses, joined by " " + keyword + " ": "(A) OR (B)".
std::string JoinConditionParts(std::string_view keyword, std::string_view text);
// The filter rewritten into a condition over `field`: "〉" and "〈" become ">" and "<", each
// comparison gets the field in front, then the text is cut at OR and at AND. ">=5 or 3" over
// JE gives "((JE>=5 ) OR ( 3))".
std::string ExpandConditionText(std::string_view field, std::string_view filter);
