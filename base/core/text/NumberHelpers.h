// Numbers to text and back as the system writes them: fixed decimals with trailing zeros
// dropped, rounding with a small bias, comparison with a tolerance, and money amounts in
// Chinese capital numerals. Texts use "." as decimal point, never the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The default number of decimals of FloatToStrDef and FloatToStrTrim.
inline constexpr int kDefaultDecimals = 4;
// The tolerance of FloatEqual.
inline constexpr double kFloatTolerance = 0.0001;

// The last `width` characters of fifteen zeros followed by the decimal text of n.
std::string ZeroPadInt(int64_t n, int width);
// x rounded to `decimals` (0 or fewer: to a whole number), halves away from zero, with a bias
// of 0.000001 on the scaled absolute value (2.4999996 rounds to 3).
double RoundFloat(int decimals, double x);
// True when |b - a| < 0.0001.
bool FloatEqual(double a, double b);
double MaxFloat(double a, double b);
double MinFloat(double a, double b);
int MaxInteger(int a, int b);
int MinInteger(int a, int b);
void SwapInt(int& a, int& b);
// The text read as a real with "." as decimal point (leading blanks allowed); 0 for any text
// that is not entirely a number.
double StrToFloatSafe(std::string_view text);
// StrToFloatSafe rounded to the nearest whole number, halves to the even neighbour; 0 when it
// does not fit 64 bits.
int64_t StrToIntRound(std::string_view text);
// x with `decimals` decimals, then trailing zeros and a trailing point dropped (2.5 with 4
// decimals gives "2.5", -3.10 gives "-3.1", 0 gives "0"). Negative decimals count as 0.
std::string FloatToStrDec(int decimals, double x);
// FloatToStrDec with the default 4 decimals.
std::string FloatToStrDef(double x);
std::string FloatToStrTrim(double x);
// "" for 0; else RoundFloat(decimals, x) with exactly `decimals` decimals (the width only pads
// with blanks, which are removed).
std::string FormatFloatEx(int width, int decimals, double x);
// The same, also for 0.
std::string FormatFloatZero(int width, int decimals, double x);
// The amount in Chinese capital numerals, rounded to the fen: 10.5 gives "壹拾圆伍角整",
// -12.34 "负壹拾贰圆叁角肆分", 0 "零圆整". Defined for amounts below 10 000 000 000 000; larger
// ones give the numerals of their whole fen count all the same, without position units past
// the fifteenth digit.
std::string MoneyToChsUpper(double x);
