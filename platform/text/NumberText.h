// Numbers to text and back, independent of the process locale: "." is always the decimal
// separator, and reals print in the general form with 15 significant digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Exception.h"

namespace platform {

// The general form with 15 significant digits: fixed-point while the decimal exponent lies
// between -4 and 15 (0.0001 stays fixed, 0.00001 becomes "1E-5", 1E15 becomes "1E15"),
// trailing zeros dropped; "NAN", "INF", "-INF" for the special values. 0.1+0.2 gives "0.3".
std::string FloatToStr(double value);

// The same with `digits` significant digits (1..18).
std::string FloatToStrPrec(double value, int digits);

// Fixed-point with `decimals` decimals (0..18), rounded half away from zero on the decimal text.
std::string FloatToStrFixed(double value, int decimals);

// Reads a real written with "." as decimal point: optional blanks around it, optional sign,
// digits with an optional fraction, an optional exponent. Nothing else is accepted.
std::optional<double> TryStrToFloat(std::string_view text);

// Reads a decimal integer (optional blanks around, optional sign) or "$"/"0x" hexadecimal;
// nullopt when the text is not entirely such a number or it does not fit 64 bits.
std::optional<int64_t> TryStrToInt64(std::string_view text);

// As TryStrToInt64, but the value must fit 32 bits.
std::optional<int32_t> TryStrToInt(std::string_view text);
// TryStrToInt's value; raises EConvertError "'<text>' is not a valid integer value" when there
// is none.
int32_t StrToInt(std::string_view text);

// The EConvertError "'<text>' is not a valid integer value", for readers with rules of their own.
EConvertError InvalidIntegerError(std::string_view text);

// Decimal text of an integer.
std::string IntToStr(int64_t value);

}  // namespace platform
