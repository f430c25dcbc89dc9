#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/core/streams/MemoryStreams.h"
#include "platform/text/CodePage.h"
#include "print/devices/ColorDefs.h"
#include "print/devices/LineType.h"
#include "print/PrintModule.h"
#include "testsupport/LevelRecordingLog.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace {

using testing_support::TempFolder;

// The ten colours in field order.
std::vector<TColor> TenColours(const TColorDefs& d) {
  return {d.FBackGround, d.FBackGrid, d.FSelected, d.FSelectBox, d.FTrack,
          d.FDrag,       d.FCursor,   d.FAixeCur,  d.FGrpPara,   d.FPosCursor};
}

const std::vector<TColor> kDefaults = {0, 255, 8421504, 16777215, 16777215, 16711680, 16777215, 0, 14573817, 16777215};

// Reads a scheme's stream form after its packet header by hand: the ten colours, the extra
// colours and the names (u16 length, code page 936 bytes, a zero byte; the empty text u16 0).
struct TSchemeBytes {
  std::vector<int32_t> colours, extra;
  std::vector<std::string> names;
};

TSchemeBytes ReadScheme(const uint8_t* p, const uint8_t* end) {
  auto int32 = [&] {
    EXPECT_LE(p + 4, end);
    int32_t v;
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
  };
  TSchemeBytes s;
  for (int i = 0; i < 10; ++i) s.colours.push_back(int32());
  for (int n = int32(); n > 0; --n) s.extra.push_back(int32());
  for (int n = int32(); n > 0; --n) {
    uint16_t len;
    std::memcpy(&len, p, 2);
    p += 2;
    s.names.push_back(platform::Cp936ToUtf8(std::string(reinterpret_cast<const char*>(p), len)));
    p += len == 0 ? 0 : len + 1;
  }
  EXPECT_EQ(p, end);
  return s;
}

size_t HeaderSize() {
  TMemoryStream s;
  TDataPacket().SaveToStream(s);
  return static_cast<size_t>(s.Size());
}

}  // namespace

TEST(ColorDefs, DefaultsOnCreateAndClear) {
  TColorDefs d;
  EXPECT_EQ(TenColours(d), kDefaults);
  EXPECT_EQ(d.FGrpPara, RGB(249, 96, 222));
  d.FBackGround = 7;
  d.AddColorDef("x", 0, 1);
  d.SetID(4);
  d.Clear();
  EXPECT_EQ(TenColours(d), kDefaults);
  EXPECT_TRUE(d.Colors().empty());
  EXPECT_TRUE(d.Names().empty());
  EXPECT_EQ(d.ID(), 0);
}

TEST(ColorDefs, AddAndDelColorDef) {
  TColorDefs d;
  d.AddColorDef("Wall", 5, 0x123456);
  EXPECT_EQ(d.Names(), (std::vector<std::string>{"", "", "", "", "", "Wall"}));
  EXPECT_EQ(d.Colors(), (std::vector<int32_t>{0, 0, 0, 0, 0, 0x123456}));

  d.AddColorDef("Door", 5, 0xFF);  // an existing slot keeps its colour, takes the name
  d.AddColorDef("Roof", 2, 0xAB);
  EXPECT_EQ(d.Names()[5], "Door");
  EXPECT_EQ(d.Names()[2], "Roof");
  EXPECT_EQ(d.Color(5), 0x123456u);
  EXPECT_EQ(d.Color(2), 0u);
  for (auto [name, index] : std::vector<std::pair<std::string, int>>{{"", 1}, {"Neg", -1}, {"Big", 100}})
    d.AddColorDef(name, index, 1);
  EXPECT_EQ(d.Names().size(), 6u);
  EXPECT_EQ(d.Colors().size(), 6u);
  d.AddColorDef("Edge", 99, 9);
  EXPECT_EQ(d.Colors().size(), 100u);
  EXPECT_EQ(d.Names().size(), 100u);

  d.SetColorByName("Roof", 0x77);
  d.SetColor(3, 0x33);
  d.SetColor(100, 1);          // outside: nothing
  d.SetColorByName("None", 1);  // unknown: nothing
  EXPECT_EQ(d.Color(2), 0x77u);
  EXPECT_EQ(d.Color(3), 0x33u);

  d.DelColorDef("Roof");  // a middle name: slot left blank and 0
  EXPECT_EQ(d.Names()[2], "");
  EXPECT_EQ(d.Color(2), 0u);
  EXPECT_EQ(d.Names().size(), 100u);
  d.DelColorDef("Edge");  // the last name: deleted, the colours shrink by one
  EXPECT_EQ(d.Names().size(), 99u);
  EXPECT_EQ(d.Colors().size(), 99u);
  d.DelColorDef("Unknown");
  EXPECT_EQ(d.Names().size(), 99u);
}

TEST(ColorDefs, StreamFormByteByByteAndXmlForm) {
  TColorDefs d;
  d.FBackGround = RGB(1, 2, 3);
  d.FAixeCur = 0;
  d.AddColorDef("墙体", 1, RGB(10, 20, 30));
  TMemoryStream s;
  d.SaveToStream(s);
  const size_t header = HeaderSize();
  ASSERT_GT(static_cast<size_t>(s.Size()), header);
  const TSchemeBytes b = ReadScheme(s.Memory() + header, s.Memory() + s.Size());
  std::vector<TColor> expectedColours = kDefaults;
  expectedColours[0] = RGB(1, 2, 3);
  EXPECT_EQ(std::vector<TColor>(b.colours.begin(), b.colours.end()), expectedColours);
  EXPECT_EQ(b.extra, (std::vector<int32_t>{0, static_cast<int32_t>(RGB(10, 20, 30))}));
  EXPECT_EQ(b.names, (std::vector<std::string>{"", "墙体"}));

  const std::string xml = d.GetXMLText();
  EXPECT_NE(xml.find("<BackGrid>255</BackGrid>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<AixeCur>"), std::string::npos) << xml;  // 0 is not written
  EXPECT_NE(xml.find("<Colors>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Names>"), std::string::npos) << xml;
  TColorDefs back;
  back.SetXMLText(xml);
  EXPECT_EQ(TenColours(back), TenColours(d));
  EXPECT_EQ(back.Colors(), d.Colors());
  EXPECT_EQ(back.Names(), d.Names());

  TColorDefs copy;
  copy.AssignFrom(&d);
  EXPECT_EQ(TenColours(copy), TenColours(d));
  EXPECT_EQ(copy.Names(), d.Names());
}

TEST(ColorManager, DefaultColorFileRoundTripsAndABrokenFileEmptiesTheList) {
  TempFolder dir;
  const std::string file = dir / "DefaultColor.def";
  TColorManager written;
  written.DefaultDef()->FTrack = RGB(9, 8, 7);
  auto* second = static_cast<TColorDefs*>(written.AddNew());
  second->AddColorDef("红", 0, clRed);
  written.SaveToFile(file);

  TColorManager read;
  EXPECT_TRUE(read.LoadColorFile(file));
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.Scheme(0)->FTrack, RGB(9, 8, 7));
  EXPECT_EQ(read.Scheme(1)->Names(), (std::vector<std::string>{"红"}));
  EXPECT_EQ(read.Scheme(1)->Color(0), clRed);

  // Every cut of the file is refused as a whole: the list ends empty and the fault is logged.
  const auto bytes = std::filesystem::file_size(file);
  for (auto cut : {bytes - 1, bytes / 2, uintmax_t{3}}) {
    auto log = ComPtr<TLevelRecordingLog>(new TLevelRecordingLog);
    Bindings().Bind<BLogServer>(log);
    std::filesystem::copy_file(file, dir / "cut.def", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(dir / "cut.def", cut);
    TColorManager broken;
    broken.AddNew();
    EXPECT_FALSE(broken.LoadColorFile(dir / "cut.def")) << cut;
    EXPECT_EQ(broken.Count(), 0) << cut;
    ASSERT_EQ(log->Entries().size(), 1u) << cut;
    EXPECT_EQ(log->Entries()[0].Level, llWarn);
    // With no scheme left, the default one is made again.
    EXPECT_EQ(TenColours(*broken.DefaultDef()), kDefaults);
    EXPECT_EQ(broken.Count(), 1);
  }

  TColorManager missing;
  EXPECT_TRUE(missing.LoadColorFile(dir / "none.def"));
  EXPECT_EQ(missing.Count(), 0);
}

TEST(PrintModule, LoadDrawingStylesBindsBothListsFoundIgnoringCase) {
  // Unbound, both slots answer empty lists.
  EXPECT_EQ(Bindings().Get<BLineTypeManager>()->Count(), 0);
  EXPECT_EQ(Bindings().Get<BColorManager>()->Count(), 0);

  TempFolder dir;
  {
    std::ofstream out(dir / "linetype.TXT", std::ios::binary);
    out << "*DASH,x\nA,0.5,-0.25\n";
  }
  TColorManager colours;
  colours.DefaultDef()->FDrag = RGB(5, 5, 5);
  colours.SaveToFile(dir / "DEFAULTCOLOR.DEF");

  LoadDrawingStyles(Bindings(), dir.Path());
  auto lines = Bindings().Get<BLineTypeManager>();
  ASSERT_EQ(lines->Count(), 1);
  EXPECT_EQ(lines->Items(0)->Name(), "DASH");
  auto loaded = Bindings().Get<BColorManager>();
  ASSERT_EQ(loaded->Count(), 1);
  EXPECT_EQ(loaded->Scheme(0)->FDrag, RGB(5, 5, 5));

  // A folder without the files binds empty lists.
  TempFolder empty;
  LoadDrawingStyles(Bindings(), empty.Path());
  EXPECT_EQ(Bindings().Get<BLineTypeManager>()->Count(), 0);
  EXPECT_EQ(Bindings().Get<BColorManager>()->Count(), 0);
}
