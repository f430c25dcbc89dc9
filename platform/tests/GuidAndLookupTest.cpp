#include "platform/FileLookup.h"
#include "platform/Guid.h"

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
