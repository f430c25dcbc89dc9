#include <gtest/gtest.h>

#include "testsupport/CommaLocale.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/Streams.h"
#include "TestStreams.h"
#include "platform/objects/Variant.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

std::string Stored(const Variant& v) {
  TMemoryStream s;
  StreamWriteVariant(s, v);
  return std::string(s.View());
}

Variant ReadBack(const std::string& stored, Variant target = Variant()) {
  TReadOnlyMemoryStream s(stored);
  StreamReadVariant(s, target);
  EXPECT_EQ(s.Position(), static_cast<int64_t>(stored.size()));
  return target;
}

// The UTF-16 form of an ASCII text with its zero unit.
std::string Units(std::string_view ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out + std::string(2, '\0');
}

}  // namespace

TEST(VariantForm, ExamplesAreByteExact) {
  EXPECT_EQ(Stored(Variant()), Bytes({0, 0}));
  EXPECT_EQ(Stored(Variant(int32_t{5})), Bytes({3, 0, 1, 0, 0, 0, 0x35, 0, 0, 0}));
  EXPECT_EQ(Stored(Variant(true)), Bytes({11, 0, 4, 0, 0, 0}) + Units("TRUE"));
  EXPECT_EQ(Stored(Variant("")), Bytes({8, 0, 0, 0, 0, 0}));  // no text, no zero unit
  EXPECT_EQ(Stored(Variant("价")), Bytes({8, 0, 1, 0, 0, 0, 0xF7, 0x4E, 0, 0}));
  EXPECT_EQ(Stored(Variant::FromAnsi("\xBC\xDB")), Bytes({0, 1, 1, 0, 0, 0, 0xF7, 0x4E, 0, 0}));
}

TEST(VariantForm, EachTypeReadsBackByTheTable) {
  TCommaLocale comma;  // reals and dates must not follow the locale
  struct Case {
    Variant value;
    TVarType readType;
    std::string readText;
  };
  const Case cases[] = {
      {Variant::FromSmallint(-7), varInt64, "-7"},
      {Variant(int32_t{5}), varInt64, "5"},
      {Variant::FromShortInt(-3), varInt64, "-3"},
      {Variant::FromLongWord(4000000000u), varInt64, "4000000000"},
      {Variant(int64_t{-9000000000}), varInt64, "-9000000000"},
      {Variant::FromByte(200), varInteger, "200"},
      {Variant::FromWord(65535), varInteger, "65535"},
      {Variant(0.1 + 0.2), varDouble, "0.3"},
      {Variant::FromSingle(2.5f), varDouble, "2.5"},
      {Variant::FromCurrencyUnits(125000), varDouble, "12.5"},
      {Variant::FromDate(45356.33830), varDate, "2024-3-5 08:07:09"},
      {Variant::FromDate(45356), varDate, "2024-3-5"},
      {Variant(true), varBoolean, "True"},
      {Variant(false), varBoolean, "False"},
      {Variant("工程 text"), varOleStr, "工程 text"},
      {Variant::FromAnsi("\xB9\xA4"), varOleStr, "工"},
      {Variant::Null(), varOleStr, ""},
  };
  for (const Case& c : cases) {
    Variant back = ReadBack(Stored(c.value));
    EXPECT_EQ(back.VarType(), c.readType) << c.readText;
    EXPECT_EQ(back.AsString(), c.readText);
  }
  if (comma.Active()) {
    // The stored text of a real keeps "." under a comma locale.
    EXPECT_EQ(Stored(Variant(2.5)), Bytes({5, 0, 3, 0, 0, 0}) + Units("2.5"));
  }
}

TEST(VariantForm, BadTextsReadAsZeroAndTypeZeroLeavesTheTarget) {
  auto stored = [](int type, std::string_view text) {
    std::string out = Bytes({type & 0xFF, type >> 8});
    int32_t n = static_cast<int32_t>(text.size());
    out.append(reinterpret_cast<const char*>(&n), 4);
    return out + (text.empty() ? std::string() : Units(text));
  };
  Variant v = ReadBack(stored(3, "abc"));
  EXPECT_EQ(v.VarType(), varInt64);
  EXPECT_EQ(v.AsInt64(), 0);
  EXPECT_EQ(ReadBack(stored(5, "1,5")).AsDouble(), 0.0);
  EXPECT_EQ(ReadBack(stored(7, "not a date")).AsDateTime(), 0.0);
  EXPECT_EQ(ReadBack(stored(18, "70000")).AsInteger(), 70000);
  EXPECT_EQ(ReadBack(stored(17, "99999999999")).AsInteger(), 0);
  EXPECT_TRUE(ReadBack(stored(11, "t")).AsBoolean());
  EXPECT_TRUE(ReadBack(stored(11, "TRUE")).AsBoolean());
  EXPECT_FALSE(ReadBack(stored(11, "yes")).AsBoolean());
  Variant unknown = ReadBack(stored(99, "x"));
  EXPECT_EQ(unknown.VarType(), varOleStr);
  EXPECT_EQ(unknown.AsString(), "x");

  Variant kept = ReadBack(Bytes({0, 0}), Variant("kept"));
  EXPECT_EQ(kept.AsString(), "kept");
}

TEST(VariantForm, BooleanTrueFromChineseYes) {
  std::string out = Bytes({11, 0, 1, 0, 0, 0, 0x2F, 0x66, 0, 0});  // 是
  EXPECT_TRUE(ReadBack(out).AsBoolean());
}

TEST(VariantForm, TruncatedAndBogusCountsAreReadErrors) {
  std::string stored = Stored(Variant("some text"));
  for (size_t cut = 0; cut < stored.size(); ++cut) {
    for (bool chunked : {false, true}) {
      TReadOnlyMemoryStream direct(stored.data(), cut);
      TChunkedStream slow(stored.substr(0, cut), 3);
      TStream& s = chunked ? static_cast<TStream&>(slow) : direct;
      Variant v("kept");
      EXPECT_THROW(StreamReadVariant(s, v), EReadError) << cut;
      EXPECT_EQ(v.AsString(), "kept");
    }
  }
  std::string bogus = Bytes({8, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0});
  TReadOnlyMemoryStream s(bogus);
  Variant v;
  EXPECT_THROW(StreamReadVariant(s, v), EReadError);
  std::string negative = Bytes({8, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  TReadOnlyMemoryStream n(negative);
  EXPECT_THROW(StreamReadVariant(n, v), EReadError);
}
