#include "platform/objects/Variant.h"

#include <gtest/gtest.h>

#include "platform/objects/Interface.h"
#include "platform/text/CodePage.h"
#include "platform/text/DateTime.h"

namespace {

// "中" in code page 936 is D6 D0, "文" is CE C4.
const std::string kZhong = "\xD6\xD0";
const std::string kZhongWenUtf8 = "中文";

class CountedObject final : public IInterface {
public:
  explicit CountedObject(int* freed) : FFreed(freed) {}
  virtual ~CountedObject() = default;
  HRESULT QueryInterface(const TGUID&, void** obj) noexcept override {
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  int32_t _AddRef() noexcept override { return ++FCount; }
  int32_t _Release() noexcept override {
    int32_t n = --FCount;
    if (n == 0) {
      ++*FFreed;
      delete this;
    }
    return n;
  }

private:
  int32_t FCount = 0;
  int* FFreed;
};

TEST(Variant, KindNumbers) {
  struct Case {
    Variant value;
    TVarType type;
  } cases[] = {
      {Variant(), 0},
      {Variant::Null(), 1},
      {Variant::FromSmallint(-2), 2},
      {Variant(int32_t{3}), 3},
      {Variant::FromSingle(1.5f), 4},
      {Variant(2.5), 5},
      {Variant::FromCurrencyUnits(125000), 6},
      {Variant::FromDate(1), 7},
      {Variant("abc"), 8},
      {Variant::FromObject(nullptr), 9},
      {Variant::FromError(-1), 10},
      {Variant(true), 11},
      {Variant::FromObject(nullptr, varUnknown), 13},
      {Variant::FromShortInt(-1), 16},
      {Variant::FromByte(200), 17},
      {Variant::FromWord(60000), 18},
      {Variant::FromLongWord(4000000000u), 19},
      {Variant(int64_t{1} << 40), 20},
      {Variant::FromAnsi("abc"), 256},
      {Variant::CreateArray(0, 2, varVariant), 0x200C},
      {Variant::FromBytes({1, 2}), 0x2011},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.VarType(), c.type) << VarTypeName(c.type);
}

TEST(Variant, ValueAsText) {
  struct Case {
    Variant value;
    const char* text;
  } cases[] = {
      {Variant(), ""},
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant(int32_t{-42}), "-42"},
      {Variant::FromLongWord(4000000000u), "4000000000"},
      {Variant(int64_t{-9000000000}), "-9000000000"},
      {Variant(0.1 + 0.2), "0.3"},
      {Variant(1.0 / 3), "0.333333333333333"},
      {Variant(1e20), "1E20"},
      {Variant::FromSingle(0.1f), "0.1"},
      {Variant::FromCurrencyUnits(125000), "12.5"},
      {Variant::FromCurrencyUnits(-5), "-0.0005"},
      {Variant::FromCurrencyUnits(30000), "3"},
      {Variant::FromDate(*platform::TryEncodeDate(2024, 3, 5)), "2024-3-5"},
      {Variant::FromDate(*platform::TryEncodeDate(2024, 3, 5) + 0.5), "2024-3-5 12:00:00"},
      {Variant("中文"), "中文"},
      {Variant::FromAnsi(kZhong), "中"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.AsString(), c.text) << c.text;
}

TEST(Variant, ValuesWithoutTextRaise) {
  EXPECT_THROW(Variant::Null().AsString(), EConvertError);
  EXPECT_THROW(Variant::FromError(1).AsString(), EConvertError);
  EXPECT_THROW(Variant::FromObject(nullptr).AsString(), EConvertError);
  EXPECT_THROW(Variant::CreateArray(0, 0, varVariant).AsString(), EConvertError);
}

TEST(Variant, ByteTextKeepsHalfCharacters) {
  Variant half = Variant::FromAnsi(std::string(1, kZhong[0]));
  EXPECT_EQ(half.AsAnsiString().size(), 1u);
  // Two halves joined as byte texts give the character back.
  Variant whole = VarAdd(half, Variant::FromAnsi(std::string(1, kZhong[1])));
  EXPECT_EQ(whole.VarType(), varString);
  EXPECT_EQ(whole.AsString(), "中");
  // A text converts to code page 936 bytes.
  EXPECT_EQ(Variant(kZhongWenUtf8).AsAnsiString().size(), 4u);
  // A byte text joined with a text gives a text.
  EXPECT_EQ(VarAdd(Variant::FromAnsi(kZhong), Variant("x")).VarType(), varOleStr);
  EXPECT_EQ(VarAdd(Variant::FromAnsi(kZhong), Variant("x")).AsString(), "中x");
}

TEST(Variant, TextToNumberIsStrict) {
  EXPECT_DOUBLE_EQ(Variant(" 2.5 ").AsDouble(), 2.5);
  EXPECT_DOUBLE_EQ(Variant("1e3").AsDouble(), 1000);
  EXPECT_DOUBLE_EQ(Variant("$10").AsDouble(), 16);
  EXPECT_EQ(Variant("12").AsInteger(), 12);
  for (const char* bad : {"", "abc", "1,5", "2.5x", "1E"}) {
    EXPECT_THROW(Variant(bad).AsDouble(), EConvertError) << bad;
    EXPECT_THROW(Variant(bad).AsInteger(), EConvertError) << bad;
  }
  try {
    Variant("abc").AsDouble();
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Could not convert variant of type (OleStr) into type (Double)");
  }
}

TEST(Variant, RealsRoundHalfToEvenAndCheckTheRange) {
  struct Case {
    double value;
    int32_t expected;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-2.6, -3}, {0.49, 0}, {2147483647.0, 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(Variant(c.value).AsInteger(), c.expected) << c.value;
  EXPECT_THROW(Variant(2147483648.0).AsInteger(), EConvertError);
  EXPECT_THROW(Variant(int64_t{1} << 40).AsInteger(), EConvertError);
  EXPECT_THROW(Variant(1e300).AsInt64(), EConvertError);
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant::FromCurrencyUnits(25000).AsInteger(), 2);
  EXPECT_EQ(Variant::FromCurrencyUnits(35000).AsInteger(), 4);
}

TEST(Variant, ToBoolean) {
  EXPECT_FALSE(Variant().AsBoolean());
  EXPECT_TRUE(Variant(int32_t{2}).AsBoolean());
  EXPECT_FALSE(Variant(0.0).AsBoolean());
  EXPECT_TRUE(Variant("true").AsBoolean());
  EXPECT_FALSE(Variant("FaLsE").AsBoolean());
  EXPECT_TRUE(Variant("-1").AsBoolean());
  EXPECT_FALSE(Variant("0").AsBoolean());
  EXPECT_THROW(Variant("abc").AsBoolean(), EConvertError);
  EXPECT_THROW(Variant::Null().AsBoolean(), EConvertError);
}

TEST(Variant, ToDate) {
  TDateTime d = *platform::TryEncodeDate(2024, 3, 5);
  EXPECT_DOUBLE_EQ(Variant("2024-3-5").AsDateTime(), d);
  EXPECT_DOUBLE_EQ(Variant(int32_t{2}).AsDateTime(), 2);
  EXPECT_THROW(Variant("not a date").AsDateTime(), EConvertError);
}

TEST(Variant, Arithmetic) {
  struct Case {
    const char* name;
    Variant result;
    TVarType type;
    const char* text;
  } cases[] = {
      {"int+int", VarAdd(Variant(int32_t{2}), Variant(int32_t{3})), varInteger, "5"},
      {"int overflow widens", VarAdd(Variant(int32_t{INT32_MAX}), Variant(int32_t{1})), varInt64,
       "2147483648"},
      {"int+real", VarAdd(Variant(int32_t{2}), Variant(0.5)), varDouble, "2.5"},
      {"text+text", VarAdd(Variant("ab"), Variant("cd")), varOleStr, "abcd"},
      {"text+number", VarAdd(Variant("1"), Variant(2.0)), varDouble, "3"},
      {"empty+text", VarAdd(Variant(), Variant("x")), varOleStr, "x"},
      {"empty+number", VarAdd(Variant(), Variant(int32_t{4})), varInteger, "4"},
      {"bool+number", VarAdd(Variant(true), Variant(int32_t{1})), varInteger, "0"},
      {"text-text", VarSub(Variant("5"), Variant("2")), varDouble, "3"},
      {"text*number", VarMul(Variant("2"), Variant(3.0)), varDouble, "6"},
      {"currency+int", VarAdd(Variant::FromCurrencyUnits(15000), Variant(int32_t{1})), varCurrency,
       "2.5"},
      {"currency*currency",
       VarMul(Variant::FromCurrencyUnits(15000), Variant::FromCurrencyUnits(20000)), varCurrency,
       "3"},
      {"date+number", VarAdd(Variant::FromDate(1), Variant(int32_t{1})), varDate, "1900-1-1"},
      {"date-date", VarSub(Variant::FromDate(5), Variant::FromDate(2)), varDouble, "3"},
      {"int/int", VarDiv(Variant(int32_t{10}), Variant(int32_t{4})), varDouble, "2.5"},
      {"mod", VarMod(Variant(7.0), Variant(3.0)), varInteger, "1"},
      {"mod sign follows dividend", VarMod(Variant(-7.0), Variant(3.0)), varInteger, "-1"},
      {"mod rounds", VarMod(Variant(7.5), Variant(3.0)), varInteger, "2"},
      {"power", VarPower(Variant(2.0), Variant(10.0)), varDouble, "1024"},
      {"power 0^0", VarPower(Variant(0.0), Variant(0.0)), varDouble, "0"},
      {"power 0^-1", VarPower(Variant(0.0), Variant(-1.0)), varDouble, "0"},
      {"power negative odd", VarPower(Variant(-2.0), Variant(3.0)), varDouble, "-8"},
      {"power negative even", VarPower(Variant(-2.0), Variant(2.0)), varDouble, "4"},
      {"power negative exponent", VarPower(Variant(2.0), Variant(-3.0)), varDouble, "0.125"},
      {"neg int", VarNeg(Variant(int32_t{5})), varInteger, "-5"},
      {"neg int min", VarNeg(Variant(int32_t{INT32_MIN})), varInt64, "2147483648"},
      {"neg text", VarNeg(Variant("2.5")), varDouble, "-2.5"},
      {"and bool", VarAnd(Variant(true), Variant(false)), varBoolean, "False"},
      {"or bool", VarOr(Variant(true), Variant(false)), varBoolean, "True"},
      {"xor bool", VarXor(Variant(true), Variant(true)), varBoolean, "False"},
      {"and bool text", VarAnd(Variant(true), Variant("TRUE")), varBoolean, "True"},
      {"and ints", VarAnd(Variant(int32_t{12}), Variant(int32_t{10})), varInteger, "8"},
      {"or reals", VarOr(Variant(4.0), Variant(1.0)), varInteger, "5"},
      {"xor ints", VarXor(Variant(int32_t{6}), Variant(int32_t{3})), varInteger, "5"},
      {"not bool", VarNot(Variant(false)), varBoolean, "True"},
      {"not int", VarNot(Variant(int32_t{0})), varInteger, "-1"},
      {"not text", VarNot(Variant("true")), varBoolean, "False"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result.VarType(), c.type) << c.name;
    EXPECT_EQ(c.result.AsString(), c.text) << c.name;
  }
}

// Whole powers are exact values, not just values whose text looks whole.
TEST(Variant, WholePowersAreExact) {
  struct Case {
    double a, b, result;
  } cases[] = {{2, 3, 8}, {-2, 3, -8}, {3, 2, 9}, {10, 2, 100}, {10, 15, 1e15}, {9, 0.5, 3}, {-3, 4, 81}};
  for (const Case& c : cases)
    EXPECT_EQ(VarPower(Variant(c.a), Variant(c.b)).AsDouble(), c.result) << c.a << "^" << c.b;
}

TEST(Variant, ArithmeticWithNullGivesNull) {
  Variant n = Variant::Null();
  EXPECT_TRUE(VarAdd(n, Variant(1.0)).IsNull());
  EXPECT_TRUE(VarSub(Variant(1.0), n).IsNull());
  EXPECT_TRUE(VarMul(n, n).IsNull());
  EXPECT_TRUE(VarDiv(n, Variant(0.0)).IsNull());
  EXPECT_TRUE(VarMod(n, Variant(1.0)).IsNull());
  EXPECT_TRUE(VarPower(n, Variant(1.0)).IsNull());
  EXPECT_TRUE(VarNeg(n).IsNull());
  EXPECT_TRUE(VarAnd(n, Variant(true)).IsNull());
  EXPECT_TRUE(VarNot(n).IsNull());
}

TEST(Variant, FailingOperations) {
  auto message = [](auto&& f) {
    try {
      f();
    } catch (const Exception& e) {
      return std::string(e.what());
    }
    return std::string("no failure");
  };
  EXPECT_EQ(message([] { VarDiv(Variant(1.0), Variant(0.0)); }), "Division by zero");
  EXPECT_EQ(message([] { VarMod(Variant(1.0), Variant(0.0)); }), "Division by zero");
  EXPECT_EQ(message([] { VarPower(Variant(-8.0), Variant(1.0 / 3)); }), "OverFlow");
  EXPECT_EQ(message([] { VarAdd(Variant("a"), Variant(2.0)); }),
            "Could not convert variant of type (OleStr) into type (Double)");
  EXPECT_EQ(message([] { VarAdd(Variant::FromObject(nullptr), Variant(2.0)); }),
            "Invalid variant operation");
  EXPECT_EQ(message([] { VarMul(Variant(1e200), Variant(1e200)); }), "Floating point overflow");
  EXPECT_EQ(message([] { VarAdd(Variant(INT64_MAX), Variant(int32_t{1})); }), "Integer overflow");
  EXPECT_EQ(message([] { VarMod(Variant(int32_t{INT32_MIN}), Variant(-1.0)); }), "no failure");
}

TEST(Variant, Comparisons) {
  using R = TVariantRelationship;
  struct Case {
    const char* name;
    Variant a, b;
    R expected;
  } cases[] = {
      {"texts", Variant("abc"), Variant("abd"), R::vrLessThan},
      {"texts case-sensitive", Variant("abc"), Variant("ABC"), R::vrGreaterThan},
      {"texts prefix", Variant("ab"), Variant("abc"), R::vrLessThan},
      {"text vs number", Variant("10"), Variant(9.0), R::vrGreaterThan},
      {"text vs int", Variant("2"), Variant(int32_t{2}), R::vrEqual},
      {"text vs bool", Variant("TRUE"), Variant(true), R::vrEqual},
      {"empty vs empty", Variant(), Variant(), R::vrEqual},
      {"empty vs 0", Variant(), Variant(0.0), R::vrEqual},
      {"empty vs text", Variant(), Variant(""), R::vrEqual},
      {"empty vs text2", Variant(), Variant("a"), R::vrLessThan},
      {"empty vs false", Variant(), Variant(false), R::vrEqual},
      {"null vs null", Variant::Null(), Variant::Null(), R::vrEqual},
      {"null vs number", Variant::Null(), Variant(-1e300), R::vrLessThan},
      {"number vs null", Variant(int32_t{0}), Variant::Null(), R::vrGreaterThan},
      {"null vs empty", Variant::Null(), Variant(), R::vrLessThan},
      {"int vs real", Variant(int32_t{2}), Variant(2.5), R::vrLessThan},
      {"int64 exact", Variant(int64_t{9007199254740993}), Variant(int64_t{9007199254740992}),
       R::vrGreaterThan},
      {"date vs text", Variant::FromDate(*platform::TryEncodeDate(2024, 3, 5)),
       Variant("2024-3-5"), R::vrEqual},
      {"byte texts", Variant::FromAnsi("\xB0"), Variant::FromAnsi("\xB1"), R::vrLessThan},
      {"byte text vs text", Variant::FromAnsi(kZhong), Variant("中"), R::vrEqual},
      {"utf16 order", Variant("\xF0\x9F\x98\x80"), Variant("\xEF\xBC\x81"), R::vrLessThan},
  };
  for (const auto& c : cases) EXPECT_EQ(VarCompare(c.a, c.b), c.expected) << c.name;
  EXPECT_THROW(VarCompare(Variant("abc"), Variant(1.0)), EConvertError);
  EXPECT_THROW(VarCompare(Variant::FromObject(nullptr), Variant(1.0)), EVariantError);
}

TEST(Variant, ObjectSlotCountsReferences) {
  int freed = 0;
  auto* obj = new CountedObject(&freed);
  {
    Variant a = Variant::FromObject(obj);
    EXPECT_EQ(a.AsObject(), obj);
    EXPECT_EQ(a.VarType(), varDispatch);
    Variant b = a;
    Variant c = std::move(b);
    EXPECT_TRUE(b.IsEmpty());
    a.Clear();
    EXPECT_EQ(freed, 0);
    c = Variant(int32_t{1});
    EXPECT_EQ(freed, 1);
  }
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(Variant(int32_t{1}).AsObject(), nullptr);
}

TEST(Variant, Arrays) {
  Variant a = Variant::CreateArray(1, 3, varVariant);
  EXPECT_EQ(a.ArrayLowBound(), 1);
  EXPECT_EQ(a.ArrayHighBound(), 3);
  a.SetElement(2, Variant("x"));
  Variant copy = a;
  copy.SetElement(2, Variant("y"));
  EXPECT_EQ(a.GetElement(2).AsString(), "x");
  EXPECT_EQ(copy.GetElement(2).AsString(), "y");
  EXPECT_TRUE(a.GetElement(1).IsEmpty());
  EXPECT_THROW(a.GetElement(0), EVariantError);
  EXPECT_THROW(a.GetElement(4), EVariantError);

  Variant bytes = Variant::FromBytes({1, 2, 255});
  EXPECT_EQ(bytes.ArrayHighBound(), 2);
  EXPECT_EQ(bytes.GetElement(2).AsInteger(), 255);
  EXPECT_EQ(bytes.GetElement(2).VarType(), varByte);
  EXPECT_THROW(bytes.SetElement(0, Variant(int32_t{256})), EConvertError);
  EXPECT_EQ(bytes.ArrayBytes(), (std::vector<uint8_t>{1, 2, 255}));
  EXPECT_EQ(Variant::FromBytes({}).ArrayHighBound(), -1);
  EXPECT_THROW(Variant::CreateArray(0, 1, varInteger), EVariantError);
  EXPECT_THROW(Variant(1.0).ArrayLowBound(), EVariantError);
}

TEST(Variant, AsType) {
  EXPECT_EQ(VarAsType(Variant("42"), varInteger).VarType(), varInteger);
  EXPECT_EQ(VarAsType(Variant("42"), varInteger).AsInteger(), 42);
  EXPECT_EQ(VarAsType(Variant(int32_t{300}), varSmallint).AsInteger(), 300);
  EXPECT_THROW(VarAsType(Variant(int32_t{300}), varByte), EConvertError);
  EXPECT_EQ(VarAsType(Variant(2.5), varOleStr).AsString(), "2.5");
  EXPECT_EQ(VarAsType(Variant("中"), varString).TextRef(), kZhong);
  EXPECT_EQ(VarAsType(Variant(1.25), varCurrency).AsCurrencyUnits(), 12500);
  EXPECT_TRUE(VarAsType(Variant("x"), varNull).IsNull());
}

}  // namespace
