#include "base/core/crypto/Blowfish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "base/core/streams/FileStream.h"
#include "testsupport/TestFolders.h"

namespace fs = std::filesystem;

namespace {

std::string FromHex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// The published vectors give a block as one big-endian 64-bit number (left half first); the
// cipher reads the two halves as little-endian words, so each half's bytes are reversed.
std::string BlockBytes(std::string_view hex) {
  std::string b = FromHex(hex);
  std::reverse(b.begin(), b.begin() + 4);
  std::reverse(b.begin() + 4, b.end());
  return b;
}

std::unique_ptr<TBlowfish> Keyed(std::string_view key) {
  auto bf = std::make_unique<TBlowfish>();
  EXPECT_TRUE(bf->SetKey(key));
  return bf;
}

struct Vector {
  const char* Key;
  const char* Plain;
  const char* Cipher;
};

// From the published Blowfish test set (keys as bytes, blocks as big-endian numbers).
const Vector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    // keys of 1, 2, 3 and 24 bytes
    {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
    {"F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6"},
    {"F0E1D2", "FEDCBA9876543210", "E9C2B70A1BC65CF3"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210",
     "05044B62FA52D080"},
};

}  // namespace

TEST(Blowfish, MatchesThePublishedVectorsInItsByteOrder) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.Key);
    auto bf = Keyed(FromHex(v.Key));
    std::string block = BlockBytes(v.Plain);
    bf->EnCodeBuffer(block.data(), block.size());
    EXPECT_EQ(block, BlockBytes(v.Cipher));
    bf->DeCodeBuffer(block.data(), block.size());
    EXPECT_EQ(block, BlockBytes(v.Plain));
  }
}

TEST(Blowfish, MatchesTheTextKeyVectors) {
  struct TextVector {
    const char* Key;
    uint32_t L, R, CL, CR;
  } vectors[] = {
      {"abcdefghijklmnopqrstuvwxyz", 0x424C4F57, 0x46495348, 0x324ED0FE, 0xF413A203},
      {"Who is John Galt?", 0xFEDCBA98, 0x76543210, 0xCC91732B, 0x8022F684},
  };
  for (const auto& v : vectors) {
    auto bf = Keyed(v.Key);
    uint32_t l = v.L, r = v.R;
    bf->EncryptBlock(l, r);
    EXPECT_EQ(l, v.CL);
    EXPECT_EQ(r, v.CR);
    bf->DecryptBlock(l, r);
    EXPECT_EQ(l, v.L);
    EXPECT_EQ(r, v.R);
  }
}

TEST(Blowfish, LeavesThePlainTailOfAPartialBlock) {
  auto bf = Keyed("secret");
  std::string plain = "0123456789abcdefXYZ";  // two blocks and 3 bytes
  std::string data = plain;
  bf->EnCodeBuffer(data.data(), data.size());
  EXPECT_NE(data.substr(0, 8), plain.substr(0, 8));
  EXPECT_NE(data.substr(8, 8), plain.substr(8, 8));
  EXPECT_EQ(data.substr(16), "XYZ");
  bf->DeCodeBuffer(data.data(), data.size());
  EXPECT_EQ(data, plain);

  std::string shortText = "abcdefg";  // below one block: untouched
  bf->EnCodeBuffer(shortText.data(), shortText.size());
  EXPECT_EQ(shortText, "abcdefg");
}

TEST(Blowfish, ElectronicCodebookEnciphersEqualBlocksAlike) {
  auto bf = Keyed("k");
  std::string data(16, 'A');
  bf->ECBEncrypt(data.data(), data.size());
  EXPECT_EQ(data.substr(0, 8), data.substr(8, 8));
}

TEST(Blowfish, ChainedModeRoundTripsAndCarriesTheChainingValue) {
  auto bf = Keyed("chain key");
  std::string plain(24, 'A');
  std::string data = plain;
  uint32_t r = 0x01234567, l = 0x89ABCDEF;
  bf->CBCEncrypt(data.data(), data.size(), r, l);
  EXPECT_NE(data.substr(0, 8), data.substr(8, 8));  // chaining hides equal blocks
  // The chaining value is now the last cipher block.
  uint32_t lastL, lastR;
  std::memcpy(&lastL, data.data() + 16, 4);
  std::memcpy(&lastR, data.data() + 20, 4);
  EXPECT_EQ(l, lastL);
  EXPECT_EQ(r, lastR);

  uint32_t dr = 0x01234567, dl = 0x89ABCDEF;
  bf->CBCDecrypt(data.data(), 16, dr, dl);  // in two calls: the value carries over
  bf->CBCDecrypt(data.data() + 16, 8, dr, dl);
  EXPECT_EQ(data, plain);
}

TEST(Blowfish, RecognisesWeakAndEmptyKeys) {
  TBlowfish bf;
  // This key leaves two equal entries in an S-box (found by searching short keys).
  EXPECT_FALSE(bf.SetKey(FromHex("12ABEA81")));
  EXPECT_FALSE(bf.InitSucessed());
  EXPECT_TRUE(bf.SetKey("an ordinary key"));
  EXPECT_TRUE(bf.InitSucessed());
  EXPECT_TRUE(bf.SetKey(std::string(300, 'x')));  // long keys are cut by the schedule
  // The empty key prepares nothing; the cipher still works on the initial boxes.
  auto empty = TEncryptBase::CreateKey(TBlowfish::StaticClass(), "");
  EXPECT_FALSE(empty->InitSucessed());
  std::string data(8, 'z');
  empty->EnCodeBuffer(data.data(), data.size());
  empty->DeCodeBuffer(data.data(), data.size());
  EXPECT_EQ(data, std::string(8, 'z'));
}

namespace {
// Counts the key preparations SetKey asks for.
class TCountingBlowfish : public TBlowfish {
public:
  int Preparations = 0;

protected:
  bool InitKey(std::string_view key) override {
    ++Preparations;
    return TBlowfish::InitKey(key);
  }
};
}  // namespace

TEST(EncryptBase, SetKeyPreparesOnlyForANewKey) {
  TCountingBlowfish bf;
  EXPECT_EQ(bf.LastKey(), "");
  EXPECT_TRUE(bf.SetKey("one"));
  EXPECT_TRUE(bf.SetKey("one"));
  EXPECT_EQ(bf.Preparations, 1);
  std::string a = bf.EnCodeStr("12345678");
  EXPECT_TRUE(bf.SetKey("two"));
  EXPECT_EQ(bf.Preparations, 2);
  EXPECT_EQ(bf.LastKey(), "two");
  EXPECT_NE(bf.EnCodeStr("12345678"), a);

  // CreateKey prepares the key without remembering it.
  auto other = TEncryptBase::CreateKey(TBlowfish::StaticClass(), "one");
  EXPECT_TRUE(other->InitSucessed());
  EXPECT_EQ(other->LastKey(), "");
  EXPECT_EQ(other->EnCodeStr("12345678"), a);
}

TEST(EncryptBase, StringFormsPadWithBlanks) {
  auto bf = Keyed("pad");
  std::string enc = bf->EnCodeStr("hello");
  ASSERT_EQ(enc.size(), 8u);
  EXPECT_EQ(bf->DeCodeStr(enc), "hello   ");
  EXPECT_EQ(bf->EnCodeStr(""), "");
  // DeCodeStr pads its input to a block before deciphering.
  std::string five = "abcde";
  std::string padded = "abcde   ";
  bf->DeCodeBuffer(padded.data(), padded.size());
  EXPECT_EQ(bf->DeCodeStr(five), padded);
  EXPECT_EQ(bf->BufSize(), 8);
  EXPECT_EQ(bf->TypeID(), 2);
}

TEST(EncryptBase, CreateKeyRefusesAnAbstractClass) {
  EXPECT_THROW(TEncryptBase::CreateKey(TEncryptBase::StaticClass(), "k"), Exception);
}

class EncipheredFileTest : public ::testing::Test {
protected:
  std::string Path(const std::string& name) const { return FDir / name; }
  static std::string Contents(const std::string& path) { return testing_support::ReadTextFile(path); }
  static void Put(const std::string& path, const std::string& bytes) {
    testing_support::WriteTextFile(path, bytes);
  }
  testing_support::TempFolder FDir;
};

TEST_F(EncipheredFileTest, RoundTripsFilesOfEverySizeWithAnExactHead) {
  auto bf = Keyed("file key");
  for (size_t size : {size_t{0}, size_t{1}, size_t{8}, size_t{13}, size_t{65536}, size_t{65541},
                      size_t{200000}}) {
    SCOPED_TRACE(size);
    std::string plain(size, '\0');
    for (size_t i = 0; i < size; ++i) plain[i] = static_cast<char>(i * 131 + 7);
    Put(Path("plain"), plain);
    bf->EnCodeFile(Path("plain"), Path("enc"));
    std::string enc = Contents(Path("enc"));
    ASSERT_GE(enc.size(), 16u);
    EXPECT_EQ(enc.substr(0, 16),
              std::string("V\0Q\0W\0Z\0\x02\0\0\0", 12) +
                  std::string(reinterpret_cast<const char*>(&size), 4));
    size_t chunks = size / 65536, rest = size % 65536;
    EXPECT_EQ(enc.size(), 16 + chunks * 65536 + (rest + 7) / 8 * 8);
    if (size >= 8) {
      EXPECT_NE(enc.substr(16, 8), plain.substr(0, 8));
    }

    bf->DeCodeFile(Path("enc"), Path("back"));
    EXPECT_EQ(Contents(Path("back")), plain);
  }
}

TEST_F(EncipheredFileTest, RefusesForeignFilesAndWritesNothing) {
  auto bf = Keyed("file key");
  Put(Path("plain"), "some plain bytes");
  bf->EnCodeFile(Path("plain"), Path("enc"));
  const std::string good = Contents(Path("enc"));
  Put(Path("back"), "previous");

  auto expectRefused = [&](const std::string& bytes) {
    Put(Path("bad"), bytes);
    try {
      bf->DeCodeFile(Path("bad"), Path("back"));
      ADD_FAILURE() << "accepted";
    } catch (const EEncryptFileError& e) {
      EXPECT_STREQ(e.what(), "错误的加密文件");
    }
    EXPECT_EQ(Contents(Path("back")), "previous");
  };
  std::string wrongMagic = good;
  wrongMagic[0] = 'W';
  expectRefused(wrongMagic);
  std::string wrongType = good;
  wrongType[8] = 3;
  expectRefused(wrongType);
  std::string reserved = good;
  reserved[10] = 1;
  expectRefused(reserved);
  std::string negative = good;
  negative[15] = '\x80';
  expectRefused(negative);
  std::string tooLong = good;
  tooLong[12] = 100;  // claims more bytes than the file holds
  expectRefused(tooLong);
  expectRefused(good.substr(0, 20));  // truncated body
  expectRefused(good.substr(0, 10));  // truncated head
  expectRefused("");

  EXPECT_THROW(bf->DeCodeFile(Path("missing"), Path("back")), EFOpenError);
  EXPECT_THROW(bf->EnCodeFile(Path("missing"), Path("enc2")), EFOpenError);
  EXPECT_FALSE(fs::exists(Path("enc2")));
}

TEST_F(EncipheredFileTest, AnotherKeyDecodesToOtherBytesWithoutFailing) {
  auto bf = Keyed("file key");
  Put(Path("plain"), "0123456789abcdef0123");
  bf->EnCodeFile(Path("plain"), Path("enc"));
  auto other = Keyed("other key");
  other->DeCodeFile(Path("enc"), Path("back"));
  std::string back = Contents(Path("back"));
  EXPECT_EQ(back.size(), 20u);
  EXPECT_NE(back, "0123456789abcdef0123");
}
