// The one value type of the macro language and the automation layer: a tagged value of one of
// the OLE automation kinds, with their numbers, conversions, comparisons and arithmetic.
//
// Texts: kind varOleStr (8) holds UTF-8 like every text inside the program; kind varString
// (256) holds the bytes of a text in code page 936, so byte-counting functions count and cut
// bytes and half a character survives as a byte. Conversions between the two go through
// platform/text/CodePage.h.
//
// Conversions and operations that cannot be done raise EConvertError (a value that does not
// convert) or EVariantError (an operation that is invalid, overflows or divides by zero).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/DateTime.h"
#include "platform/Exception.h"

using TVarType = uint16_t;

// The kinds, with the numbers the stored forms use.
constexpr TVarType varEmpty = 0;      // nothing assigned
constexpr TVarType varNull = 1;       // the null value
constexpr TVarType varSmallint = 2;   // 16-bit integer
constexpr TVarType varInteger = 3;    // 32-bit integer
constexpr TVarType varSingle = 4;     // single real
constexpr TVarType varDouble = 5;     // double real
constexpr TVarType varCurrency = 6;   // fixed point, 4 decimals
constexpr TVarType varDate = 7;       // days since 1899-12-30
constexpr TVarType varOleStr = 8;     // text (UTF-8 inside the program)
constexpr TVarType varDispatch = 9;   // automation object
constexpr TVarType varError = 10;     // error code (a missing optional argument)
constexpr TVarType varBoolean = 11;   // boolean
constexpr TVarType varVariant = 12;   // element kind of a variant array
constexpr TVarType varUnknown = 13;   // object without late binding
constexpr TVarType varShortInt = 16;  // signed byte
constexpr TVarType varByte = 17;      // byte
constexpr TVarType varWord = 18;      // 16-bit unsigned
constexpr TVarType varLongWord = 19;  // 32-bit unsigned
constexpr TVarType varInt64 = 20;     // 64-bit integer
constexpr TVarType varString = 256;   // byte text in code page 936
constexpr TVarType varArray = 0x2000; // flag: a one-dimensional array of the kind in the low bits
constexpr TVarType varTypeMask = 0x0FFF;

// An operation on values that cannot be done: a kind without that operation (an object, an
// array), a division by zero, an overflow.
class EVariantError : public Exception {
public:
  using Exception::Exception;
};

class IInterface;  // Interface.h: the reference-counted root of automation objects

// Result of comparing two values.
enum class TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan };

class Variant {
public:
  // The empty value (varEmpty).
  Variant() noexcept : FType(varEmpty), FInt(0) {}
  Variant(bool value) noexcept : FType(varBoolean), FInt(value ? 1 : 0) {}
  Variant(int32_t value) noexcept : FType(varInteger), FInt(value) {}
  Variant(int64_t value) noexcept : FType(varInt64), FInt(value) {}
  Variant(double value) noexcept : FType(varDouble), FDouble(value) {}
  // A text (varOleStr); the argument is UTF-8.
  Variant(const char* utf8) : FType(varOleStr), FInt(0), FText(utf8) {}
  Variant(std::string utf8) noexcept : FType(varOleStr), FInt(0), FText(std::move(utf8)) {}
  Variant(std::string_view utf8) : FType(varOleStr), FInt(0), FText(utf8) {}

  // Further kinds, each by its own name.
  static Variant Null() noexcept;
  static Variant FromSmallint(int16_t value) noexcept;
  static Variant FromShortInt(int8_t value) noexcept;
  static Variant FromByte(uint8_t value) noexcept;
  static Variant FromWord(uint16_t value) noexcept;
  static Variant FromLongWord(uint32_t value) noexcept;
  static Variant FromSingle(float value) noexcept;
  static Variant FromDate(TDateTime value) noexcept;
  // A currency from its value in units of 1/10000 (so 12.5 is 125000).
  static Variant FromCurrencyUnits(int64_t units) noexcept;
  static Variant FromError(int32_t code) noexcept;
  // A byte text (varString) from bytes in code page 936, taken as they are.
  static Variant FromAnsi(std::string cp936) noexcept;
  // An object reference (varDispatch or varUnknown); the variant holds a counted reference
  // (added here, released when the variant lets the object go). A null pointer gives an object
  // variant holding nothing.
  static Variant FromObject(IInterface* object, TVarType kind = varDispatch) noexcept;
  // A one-dimensional array of `elementType` (varVariant or varByte) with bounds low..high,
  // every element empty or 0. Raises EVariantError for another element kind or high < low - 1.
  static Variant CreateArray(int32_t low, int32_t high, TVarType elementType);
  // A byte array with bounds 0..size-1 holding a copy of the bytes.
  static Variant FromBytes(const std::vector<uint8_t>& bytes);

  Variant(const Variant& other) : FType(other.FType), FInt(other.FInt), FText(other.FText) {
    if (FType >= varDispatch && NeedsCopyHook()) CopyHook();
  }
  Variant(Variant&& other) noexcept
      : FType(other.FType), FInt(other.FInt), FText(std::move(other.FText)) {
    other.FType = varEmpty;
    other.FInt = 0;
  }
  Variant& operator=(const Variant& other) {
    if (this != &other) *this = Variant(other);
    return *this;
  }
  Variant& operator=(Variant&& other) noexcept {
    if (this != &other) {
      if (FType >= varDispatch && NeedsCopyHook()) FreeHook();
      FType = other.FType;
      FInt = other.FInt;
      FText = std::move(other.FText);
      other.FType = varEmpty;
      other.FInt = 0;
    }
    return *this;
  }
  ~Variant() {
    if (FType >= varDispatch && NeedsCopyHook()) FreeHook();
  }

  // The kind number (varInteger, varString, varArray | varVariant, ...).
  TVarType VarType() const noexcept { return FType; }
  bool IsEmpty() const noexcept { return FType == varEmpty; }
  bool IsNull() const noexcept { return FType == varNull; }
  // True for both text kinds (varOleStr and varString).
  bool IsText() const noexcept { return FType == varOleStr || FType == varString; }
  // True for the integer, real, currency and date kinds.
  bool IsNumeric() const noexcept;
  bool IsObject() const noexcept { return FType == varDispatch || FType == varUnknown; }
  bool IsArray() const noexcept { return (FType & varArray) != 0; }
  // Back to the empty value (releases an object).
  void Clear() noexcept { *this = Variant(); }
  // Becomes the real or the 32-bit integer in place: what assigning Variant(value) gives,
  // without making a value first (interpreters store numbers so in their inner loops).
  [[gnu::always_inline]] void SetDouble(double value) noexcept {
    Reuse(varDouble);
    FDouble = value;
  }
  [[gnu::always_inline]] void SetInteger(int32_t value) noexcept {
    Reuse(varInteger);
    FInt = value;
  }

  // The value as text (UTF-8): "" for empty, "True"/"False", numbers in the general form with
  // 15 significant digits ("." as decimal point), dates "yyyy-M-d hh:mm:ss" (the date alone at
  // midnight), byte text converted from code page 936. Raises EConvertError for null, error,
  // object and array values.
  std::string AsString() const;
  // The value as bytes in code page 936: a byte text as it is, anything else its AsString
  // converted.
  std::string AsAnsiString() const;
  // The value as a real: empty 0, true -1, false 0, text read strictly as a number.
  double AsDouble() const { return FType == varDouble ? FDouble : ConvertToDouble(); }
  // The value as a 32-bit integer: reals round to the nearest, a half to the even neighbour;
  // a value outside the range raises EConvertError.
  int32_t AsInteger() const { return FType == varInteger ? static_cast<int32_t>(FInt) : ConvertToInteger(); }
  // As AsInteger for 64 bits.
  int64_t AsInt64() const;
  // False for empty, non-zero numbers, "TRUE"/"FALSE" in any case or a numeric text.
  bool AsBoolean() const { return FType == varBoolean ? FInt != 0 : ConvertToBoolean(); }
  // The value as a date-time: numbers as days, text read as "yyyy-M-d [hh:mm[:ss]]".
  TDateTime AsDateTime() const;
  // The value in currency units of 1/10000.
  int64_t AsCurrencyUnits() const;
  // The object held (not owned; no reference added), or nullptr for a non-object value.
  IInterface* AsObject() const noexcept { return IsObject() ? FObject : nullptr; }
  // The raw text of a text kind: UTF-8 for varOleStr, code page 936 bytes for varString; the
  // empty text for other kinds.
  const std::string& TextRef() const noexcept { return FText; }

  // Arrays (raise EVariantError when the value is not an array or an index is out of bounds).
  int32_t ArrayLowBound() const;
  int32_t ArrayHighBound() const;
  Variant GetElement(int32_t index) const;
  void SetElement(int32_t index, const Variant& value);
  // The elements of a byte array (raises EVariantError for other values).
  const std::vector<uint8_t>& ArrayBytes() const;

private:
  struct TArrayData;

  bool NeedsCopyHook() const noexcept { return IsObject() || IsArray(); }
  // Lets go of the value held and takes the kind.
  [[gnu::always_inline]] void Reuse(TVarType type) noexcept {
    if (FType >= varDispatch || !FText.empty()) [[unlikely]]
      LetGo();
    FType = type;
  }
  // Reuse's rare part: an object, an array or a text held.
  void LetGo() noexcept;
  // The conversions of AsDouble, AsInteger and AsBoolean for the kinds they do not read
  // directly (the common kinds are read inline: interpreters read them in their inner loops).
  double ConvertToDouble() const;
  int32_t ConvertToInteger() const;
  bool ConvertToBoolean() const;
  int64_t ToInt64For(TVarType target) const;
  void CopyHook();
  void FreeHook() noexcept;
  const TArrayData& Array() const;
  TArrayData& Array();

  TVarType FType;
  union {
    int64_t FInt;          // integer kinds, boolean (0/1), currency units, error code
    double FDouble;        // single, double, date
    IInterface* FObject;   // varDispatch, varUnknown (one reference held)
    TArrayData* FArray;    // arrays (owned)
  };
  std::string FText;  // the text kinds
};

// The kind's name ("Integer", "String", ...) as used in conversion messages.
std::string VarTypeName(TVarType type);

// The value converted to another kind (a scalar kind of the list above); raises EConvertError
// when that cannot be done. varEmpty and varNull give those values.
Variant VarAsType(const Variant& value, TVarType type);

// Arithmetic. Null on either side gives null; an object, array or error value raises
// EVariantError; a text that must be read as a number and does not raises EConvertError.
// Integer kinds stay integers (32 bits while the result fits, else 64 bits), then currency,
// then reals; a date with a number stays a date.
// "+" joins two texts (a byte text with a byte text stays a byte text; the empty value joins
// as the empty text); with a number or boolean on one side it adds.
Variant VarAdd(const Variant& a, const Variant& b);
Variant VarSub(const Variant& a, const Variant& b);
Variant VarMul(const Variant& a, const Variant& b);
// Division as reals; a zero divisor raises EVariantError "Division by zero".
Variant VarDiv(const Variant& a, const Variant& b);
// Integer remainder of the operands read as integers; the sign follows the dividend.
Variant VarMod(const Variant& a, const Variant& b);
// The power rule of the macro language on reals: a > 0: e^(b ln a); a = 0: 0; a < 0 with a
// whole b: the power of -a, negated for odd b; a < 0 otherwise raises EVariantError "OverFlow".
Variant VarPower(const Variant& a, const Variant& b);
// Unary minus.
Variant VarNeg(const Variant& a);
// AND, OR, XOR, NOT: logic when the operands are booleans (a text or the empty value beside a
// boolean reads as a boolean), else bit by bit on the values read as integers.
Variant VarAnd(const Variant& a, const Variant& b);
Variant VarOr(const Variant& a, const Variant& b);
Variant VarXor(const Variant& a, const Variant& b);
Variant VarNot(const Variant& a);

// Compares two values: texts by UTF-16 code units (two byte texts by their bytes); a text
// against a number as reals, against a boolean as booleans; the empty value takes the other
// side's kind; a date against anything as dates; null equals only null and is less than every
// other value. Raises EConvertError / EVariantError when the sides cannot be compared.
TVariantRelationship VarCompare(const Variant& a, const Variant& b);

// Compares two UTF-8 texts in the order of their UTF-16 code units: <0, 0, >0.
int CompareUtf16Order(std::string_view a, std::string_view b) noexcept;
