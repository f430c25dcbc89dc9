// Number-format codes of report cells and their parts. A code is "常规" (no number formatting)
// or, in this order: an optional "[RMB]" (money in Chinese capitals), the number pattern
// ("#,##0." with thousands separators or "0.", one "0" per decimal, the last character "#"
// when trailing zeros are stripped), an optional "_(" (negatives in parentheses), an optional
// "%" and an optional zero part ";[z]" (a zero shows as z). The cell format dialog builds codes
// from its choices; the dialog and the layout of templates read them back.
#pragma once

#include <string>
#include <string_view>

namespace printman {

// The word of the general category.
inline constexpr std::string_view kGeneralFormat = "常规";

// The categories of the dialog's list, by their index. ORDER: the list's order.
enum TFormatCategory : int { fcNone = -1, fcGeneral = 0, fcNumber = 1, fcPercent = 2, fcRmb = 3 };

// The most decimals the dialog offers.
inline constexpr int kMaxFormatDecimals = 6;

// The dialog's choices.
struct TCellFormatOptions {
  int Category = fcGeneral;
  int Decimals = 0;          // 0..6 (clamped)
  std::string ZeroText;      // what a zero shows; empty: no zero part
  bool Thousands = false;    // "使用千位分隔符(，)"
  bool Parentheses = false;  // "负数加括号"
  bool StripZeros = false;   // "去除小数点尾数的0"
  friend bool operator==(const TCellFormatOptions&, const TCellFormatOptions&) = default;
};

// The parts of a code.
struct TParsedFormat {
  int Decimals = 0;
  std::string ZeroText;
  bool Rmb = false;
  bool StripZeros = false;
  bool Parentheses = false;
  bool Percent = false;
  bool Thousands = false;
  friend bool operator==(const TParsedFormat&, const TParsedFormat&) = default;
};

// The code of the choices (every choice is read, whatever the category shows): the number
// pattern, "_(", "%" for the percent category, the zero part, "[RMB]" in front for the money
// category. The general category builds a number code too; the dialog shows "常规" for it.
std::string BuildFormat(const TCellFormatOptions& options);

// The parts of a code: "[RMB]" first, the zero part after the first ";" (when it is "[" ... "]"),
// a final "%", "," anywhere, the decimals as the run of "#" and "0" after the first ".", "_("
// at the end, and a final "#".
TParsedFormat ParseFormat(std::string_view code);

// The choices that show a cell's code: empty and "常规" select the general category; any other
// code the percent, money or number category with its parts (decimals kept within 0..6).
TCellFormatOptions FormatOptionsOf(std::string_view code);

}  // namespace printman
