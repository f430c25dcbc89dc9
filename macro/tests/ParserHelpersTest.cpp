/*
 * Table-driven checks that FindAssignedValue picks one name's value out of macro text and that
 * SplitParamList cuts a bracketed list into normalised items, with outputs pre-filled so stale
 * contents show up.
 */
#include "macro/lang/ParserHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(FindAssignedValue, Table) {
  struct Case {
    const char* name;
    const char* text;
    bool found;
    // Compared only when found is true; the "" in the other rows is a filler.
    const char* value;
  } cases[] = {
      {"B", "A = 1, B = -2", true, "-2"},
      {"a", "A = 1, B = -2", true, "1"},
      {"b", "A = 1, B = +x", true, "+X"},
      {"S", "S := \"x y\"", false, ""},  // ":=" is a keyword, not an operator
      {"S", "S = \"x y\"", true, "x y"},
      {"C", "A = 1, B = 2", false, ""},
      {"B", "A = 1 ; B = 2", false, ""},
      {"B", "B B = 3", true, "3"},
      {"B", "B(1) = 2", false, ""},   // a function name is no plain name
      {"X", "X > 5", true, "5"},
      {"X", "X =", true, ""},
      {"X", "", false, ""},
  };
  for (const auto& c : cases) {
    // A failed lookup must leave this marker intact, while "X =" counts as found and must
    // overwrite it with "".
    std::string value = "unchanged";
    EXPECT_EQ(FindAssignedValue(c.name, c.text, value), c.found) << c.text;
    EXPECT_EQ(value, c.found ? c.value : "unchanged") << c.text;
  }
}

TEST(SplitParamList, Table) {
  using Items = std::vector<std::string>;
  struct Case {
    const char* text;
    bool ok;
    // Checked even when ok is false: "(a, ?)" fails yet keeps "A".
    Items items;
  } cases[] = {
      {"(a, b)", true, {"A", "B"}},
      {"(1, F(2, 3), \"x,\\'y\\'\")", true, {"1", "F(2,3)", "\"x,\\'y\\'\""}},
      {"[a, T[1, 2]]", true, {"A", "T[1,2]"}},
      {"(a + b, c and d)", true, {"A+B", "C AND D"}},
      {"()", true, {""}},
      {"(a, b", true, {"A"}},        // the end drops the unfinished item
      {"(a ; b)", true, {}},
      {"(a, ?)", false, {"A"}},
      {"(a, IF)", false, {"A"}},
      {"(a) + 1", true, {"A"}},      // the closing bracket ends the list
      {"", true, {}},
  };
  for (const auto& c : cases) {
    // The leftover must vanish even for empty text, which expects no items.
    Items items = {"old"};
    EXPECT_EQ(SplitParamList(c.text, items), c.ok) << c.text;
    EXPECT_EQ(items, c.items) << c.text;
  }
}

}  // namespace
