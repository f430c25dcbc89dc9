// Inside the macro folder only: the built-in function table shared by the expression engine's
// evaluator and its function library, and how the interpreter reads a quick value as a condition.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "macro/lang/Express.h"
#include "macro/lang/Parser.h"

// First built-in function code (SQRT); code = kFirstBuiltIn + position in ExpFuncNames.
constexpr uint16_t kFirstBuiltIn = kMacroOperatorCount + 1;
constexpr int kBuiltInCount = 46;

// Argument counts of the built-in functions. ORDER: ExpFuncNames.
inline constexpr std::array<int8_t, kBuiltInCount> kBuiltInArgCounts = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // SQRT .. EXP
    3, 2, 3, 2, 2, 1, 1, 1, 1, 1, 1,  // IIF .. VAL
    1, 1, 2, 1, 1, 2, 1, 2, 2, 1, 2,  // STR .. ROUNDN
    3, 2, 2, 2, 3, 2, 2, 1, 1, 0, 1,  // REPLACE .. TRUNC
    1, 2,                             // RMB, STRN2
};

// The code of a built-in function by its upper-case name; 0 when there is none.
uint16_t FindBuiltIn(std::string_view name) noexcept;

// The number of arguments a built-in function takes.
constexpr int BuiltInArgCount(uint16_t code) noexcept {
  if (code < kFirstBuiltIn || code >= kFirstBuiltIn + kBuiltInCount) return 0;
  return kBuiltInArgCounts[code - kFirstBuiltIn];
}

// A number, integer or boolean held as itself read as a condition: 1 or 0; -1 for any other
// kind (the value is then read by the value rules).
[[gnu::always_inline]] inline int QuickTruth(const express_detail::TQuick& v) noexcept {
  switch (v.kind) {
    case express_detail::TKind::Boolean: return v.b ? 1 : 0;
    case express_detail::TKind::Number: return v.num != 0 ? 1 : 0;
    case express_detail::TKind::Integer: return v.i != 0 ? 1 : 0;
    default: return -1;
  }
}
