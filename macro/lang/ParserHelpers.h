// Two text helpers that read their texts with the macro tokenizer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Finds the value assigned to `name` in a text such as "A = 1, B = -2": the token after the
// operator that follows the name (names compared upper-cased), with a "+" or "-" sign joined
// to the token after it. Returns false at the end of the text or at a comment; `value` is then
// left as it was.
bool FindAssignedValue(std::string_view name, std::string_view text, std::string& value);

// Empties `list` and splits a bracketed parameter list such as "(a, F(b, c), "x")" at its
// top-level commas. Each item is the text of its tokens joined (names upper-cased, string
// literals in source form). Returns true when the bracket that closes the list is read, and at
// the end of the text or a comment (the unfinished item is dropped); false at an unknown
// character or a keyword.
bool SplitParamList(std::string_view text, std::vector<std::string>& list);
