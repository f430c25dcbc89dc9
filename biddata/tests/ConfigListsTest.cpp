// The configuration lists of the system folder: the environment configuration and the custom
// node checks (file reading, lookups, whether a check applies), and the module's start-up.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "base/core/settings/SettingsRecords.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "biddata/BidLoadInputs.h"
#include "biddata/BidModule.h"
#include "biddata/load/SchemaCheck.h"
#include "biddata/model/Comparison.h"
#include "biddata/model/CustomNodeCheck.h"
#include "biddata/model/EnvManager.h"
#include "doc/model/ObjManager.h"
#include "platform/xml/XmlDom.h"
#include "testsupport/TestFolders.h"

namespace {

using testing_support::TempFolder;
using testing_support::TempUserFolders;

std::unique_ptr<TEnvObjRecRec> EnvObj(const std::string& name, const std::string& value) {
  auto rec = std::make_unique<TEnvObjRecRec>();
  rec->ObjName = name;
  rec->PrtyName = "P";
  rec->PrtyVal = value;
  return rec;
}

// Written with our writer, read back by the manager: "A" holds a nested "DBPATH" and "DEEP"
// below a child; the second top-level object is "DBPATH" itself.
TEST(EnvManagerTest, FileRoundTripAndLookupOrder) {
  TempFolder dir;
  TEnvManager source;
  auto a = EnvObj("A", "a");
  auto child = EnvObj("Child", "c");
  child->ChildPrtys.AddItem(EnvObj("DEEP", "deep"));
  a->ChildPrtys.AddItem(EnvObj("DBPATH", "nested"));
  a->ChildPrtys.AddItem(std::move(child));
  source.AddItem(std::move(a));
  source.AddItem(EnvObj("DBPATH", "top"));
  source.SaveToXMLFile(dir / "SysEnvCfg.XML");

  TEnvManager env;
  env.LoadFile(dir / "SysEnvCfg.XML");
  ASSERT_EQ(env.Count(), 2);
  struct TCase {
    const char* lookup;
    const char* value;  // nullptr: not found
  };
  for (const TCase& c : {TCase{"dbpath", "top"}, TCase{"DbPath", "top"}, TCase{"deep", "deep"},
                         TCase{"child", "c"}, TCase{"a", "a"}, TCase{"none", nullptr}}) {
    SCOPED_TRACE(c.lookup);
    TEnvObjRecRec* found = env.GetRecByObjName(c.lookup);
    if (!c.value) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->PrtyVal, c.value);
  }
  // Below one object only its subtree counts; none gives none.
  TEnvObjRecRec* top = env.GetRecByObjName("A");
  EXPECT_EQ(env.GetRecByObjName("dbpath", top)->PrtyVal, "nested");
  EXPECT_EQ(env.GetRecByObjName("A", top), nullptr);
  EXPECT_EQ(env.GetRecByObjName("DEEP", nullptr), nullptr);
}

TEST(EnvManagerTest, MissingOrMalformedFileLeavesTheListEmpty) {
  TempFolder dir;
  TEnvManager env;
  env.LoadFile(dir / "none.XML");
  EXPECT_EQ(env.Count(), 0);
  for (const char* text : {"<VqDataPacket><FDataList><TEnvObjRecRec><ObjName>A</ObjName>",
                           "not xml at all", "\xff\xfe<"}) {
    std::ofstream(dir / "bad.XML", std::ios::binary) << text;
    EXPECT_NO_THROW(env.LoadFile(dir / "bad.XML"));
    EXPECT_EQ(env.Count(), 0) << text;
  }
}

// -- Custom node checks ---------------------------------------------------------------------------

TEST(CustomNodeCheckTest, TextInCommaList) {
  struct TCase {
    const char* text;
    const char* list;
    bool in;
  };
  for (const TCase& c : {TCase{"4", "3,4", true}, TCase{"5", "3,4", false}, TCase{"4", "", false},
                         TCase{"", "", false}, TCase{"zgc", "DXGC,ZGC", true}, TCase{"3", "3", true},
                         TCase{"", "3,", false}, TCase{"34", "3,4", false}}) {
    EXPECT_EQ(TextInCommaList(c.text, c.list), c.in) << c.text << " in " << c.list;
  }
}

// Points the program's INI file at a temporary file and the registry at temporary folders.
class SwitchTest : public ::testing::Test {
protected:
  void SetUp() override {
    OldIni = SysIni().IniFileName;
    SysIni().IniFileName = Folders.Root / "prog.INI";
  }
  void TearDown() override { SysIni().IniFileName = OldIni; }

  TempUserFolders Folders;
  std::string OldIni;
};

TEST_F(SwitchTest, WhetherACheckApplies) {
  platform::XmlDocument bid;
  bid.LoadText(R"(<建设项目 Ver="4" Kind="ZGC"/>)");
  struct TCase {
    const char* ini;
    const char* defaultV;
    std::optional<std::string> stored;  // the value kept in the INI file or registry
    const char* conditionValue;         // for attribute "Ver"; nullptr: no condition
    bool applies;
  };
  const TCase cases[] = {
      {"", "", std::nullopt, nullptr, true},
      {"INI", "1", std::nullopt, nullptr, true},   // absent key: its default
      {"INI", "0", std::nullopt, nullptr, false},
      {"ini", "0", "1", nullptr, true},
      {"INI", "1", "0", nullptr, false},
      {"REG", "0", "1", nullptr, true},
      {"REG", "1", std::nullopt, nullptr, true},
      {"REG", "0", std::nullopt, nullptr, false},
      {"FILE", "1", "1", nullptr, false},          // unknown kind: off
      {"", "", std::nullopt, "3,4", true},
      {"", "", std::nullopt, "3,5", false},
      {"", "", std::nullopt, "", false},
      {"INI", "1", std::nullopt, "5", false},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(n);
    const std::string sect = "S" + std::to_string(n++);
    TCustomNodeCheckRec check;
    check.Ini = c.ini;
    check.Sect = sect;
    check.KeyName = "B";
    check.DefaultV = c.defaultV;
    if (c.stored) {
      SysIni().WriteString(sect, "B", *c.stored);
      RegSysIni().WriteString(sect, "B", *c.stored);
    }
    if (c.conditionValue) {
      auto condition = std::make_unique<TProfileConditionRec>();
      condition->ConditionName = "Ver";
      condition->ConditionValue = c.conditionValue;
      check.Conditions.AddItem(std::move(condition));
    }
    EXPECT_EQ(check.CheckIsNeedCheck(bid.DocumentElement()), c.applies);
  }
  // Without a bid XML the conditions hold.
  TCustomNodeCheckRec failing;
  auto condition = std::make_unique<TProfileConditionRec>();
  condition->ConditionName = "Ver";
  condition->ConditionValue = "9";
  failing.Conditions.AddItem(std::move(condition));
  EXPECT_TRUE(failing.CheckIsNeedCheck({}));
  EXPECT_FALSE(failing.CheckIsNeedCheck(bid.DocumentElement()));
}

TEST_F(SwitchTest, ListsByKindAndTableFromTheFile) {
  TCustomNodeCheckManager source;
  struct TRow {
    int32_t type;
    const char* table;
    const char* tableType;
    const char* ini;
  };
  const TRow rows[] = {{1, "", "", ""},         {2, "Q_JJB", "清单", ""}, {3, "q_jjb", "清单", ""},
                       {4, "Q_JJB", "清单", ""}, {5, "Q_JJB", "清单", ""}, {2, "Q_JJB", "其他", ""},
                       {2, "Q_JJB", "清单", "XYZ"}, {1, "", "", "XYZ"}};
  int id = 0;
  for (const TRow& r : rows) {
    auto check = std::make_unique<TCustomNodeCheckRec>();
    check->SetID(++id);
    check->CheckType = r.type;
    check->TableName = r.table;
    check->TableType = r.tableType;
    check->Ini = r.ini;
    auto assign = std::make_unique<TCustomRecDataRec>();
    assign->AttribsName = "Xmbm";
    assign->Col = 3;
    check->RecAssignAttrList.AddItem(std::move(assign));
    check->TableAssignRecList.AssignData = "data" + std::to_string(id);
    source.AddItem(std::move(check));
  }
  const std::string file = Folders.Root / "CustomNodeCheckItem.XML";
  source.SaveToXMLFile(file);
  TCustomNodeCheckManager checks;
  checks.LoadFile(file);
  ASSERT_EQ(checks.Count(), 8);

  auto ids = [](const std::vector<TCustomNodeCheckRec*>& list) {
    std::vector<int32_t> out;
    for (const TCustomNodeCheckRec* c : list) out.push_back(c->ID());
    return out;
  };
  std::vector<TCustomNodeCheckRec*> docs, tables, rowsList;
  checks.GetCustomDocNodeList(docs, {});
  checks.GetCustomTblNodeList(tables, "Q_JJB", "清单", {});
  checks.GetCustomRecNodeList(rowsList, "q_jjb", "清单", {});
  EXPECT_EQ(ids(docs), (std::vector<int32_t>{1}));
  EXPECT_EQ(ids(tables), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(ids(rowsList), (std::vector<int32_t>{4, 5}));
  // The lists hold the manager's own checks, fields read back whole.
  EXPECT_EQ(tables[1], checks.GetItem(2));
  EXPECT_EQ(tables[0]->TableAssignRecList.AssignData, "data2");
  ASSERT_EQ(tables[0]->RecAssignAttrList.Count(), 1);
  EXPECT_EQ(ObjectAs<TCustomRecDataRec>(tables[0]->RecAssignAttrList.GetItem(0))->Col, 3);
}

}  // namespace

// -- Start-up -----------------------------------------------------------------------------------

namespace {

// The module's start-up reads the lists of the system folder (a malformed one leaves its list
// empty and the start goes on), creates the empty comparison configuration and installs the
// structure check; its end frees them and removes the check.
TEST(BidModuleStartTest, SharedListsAndTheStructureCheck) {
  TempFolder sys;
  const std::string oldSystem = SysDir().System();
  SysDir().SetSystem(sys.Path() + "/");
  TCustomNodeCheckManager checks;
  checks.AddItem(std::make_unique<TCustomNodeCheckRec>());
  checks.SaveToXMLFile(sys / "customnodecheckitem.xml");  // found ignoring case
  for (bool malformed : {false, true}) {
    SCOPED_TRACE(malformed);
    TEnvManager env;
    env.AddItem(EnvObj("A", "1"));
    env.SaveToXMLFile(sys / "SysEnvCfg.XML");
    if (malformed) std::ofstream(sys / "SysEnvCfg.XML", std::ios::binary) << "<VqDataPacket><FDataList>";
    TObjManager registry;
    ASSERT_NO_THROW(InitBidDataModule(registry));
    EXPECT_EQ(EnvManager().Count(), malformed ? 0 : 1);
    EXPECT_EQ(CustomNodeCheckMgr().Count(), 1);
    EXPECT_EQ(ZivCtaTableManager().Count(), 0);
    EXPECT_EQ(XMLEorConsList().Count(), 0);
    EXPECT_NE(BidSchemaCheck(), nullptr);
    EXPECT_EQ(registry.GetByID(27001), &TZivGenContrastBaseRec::StaticClass());
    FinalizeBidDataModule();
    EXPECT_EQ(BidSchemaCheck(), nullptr);
  }
  SysDir().SetSystem(oldSystem);
}

}  // namespace
