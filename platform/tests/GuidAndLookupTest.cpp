#include "platform/files/FileLookup.h"
#include "platform/objects/Guid.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>

using namespace platform;
namespace fs = std::filesystem;

TEST(Guid, TextAndByteFormsRoundTrip) {
  auto g = StringToGuid("{00112233-4455-6677-8899-AABBCCDDEEFF}");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->D1, 0x00112233u);
  auto bytes = GuidToBytes(*g);
  EXPECT_EQ(bytes[0], 0x33);  // D1 little-endian
  EXPECT_EQ(bytes[8], 0x88);
  EXPECT_EQ(GuidFromBytes(bytes.data()), *g);
  EXPECT_EQ(GuidToString(*g), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
  EXPECT_EQ(GuidToString(*g, false), "00112233-4455-6677-8899-AABBCCDDEEFF");
  EXPECT_EQ(StringToGuid("00112233-4455-6677-8899-aabbccddeeff"), g);
  EXPECT_FALSE(StringToGuid("{00112233-4455-6677-8899-AABBCCDDEEF}"));
  EXPECT_FALSE(StringToGuid("{00112233+4455-6677-8899-AABBCCDDEEFF}"));
}

TEST(Guid, NewGuidsAreVersion4AndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    TGUID g = NewGuid();
    EXPECT_EQ(g.D3 >> 12, 4);
    EXPECT_EQ(g.D4[0] & 0xC0, 0x80);
    seen.insert(GuidToString(g));
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(FileLookup, FindsNamesIgnoringCase) {
  fs::path root = fs::temp_directory_path() / ("lookup-" + GuidToString(NewGuid(), false));
  fs::create_directories(root / "FuncLib");
  std::ofstream(root / "FuncLib" / "Lib.MAC") << "x";
  std::ofstream(root / "OEM.PAK") << "x";

  EXPECT_EQ(FindFileNoCase(root, "oem.pak"), root / "OEM.PAK");
  EXPECT_EQ(FindFileNoCase(root, "funclib\\lib.mac"), root / "FuncLib" / "Lib.MAC");
  EXPECT_FALSE(FindFileNoCase(root, "missing.mac"));
  EXPECT_EQ(ResolvePathNoCase((root / "FUNCLIB/new.txt").string()), root / "FuncLib" / "new.txt");
  EXPECT_TRUE(SameTextAscii("System", "SYSTEM"));
  EXPECT_FALSE(SameTextAscii("System", "Systems"));
  fs::remove_all(root);
}

TEST(AsciiCase, OrderingFoldsLettersToUpperCaseAndKeepsOtherBytes) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"abc", "ABC", 0},
      {"abc", "ABD", -1},
      {"Zeta", "alpha", 1},
      {"A_B", "AAB", 1},        // "_" (0x5F) sorts after every letter, as upper case gives
      {"a_b", "aZb", 1},
      {"ab", "abc", -1},         // a text before every longer text it begins
      {"", "", 0},
      {"\xE5\xB7\xA5", "a", 1},  // bytes above 0x7F compare unsigned and unfolded
      {"\xC3\x84", "\xC3\xA4", -1},
  };
  for (const Case& c : cases) {
    const int got = CompareTextAscii(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    const int back = CompareTextAscii(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
  }
  std::string text = "Mixed 工程 Case";
  MakeUpperAscii(text);
  EXPECT_EQ(text, "MIXED 工程 CASE");
  MakeLowerAscii(text);
  EXPECT_EQ(text, "mixed 工程 case");
  static_assert(CompareTextAscii("a", "B") < 0);
}
