// The expression engine's 46 built-in functions, and their name table at the end.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>

#include "platform/text/CodePage.h"
#include "platform/text/AsciiCase.h"
#include "macro/lang/Express.h"
#include "macro/lang/Express_p.h"
#include "base/core/text/NumberHelpers.h"
#include "platform/text/NumberText.h"
#include "macro/lang/ParserHelpers.h"
#include "base/core/text/TextHelpers.h"

namespace {

// Function codes. ORDER: ExpFuncNames.
enum : uint16_t {
  fnSqrt = kFirstBuiltIn, fnSin, fnCos, fnTan, fnASin, fnACos, fnATan, fnInt, fnLog, fnLn, fnExp,
  fnIif, fnPos, fnCopy, fnLeft, fnRight, fnUpper, fnLower, fnTrim, fnTrimLeft, fnLen, fnVal,
  fnStr, fnAbs, fnLike, fnChr, fnAsc, fnStrN, fnRemoveSpace, fnMax, fnMin, fnRound, fnRoundN,
  fnReplace, fnStrN1, fnValueFromStr, fnPosW, fnCopyW, fnLeftW, fnRightW, fnLenW, fnRandom,
  fnTimeTick, fnTrunc, fnRmb, fnStrN2,
  fnEnd
};
static_assert(fnEnd - kFirstBuiltIn == kBuiltInCount);

double Finite(double value) {
  if (std::isnan(value)) throw EVariantError("Invalid floating point operation");
  if (std::isinf(value)) throw EVariantError("Floating point overflow");
  return value;
}

std::string AsciiCase(std::string text, bool upper) {
  if (upper) platform::MakeUpperAscii(text);
  else platform::MakeLowerAscii(text);
  return text;
}

// The bytes of a value in code page 936 (a byte text as it is).
std::string Bytes(const Variant& v) { return v.AsAnsiString(); }

// A part of a text as the platform's Copy takes it: from `index` (from 1; below 1 counts as 1),
// at most `count` units.
template <class S>
S CopyPart(const S& s, int64_t index, int64_t count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > static_cast<int64_t>(s.size())) return S();
  return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

template <class S>
S RightPart(const S& s, int64_t n) {
  if (n < 1) return S();
  if (n >= static_cast<int64_t>(s.size())) return s;
  return s.substr(s.size() - static_cast<size_t>(n));
}

template <class S>
int32_t PosOf(const S& part, const S& text) {
  if (part.empty()) return 0;
  size_t at = text.find(part);
  return at == S::npos ? 0 : static_cast<int32_t>(at + 1);
}

// Character (UTF-16 unit) functions work on the bytes directly when the text is ASCII.
std::u16string Wide(const Variant& v) { return platform::Utf8ToUtf16(v.AsString()); }
Variant FromWide(const std::u16string& s) { return Variant(platform::Utf16ToUtf8(s)); }

Variant Chr(int32_t n) {
  char32_t code = static_cast<char32_t>(((n % 256) + 256) % 256);
  std::u16string s(1, static_cast<char16_t>(code));
  return FromWide(s);
}

std::mt19937& RandomGenerator() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return generator;
}

// Degrees to radians for the angle setting, and back for the inverse functions. Angles are
// worked out in extended precision, so that SIN(30) is 0.5 and ASIN(0.5) is 30.
constexpr long double kPiExtended = std::numbers::pi_v<long double>;
long double AngleIn(const TExpress& e, double x) {
  return e.AngleType() == TAngle::atDegree ? x * kPiExtended / 180 : x;
}
double AngleOut(const TExpress& e, long double x) {
  return static_cast<double>(e.AngleType() == TAngle::atDegree ? x * 180 / kPiExtended : x);
}
long double Extended(const Variant& v) { return static_cast<long double>(v.AsDouble()); }

}  // namespace

const std::array<std::string_view, 46> ExpFuncNames = {
    "SQRT", "SIN",  "COS",    "TAN",      "ASIN",   "ACOS",  "ATAN",        "INT",
    "LOG",  "LN",   "EXP",    "IIF",      "POS",    "COPY",  "LEFT",        "RIGHT",
    "UPPER", "LOWER", "TRIM", "TRIMLEFT", "LEN",    "VAL",   "STR",         "ABS",
    "LIKE", "CHR",  "ASC",    "STRN",     "REMOVESPACE", "MAX", "MIN",      "ROUND",
    "ROUNDN", "REPLACE", "STRN1", "VALUEFROMSTR", "POSW", "COPYW", "LEFTW", "RIGHTW",
    "LENW", "RANDOM", "TIMETICK", "TRUNC", "RMB",   "STRN2",
};
static_assert(ExpFuncNames.size() == kBuiltInCount);

uint16_t FindBuiltIn(std::string_view name) noexcept {
  struct Entry {
    std::string_view name;
    uint16_t code;
  };
  static const auto sorted = [] {
    std::array<Entry, kBuiltInCount> t{};
    for (int i = 0; i < kBuiltInCount; ++i)
      t[i] = {ExpFuncNames[i], static_cast<uint16_t>(kFirstBuiltIn + i)};
    std::sort(t.begin(), t.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return t;
  }();
  auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                             [](const Entry& e, std::string_view n) { return e.name < n; });
  return it != sorted.end() && it->name == name ? it->code : 0;
}

// Arguments: `a` holds as many values as the function takes, in source order. "n" arguments
// are read as integers, "x" as reals, "s" as texts.
Variant TExpress::CallBuiltIn(uint16_t code, Variant* a) {
  switch (code) {
    case fnSqrt: return Variant(Finite(std::sqrt(a[0].AsDouble())));
    case fnSin: return Variant(Finite(static_cast<double>(std::sin(AngleIn(*this, a[0].AsDouble())))));
    case fnCos: return Variant(Finite(static_cast<double>(std::cos(AngleIn(*this, a[0].AsDouble())))));
    case fnTan: {
      long double x = AngleIn(*this, a[0].AsDouble());
      return Variant(Finite(static_cast<double>(std::sin(x) / std::cos(x))));
    }
    case fnASin: return Variant(Finite(AngleOut(*this, std::asin(Extended(a[0])))));
    case fnACos: return Variant(Finite(AngleOut(*this, std::acos(Extended(a[0])))));
    case fnATan: return Variant(Finite(AngleOut(*this, std::atan(Extended(a[0])))));
    case fnInt: return Variant(std::trunc(a[0].AsDouble()));
    case fnLog: return Variant(Finite(std::log10(a[0].AsDouble())));
    case fnLn: return Variant(Finite(std::log(a[0].AsDouble())));
    case fnExp: return Variant(Finite(std::exp(a[0].AsDouble())));
    case fnIif: return a[0].AsBoolean() ? a[1] : a[2];
    case fnPos: return Variant(PosOf(Bytes(a[0]), Bytes(a[1])));
    case fnCopy: return Variant::FromAnsi(CopyPart(Bytes(a[0]), a[1].AsInteger(), a[2].AsInteger()));
    case fnLeft: return Variant::FromAnsi(CopyPart(Bytes(a[0]), 1, a[1].AsInteger()));
    case fnRight: return Variant::FromAnsi(RightPart(Bytes(a[0]), a[1].AsInteger()));
    case fnUpper: return Variant(AsciiCase(a[0].AsString(), true));
    case fnLower: return Variant(AsciiCase(a[0].AsString(), false));
    case fnTrim: {
      std::string s = a[0].AsString();
      size_t end = s.size();
      while (end > 0 && static_cast<unsigned char>(s[end - 1]) <= ' ') --end;
      s.resize(end);
      return Variant(std::move(s));
    }
    case fnTrimLeft: {
      std::string s = a[0].AsString();
      size_t start = 0;
      while (start < s.size() && static_cast<unsigned char>(s[start]) <= ' ') ++start;
      return Variant(s.substr(start));
    }
    case fnLen:
      if (a[0].VarType() == varString) return Variant(static_cast<int32_t>(a[0].TextRef().size()));
      return Variant(static_cast<int32_t>(Bytes(a[0]).size()));
    case fnVal:
      if (a[0].IsText()) {
        std::string s = a[0].AsString();
        if (s.empty()) return Variant(int32_t{0});
        return Variant(StrToFloatSafe(s));
      }
      return Variant(a[0].AsDouble());
    case fnStr: return Variant(platform::FloatToStr(a[0].AsDouble()));
    case fnAbs: return Variant(std::fabs(a[0].AsDouble()));
    case fnLike: return Variant(MatchWildcard(a[0].AsString(), a[1].AsString()));
    case fnChr: return Chr(a[0].AsInteger());
    case fnAsc: {
      std::u16string s = Wide(a[0]);
      if (s.empty()) throw EVariantError("Range check error");
      return Variant(static_cast<int32_t>(s[0]));
    }
    case fnStrN: return Variant(FormatFloatZero(20, a[1].AsInteger(), a[0].AsDouble()));
    case fnRemoveSpace: return Variant(RemoveBlanks(a[0].AsString()));
    case fnMax: {
      double x = a[0].AsDouble(), y = a[1].AsDouble();
      return Variant(x >= y ? x : y);
    }
    case fnMin: {
      double x = a[0].AsDouble(), y = a[1].AsDouble();
      return Variant(x > y ? y : x);
    }
    case fnRound: return Variant(std::trunc(a[0].AsDouble() + 0.5));
    case fnRoundN: return Variant(RoundFloat(a[1].AsInteger(), a[0].AsDouble()));
    case fnReplace:
      return Variant(ReplaceAllStr(a[0].AsString(), a[1].AsString(), a[2].AsString()));
    case fnStrN1: return Variant(FormatFloatEx(20, a[1].AsInteger(), a[0].AsDouble()));
    case fnValueFromStr: {
      std::string value;
      if (!FindAssignedValue(a[1].AsString(), a[0].AsString(), value)) value.clear();
      return Variant(std::move(value));
    }
    case fnPosW:
      if (a[0].IsText() && a[1].IsText() && platform::IsAscii(a[0].TextRef()) &&
          platform::IsAscii(a[1].TextRef()))
        return Variant(PosOf(a[0].TextRef(), a[1].TextRef()));
      return Variant(PosOf(Wide(a[0]), Wide(a[1])));
    case fnCopyW: return FromWide(CopyPart(Wide(a[0]), a[1].AsInteger(), a[2].AsInteger()));
    case fnLeftW: return FromWide(CopyPart(Wide(a[0]), 1, a[1].AsInteger()));
    case fnRightW: return FromWide(RightPart(Wide(a[0]), a[1].AsInteger()));
    case fnLenW:
      if (a[0].VarType() == varOleStr && platform::IsAscii(a[0].TextRef()))
        return Variant(static_cast<int32_t>(a[0].TextRef().size()));
      return Variant(static_cast<int32_t>(Wide(a[0]).size()));
    case fnRandom: {
      int32_t n = a[0].AsInteger();
      if (n <= 0) return Variant(int32_t{0});
      return Variant(std::uniform_int_distribution<int32_t>(0, n - 1)(RandomGenerator()));
    }
    case fnTimeTick: {
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now().time_since_epoch());
      return Variant::FromLongWord(static_cast<uint32_t>(ms.count()));
    }
    case fnTrunc: {
      double x = std::trunc(a[0].AsDouble());
      if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
        throw EVariantError("Invalid floating point operation");
      return Variant(static_cast<int64_t>(x));
    }
    case fnRmb: return Variant(MoneyToChsUpper(a[0].AsDouble()));
    case fnStrN2: return Variant(FloatToStrDec(a[1].AsInteger(), a[0].AsDouble()));
    default:
      throw EVariantError("Invalid variant operation");
  }
}
