// The settings the tables read come with their document set: a page made for a document of the
// set, read with a document, given by a template, cloned or copied reads the set's settings file
// and user settings, not the process's; a table outside every set reads the process's.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/core/settings/SysIni.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "doc/model/TableSettings.h"
#include "platform/process/ProcessReads.h"
#include "testsupport/ProcessReadsHeard.h"
#include "tables/TablesModule.h"
#include "tables/gen/GenStrtbl.h"
#include "tables/groups/GroupTabSheet.h"
#include "testsupport/TestFolders.h"

namespace {

using testing_support::TempFolder;
using testing_support::TempUserFolders;

// A set whose settings are private stores: the general row table's colours, the hint style and
// both switches differ from what the process's stores give.
class TableSettingsTest : public ::testing::Test {
protected:
  TableSettingsTest() {
    if (!GlobalObjManager().GetByID(TGenStrtbl::kTableType)) RegisterTablePages(GlobalObjManager());
    if (!GlobalObjManager().GetByID(kDocClassID)) GlobalObjManager().RegisterObj<TDoc>(kDocClassID);
    Ini.IniFileName = Dir / "SET.INI";
    Ini.WriteString("ColorDefGENJSB", "私有", "000000FF");
    Reg.IniFileName = "\\Software\\Velmoran\\TableSettingsTest";
    Reg.WriteInteger("System", "TableHint", 2);
    Settings.Ini = &Ini;
    Settings.Reg = &Reg;
    Settings.Switches = {true, true};
    Set.SetTableSettings(Settings);
  }

  // What a table of the set reads: its colours and the switches it was made with.
  static void ExpectTheSetsSettings(TDataPageBase* page, const std::string& road) {
    auto* table = dynamic_cast<TGenStrtbl*>(page);
    ASSERT_NE(table, nullptr) << road;
    EXPECT_EQ(table->ColorDef(), (TColorDefList{{"私有", 0x0000FF}})) << road;
    const TGridTable& grid = *table;
    EXPECT_TRUE(grid.AutoSplitCell()) << road;
    EXPECT_TRUE(grid.AutoRowHeight()) << road;
  }

  TempUserFolders User;
  TempFolder Dir;
  TSysIni Ini;
  TRegSysIni Reg;
  TTableSettings Settings;
  TSjDoc Set;
};

TEST_F(TableSettingsTest, EveryWayADocumentOfTheSetGetsItsPagesReadsTheSetsSettings) {
  // A document of the set with one general row table, written as a stream and as a template.
  auto source = std::make_unique<TDoc>(&Set);
  source->AddTable(source->CreateTable(TGenStrtbl::kTableType));
  TDoc* doc = Set.AddDoc(std::move(source));
  ExpectTheSetsSettings(doc->GetTable(0), "made for the document");
  TMemoryStream stream;
  doc->SaveToStream(stream);
  const std::string templ = Dir / "文档.MBD";
  ASSERT_TRUE(SaveTemplateFile(doc, templ, ""));

  const std::pair<const char*, std::function<std::unique_ptr<TDoc>()>> roads[] = {
      {"read with its document",
       [&] {
         auto read = std::make_unique<TDoc>(&Set);
         stream.SetPosition(0);
         read->LoadFromStream(stream);
         return read;
       }},
      {"given by a template", [&] { return std::unique_ptr<TDoc>(Set.CreateNewDoc(templ, true)); }},
      {"cloned", [&] { return doc->Clone(); }},
      {"copied", [&] {
         auto copy = std::make_unique<TDoc>(&Set);
         copy->AssignFrom(*doc);
         return copy;
       }},
      {"a template's document handed the settings before it joins a set", [&] {
         std::unique_ptr<TObject> loaded = LoadTemplateFile(templ, &Settings);
         return std::unique_ptr<TDoc>(dynamic_cast<TDoc*>(loaded.release()));
       }},
  };
  for (const auto& [road, make] : roads) {
    std::unique_ptr<TDoc> made = make();
    ASSERT_NE(made, nullptr) << road;
    ASSERT_EQ(made->TableCount(), 1) << road;
    ExpectTheSetsSettings(made->GetTable(0), road);
  }
}

TEST_F(TableSettingsTest, ColoursAreWrittenToTheSetsSettingsFile) {
  auto doc = std::make_unique<TDoc>(&Set);
  auto* table = static_cast<TGenStrtbl*>(doc->AddTable(doc->CreateTable(TGenStrtbl::kTableType)));
  table->ColorDef() = {{"改", 0x00123456}};
  table->SaveColorDef();
  EXPECT_EQ(Ini.ReadString("ColorDefGENJSB", "改", ""), "00123456");
  EXPECT_EQ(SysIni().ReadString("ColorDefGENJSB", "改", ""), "");
  // A table of the set made afterwards reads the changed list.
  EXPECT_EQ(static_cast<TGenStrtbl&>(*doc->CreateTable(TGenStrtbl::kTableType)).ColorDef(),
            (TColorDefList{{"改", 0x00123456}}));
}

TEST_F(TableSettingsTest, AGroupTakesTheHintStyleOfTheSet) {
  TDoc doc(&Set);
  EXPECT_EQ(TGroupTabSheet(&doc).SysHintStyle, THintStyle(2));
  EXPECT_EQ(TGroupTabSheet(nullptr).SysHintStyle, THintStyle::hsDisable);
}

TEST_F(TableSettingsTest, OutsideEverySetTheProcessesStoresAreRead) {
  for (TDoc* doc : {static_cast<TDoc*>(nullptr), std::make_unique<TDoc>().release()}) {
    std::unique_ptr<TDoc> owned(doc);
    const TTableSettings settings = TableSettingsOf(doc);
    EXPECT_EQ(settings.Ini, &SysIni());
    EXPECT_EQ(settings.Reg, &RegSysIni());
  }
  TAllDoc plain;
  TDoc inPlain(&plain);
  EXPECT_EQ(TableSettingsOf(&inPlain).Ini, &SysIni());
  TDoc inSet(&Set);
  EXPECT_EQ(TableSettingsOf(&inSet).Ini, &Ini);
  // A copy of the set carries them.
  EXPECT_EQ(Set.Clone()->TableSettings()->Reg, &Reg);
}

// A grid table made outside every set below an operation's edge (a report's template in a
// batch run) reads no switch as it is made; it answers the program's switches only when asked,
// and a switch given to it is its own.
TEST_F(TableSettingsTest, OutsideEverySetAGridTableReadsNoSwitchAsItIsMade) {
  const TTableSwitches program = ProcessTableSwitches();
  testing_support::TProcessReadsHeard heard;
  platform::TBelowEdge below("the test's run");
  TGridTable table(nullptr);
  EXPECT_TRUE(heard.Reads().empty()) << ::testing::PrintToString(heard.Reads());

  EXPECT_EQ(table.AutoSplitCell(), program.AutoSplitCell);
  EXPECT_EQ(heard.Reads(), std::vector<std::string>{"the table switches"});
  table.SetAutoSplitCell(true);
  table.SetAutoRowHeight(true);
  heard.Clear();
  EXPECT_TRUE(table.AutoSplitCell());
  EXPECT_TRUE(table.AutoRowHeight());
  EXPECT_TRUE(heard.Reads().empty());
  // Made for a document of the set, it takes the set's switches.
  TDoc doc(&Set);
  TGenStrtbl ofTheSet(&doc);
  EXPECT_TRUE(static_cast<TGridTable&>(ofTheSet).AutoRowHeight());
  EXPECT_TRUE(heard.Reads().empty()) << ::testing::PrintToString(heard.Reads());
}

}  // namespace
