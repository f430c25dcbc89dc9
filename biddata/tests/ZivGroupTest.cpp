// The tender page group: identity, the tabbed groups' sub-type, its popup menu hidden outside
// developer mode, holding tables of its document, the stream form and the registry entry.
#include <gtest/gtest.h>

#include "base/core/settings/SysIni.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "biddata/BidModule.h"
#include "biddata/tables/GenFyb.h"
#include "biddata/frames/ZivGroup.h"
#include "testsupport/TestFolders.h"

namespace {

TEST(ZivGroup, IdentityAndTheTabbedGroupsSubType) {
  TDoc doc;
  TZivGroup group(&doc);
  EXPECT_EQ(group.TableType(), kTblZivGroup);
  EXPECT_EQ(group.TableTypeSub(), TGroupTabSheet::kTableType);
  EXPECT_TRUE(group.MatchesType(TGroupTabSheet::kTableType));
  EXPECT_TRUE(group.MatchesType(kTblZivGroup));
  EXPECT_EQ(group.Head.FileID, "ZTBGROUP");
  EXPECT_EQ(group.Head.Name, "招投标页式组");
  EXPECT_EQ(group.TableName, "ZTBGROUP");
  EXPECT_EQ(group.DefaultExt, ".ZTBGRP");
  EXPECT_EQ(group.Filter, "招投标接口组数据文件[*.ZBGRP]|*.ZBGRP");
  EXPECT_GE(group.MinVersion(), 102);
}

TEST(ZivGroup, ThePopupMenuIsEmptyUnlessInDeveloperMode) {
  testing_support::TempUserFolders folders;
  TDoc doc;
  TZivGroup group(&doc);
  TTablePopupMenu* menu = group.MyMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_GT(menu->Items.Count(), 0);
  auto visibleItems = [&] {
    int n = 0;
    menu->Items.ForEach([&n](TTableMenuItem& item) { n += item.Visible ? 1 : 0; });
    return n;
  };
  group.PopupMenuPopup(menu);
  EXPECT_EQ(visibleItems(), 0);
  RegSysIni().WriteBoolean("SYSTEM", "DEVELOPE", true);
  TZivGroup developer(&doc);
  TTablePopupMenu* open = developer.MyMenu();
  developer.PopupMenuPopup(open);
  int shown = 0;
  open->Items.ForEach([&shown](TTableMenuItem& item) { shown += item.Visible ? 1 : 0; });
  EXPECT_GT(shown, 0);
  EXPECT_TRUE(open->Items.FindByTag(cmdTabAddNewTable)->Visible);
}

TEST(ZivGroup, HoldsTablesOfItsDocumentAndKeepsThemInItsStreamForm) {
  TDoc doc;
  auto made = std::make_unique<TZivGroup>(&doc);
  TZivGroup* group = static_cast<TZivGroup*>(doc.AddTable(std::move(made)));
  auto fee = std::make_unique<TGenFyb>(&doc);
  fee->SetTableName("Q_ZLXM");
  TBaseTable* table = static_cast<TBaseTable*>(doc.AddTable(std::move(fee)));
  ASSERT_NE(group->AddTable(table, 1), nullptr);
  EXPECT_EQ(group->TableCount(), 1);
  EXPECT_EQ(group->GetChildTable(0), table);
  EXPECT_EQ(group->Entry(0)->Deep(), 1);
  TMemoryStream stream;
  group->SaveToStream(stream);
  TZivGroup back(&doc);
  stream.SetPosition(0);
  back.LoadFromStream(stream);
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(back.Head.Name, "招投标页式组");
  ASSERT_EQ(back.TableCount(), 1);
  EXPECT_EQ(back.Entry(0)->TableName(), "Q_ZLXM");
}

TEST(ZivGroup, CreatedByItsType) {
  TObjManager registry;
  InitBidDataModule(registry);
  auto page = registry.CreateTable(kTblZivGroup, nullptr);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->ClassName(), "TZivGroup");
  FinalizeBidDataModule();
}

}  // namespace
