// Script functions by name: the entry that answers is the one whose argument counts fit.
#include "macro/lang/FuncTable.h"

#include <gtest/gtest.h>

namespace {

struct TCaller {
  std::string Last;
};

using E = TMacroFuncEntry<TCaller>;
const E kFuncs[] = {
    {"F", 0, 0, [](TCaller& c, TVarList&, Variant& v) { c.Last = "F()", v = Variant(0); }},
    {"F", 2, 3, [](TCaller& c, TVarList& p, Variant& v) { c.Last = "F(2..3)", v = Variant(int32_t(p.size())); }},
    {"G", 1, kAnyArgs, [](TCaller& c, TVarList&, Variant&) { c.Last = "G"; }},
};

TEST(MacroFuncTable, TheEntryWhoseArgumentCountsFitAnswers) {
  const TMacroFuncTable<TCaller> table{std::span<const E>(kFuncs)};
  TCaller caller;
  Variant value;
  struct Case {
    const char* name;
    size_t args;
    bool answered;
    const char* ran;
  } cases[] = {
      {"F", 0, true, "F()"},       {"F", 2, true, "F(2..3)"}, {"F", 3, true, "F(2..3)"},
      {"F", 1, false, ""},         {"F", 4, false, ""},       {"G", 0, false, ""},
      {"G", 9, true, "G"},         {"f", 0, false, ""},       {"H", 0, false, ""},
  };
  for (const Case& c : cases) {
    caller.Last.clear();
    TVarList args(c.args, Variant(1));
    EXPECT_EQ(table.Call(caller, c.name, args, value), c.answered) << c.name << "/" << c.args;
    EXPECT_EQ(caller.Last, c.ran) << c.name << "/" << c.args;
  }
}

TEST(MacroFuncTable, ABoolFunctionMayDeclineAfterAll) {
  using B = TMacroFuncEntry<TCaller, bool>;
  static const B kBool[] = {
      {"MAYBE", 1, 1, [](TCaller&, TVarList& p, Variant& v) { return p[0].AsBoolean() && (v = Variant(true), true); }},
  };
  const TMacroFuncTable<TCaller, bool> table{std::span<const B>(kBool)};
  TCaller caller;
  Variant value;
  TVarList yes{Variant(true)}, no{Variant(false)};
  EXPECT_TRUE(table.Call(caller, "MAYBE", yes, value));
  EXPECT_FALSE(table.Call(caller, "MAYBE", no, value));
}

}  // namespace
