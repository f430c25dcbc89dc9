#include "tables/grid/ColorDef.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/core/settings/SysIni.h"
#include "testsupport/TestFolders.h"

using namespace testing_support;

namespace {

struct ColorDefTest : ::testing::Test {
  ColorDefTest() { Ini.IniFileName = Dir / "P.INI"; }
  std::string FileText() {
    std::ifstream in(Dir / "P.INI", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  TempFolder Dir;
  TSysIni Ini;
};

TEST_F(ColorDefTest, RoundTripReplacesTheSectionInFileOrder) {
  SaveColorDef(Ini, "清单", {{"旧", 1}, {"多余", 2}});
  const TColorDefList list = {{"红", 0x0000FF}, {"自定义", 0x00A1B2C3}, {"黑", 0}};
  SaveColorDef(Ini, "清单", list);
  EXPECT_NE(FileText().find("00A1B2C3"), std::string::npos);
  EXPECT_EQ(FileText().find("多余"), std::string::npos);
  TColorDefList read = {{"留下", 5}};
  LoadColorDef(Ini, "清单", read);
  EXPECT_EQ(read, list);
}

TEST_F(ColorDefTest, MissingSectionGivesAutomaticWhiteAndLeadingHexDigitsCount) {
  TColorDefList read;
  LoadColorDef(Ini, "无表", read);
  EXPECT_EQ(read, (TColorDefList{{"自动", 0xFFFFFF}}));
  Ini.WriteString("ColorDef表", "短", "FF");
  Ini.WriteString("ColorDef表", "尾", "1AzZ");
  Ini.WriteString("ColorDef表", "空", "");
  LoadColorDef(Ini, "表", read);
  EXPECT_EQ(read, (TColorDefList{{"短", 255}, {"尾", 0x1A}, {"空", 0}}));
}

}  // namespace
