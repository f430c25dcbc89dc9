#include "platform/objects/Variant.h"

#include "platform/text/AsciiCase.h"
#include <cmath>
#include <limits>
#include <memory>

#include "platform/text/CodePage.h"
#include "platform/objects/Interface.h"
#include "platform/text/NumberText.h"

struct Variant::TArrayData {
  int32_t Low = 0;
  TVarType ElementType = varVariant;
  std::vector<Variant> Items;       // varVariant arrays
  std::vector<uint8_t> Bytes;       // varByte arrays
  int32_t Count() const {
    return static_cast<int32_t>(ElementType == varByte ? Bytes.size() : Items.size());
  }
};

namespace {

constexpr int64_t kCurrencyScale = 10000;

[[noreturn]] void ThrowCast(TVarType from, TVarType to) {
  throw EConvertError("Could not convert variant of type (" + VarTypeName(from) +
                      ") into type (" + VarTypeName(to) + ")");
}

[[noreturn]] void ThrowOverflow(TVarType from, TVarType to) {
  throw EConvertError("Overflow while converting variant of type (" + VarTypeName(from) +
                      ") into type (" + VarTypeName(to) + ")");
}

[[noreturn]] void ThrowInvalidOp() { throw EVariantError("Invalid variant operation"); }
[[noreturn]] void ThrowZeroDivide() { throw EVariantError("Division by zero"); }
[[noreturn]] void ThrowIntOverflow() { throw EVariantError("Integer overflow"); }

// A real result of finite operands must be finite.
double CheckReal(double value) {
  if (std::isnan(value)) throw EVariantError("Invalid floating point operation");
  if (std::isinf(value)) throw EVariantError("Floating point overflow");
  return value;
}

bool IsIntegerKind(TVarType t) {
  return t == varSmallint || t == varInteger || t == varShortInt || t == varByte ||
         t == varWord || t == varLongWord || t == varInt64;
}

bool IsRealKind(TVarType t) { return t == varSingle || t == varDouble; }

std::string TextAsUtf8(const Variant& v) {
  return v.VarType() == varString ? platform::Cp936ToUtf8(v.TextRef()) : v.TextRef();
}

// A text read as a number: the general decimal form, else a "$"/"0x" hexadecimal integer.
double TextToDouble(const Variant& v, TVarType to) {
  std::string text = TextAsUtf8(v);
  if (auto d = platform::TryStrToFloat(text)) return *d;
  if (auto i = platform::TryStrToInt64(text)) return static_cast<double>(*i);
  ThrowCast(v.VarType(), to);
}

// Reals to integers round to the nearest, a half to the even neighbour.
int64_t RealToInt64(double d, TVarType from, TVarType to) {
  double r = std::nearbyint(d);
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) ThrowOverflow(from, to);
  return static_cast<int64_t>(r);
}

std::string CurrencyToStr(int64_t units) {
  bool negative = units < 0;
  uint64_t u = negative ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
  std::string out = (negative ? "-" : "") + std::to_string(u / kCurrencyScale);
  uint64_t frac = u % kCurrencyScale;
  if (frac != 0) {
    std::string digits = std::to_string(frac + kCurrencyScale).substr(1);
    while (digits.back() == '0') digits.pop_back();
    out += '.';
    out += digits;
  }
  return out;
}

// -- Arithmetic ------------------------------------------------------------------------------
// Each operand is brought to one numeric class; the result takes the higher class of the two.
enum class NumClass { Int32, Int64, Currency, Double, Date };

struct Num {
  NumClass cls;
  int64_t i;  // Int32, Int64, Currency (units)
  double d;   // Double, Date
};

Num ToNum(const Variant& v) {
  TVarType t = v.VarType();
  switch (t) {
    case varEmpty:
      return {NumClass::Int32, 0, 0};
    case varBoolean:
      return {NumClass::Int32, v.AsBoolean() ? -1 : 0, 0};
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
      return {NumClass::Int32, v.AsInt64(), 0};
    case varLongWord:
    case varInt64:
      return {NumClass::Int64, v.AsInt64(), 0};
    case varCurrency:
      return {NumClass::Currency, v.AsCurrencyUnits(), 0};
    case varDate:
      return {NumClass::Date, 0, v.AsDateTime()};
    case varSingle:
    case varDouble:
    case varOleStr:
    case varString:
      return {NumClass::Double, 0, v.AsDouble()};
    default:
      ThrowInvalidOp();
  }
}

double NumAsDouble(const Num& n) {
  switch (n.cls) {
    case NumClass::Int32:
    case NumClass::Int64:
      return static_cast<double>(n.i);
    case NumClass::Currency:
      return static_cast<double>(n.i) / kCurrencyScale;
    default:
      return n.d;
  }
}

Variant IntResult(int64_t v) {
  if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
  return Variant(v);
}

bool IsObjectLike(const Variant& v) {
  return v.IsObject() || v.IsArray() || v.VarType() == varError;
}

enum class ArithOp { Add, Sub, Mul };

Variant Arith(ArithOp op, const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  if (IsObjectLike(a) || IsObjectLike(b)) ThrowInvalidOp();
  if (a.IsEmpty() && b.IsEmpty()) return Variant();
  Num x = ToNum(a), y = ToNum(b);
  NumClass cls = std::max(x.cls, y.cls);
  if (cls == NumClass::Int32 || cls == NumClass::Int64) {
    int64_t r = 0;
    bool overflow = op == ArithOp::Add   ? __builtin_add_overflow(x.i, y.i, &r)
                    : op == ArithOp::Sub ? __builtin_sub_overflow(x.i, y.i, &r)
                                         : __builtin_mul_overflow(x.i, y.i, &r);
    if (overflow) ThrowIntOverflow();
    return cls == NumClass::Int64 ? Variant(r) : IntResult(r);
  }
  if (cls == NumClass::Currency) {
    // Both sides are integers or currency here.
    int64_t xu = x.cls == NumClass::Currency ? x.i : x.i * kCurrencyScale;
    int64_t yu = y.cls == NumClass::Currency ? y.i : y.i * kCurrencyScale;
    if (op == ArithOp::Mul) {
      double r = std::nearbyint(static_cast<double>(xu) * static_cast<double>(yu) / kCurrencyScale);
      if (!(r >= -9.2e18 && r <= 9.2e18)) ThrowIntOverflow();
      return Variant::FromCurrencyUnits(static_cast<int64_t>(r));
    }
    int64_t r = 0;
    if (op == ArithOp::Add ? __builtin_add_overflow(xu, yu, &r) : __builtin_sub_overflow(xu, yu, &r))
      ThrowIntOverflow();
    return Variant::FromCurrencyUnits(r);
  }
  double xd = NumAsDouble(x), yd = NumAsDouble(y);
  double r = op == ArithOp::Add ? xd + yd : op == ArithOp::Sub ? xd - yd : xd * yd;
  CheckReal(r);
  // A date moved by a number stays a date; the difference of two dates is a number of days.
  if (cls == NumClass::Date && op != ArithOp::Mul &&
      !(op == ArithOp::Sub && x.cls == NumClass::Date && y.cls == NumClass::Date))
    return Variant::FromDate(r);
  return Variant(r);
}

// Logic when the operands are booleans, else bit by bit.
bool UsesLogic(const Variant& a, const Variant& b) {
  auto boolish = [](const Variant& v) {
    return v.VarType() == varBoolean || v.IsEmpty() || v.IsText();
  };
  return (a.VarType() == varBoolean && boolish(b)) || (b.VarType() == varBoolean && boolish(a));
}

bool IsWideInt(const Variant& v) { return v.VarType() == varInt64 || v.VarType() == varLongWord; }

enum class LogicOp { And, Or, Xor };

Variant Logic(LogicOp op, const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  if (IsObjectLike(a) || IsObjectLike(b)) ThrowInvalidOp();
  if (UsesLogic(a, b)) {
    bool x = a.AsBoolean(), y = b.AsBoolean();
    return Variant(op == LogicOp::And ? (x && y) : op == LogicOp::Or ? (x || y) : (x != y));
  }
  bool wide = IsWideInt(a) || IsWideInt(b);
  int64_t x = wide ? a.AsInt64() : a.AsInteger();
  int64_t y = wide ? b.AsInt64() : b.AsInteger();
  int64_t r = op == LogicOp::And ? (x & y) : op == LogicOp::Or ? (x | y) : (x ^ y);
  return wide ? Variant(r) : Variant(static_cast<int32_t>(r));
}

TVariantRelationship Order(auto x, auto y) {
  return x < y ? TVariantRelationship::vrLessThan
               : y < x ? TVariantRelationship::vrGreaterThan : TVariantRelationship::vrEqual;
}

// The empty value compared with v reads as v's kind of nothing.
Variant EmptyLike(const Variant& v) {
  switch (v.VarType()) {
    case varOleStr:
      return Variant(std::string());
    case varString:
      return Variant::FromAnsi(std::string());
    case varBoolean:
      return Variant(false);
    case varDate:
      return Variant::FromDate(0);
    default:
      return Variant(int32_t{0});
  }
}

bool IsExactInt(const Variant& v) { return IsIntegerKind(v.VarType()) || v.VarType() == varBoolean; }

}  // namespace

// -- Construction ------------------------------------------------------------------------------

Variant Variant::Null() noexcept {
  Variant v;
  v.FType = varNull;
  return v;
}

#define LUMTREX_VARIANT_INT_FACTORY(Name, CType, Kind) \
  Variant Variant::Name(CType value) noexcept {        \
    Variant v;                                         \
    v.FType = Kind;                                    \
    v.FInt = value;                                    \
    return v;                                          \
  }
LUMTREX_VARIANT_INT_FACTORY(FromSmallint, int16_t, varSmallint)
LUMTREX_VARIANT_INT_FACTORY(FromShortInt, int8_t, varShortInt)
LUMTREX_VARIANT_INT_FACTORY(FromByte, uint8_t, varByte)
LUMTREX_VARIANT_INT_FACTORY(FromWord, uint16_t, varWord)
LUMTREX_VARIANT_INT_FACTORY(FromLongWord, uint32_t, varLongWord)
LUMTREX_VARIANT_INT_FACTORY(FromCurrencyUnits, int64_t, varCurrency)
LUMTREX_VARIANT_INT_FACTORY(FromError, int32_t, varError)
#undef LUMTREX_VARIANT_INT_FACTORY

Variant Variant::FromSingle(float value) noexcept {
  Variant v;
  v.FType = varSingle;
  v.FDouble = value;
  return v;
}

Variant Variant::FromDate(TDateTime value) noexcept {
  Variant v;
  v.FType = varDate;
  v.FDouble = value;
  return v;
}

Variant Variant::FromAnsi(std::string cp936) noexcept {
  Variant v(std::move(cp936));
  v.FType = varString;
  return v;
}

Variant Variant::FromObject(IInterface* object, TVarType kind) noexcept {
  Variant v;
  v.FType = kind == varUnknown ? varUnknown : varDispatch;
  v.FObject = object;
  if (object) object->_AddRef();
  return v;
}

Variant Variant::CreateArray(int32_t low, int32_t high, TVarType elementType) {
  if (elementType != varVariant && elementType != varByte)
    throw EVariantError("Invalid variant type");
  int64_t count = static_cast<int64_t>(high) - low + 1;
  if (count < 0) throw EVariantError("Range check error");
  auto data = std::make_unique<TArrayData>();
  data->Low = low;
  data->ElementType = elementType;
  if (elementType == varByte)
    data->Bytes.resize(static_cast<size_t>(count));
  else
    data->Items.resize(static_cast<size_t>(count));
  Variant v;
  v.FType = static_cast<TVarType>(varArray | elementType);
  v.FArray = data.release();
  return v;
}

Variant Variant::FromBytes(const std::vector<uint8_t>& bytes) {
  Variant v = CreateArray(0, static_cast<int32_t>(bytes.size()) - 1, varByte);
  v.FArray->Bytes = bytes;
  return v;
}

void Variant::CopyHook() {
  if (IsObject()) {
    if (FObject) FObject->_AddRef();
  } else {
    FArray = new TArrayData(*FArray);
  }
}

void Variant::LetGo() noexcept {
  if (FType >= varDispatch && NeedsCopyHook()) FreeHook();
  if (!FText.empty()) FText = std::string();
}

void Variant::FreeHook() noexcept {
  if (IsObject()) {
    if (FObject) FObject->_Release();
  } else {
    delete FArray;
  }
  FType = varEmpty;
  FInt = 0;
}

bool Variant::IsNumeric() const noexcept {
  return IsIntegerKind(FType) || IsRealKind(FType) || FType == varCurrency || FType == varDate;
}

// -- Conversions -------------------------------------------------------------------------------

std::string Variant::AsString() const {
  if (IsIntegerKind(FType)) return platform::IntToStr(FInt);
  switch (FType) {
    case varEmpty:
      return std::string();
    case varBoolean:
      return FInt ? "True" : "False";
    case varSingle:
      return platform::FloatToStrPrec(FDouble, 7);
    case varDouble:
      return platform::FloatToStr(FDouble);
    case varCurrency:
      return CurrencyToStr(FInt);
    case varDate:
      return platform::DateTimeToStr(FDouble);
    case varOleStr:
      return FText;
    case varString:
      return platform::Cp936ToUtf8(FText);
    default:
      ThrowCast(FType, varOleStr);
  }
}

std::string Variant::AsAnsiString() const {
  if (FType == varString) return FText;
  if (FType == varOleStr) return platform::Utf8ToCp936(FText);
  return AsString();  // numbers, booleans and dates are ASCII
}

double Variant::ConvertToDouble() const {
  if (IsIntegerKind(FType)) return static_cast<double>(FInt);
  switch (FType) {
    case varEmpty:
      return 0;
    case varBoolean:
      return FInt ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate:
      return FDouble;
    case varCurrency:
      return static_cast<double>(FInt) / kCurrencyScale;
    case varOleStr:
    case varString:
      return TextToDouble(*this, varDouble);
    default:
      ThrowCast(FType, varDouble);
  }
}

int64_t Variant::AsInt64() const { return ToInt64For(varInt64); }

int64_t Variant::ToInt64For(TVarType target) const {
  if (IsIntegerKind(FType)) return FInt;
  switch (FType) {
    case varEmpty:
      return 0;
    case varBoolean:
      return FInt ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate:
      return RealToInt64(FDouble, FType, target);
    case varCurrency: {
      // Units to whole numbers, a half to the even neighbour.
      int64_t q = FInt / kCurrencyScale, r = FInt % kCurrencyScale;
      if (r > kCurrencyScale / 2 || (r == kCurrencyScale / 2 && (q & 1))) ++q;
      if (r < -kCurrencyScale / 2 || (r == -kCurrencyScale / 2 && (q & 1))) --q;
      return q;
    }
    case varOleStr:
    case varString: {
      std::string text = TextAsUtf8(*this);
      if (auto i = platform::TryStrToInt64(text)) return *i;
      if (auto d = platform::TryStrToFloat(text)) return RealToInt64(*d, FType, target);
      ThrowCast(FType, target);
    }
    default:
      ThrowCast(FType, target);
  }
}

int32_t Variant::ConvertToInteger() const {
  if (FType == varInteger) return static_cast<int32_t>(FInt);
  int64_t v = ToInt64For(varInteger);
  if (v < INT32_MIN || v > INT32_MAX) ThrowOverflow(FType, varInteger);
  return static_cast<int32_t>(v);
}

bool Variant::ConvertToBoolean() const {
  switch (FType) {
    case varEmpty:
      return false;
    case varBoolean:
      return FInt != 0;
    case varOleStr:
    case varString: {
      std::string text = TextAsUtf8(*this);
      if (platform::SameTextAscii(text, "TRUE")) return true;
      if (platform::SameTextAscii(text, "FALSE")) return false;
      if (auto d = platform::TryStrToFloat(text)) return *d != 0;
      ThrowCast(FType, varBoolean);
    }
    default:
      if (IsNumeric()) return FType == varCurrency ? FInt != 0 : AsDouble() != 0;
      ThrowCast(FType, varBoolean);
  }
}

TDateTime Variant::AsDateTime() const {
  if (FType == varDate) return FDouble;
  if (IsText()) {
    if (auto d = platform::TryStrToDateTime(TextAsUtf8(*this))) return *d;
    ThrowCast(FType, varDate);
  }
  if (FType == varEmpty || FType == varBoolean || IsNumeric()) return AsDouble();
  ThrowCast(FType, varDate);
}

int64_t Variant::AsCurrencyUnits() const {
  if (FType == varCurrency) return FInt;
  if (IsIntegerKind(FType) || FType == varBoolean || FType == varEmpty) {
    int64_t r = 0;
    if (__builtin_mul_overflow(AsInt64(), kCurrencyScale, &r)) ThrowOverflow(FType, varCurrency);
    return r;
  }
  double d = AsDouble() * kCurrencyScale;
  if (!(d > -9.2e18 && d < 9.2e18)) ThrowOverflow(FType, varCurrency);
  return static_cast<int64_t>(std::nearbyint(d));
}

// -- Arrays ------------------------------------------------------------------------------------

const Variant::TArrayData& Variant::Array() const {
  if (!IsArray()) throw EVariantError("Variant is not an array");
  return *FArray;
}

Variant::TArrayData& Variant::Array() {
  if (!IsArray()) throw EVariantError("Variant is not an array");
  return *FArray;
}

int32_t Variant::ArrayLowBound() const { return Array().Low; }

int32_t Variant::ArrayHighBound() const {
  const TArrayData& a = Array();
  return static_cast<int32_t>(static_cast<int64_t>(a.Low) + a.Count() - 1);
}

Variant Variant::GetElement(int32_t index) const {
  const TArrayData& a = Array();
  int64_t i = static_cast<int64_t>(index) - a.Low;
  if (i < 0 || i >= a.Count()) throw EVariantError("Variant array index out of bounds");
  if (a.ElementType == varByte) return FromByte(a.Bytes[static_cast<size_t>(i)]);
  return a.Items[static_cast<size_t>(i)];
}

void Variant::SetElement(int32_t index, const Variant& value) {
  TArrayData& a = Array();
  int64_t i = static_cast<int64_t>(index) - a.Low;
  if (i < 0 || i >= a.Count()) throw EVariantError("Variant array index out of bounds");
  if (a.ElementType == varByte) {
    int32_t b = value.AsInteger();
    if (b < 0 || b > 255) ThrowOverflow(value.VarType(), varByte);
    a.Bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(b);
  } else {
    a.Items[static_cast<size_t>(i)] = value;
  }
}

const std::vector<uint8_t>& Variant::ArrayBytes() const {
  const TArrayData& a = Array();
  if (a.ElementType != varByte) throw EVariantError("Variant is not an array of bytes");
  return a.Bytes;
}

// -- Free functions ----------------------------------------------------------------------------

std::string VarTypeName(TVarType type) {
  if (type & varArray) return "Array " + VarTypeName(type & varTypeMask);
  switch (type) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint";
    case varInteger: return "Integer";
    case varSingle: return "Single";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varOleStr: return "OleStr";
    case varDispatch: return "Dispatch";
    case varError: return "Error";
    case varBoolean: return "Boolean";
    case varVariant: return "Variant";
    case varUnknown: return "Unknown";
    case varShortInt: return "ShortInt";
    case varByte: return "Byte";
    case varWord: return "Word";
    case varLongWord: return "LongWord";
    case varInt64: return "Int64";
    case varString: return "String";
    default: return "$" + std::to_string(type);
  }
}

Variant VarAsType(const Variant& value, TVarType type) {
  if (value.VarType() == type) return value;
  auto ranged = [&](int64_t lo, int64_t hi) {
    int64_t v = value.AsInt64();
    if (v < lo || v > hi) ThrowOverflow(value.VarType(), type);
    return v;
  };
  switch (type) {
    case varEmpty: return Variant();
    case varNull: return Variant::Null();
    case varSmallint: return Variant::FromSmallint(static_cast<int16_t>(ranged(INT16_MIN, INT16_MAX)));
    case varInteger: return Variant(value.AsInteger());
    case varSingle: {
      double d = value.AsDouble();
      if (std::fabs(d) > std::numeric_limits<float>::max()) ThrowOverflow(value.VarType(), type);
      return Variant::FromSingle(static_cast<float>(d));
    }
    case varDouble: return Variant(value.AsDouble());
    case varCurrency: return Variant::FromCurrencyUnits(value.AsCurrencyUnits());
    case varDate: return Variant::FromDate(value.AsDateTime());
    case varOleStr: return Variant(value.AsString());
    case varBoolean: return Variant(value.AsBoolean());
    case varShortInt: return Variant::FromShortInt(static_cast<int8_t>(ranged(INT8_MIN, INT8_MAX)));
    case varByte: return Variant::FromByte(static_cast<uint8_t>(ranged(0, UINT8_MAX)));
    case varWord: return Variant::FromWord(static_cast<uint16_t>(ranged(0, UINT16_MAX)));
    case varLongWord: return Variant::FromLongWord(static_cast<uint32_t>(ranged(0, UINT32_MAX)));
    case varInt64: return Variant(value.AsInt64());
    case varString: return Variant::FromAnsi(value.AsAnsiString());
    default: ThrowCast(value.VarType(), type);
  }
}

Variant VarAdd(const Variant& a, const Variant& b) {
  if (a.IsText() && (b.IsText() || b.IsEmpty())) {
    if (b.IsEmpty()) return a;
    if (a.VarType() == varString && b.VarType() == varString)
      return Variant::FromAnsi(a.TextRef() + b.TextRef());
    return Variant(TextAsUtf8(a) + TextAsUtf8(b));
  }
  if (a.IsEmpty() && b.IsText()) return b;
  return Arith(ArithOp::Add, a, b);
}

Variant VarSub(const Variant& a, const Variant& b) { return Arith(ArithOp::Sub, a, b); }
Variant VarMul(const Variant& a, const Variant& b) { return Arith(ArithOp::Mul, a, b); }

Variant VarDiv(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  if (IsObjectLike(a) || IsObjectLike(b)) ThrowInvalidOp();
  double x = NumAsDouble(ToNum(a)), y = NumAsDouble(ToNum(b));
  if (y == 0) {
    if (x == 0) throw EVariantError("Invalid floating point operation");
    ThrowZeroDivide();
  }
  return Variant(CheckReal(x / y));
}

Variant VarMod(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  if (IsObjectLike(a) || IsObjectLike(b)) ThrowInvalidOp();
  bool wide = IsWideInt(a) || IsWideInt(b);
  int64_t x = wide ? a.AsInt64() : a.AsInteger();
  int64_t y = wide ? b.AsInt64() : b.AsInteger();
  if (y == 0) ThrowZeroDivide();
  int64_t r = y == -1 ? 0 : x % y;
  return wide ? Variant(r) : Variant(static_cast<int32_t>(r));
}

Variant VarPower(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  if (IsObjectLike(a) || IsObjectLike(b)) ThrowInvalidOp();
  double x = NumAsDouble(ToNum(a)), y = NumAsDouble(ToNum(b));
  // Worked out in extended precision, so that whole powers (2^3, 10^2) come out whole.
  long double r;
  if (x > 0) {
    r = std::exp(static_cast<long double>(y) * std::log(static_cast<long double>(x)));
  } else if (x == 0) {
    r = 0;
  } else {
    if (y != std::trunc(y)) throw EVariantError("OverFlow");
    r = std::exp(static_cast<long double>(y) * std::log(-static_cast<long double>(x)));
    if (std::fmod(y, 2.0) != 0) r = -r;
  }
  return Variant(CheckReal(static_cast<double>(r)));
}

Variant VarNeg(const Variant& a) {
  switch (a.VarType()) {
    case varNull:
      return a;
    case varDouble:
    case varSingle:
      return Variant(-a.AsDouble());
    case varDate:
      return Variant::FromDate(-a.AsDateTime());
    case varCurrency: {
      int64_t u = a.AsCurrencyUnits();
      if (u == INT64_MIN) ThrowIntOverflow();
      return Variant::FromCurrencyUnits(-u);
    }
    default:
      break;
  }
  if (IsObjectLike(a)) ThrowInvalidOp();
  if (a.IsText()) return Variant(CheckReal(-a.AsDouble()));
  bool wide = IsWideInt(a);
  int64_t v = a.AsInt64();
  if (v == INT64_MIN) ThrowIntOverflow();
  return wide ? Variant(-v) : IntResult(-v);
}

Variant VarAnd(const Variant& a, const Variant& b) { return Logic(LogicOp::And, a, b); }
Variant VarOr(const Variant& a, const Variant& b) { return Logic(LogicOp::Or, a, b); }
Variant VarXor(const Variant& a, const Variant& b) { return Logic(LogicOp::Xor, a, b); }

Variant VarNot(const Variant& a) {
  if (a.IsNull()) return a;
  if (IsObjectLike(a)) ThrowInvalidOp();
  if (a.VarType() == varBoolean) return Variant(!a.AsBoolean());
  if (a.IsText()) {
    std::string text = TextAsUtf8(a);
    if (platform::SameTextAscii(text, "TRUE") || platform::SameTextAscii(text, "FALSE"))
      return Variant(!a.AsBoolean());
  }
  if (IsWideInt(a)) return Variant(~a.AsInt64());
  return Variant(~a.AsInteger());
}

int CompareUtf16Order(std::string_view a, std::string_view b) noexcept {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    // Code point order equals UTF-16 order except that characters from U+10000 (lead bytes
    // F0..F4, surrogates D800.. in UTF-16) sort before U+E000..U+FFFF (lead bytes EE, EF).
    bool xHigh = x >= 0xF0 && x <= 0xF4, yHigh = y >= 0xF0 && y <= 0xF4;
    if (xHigh && (y == 0xEE || y == 0xEF)) return -1;
    if (yHigh && (x == 0xEE || x == 0xEF)) return 1;
    return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

TVariantRelationship VarCompare(const Variant& a, const Variant& b) {
  using R = TVariantRelationship;
  if (a.IsNull() || b.IsNull()) {
    if (a.IsNull() && b.IsNull()) return R::vrEqual;
    return a.IsNull() ? R::vrLessThan : R::vrGreaterThan;
  }
  if (a.IsEmpty() && b.IsEmpty()) return R::vrEqual;
  if (IsObjectLike(a) || IsObjectLike(b)) ThrowInvalidOp();
  if (a.IsEmpty()) return VarCompare(EmptyLike(b), b);
  if (b.IsEmpty()) return VarCompare(a, EmptyLike(a));

  if (a.IsText() && b.IsText()) {
    int c = a.VarType() == varString && b.VarType() == varString
                ? a.TextRef().compare(b.TextRef())
                : CompareUtf16Order(TextAsUtf8(a), TextAsUtf8(b));
    return Order(c, 0);
  }
  if (a.VarType() == varDate || b.VarType() == varDate) return Order(a.AsDateTime(), b.AsDateTime());
  if (a.VarType() == varBoolean && b.VarType() == varBoolean) return Order(a.AsInt64() == 0 ? 0 : 1, b.AsInt64() == 0 ? 0 : 1);
  if ((a.IsText() && b.VarType() == varBoolean) || (b.IsText() && a.VarType() == varBoolean))
    return Order(a.AsBoolean() ? 1 : 0, b.AsBoolean() ? 1 : 0);
  if (IsExactInt(a) && IsExactInt(b)) return Order(a.AsInt64(), b.AsInt64());
  if (a.VarType() == varCurrency && b.VarType() == varCurrency)
    return Order(a.AsCurrencyUnits(), b.AsCurrencyUnits());
  return Order(a.AsDouble(), b.AsDouble());
}
