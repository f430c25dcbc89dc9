#include "base/core/crypto/EnDataPacket.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "testsupport/ExceptionText.h"
#include "base/core/crypto/Blowfish.h"
#include "platform/text/CodePage.h"
#include "base/core/crypto/MimeEx.h"
#include "TestRecords.h"
#include "TestStreams.h"

namespace {

// Makes Blowfish the cipher of encode type 1 (as the program body does at start-up) for the
// lifetime of the guard.
class TCipherClassGuard {
public:
  explicit TCipherClassGuard(const TClassInfo* cls = &TBlowfish::StaticClass())
      : FSaved(EnDataCipherClass) {
    EnDataCipherClass = cls;
  }
  ~TCipherClassGuard() { EnDataCipherClass = FSaved; }

private:
  const TClassInfo* FSaved;
};

class EnDataPacketTest : public ::testing::Test {
protected:
  TCipherClassGuard FCipherClass;
};

// The bytes of a text form.
std::string MimeBytes(std::string_view text) { return DecodeMimeExStr(text); }

// Independent checks: Blowfish over the whole blocks and zlib's own inflater.
std::string Decipher(std::string bytes, std::string_view key) {
  TBlowfish bf;
  bf.SetKey(platform::Utf8ToCp936(key));
  bf.ECBDecrypt(bytes.data(), bytes.size());
  return bytes;
}
std::string Inflate(const std::string& z, size_t expected) {
  std::string out(expected, '\0');
  uLongf n = expected;
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &n,
                       reinterpret_cast<const Bytef*>(z.data()), z.size()),
            Z_OK);
  out.resize(n);
  return out;
}
// The counted narrow string form of `data`.
std::string CountedData(std::string_view data) {
  TMemoryStream s;
  StreamWriteAnsiStr(s, data);
  return std::string(s.View());
}


}  // namespace

TEST_F(EnDataPacketTest, DataStringWithoutKeyIsTheHeadAndTheCountedText) {
  std::string text = EnCodeDataStr("", "0123456789", false);
  std::string bytes = MimeBytes(text);
  ASSERT_EQ(bytes.size(), 8u + 13u);
  EXPECT_EQ(bytes.substr(0, 8), std::string(8, '\0'));
  EXPECT_EQ(bytes.substr(8), std::string("\x0A\x00" "0123456789\x00", 13));
  EXPECT_EQ(text, EncodeMimeExStr(bytes));
  EXPECT_EQ(DeCodeDataStr("", text), "0123456789");
}

TEST_F(EnDataPacketTest, DataStringWithKeyEnciphersTheWholeBlocksOfTheBody) {
  std::string bytes = MimeBytes(EnCodeDataStr("密钥", "0123456789", false));
  ASSERT_EQ(bytes.size(), 21u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8));
  std::string plainBody("\x0A\x00" "0123456789\x00", 13);
  EXPECT_NE(bytes.substr(8, 8), plainBody.substr(0, 8));
  EXPECT_EQ(bytes.substr(16), plainBody.substr(8));  // the last 5 bytes travel plain
  EXPECT_EQ(Decipher(bytes.substr(8), "密钥"), plainBody);
}

TEST_F(EnDataPacketTest, CompressesOnlyLongDataWhenAsked) {
  struct Case {
    size_t Size;
    bool Compress;
    bool Compressed;
  } cases[] = {{1000, true, false}, {1024, true, false}, {1025, true, true},
               {2000, true, true},  {2000, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Size);
    std::string data(c.Size, 'x');
    std::string bytes = MimeBytes(EnCodeDataStr("", data, c.Compress));
    EXPECT_EQ(bytes[2], c.Compressed ? 1 : 0);
    if (c.Compressed) {
      EXPECT_EQ(Inflate(bytes.substr(8), c.Size + 8), CountedData(data));
    } else {
      EXPECT_EQ(bytes.substr(8), CountedData(data));
    }
  }
}

TEST_F(EnDataPacketTest, CompressesFirstThenEnciphers) {
  std::string data(3000, 'q');
  std::string bytes = MimeBytes(EnCodeDataStr("key", data, true));
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x01\x00\x01\x00", 4));
  EXPECT_EQ(Inflate(Decipher(bytes.substr(8), "key"), 4000), CountedData(data));
}

TEST_F(EnDataPacketTest, DataStringsRoundTripWithAndWithoutKeyAndCompression) {
  std::string binary;
  for (int i = 0; i < 5000; ++i) binary.push_back(static_cast<char>(i * 7919 % 251));
  for (const char* key : {"", "k", "密钥", "a longer key of many bytes"})
    for (size_t size : {1, 7, 8, 10, 1025, 5000})
      for (bool compress : {false, true}) {
        SCOPED_TRACE(std::string(key) + " " + std::to_string(size) + " " + std::to_string(compress));
        std::string data = binary.substr(0, size);
        EXPECT_EQ(DeCodeDataStr(key, EnCodeDataStr(key, data, compress)), data);
      }
  EXPECT_EQ(EnCodeDataStr("k", "", true), "");
  EXPECT_EQ(DeCodeDataStr("k", ""), "");
}

TEST_F(EnDataPacketTest, AWrongKeyOrDamagedTextFailsCleanly) {
  const std::string data(1500, 'd');
  for (bool compress : {false, true}) {
    const std::string text = EnCodeDataStr("right", data, compress);
    int failures = 0;
    for (int i = 0; i < 200; ++i) {
      try {
        EXPECT_NE(DeCodeDataStr("wrong" + std::to_string(i), text), data);
      } catch (const Exception&) {
        ++failures;
      }
    }
    EXPECT_GT(failures, 0);
    // Every cut of the text fails or, when only fill characters were cut, reads the data.
    for (size_t n = 0; n < text.size(); n += 7) {
      try {
        EXPECT_EQ(DeCodeDataStr("right", text.substr(0, n)), n == 0 ? "" : data);
      } catch (const Exception&) {
      }
    }
  }
  EXPECT_THROW(DeCodeDataStr("", "!!"), EReadError);
}

TEST_F(EnDataPacketTest, WithoutACipherClassTheBodyStaysPlain) {
  TCipherClassGuard none(nullptr);
  std::string bytes = MimeBytes(EnCodeDataStr("key", "0123456789", false));
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes.substr(8), CountedData("0123456789"));
}

TEST_F(EnDataPacketTest, StreamFormPatchesTheSizeAndEnciphersTheBody) {
  TEnDataContainer c;
  c.SetDataClass(&TTestItem::StaticClass());
  auto* item = static_cast<TTestItem*>(c.Data());
  item->SetID(7);
  item->FName = std::string(2000, 'n');
  item->FValue = 2.5;
  c.SetEnCodeKey("key");
  c.SetEnCodeType(1);
  c.SetCompressType(1);

  TMemoryStream s;
  s.WriteBuffer("pre", 3);
  c.SaveToStreamEnCode(s, false);
  EXPECT_EQ(c.Head().DataSize, s.Size() - 3 - 8);
  int32_t stored = 0;
  std::memcpy(&stored, s.Memory() + 3 + 4, 4);
  EXPECT_EQ(stored, c.Head().DataSize);
  std::string body(s.View().substr(11));
  TMemoryStream expected;
  item->SaveToStream(expected);
  EXPECT_EQ(Inflate(Decipher(body, "key"), 4000), expected.View());

  // A target that is no memory stream gets the same bytes.
  TChunkedStream chunked;
  c.SaveToStreamEnCode(chunked, false);
  EXPECT_EQ(chunked.Bytes(), s.View().substr(3));

  TEnDataContainer back;
  back.SetDataClass(&TTestItem::StaticClass());
  back.SetEnCodeKey("key");
  s.SetPosition(3);
  back.LoadFromStreamEnCode(s, false);
  auto* got = static_cast<TTestItem*>(back.Data());
  EXPECT_EQ(got->ID(), 7);
  EXPECT_EQ(got->FName, item->FName);
  EXPECT_EQ(got->FValue, 2.5);
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_EQ(back.CompressType(), 1);
}

TEST_F(EnDataPacketTest, PlainStreamFormKeepsTheOldSizeInTheHead) {
  TEnDataContainer c;
  c.SetDataStr("abc");
  c.SetHead(TPacketHead{0, 0, 99});
  TMemoryStream s;
  c.SaveToStreamEnCode(s, false);
  EXPECT_EQ(s.View(), std::string("\0\0\0\0\x63\0\0\0", 8) + CountedData("abc"));
  EXPECT_EQ(c.Head().DataSize, static_cast<int32_t>(CountedData("abc").size()));
  TEnDataContainer back;
  s.SetPosition(0);
  back.LoadFromStreamEnCode(s, false);
  EXPECT_EQ(back.DataStr(), "abc");
}

TEST_F(EnDataPacketTest, RefusesACompressedBodyOfAnotherSize) {
  TEnDataContainer c;
  c.SetDataStr(std::string(3000, 'z'));
  c.SetCompressType(1);
  TMemoryStream s;
  c.SaveToStreamEnCode(s, false);
  std::string good(s.View());
  for (int32_t delta : {-1, 1, 1000000}) {
    std::string bad = good;
    int32_t size = c.Head().DataSize + delta;
    std::memcpy(bad.data() + 4, &size, 4);
    TReadOnlyMemoryStream in(bad);
    TEnDataContainer back;
    EXPECT_EQ(MessageOf([&] { back.LoadFromStreamEnCode(in, false); }), "Decompress Size Error");
  }
  // Enciphered: a negative size is refused before anything is read or allocated.
  std::string negative = good;
  negative[0] = 1;
  negative[7] = '\x80';
  TReadOnlyMemoryStream in(negative);
  TEnDataContainer back;
  back.SetEnCodeKey("k");
  EXPECT_EQ(MessageOf([&] { back.LoadFromStreamEnCode(in, false); }), "Decompress Size Error");
  // A body cut short raises the stream's read error.
  TReadOnlyMemoryStream shortIn(std::string_view(good).substr(0, good.size() - 10));
  back.SetEnCodeKey("");
  EXPECT_THROW(back.LoadFromStreamEnCode(shortIn, false), EStreamError);
}

TEST_F(EnDataPacketTest, XmlTextFormsRoundTrip) {
  TEnDataContainer c;
  c.SetDataClass(&TTestItem::StaticClass());
  auto* item = static_cast<TTestItem*>(c.Data());
  item->FName = "工程";
  item->FValue = 1.5;
  for (uint16_t compress : {0, 1})
    for (const char* key : {"", "xml key"}) {
      c.SetCompressType(compress);
      c.SetEnCodeType(*key ? 1 : 0);
      c.SetEnCodeKey(key);
      std::string text = c.EnCodeStrXML();
      TEnDataContainer back;
      back.SetDataClass(&TTestItem::StaticClass());
      back.SetEnCodeKey(key);
      back.SetEnCodeStrXML(text);
      auto* got = static_cast<TTestItem*>(back.Data());
      EXPECT_EQ(got->FName, "工程");
      EXPECT_EQ(got->FValue, 1.5);
    }
  // Without an inner record the container's XML is one element "DataStr".
  TEnDataContainer plain;
  plain.SetDataStr(platform::Utf8ToCp936("文字"));
  EXPECT_NE(plain.XMLText().find("<DataStr>文字</DataStr>"), std::string::npos);
  TEnDataContainer back;
  back.SetEnCodeStrXML(plain.EnCodeStrXML());
  EXPECT_EQ(back.DataStr(), platform::Utf8ToCp936("文字"));
}

TEST_F(EnDataPacketTest, BuiltStreamIsDecodedInPlaceOrFromACopy) {
  TEnDataContainer c;
  c.SetEnCodeKey("own");
  c.SetEnCodeType(1);
  c.SetDataStr("some narrow data");
  TMemoryStream copy;
  copy.LoadFromStream(c.EnCodeStream());
  c.SetDataStr("changed");
  c.SetEnCodeStream(c.EnCodeStream());  // its own stream, deciphered in place
  EXPECT_EQ(c.DataStr(), "changed");
  c.SetEnCodeStream(copy);
  EXPECT_EQ(c.DataStr(), "some narrow data");
  EXPECT_EQ(copy.View(), c.EnCodeStream().View());  // the copy was not touched
}

TEST_F(EnDataPacketTest, CipherChoiceAndDefaultCipher) {
  TEnDataContainer c;
  c.SetDataStr("0123456789abcdef");
  c.SetEnCodeKey("first");
  c.CreateDefaultCliper();
  EXPECT_EQ(c.EnCodeType(), 1);
  ASSERT_NE(c.Cliper(), nullptr);
  EXPECT_TRUE(c.EnCoded());
  std::string withDefault = MimeBytes(c.EnCodeStr());
  EXPECT_EQ(Decipher(withDefault.substr(8), "first").substr(0, 16), CountedData("0123456789abcdef").substr(0, 16));

  // Writing the key re-keys the cipher in use.
  c.SetEnCodeKey("second");
  std::string rekeyed = MimeBytes(c.EnCodeStr());
  EXPECT_EQ(rekeyed, MimeBytes(EnCodeDataStr("second", "0123456789abcdef", false)));

  // An outside cipher is used as it is keyed.
  TBlowfish outside;
  outside.SetKey("outside");
  c.SetCliper(&outside);
  EXPECT_EQ(Decipher(MimeBytes(c.EnCodeStr()).substr(8), "outside").substr(0, 16),
            CountedData("0123456789abcdef").substr(0, 16));

  // Without a key nothing is enciphered, whatever the type says.
  c.SetEnCodeKey("");
  EXPECT_FALSE(c.EnCoded());
  EXPECT_EQ(MimeBytes(c.EnCodeStr()).substr(8), CountedData("0123456789abcdef"));
}

TEST_F(EnDataPacketTest, AssignClearAndClearAll) {
  TEnDataContainer a;
  a.SetDataStr("text");
  a.SetUTag("tag");
  a.SetEnCodeKey("k");
  a.SetHead(TPacketHead{1, 1, 5});
  a.SetID(3);
  TEnDataContainer b;
  b.AssignFrom(&a);
  EXPECT_EQ(b.DataStr(), "text");
  EXPECT_EQ(b.UTag(), "tag");
  EXPECT_EQ(b.EnCodeKey(), "k");
  EXPECT_EQ(b.Head().DataSize, 5);
  EXPECT_EQ(b.ID(), 3);

  // Into a container with an inner record: from the source's inner record, or the source.
  TEnDataContainer withItem;
  withItem.SetDataClass(&TTestItem::StaticClass());
  TTestItem item(9, "nine");
  withItem.AssignFrom(&item);
  EXPECT_EQ(static_cast<TTestItem*>(withItem.Data())->FName, "nine");
  TEnDataContainer other;
  other.SetDataClass(&TTestItem::StaticClass());
  other.AssignFrom(&withItem);
  EXPECT_EQ(static_cast<TTestItem*>(other.Data())->FName, "nine");

  other.Clear();
  EXPECT_EQ(static_cast<TTestItem*>(other.Data())->FName, "");
  b.Clear();
  EXPECT_EQ(b.DataStr(), "text");  // kept
  EXPECT_EQ(b.ID(), 0);
  b.ClearAll();
  EXPECT_EQ(b.UTag(), "");
  EXPECT_EQ(b.EnCodeKey(), "");
  EXPECT_EQ(b.Head().EnCodeType, 0);
  EXPECT_EQ(b.Head().DataSize, 0);

  // An outside inner record.
  TTestItem outside(1, "outside");
  other.SetData(&outside);
  TMemoryStream s;
  other.SaveToStream(s);
  TMemoryStream expected;
  outside.SaveToStream(expected);
  EXPECT_EQ(s.View(), expected.View());
  other.SetDataClass(nullptr);
  EXPECT_EQ(other.Data(), nullptr);
}
