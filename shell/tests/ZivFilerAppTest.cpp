// The program's start-up rules, the ZWQX unpacking and the project tree's nesting.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "biddata/tests/BidFixture.h"
#include "base/core/crypto/Packet.h"
#include "base/core/settings/SysIni.h"
#include "doc/model/Doc.h"
#include "doc/model/SjDoc.h"
#include "platform/text/CodePage.h"
#include "platform/settings/Registry.h"
#include "shell/ZivFilerApp.h"
#include "shell/ZivFilerChildFrm.h"
#include "testsupport/TestFolders.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadTextFile;
using testing_support::TempFolder;
using testing_support::TempUserFolders;
using testing_support::WriteTextFile;

// -- Project tree ------------------------------------------------------------------------------

TEST(DocTree, NestsDocumentsByLevel) {
  struct TCase {
    std::vector<int> Levels;
    std::vector<int> Parents;
    std::vector<int> Depths;
  };
  const TCase cases[] = {
      {{0, 1, 2}, {-1, 0, 1}, {0, 1, 2}},                  // the bid file: total, single, unit
      {{0, 2, 1}, {-1, 0, 0}, {0, 1, 1}},                  // a deeper jump is one tree level
      {{0, 1, 2, 2, 1, 0}, {-1, 0, 1, 1, 0, -1}, {0, 1, 2, 2, 1, 0}},
      {{0, 1, 2, 0, 1}, {-1, 0, 1, -1, 3}, {0, 1, 2, 0, 1}},  // a second top node
      {{2, 0}, {-1, -1}, {0, 0}},                          // shallower than the first node
      {{}, {}, {}},
  };
  for (const TCase& c : cases) {
    TSjDoc set;
    set.ClearAll();
    for (int level : c.Levels) {
      auto doc = std::make_unique<TDoc>(&set);
      doc->Level = level;
      set.AddDoc(std::move(doc));
    }
    std::vector<TDocTreeNode> nodes = BuildDocTree(set);
    ASSERT_EQ(nodes.size(), c.Levels.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
      EXPECT_EQ(nodes[i].Doc, set.DocByIndex(static_cast<int32_t>(i)));
      EXPECT_EQ(nodes[i].Parent, c.Parents[i]) << "case of " << c.Levels.size() << " docs, node " << i;
      EXPECT_EQ(nodes[i].Level, c.Depths[i]) << "node " << i;
    }
  }
}

TEST(DocTree, StatusBitTenStartsCollapsed) {
  TSjDoc set;
  set.ClearAll();
  for (bool collapsed : {true, false}) {
    auto doc = std::make_unique<TDoc>(&set);
    doc->SetStatusSetBit(10, collapsed);
    set.AddDoc(std::move(doc));
  }
  std::vector<TDocTreeNode> nodes = BuildDocTree(set);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_TRUE(nodes[0].Collapsed);
  EXPECT_FALSE(nodes[1].Collapsed);
}

TEST(DocTree, NodePicturesAndTreeMenuRules) {
  struct TPicture { bool Children, Expanded, ReadOnly; int32_t Index; };
  for (const TPicture& c : {TPicture{true, true, false, 0}, TPicture{true, false, false, 1},
                            TPicture{true, true, true, 3}, TPicture{true, false, true, 3},
                            TPicture{false, false, false, 2}, TPicture{false, true, false, 2},
                            TPicture{false, false, true, 4}})
    EXPECT_EQ(TreeNodeImageIndex(c.Children, c.Expanded, c.ReadOnly), c.Index)
        << c.Children << c.Expanded << c.ReadOnly;

  struct TMenu { bool ReadOnly, HasNode; int32_t Count; bool TopWithChildren, First; bool Enabled, Rename, Delete; };
  const TMenu menus[] = {
      {false, true, 3, true, true, true, true, false},     // the first top node with children
      {false, true, 3, true, false, true, true, true},     // a later top node with children
      {false, true, 3, false, false, true, true, true},    // a nested node
      {false, true, 1, false, true, true, true, false},    // the only node
      {false, false, 3, false, false, false, false, false},  // no node under the mouse
      {true, true, 3, false, false, false, true, true},    // read-only: the menu is disabled
  };
  for (const TMenu& c : menus) {
    const TTreeMenuState state = TreeMenuStateFor(c.ReadOnly, c.HasNode, c.Count, c.TopWithChildren, c.First);
    EXPECT_EQ(state.Enabled, c.Enabled);
    EXPECT_EQ(state.CanRename, c.Rename);
    EXPECT_EQ(state.CanDelete, c.Delete);
  }
}

// -- Start-up settings ---------------------------------------------------------------------------

class StartupSettings : public ::testing::Test {
protected:
  TempUserFolders User;
  TempFolder Sys;
  std::string SysPath() const { return Sys.Path() + "/"; }
};

TEST_F(StartupSettings, TipsCurrentFollowsTheList) {
  struct TCase {
    int Tips;        // lines in Tips.txt, -1: no file
    int Stored;      // "Tips"/"Current", -2: none
    int Current;
  };
  const TCase cases[] = {{-1, -2, -1}, {-1, 3, -1}, {0, 1, -1}, {5, 4, 0}, {5, 1, 2}, {5, -2, 1}, {5, 9, 0}, {5, -7, 0}};
  for (const TCase& c : cases) {
    fs::remove(Sys / "Tips.txt");
    if (c.Tips >= 0) {
      std::string text;
      for (int i = 0; i < c.Tips; ++i) text += "提示" + std::to_string(i) + "\r\n";
      WriteTextFile(Sys / "Tips.txt", platform::Utf8ToCp936(text));
    }
    TRegSysIni registry;
    registry.EraseSection("Tips");
    if (c.Stored != -2) registry.WriteInteger("Tips", "Current", c.Stored);
    TTipState tips = ReadTips(SysPath(), registry);
    EXPECT_EQ(tips.Current, c.Current) << c.Tips << " tips, stored " << c.Stored;
    EXPECT_EQ(static_cast<int>(tips.Tips.size()), std::max(c.Tips, 0));
    if (c.Tips > 0) {
      EXPECT_EQ(tips.Tips[0], "提示0") << "code page 936 read";
    }
    WriteTips(tips, registry);
    EXPECT_EQ(registry.ReadInteger("Tips", "Current", 99), c.Current);
  }
}

TEST_F(StartupSettings, OemPackTitleLines) {
  struct TCase {
    const char* Title;  // nullptr: no member; "!": no pack
    bool HasTitle;
    const char* TitleText;
    const char* Oem;
  };
  const TCase cases[] = {
      {"!", false, kInitialTitleText, ""},
      {nullptr, false, kInitialTitleText, ""},
      {"", false, kInitialTitleText, ""},
      {"某公司造价助手", true, "某公司造价助手", ""},
      {"某公司造价助手\r\nOEM 2.1\r\n", true, "某公司造价助手", "OEM 2.1"},
  };
  for (const TCase& c : cases) {
    fs::remove(Sys / "OEM.PAK");
    if (std::string_view(c.Title ? c.Title : "") != "!") {
      std::vector<std::string> files;
      WriteTextFile(Sys / "fm.bmp", "BM");
      files.push_back(Sys / "fm.bmp");
      if (c.Title) {
        WriteTextFile(Sys / "Title.Txt", platform::Utf8ToCp936(c.Title));
        files.push_back(Sys / "Title.Txt");
      }
      TPacket pack;
      pack.SetPacketFile(Sys / "OEM.PAK");
      EXPECT_TRUE(pack.CreatePacket(files).empty());
    }
    TStartupValues values;
    ReadOemPack(SysPath(), values);
    EXPECT_EQ(values.HasTitle, c.HasTitle) << (c.Title ? c.Title : "(none)");
    EXPECT_EQ(values.TitleText, c.TitleText);
    EXPECT_EQ(values.OemVersion, c.Oem);
  }
  // A damaged pack changes nothing.
  WriteTextFile(Sys / "OEM.PAK", "not a pack");
  TStartupValues values;
  values.OemVersion = "kept";
  ReadOemPack(SysPath(), values);
  EXPECT_EQ(values.OemVersion, "kept");
  EXPECT_FALSE(values.HasTitle);
}

TEST_F(StartupSettings, ExFileExtsComesFromTheIniOnce) {
  TRegSysIni registry;
  TSysIni ini;  // the test program's own INI file: cleared before and after
  ini.EraseSection("System");
  struct TClear {
    TSysIni& Ini;
    ~TClear() { Ini.EraseSection("System"); }
  } clear{ini};
  registry.EraseSection("System");
  InitExFileExts(registry, ini);
  EXPECT_EQ(registry.ReadString("System", "EXFILEEXTS", ""), kDefaultExFileExts);
  ini.WriteString("System", "EXFILEEXTS", "其他标准[*.ZWQ]|*.ZWQ,.ZWQ");
  InitExFileExts(registry, ini);  // a second start
  EXPECT_EQ(registry.ReadString("System", "EXFILEEXTS", ""), kDefaultExFileExts);
  registry.EraseSection("System");
  InitExFileExts(registry, ini);
  EXPECT_EQ(registry.ReadString("System", "EXFILEEXTS", ""), "其他标准[*.ZWQ]|*.ZWQ,.ZWQ");
}

// -- ZWQX archives ------------------------------------------------------------------------------

class BidArchive : public ::testing::Test {
protected:
  TempFolder Dir;
  std::string Temp() const { return Dir.Path() + "/temp/"; }
  std::string Bid = bid_fixture::BuildBidFile();
};

TEST_F(BidArchive, UnpacksTheEntryIntoAFreshFolderPerOpen) {
  for (const char* name : {"a.ZWQX", "b.zwqx", "c.ZwQx"}) {
    const std::string archive = Dir / name;
    bid_fixture::WriteFile(archive, bid_fixture::BuildZip({{kZwqxEntry, Bid, true}}));
    const std::string first = UnpackBidArchive(archive, Temp());
    const std::string stem = fs::path(name).stem().string();
    EXPECT_EQ(first, Temp() + "tmp/" + stem + "/" + kZwqxEntry);
    EXPECT_EQ(ReadTextFile(first), Bid);
    const std::string second = UnpackBidArchive(archive, Temp());
    EXPECT_NE(second, first) << "each open gets a folder of its own";
    EXPECT_EQ(ReadTextFile(second), Bid);
  }
}

TEST_F(BidArchive, OtherFilesGoOnAsTheyAre) {
  const std::string zwq = Dir / "x.ZWQ";
  bid_fixture::WriteFile(zwq, Bid);
  EXPECT_EQ(UnpackBidArchive(zwq, Temp()), zwq);
  const std::string without = Dir / "y.ZWQX";
  bid_fixture::WriteFile(without, bid_fixture::BuildZip({{"其他.ZWQ", Bid, true}}));
  EXPECT_EQ(UnpackBidArchive(without, Temp()), without);
  EXPECT_FALSE(fs::exists(Temp() + "tmp/y"));
  const std::string broken = Dir / "z.ZWQX";
  bid_fixture::WriteFile(broken, Bid.substr(0, 40));
  EXPECT_ANY_THROW(UnpackBidArchive(broken, Temp()));
}

TEST(ProcessTemp, RemovedWithoutFollowingLinks) {
  TempUserFolders user;
  TempFolder outside;
  WriteTextFile(outside / "keep.txt", "keep");
  const std::string folder = ProcessTempFolder();
  EXPECT_EQ(ProcessTempFolder(), folder) << "one folder per process";
  EXPECT_TRUE(folder.starts_with(user.Root / "cache/"));
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  fs::create_directory_symlink(outside.Path(), folder + "link");
  RemoveProcessTempFolder();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(ReadTextFile(outside / "keep.txt"), "keep");
}

// A session killed half-way left its folder (with the ZWQX's bid file copied into it): the next
// session removes it when it makes its own, and keeps a running session's.
TEST(ProcessTemp, WhatAKilledSessionLeftGoesWithTheNextOne) {
  TempUserFolders user;
  RemoveProcessTempFolder();  // this process's folder is made anew below
  const std::string root = user.Root / "cache/Velmoran/";
  const std::string killed = root + "LumtrexPrinter.~99999999_0";
  const std::string running = root + "LumtrexPrinter.~" + std::to_string(::getppid()) + "_0";
  for (const std::string& folder : {killed, running}) {
    fs::create_directories(folder + "/tmp");
    WriteTextFile(folder + "/tmp/招标控制价.ZWQ", "bid");
  }
  const std::string folder = ProcessTempFolder();
  EXPECT_TRUE(folder.starts_with(root + "LumtrexPrinter.~" + std::to_string(::getpid()) + "_")) << folder;
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(running + "/tmp/招标控制价.ZWQ"));
  RemoveProcessTempFolder();
}

}  // namespace
