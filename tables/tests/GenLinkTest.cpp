// Linked audit tables: keys, linking by ancestors, unlinking, reordering by the partner,
// filter marks and comparison results. The pair's owner answers the role question (2254).
#include <gtest/gtest.h>

#include "base/core/streams/MemoryStreams.h"
#include "tables/gen/GenStrtbl.h"
#include "tables/tests/GenTestSupport.h"

namespace {

using gen_test::AddRows;
using gen_test::TRowDef;

using gen_test::TPair;
using gen_test::TPairTable;

std::string Ids(TGenStrtbl& t) {
  std::string s;
  for (int32_t i = 0; i < t.RecCount(); ++i) s += (i ? " " : "") + std::to_string(t.GenRec(i)->ID());
  return s;
}

std::string Names(TGenStrtbl& t) {
  std::string s;
  for (int32_t i = 0; i < t.RecCount(); ++i) s += (i ? " " : "") + t.GenRec(i)->xmmc1;
  return s;
}

TEST(GenLink, RowKeys) {
  TGenStrtbl t(nullptr);
  AddRows(t, {{1, "土方", "10"}, {2, "土方", "10"}, {1, "土方", "12"}, {1, "土方", "10"}});
  TGenStrRec* r[4];
  for (int i = 0; i < 4; ++i) {
    r[i] = t.GenRec(i);
    r[i]->xmmc2 = i == 3 ? "other" : "";
  }
  EXPECT_FALSE(t.SameRecKey(r[0], r[1]));  // levels differ
  EXPECT_TRUE(t.SameRecKey(r[0], r[2]));   // first item text only
  EXPECT_FALSE(t.SameRecKey(r[0], nullptr));
  t.SetCmptColsTxt("3, 7,x");
  EXPECT_EQ(t.CmptColsTxt(), "3,7");
  EXPECT_FALSE(t.SameRecKey(r[0], r[2]));  // amounts' texts differ
  EXPECT_TRUE(t.SameRecKey(r[0], r[3]));   // the second item text is not compared
  EXPECT_FALSE(t.SameRecKey(r[0], r[1]));
}

TEST(GenLink, LinksFollowMatchingAncestors) {
  TPair pair;
  AddRows(pair.audited, {{1, "X"}, {2, "k"}, {1, "Y"}, {2, "k"}, {2, "m"}});
  AddRows(pair.submitted, {{1, "Y"}, {2, "m"}, {2, "k"}});
  pair.audited.ReSetLineNum();
  pair.submitted.ReSetLineNum();
  TDocMessage m;
  m.msg = GSM_LINKSYNRECS;
  m.obj = &pair.submitted;
  pair.audited.DispatchMsg(nullptr, m);
  EXPECT_EQ(Ids(pair.submitted), "1 2 3");
  // "k" under X has no partner; the search runs on behind a match, so "m" after "k" is missed.
  EXPECT_EQ(Ids(pair.audited), "0 0 1 3 0");
  // Links are stored with the rows.
  TMemoryStream stream;
  pair.audited.SaveToStream(stream);
  stream.SetPosition(0);
  TGenStrtbl back(nullptr);
  back.LoadFromStream(stream);
  EXPECT_EQ(Ids(back), "0 0 1 3 0");
}

TEST(GenLink, LinkingAndUnlinkingTheCurrentRow) {
  TPair pair;
  AddRows(pair.audited, {{1, "A"}, {1, "B"}});
  AddRows(pair.submitted, {{1, "A"}, {1, "B"}});
  pair.submitted.ReFormSID();
  pair.audited.CurRec = pair.audited.GenRec(0);
  pair.submitted.CurRec = pair.submitted.GenRec(1);
  std::unique_ptr<TTablePopupMenu> menu = pair.audited.CreatePopMenu();
  auto item = [&](int32_t id) { return menu->Items.FindByTag(id); };
  pair.audited.MenuPopup(menu.get());
  EXPECT_TRUE(item(GMC_AUDIT)->Visible);
  EXPECT_TRUE(item(GMC_LINK)->Enabled);
  EXPECT_FALSE(item(GMC_UNLINK)->Enabled);
  pair.audited.PopMenuClick(item(GMC_LINK));
  EXPECT_EQ(pair.audited.GenRec(0)->ID(), 2);
  pair.audited.MenuPopup(menu.get());
  EXPECT_FALSE(item(GMC_LINK)->Enabled);  // linked already
  EXPECT_TRUE(item(GMC_UNLINK)->Enabled);
  // Another row cannot take a partner that is linked already.
  pair.audited.CurRec = pair.audited.GenRec(1);
  pair.audited.MenuPopup(menu.get());
  EXPECT_FALSE(item(GMC_LINK)->Enabled);
  // Unlinking clears the ID and the partner's comparison results; 1722 is enabled again.
  pair.audited.CurRec = pair.audited.GenRec(0);
  pair.audited.GenRec(0)->xh = "1";
  EXPECT_EQ(pair.audited.GenRec(0)->Compare(pair.submitted.GenRec(1)), 2);
  pair.audited.PopMenuClick(item(GMC_UNLINK));
  EXPECT_EQ(pair.audited.GenRec(0)->ID(), 0);
  EXPECT_TRUE(pair.submitted.GenRec(1)->CmpRslt().empty());
  EXPECT_TRUE(pair.audited.GenRec(0)->CmpRslt().empty());
  pair.audited.MenuPopup(menu.get());
  EXPECT_TRUE(item(GMC_LINK)->Enabled);
  EXPECT_TRUE(pair.audited.IsAuditSide());
  EXPECT_FALSE(pair.submitted.IsAuditSide());
}

TEST(GenLink, ReorderFollowsThePartner) {
  TPair pair;
  AddRows(pair.audited, {{1, "B"}, {2, "b1"}, {1, "A"}, {2, "a1"}, {1, "N"}});
  AddRows(pair.submitted, {{1, "A"}, {2, "a1"}, {1, "B"}, {2, "b1"}});
  pair.audited.ReSetLineNum();
  pair.submitted.ReSetLineNum();
  pair.audited.ReorderBySyn(&pair.submitted);
  // A and its child take the partner's order; rows found no more (the search runs on behind
  // each match) follow their previous sibling's subtree, or their parent's, or go to the end.
  EXPECT_EQ(Names(pair.audited), "A a1 N B b1");
  for (int32_t i = 0; i < pair.audited.RecCount(); ++i) EXPECT_EQ(pair.audited.GenRec(i)->FOrgZbFlType, 0);
}

TEST(GenLink, FilteringOneTableHidesThePartners) {
  TPair pair;
  AddRows(pair.submitted, {{1, "甲", "5"}, {1, "乙", "50"}, {1, "丙", "7"}});
  AddRows(pair.audited, {{1, "甲"}, {1, "乙"}, {1, "丙"}, {1, "丁"}});
  pair.submitted.ReSetLineNum();
  pair.audited.ReSetLineNum();
  pair.audited.LinkSynRecs(&pair.submitted);
  pair.submitted.PostFilterText(kGenColAmount, ">10");
  EXPECT_EQ(Names(pair.submitted), "甲 乙 丙");
  std::string hidden;
  for (int32_t i = 0; i < pair.audited.RecCount(); ++i)
    hidden += pair.audited.GenRec(i)->HasRowFlag(kRowFiltered) ? "h" : "-";
  EXPECT_EQ(hidden, "h-hh");  // 丁 has no partner: hidden while the other table hides rows
  // The differences-only display type reports a clear flag: every mark goes.
  pair.submitted.SetDisplayType(1);
  EXPECT_EQ(pair.submitted.FDisplayType, 1);
  hidden.clear();
  for (int32_t i = 0; i < pair.audited.RecCount(); ++i)
    hidden += pair.audited.GenRec(i)->HasRowFlag(kRowFiltered) ? "h" : "-";
  EXPECT_EQ(hidden, "h-h-");
}

TEST(GenLink, ComparisonResults) {
  TGenStrRec a, b;
  a.xh = b.xh = "1";
  a.xmmc1 = "甲";
  b.xmmc1 = "乙";
  a.zje = 3;
  b.zje = 4;
  b.cs2.SetComputedValue(1);
  EXPECT_EQ(a.Compare(&b), 3);
  EXPECT_EQ(a.CmpRslt(), (std::vector<int32_t>{1, 3, 5}));
  EXPECT_EQ(b.CmpRslt(), a.CmpRslt());
  TGenStrtbl t(nullptr);
  const std::pair<int32_t, bool> cols[] = {{2, false}, {3, true}, {4, false}, {6, true}, {7, true}, {8, false}, {9, false}};
  for (auto [col, has] : cols) EXPECT_EQ(t.HasCmpResult(&a, col), has) << col;
  TParaCell notARow;
  EXPECT_EQ(a.Compare(&notARow), -1);
  EXPECT_TRUE(a.CmpRslt().empty());
}

TEST(GenLink, WithoutAnAnsweringOwnerNothingHappens) {
  TGenStrtbl a(nullptr), b(nullptr);
  a.SetSynTable(&b);
  b.SetSynTable(&a);
  AddRows(a, {{1, "A"}});
  a.GenRec(0)->FRowType = kRowFiltered;
  a.SynFilterMarks(true);
  EXPECT_TRUE(a.GenRec(0)->HasRowFlag(kRowFiltered));  // untouched
  EXPECT_EQ(a.GetRoleTable(kRoleOther), nullptr);
  EXPECT_FALSE(a.IsAuditSide());
  TVarList args{Variant(int32_t(0))};
  Variant v;
  EXPECT_FALSE(a.ExpGetFunc("@@RECGETXH", args, v));
  EXPECT_EQ(v.AsBoolean(), false);
}

}  // namespace
