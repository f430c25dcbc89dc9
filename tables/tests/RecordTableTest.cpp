#include <gtest/gtest.h>

#include <cstring>

#include "base/core/records/XmlValues.h"
#include "base/core/services/UiServices.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/app/ClipperBoard.h"
#include "doc/model/MemoManager.h"
#include "doc/model/MemoRecords.h"
#include "doc/model/ObjManager.h"
#include "doc/storage/ZipStorage.h"
#include "tables/records/AdvStrTbl.h"
#include "tables/records/AdvStrTblNStyled.h"
#include "tables/records/AdvStrtblNew.h"
#include "tables/records/ParaCell.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/RecordingGridView.h"
#include "testsupport/TestFolders.h"

namespace {

// A tree row with a name: column c displays "<name>:<c>", stores "<name>" and takes the text.
class TNamedRec : public TAdvStrRec {
  LUMTREX_CLASS(TNamedRec, TAdvStrRec)
public:
  std::string Name;
  std::string GetDspValue(int32_t col) const override { return Name + ":" + std::to_string(col); }
  std::string GetValue(int32_t) const override { return Name; }
  void SetValue(int32_t, const std::string& text) override { Name = text; }
  bool EnableEdit(int32_t col) override { return col == 1; }
  void SaveToStream(TStream& s) const override {
    TAdvStrRec::SaveToStream(s);
    StreamWriteStr(s, Name);
  }
  void LoadFromStream(TStream& s) override {
    TAdvStrRec::LoadFromStream(s);
    StreamReadStr(s, Name);
  }
  void AssignFrom(const TDataPacket* source) override {
    if (auto* named = ObjectAs<TNamedRec>(source)) Name = named->Name;
    TAdvStrRec::AssignFrom(source);
  }
};

constexpr int32_t kNamedRecID = 28901;

class TNamedList : public TNorDataList {
  LUMTREX_CLASS(TNamedList, TNorDataList)
public:
  TNamedList() { SetNewRecordClass<TNamedRec>(); }
};

// The first generation makes named rows too, and takes pasted rows after the current one.
class TNamedTree : public TAdvStrtbl {
  LUMTREX_CLASS(TNamedTree, TAdvStrtbl)
public:
  TNamedTree() : TAdvStrtbl(nullptr) {}
  std::unique_ptr<TStrRec> NewRecord() override { return std::make_unique<TNamedRec>(); }
  void AppendNewRec(std::unique_ptr<TStrRec> rec) override { AddRec(std::move(rec)); }
  std::vector<std::string> Deleted;
  void BeforeDeleteRec(TStrRec* rec) override { Deleted.push_back(static_cast<TNamedRec*>(rec)->Name); }
};

class TNamedTreeN : public TAdvStrtblN {
  LUMTREX_CLASS(TNamedTreeN, TAdvStrtblN)
public:
  TNamedTreeN() : TAdvStrtblN(nullptr) { InnerRecs()->SetNewRecordClass<TNamedRec>(); }
  void AppendNewRec(std::unique_ptr<TStrRec> rec) override { AddRec(std::move(rec)); }
};

// Appends records named after their levels' order ("a", "b", ...) at the given levels.
template <class T>
void FillLevels(T& table, std::initializer_list<int> levels) {
  char name = 'a';
  for (int level : levels) {
    auto rec = std::make_unique<TNamedRec>();
    rec->deep = level;
    rec->Name = std::string(1, name++);
    table.recs()->Add(std::move(rec));
  }
  table.ReSetLineNum();
}

TNamedRec* RecAt(TDataList* list, int i) { return list->ItemAs<TNamedRec>(i); }

std::string ListNames(TDataList* list) {
  std::string s;
  for (int i = 0; i < list->Count(); ++i) s += RecAt(list, i)->Name;
  return s;
}

// The names of the shown rows, in grid order.
template <class T>
std::string ShownNames(T& table) {
  std::string s;
  for (int row = table.TitleRows(); row <= table.RowCount(); ++row)
    if (auto* rec = static_cast<TNamedRec*>(table.GetRowRec(row))) s += rec->Name;
  return s;
}

template <class T>
class TreeTables : public ::testing::Test {};
using TreeKinds = ::testing::Types<TNamedTree, TNamedTreeN, TAdvStrTblN>;
TYPED_TEST_SUITE(TreeTables, TreeKinds);

template <class T>
std::unique_ptr<T> MakeRecordTree() {
  if constexpr (std::is_same_v<T, TAdvStrTblN>) {
    auto t = std::make_unique<T>(nullptr);
    t->InnerRecs()->template SetNewRecordClass<TNamedRec>();
    return t;
  } else {
    return std::make_unique<T>();
  }
}

TYPED_TEST(TreeTables, LevelNumberingAndKinds) {
  auto t = MakeRecordTree<TypeParam>();
  FillLevels(*t, {1, 2, 2, 1});
  TDataList* l = t->recs();
  struct Expect {
    int row;
    TDataType kind;
    TDataShow status;
  } expected[] = {{1, dtTotal, dsExpand}, {1, dtData, dsNormal}, {2, dtData, dsNormal}, {2, dtData, dsNormal}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(RecAt(l, i)->row, expected[i].row) << i;
    EXPECT_EQ(RecAt(l, i)->rtype, expected[i].kind) << i;
    EXPECT_EQ(RecAt(l, i)->status, expected[i].status) << i;
  }
  EXPECT_EQ(t->RowCount(), 4);
  EXPECT_EQ(t->GetRecTypeStr(RecAt(l, 0)), "TOTA");
  TVarList p{Variant(int32_t(0))};
  Variant v;
  ASSERT_TRUE(t->ExpGetFunc("RECLINESTATUS", p, v));
  EXPECT_EQ(v.AsString(), "TOTL");
  RecAt(l, 1)->Selected = true;
  p[0] = Variant(int32_t(1));
  t->ExpGetFunc("RECLINESTATUS", p, v);
  EXPECT_EQ(v.AsString(), "DATA*");
}

TYPED_TEST(TreeTables, CollapseInsideCollapseStaysHidden) {
  auto t = MakeRecordTree<TypeParam>();
  FillLevels(*t, {1, 2, 3, 3, 2, 1});  // a(b(c d) e) f
  TDataList* l = t->recs();
  EXPECT_EQ(ShownNames(*t), "abcdef");
  EXPECT_EQ(t->TogExpandStatus(RecAt(l, 1)), dsClose);  // collapse b
  EXPECT_EQ(ShownNames(*t), "abef");
  EXPECT_EQ(t->TogExpandStatus(RecAt(l, 0)), dsClose);  // collapse a
  EXPECT_EQ(ShownNames(*t), "af");
  EXPECT_EQ(t->TogExpandStatus(RecAt(l, 0)), dsExpand);  // expand a: b stays collapsed
  EXPECT_EQ(ShownNames(*t), "abef");
  EXPECT_EQ(t->RowCount(), 4);
  EXPECT_EQ(t->GetRecRow(RecAt(l, 4)), 3);
  EXPECT_EQ(t->GetRecRow(RecAt(l, 2)), 0);  // hidden
  TNamedRec stranger;
  EXPECT_EQ(t->GetRecRow(&stranger), -1);
  EXPECT_EQ(t->TogExpandStatus(&stranger), dsNone);
}

TYPED_TEST(TreeTables, ShowLevelOneAndAll) {
  auto t = MakeRecordTree<TypeParam>();
  FillLevels(*t, {1, 2, 3, 2, 1, 2});
  t->ShowLevel(1);
  EXPECT_EQ(ShownNames(*t), "ae");
  t->ShowLevel(2);
  EXPECT_EQ(ShownNames(*t), "abdef");
  t->ShowLevel(99);
  EXPECT_EQ(ShownNames(*t), "abcdef");
  for (int i = 0; i < t->recs()->Count(); ++i) {
    EXPECT_EQ(RecAt(t->recs(), i)->HideCnt, 0) << i;
    EXPECT_EQ(RecAt(t->recs(), i)->status, dsExpand) << i;
  }
  // The tool bar's level buttons run ShowLevel with their tags.
  t->CreateToolBar();
  ASSERT_EQ(t->ToolButtons().size(), 5u);
  EXPECT_EQ(t->ToolButtons()[3].Caption, "全");
  EXPECT_EQ(t->ToolButtons()[4].Glyph, "ENMODIFY");
  t->ToolButtonClick(1);
  EXPECT_EQ(ShownNames(*t), "ae");
}

TYPED_TEST(TreeTables, InsertingSubRecordsAndSiblings) {
  auto t = MakeRecordTree<TypeParam>();
  FillLevels(*t, {1, 2, 1});  // a(b) c
  TDataList* l = t->recs();
  // A sub-record directly after its parent, one level below.
  EXPECT_EQ(t->AddSubRec(RecAt(l, 2)), 3);
  EXPECT_EQ(RecAt(l, 3)->deep, 2);
  EXPECT_EQ(RecAt(l, 2)->rtype, dtTotal);
  // After a record and all its sub-records, at its level.
  EXPECT_EQ(t->AddRecAfter(RecAt(l, 0)), 2);
  EXPECT_EQ(RecAt(l, 2)->deep, 1);
  EXPECT_EQ(RecAt(l, 2)->rtype, dtData);
  // AppendSubRec goes after the last direct child.
  const int32_t pos = t->AppendSubRec(RecAt(l, 0));
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(RecAt(l, 2)->deep, 2);
  // Level 15 takes a sibling.
  RecAt(l, 0)->deep = 15;
  const int32_t deepPos = t->AddSubRec(RecAt(l, 0));
  EXPECT_EQ(deepPos, 1);
  EXPECT_EQ(RecAt(l, 1)->deep, 15);
  // Script: an index outside the list with a level appends at that level.
  TVarList p{Variant(int32_t(99)), Variant(int32_t(3))};
  Variant v;
  ASSERT_TRUE(t->ExpGetFunc("RECINSERTAFTER", p, v));
  EXPECT_EQ(v.AsInteger(), l->Count() - 1);
  EXPECT_EQ(RecAt(l, l->Count() - 1)->deep, 3);
}

TYPED_TEST(TreeTables, DeletingLevelOneRowsTakesTheirSpaceRows) {
  auto t = MakeRecordTree<TypeParam>();
  FillLevels(*t, {1, 1, 1, 1});
  TDataList* l = t->recs();
  RecAt(l, 1)->rtype = dtSpace;
  RecAt(l, 3)->rtype = dtSpace;
  // Deleting a (followed by the space row b) deletes both.
  t->SetCurPos(1, 0);
  ASSERT_EQ(t->CurRec, RecAt(l, 0));
  ASSERT_TRUE(t->Delete());
  EXPECT_EQ(ListNames(l), "cd");
  // Deleting the last level-1 record removes the space row just before it.
  FillLevels(*t, {1});  // "a" again at the end: c d a
  RecAt(l, 1)->rtype = dtSpace;
  RecAt(l, 0)->rtype = dtData;
  t->SetCurPos(0, 0);
  t->SetCurPos(3, 0);
  ASSERT_EQ(RecAt(l, 2)->Name, "a");
  ASSERT_EQ(t->CurRec, RecAt(l, 2));
  ASSERT_TRUE(t->Delete());
  EXPECT_EQ(ListNames(l), "c");
}

TYPED_TEST(TreeTables, DeletingAGroupTakesItsSubTree) {
  auto t = MakeRecordTree<TypeParam>();
  FillLevels(*t, {1, 2, 3, 2, 1});
  TDataList* l = t->recs();
  t->SetCurPos(1, 0);
  ASSERT_TRUE(t->Delete());
  EXPECT_EQ(ListNames(l), "e");
  // A click selection of a group marks its sub-tree; deleting the selection deletes it.
  auto u = MakeRecordTree<TypeParam>();
  FillLevels(*u, {1, 2, 2, 1});
  u->SetSelected(1, 0);
  EXPECT_TRUE(u->IsSelected(3, 0));
  EXPECT_TRUE(u->Delete());
  EXPECT_EQ(ListNames(u->recs()), "d");
}

TYPED_TEST(TreeTables, MenuHidesDeleteAndSubItemOnSpaceRows) {
  auto t = MakeRecordTree<TypeParam>();
  FillLevels(*t, {1, 1});
  RecAt(t->recs(), 1)->rtype = dtSpace;
  auto menu = t->CreatePopMenu();
  ASSERT_NE(menu->Items.FindByTag(TMC_DELETE), nullptr);
  EXPECT_EQ(menu->Items.FindByTag(TMC_APPENDSUB)->Caption, "增加子项");
  t->SetCurPos(2, 0);
  t->MenuPopup(menu.get());
  EXPECT_FALSE(menu->Items.FindByTag(TMC_DELETE)->Visible);
  EXPECT_FALSE(menu->Items.FindByTag(TMC_APPENDSUB)->Visible);
  EXPECT_TRUE(menu->Items.FindByTag(TMC_INSERT)->Visible);
  EXPECT_FALSE(menu->Items.FindByTag(TMC_COPY)->Enabled);
  t->SetCurPos(1, 0);
  RecAt(t->recs(), 0)->Selected = true;
  t->MenuPopup(menu.get());
  EXPECT_TRUE(menu->Items.FindByTag(TMC_DELETE)->Visible);
  EXPECT_TRUE(menu->Items.FindByTag(TMC_COPY)->Enabled);
  // The insert command through the menu inserts before the current record.
  t->PopMenuClick(menu->Items.FindByTag(TMC_INSERT));
  EXPECT_EQ(t->recs()->Count(), 3);
}

TYPED_TEST(TreeTables, StreamRoundTripAndRefusedForms) {
  auto t = MakeRecordTree<TypeParam>();
  FillLevels(*t, {1, 2, 2, 1});
  t->SetExpandIndexs(4, 7);
  t->SetVirtualLine(false);
  TMemoryStream s;
  t->SaveToStream(s);
  const std::string good(s.View());
  auto back = MakeRecordTree<TypeParam>();
  s.SetPosition(0);
  back->LoadFromStream(s);
  EXPECT_EQ(ListNames(back->recs()), "abcd");
  EXPECT_EQ(back->ExpandIndexs()[4], 7);
  EXPECT_FALSE(back->VirtualLine());
  EXPECT_EQ(RecAt(back->recs(), 1)->deep, 2);

  // The level count sits 185 bytes before the end (15 triples of int32 and the line byte).
  const size_t levelCount = good.size() - 1 - 15 * 12 - 4;
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string level16 = good, deep16 = good;
  level16[levelCount] = 16;
  // The deep of the second record: find its u16 after its row field; patch through a record.
  auto probe = MakeRecordTree<TypeParam>();
  FillLevels(*probe, {1, 2, 2, 1});
  RecAt(probe->recs(), 1)->deep = 16;
  TMemoryStream ds;
  probe->SaveToStream(ds);
  deep16 = std::string(ds.View());
  Case cases[] = {{"level count 16", level16}, {"deep 16", deep16}, {"truncated", good.substr(0, good.size() - 7)}};
  for (const auto& c : cases) {
    auto target = MakeRecordTree<TypeParam>();
    FillLevels(*target, {1, 1});
    target->SetExpandIndexs(0, 5);
    TReadOnlyMemoryStream in(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_ANY_THROW(target->LoadFromStream(in)) << c.name;
    EXPECT_EQ(ListNames(target->recs()), "ab") << c.name;
    EXPECT_EQ(target->ExpandIndexs()[0], 5) << c.name;
  }
  EXPECT_EQ(MessageOf([&] {
              auto target = MakeRecordTree<TypeParam>();
              TReadOnlyMemoryStream in(reinterpret_cast<const uint8_t*>(level16.data()), level16.size());
              target->LoadFromStream(in);
            }),
            "层次数错误: 16");
}

// -- Record tables of both generations ------------------------------------------------------

TEST(StrTable, EmptyTableInsertAndDelete) {
  TStrTable t(nullptr);
  EXPECT_EQ(t.RowCount(), 0);
  EXPECT_FALSE(t.Delete());
  EXPECT_TRUE(t.Insert());
  EXPECT_EQ(t.recs()->Count(), 1);
  EXPECT_TRUE(t.Insert());  // no current record, not empty: nothing
  EXPECT_EQ(t.recs()->Count(), 1);
  EXPECT_EQ(t.RowCount(), 1);
  EXPECT_TRUE(t.AppendNewLine());
  auto* last = t.RecByIndex(1);
  EXPECT_EQ(last->rtype, dtData);
  EXPECT_EQ(last->deep, 1);
  EXPECT_TRUE(t.DeleteRec(last));
  TStrRec stranger;
  EXPECT_FALSE(t.DeleteRec(&stranger));
  EXPECT_EQ(t.GetRecRow(&stranger), -1);
}

TEST(StrTable, HideRecHidesTheFollowingDeeperRecords) {
  TNamedTree t;
  FillLevels(t, {1, 2, 3, 1, 2});
  TVarList p{Variant(int32_t(0))};
  Variant v;
  ASSERT_TRUE(t.ExpGetFunc("RECHIDE", p, v));
  EXPECT_TRUE(v.AsBoolean());
  EXPECT_EQ(ShownNames(t), "de");
  t.HideRec(t.RecByIndex(0));
  t.ShowRec(t.RecByIndex(0));
  EXPECT_EQ(ShownNames(t), "de");  // two hides need two shows
  t.ExpGetFunc("RECSHOW", p, v);
  EXPECT_EQ(ShownNames(t), "abcde");
  p[0] = Variant(int32_t(7));
  t.ExpGetFunc("RECHIDE", p, v);
  EXPECT_FALSE(v.AsBoolean());
}

TEST(StrTable, ScriptFunctionsOnRecords) {
  TNamedTree t;
  FillLevels(t, {1, 2, 1});
  t.SetCurPos(2, 0);
  Variant v;
  struct Case {
    const char* name;
    TVarList args;
    std::string expected;
  } cases[] = {
      {"DEEP", {}, "2"},
      {"DEEP", {Variant(int32_t(3))}, "1"},
      {"RECDEEP", {Variant(int32_t(1))}, "2"},
      {"RECTYPE", {Variant(int32_t(0))}, "TOTA"},
      {"RECTYPE", {Variant(int32_t(9))}, ""},
      {"RECHANDLE", {}, "1"},
      {"RECHANDLE", {Variant(int32_t(40))}, "-1"},
      {"RECCELLS", {Variant(int32_t(2)), Variant(int32_t(4))}, "c:4"},
      {"RECFORMULAS", {Variant(int32_t(2)), Variant(int32_t(4))}, "c"},
      {"RECCOUNT", {}, "3"},
      {"RECBACKKCOLOR", {Variant(int32_t(0))}, "0"},
      {"MOVEREC", {Variant(int32_t(0)), Variant(int32_t(2))}, "True"},
      {"MOVEREC", {Variant(int32_t(0)), Variant(int32_t(3))}, "False"},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(t.ExpGetFunc(c.name, c.args, v)) << c.name;
    EXPECT_EQ(v.AsString(), c.expected) << c.name;
  }
  EXPECT_EQ(ListNames(t.recs()), "bca");
  TVarList set{Variant(int32_t(0)), Variant(int32_t(1)), Variant("z")};
  t.ExpGetFunc("RECSETCELLS", set, v);
  EXPECT_EQ(static_cast<TNamedRec*>(t.RecByIndex(0))->Name, "z");
  TVarList del{Variant(int32_t(0))};
  t.ExpGetFunc("RECDELETE", del, v);
  EXPECT_TRUE(v.AsBoolean());
  EXPECT_EQ(t.Deleted, std::vector<std::string>{"z"});
  // The second generation has no RECDELETE: it goes on to the grid table, which knows none.
  TNamedTreeN n;
  EXPECT_FALSE(n.ExpGetFunc("RECDELETE", del, v));
}

// RECAPDAMENDMENT records into the page's amendment store under the record's unique ID.
TEST(StrTable, ScriptRecordsAnAmendmentOfARecordsColumn) {
  class TAmendTree : public TNamedTree {
  public:
    explicit TAmendTree(IMemoManager* modify) { FModifyManager = modify; }
  };
  testing_support::TempFolder dir;
  ComPtr<IStorageFile> container(new TZipStorageFile());
  container->Open(dir / "memos.zip", kOpenCreate);
  ComPtr<IMemoManager> modify(new TMemoryMemoManager(container, "\x05TestModify"));
  TAmendTree t(modify.Get());
  FillLevels(t, {1, 1});
  t.SetInAmendment(true);
  auto call = [&](TVarList args) {
    Variant v;
    EXPECT_TRUE(t.ExpGetFunc("RECAPDAMENDMENT", args, v));
    return v.AsBoolean();
  };
  using V = Variant;
  EXPECT_TRUE(call({V(int32_t(1)), V(int32_t(2)), V("12"), V("10")}));
  EXPECT_TRUE(call({V(int32_t(1)), V(int32_t(2)), V("12"), V("12")}));          // unchanged: skipped
  EXPECT_TRUE(call({V(int32_t(1)), V(int32_t(2)), V("15"), V("12"), V(false)}));  // recorded as given
  EXPECT_FALSE(call({V(int32_t(7)), V(int32_t(2)), V("1"), V("0")}));
  TModifyRecList list;
  int32_t format = 0;
  ASSERT_EQ(modify->ReadMemoRec(t.RecByIndex(1)->UniqID(), 2, list, format), 0);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Item(0)->Value + list.Item(1)->Value + list.Item(2)->Value, "101215");
  EXPECT_EQ(t.RecByIndex(0)->PUniqID(), nullptr);
  // Three arguments, and the second generation, leave the name to the grid table.
  Variant v;
  TVarList three{V(int32_t(1)), V(int32_t(2)), V("1")};
  EXPECT_FALSE(t.ExpGetFunc("RECAPDAMENDMENT", three, v));
  TNamedTreeN n;
  TVarList four{V(int32_t(0)), V(int32_t(2)), V("1"), V("0")};
  EXPECT_FALSE(n.ExpGetFunc("RECAPDAMENDMENT", four, v));
}

TEST(StrTable, EditingThroughTheRowRecord) {
  TNamedTree t;
  for (int i = 0; i < 3; ++i) t.AddField(10, "F" + std::to_string(i), "列", tdaLeft);
  FillLevels(t, {1, 1});
  EXPECT_TRUE(t.EnableEdit(2, 1));
  EXPECT_FALSE(t.EnableEdit(2, 0));
  EXPECT_FALSE(t.EnableEdit(9, 1));
  EXPECT_TRUE(t.UpdataCell(2, 1, "x"));
  EXPECT_EQ(t.GetOrgData(2, 1), "x");
  EXPECT_EQ(t.GetDisplayData(2, 2), "x:2");
  EXPECT_FALSE(t.UpdataCell(7, 1, "y"));
  EXPECT_TRUE(t.Changed());
  TColor font = 0, back = 0;
  EXPECT_FALSE(t.GetDisplayColorEx(1, 1, font, back));
  t.RecByIndex(0)->SetBackColor(0x123456);
  EXPECT_TRUE(t.GetDisplayColorEx(1, 1, font, back));
  EXPECT_EQ(back, 0x123456);
}

// Two tables side by side: after 1062 both number their IDs 1..n, and a table asks the other
// for the record of a row and matches it by ID.
TEST(StrTable, SynchronisedTablesMapRowsById) {
  TNamedTree left, right;
  FillLevels(left, {1, 1, 1});
  FillLevels(right, {1, 1, 1});
  // The right table shows its records in another order.
  right.MoveRec(0, 2);  // b c a
  left.SetSynTable(&right);
  right.SetSynTable(&left);
  TDocMessage m;
  m.msg = RTM_REFORMSID;
  EXPECT_EQ(left.DispatchMsg(nullptr, m), 0);
  EXPECT_EQ(right.DispatchMsg(nullptr, m), 0);
  EXPECT_EQ(right.RecByIndex(2)->ID(), 3);
  // Row 1 of the right table shows "b" (ID 1); the left table's record with ID 1 is its "a".
  auto* rec = static_cast<TNamedRec*>(left.GetRowRec(1));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->Name, "a");
  EXPECT_EQ(rec->ID(), static_cast<TNamedRec*>(right.RecByIndex(0))->ID());
  // The row of the left's "c" (ID 3) is where the right shows ID 3: row 3.
  EXPECT_EQ(left.GetRecRow(left.RecByIndex(2)), 3);
  left.SetSynTable(nullptr);
  EXPECT_EQ(static_cast<TNamedRec*>(left.GetRowRec(1))->Name, "a");
  EXPECT_EQ(static_cast<TNamedRec*>(right.GetRowRec(1))->Name, "b");
}

TEST(StrTableN, ShowsAnOutsideListWithoutCopyingAndEitherSideMayGoFirst) {
  auto list = std::make_shared<TNamedList>();
  for (int i = 0; i < 5; ++i) static_cast<TNamedRec*>(list->AddNew())->Name = std::string(1, char('v' + i));
  TDataPacket* third = list->GetItem(2);
  {
    TAdvStrTblN t(nullptr);
    t.SetRecs(list);
    EXPECT_EQ(t.recs(), list.get());
    EXPECT_EQ(t.RowCount(), 5);
    EXPECT_EQ(t.GetRowRec(3), third);  // the list's own record, not a copy
    EXPECT_EQ(RecAt(list.get(), 4)->row, 5);
    // New records are of the list's class.
    t.SetCurPos(1, 0);
    EXPECT_TRUE(t.AppendNewLine());
    EXPECT_TRUE(ObjectAs<TNamedRec>(list->GetItem(5)));
    list->Delete(5);
  }
  EXPECT_EQ(list->Count(), 5);
  EXPECT_EQ(list->GetItem(2), third);
  // The owner lets go first: the table still holds the list.
  auto t = std::make_unique<TAdvStrtblN>(nullptr);
  t->SetRecs(list);
  std::weak_ptr<TNamedList> watch = list;
  list.reset();
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(t->RowCount(), 5);
  t.reset();
  EXPECT_TRUE(watch.expired());
}

TEST(StrTableN, DisAutoLineNumKeepsRowsButStillDerivesKinds) {
  TNamedTreeN t;
  FillLevels(t, {1, 2});
  t.SetDisAutoLineNum(true);
  RecAt(t.recs(), 0)->row = 40;
  RecAt(t.recs(), 0)->rtype = dtData;
  t.ReSetLineNum();
  EXPECT_EQ(RecAt(t.recs(), 0)->row, 40);
  EXPECT_EQ(RecAt(t.recs(), 0)->rtype, dtTotal);
  // Selecting is for columns 0 and 1 only.
  EXPECT_FALSE(t.EnableSelected(1, 2));
  EXPECT_TRUE(t.EnableSelected(1, 1));
  // A list of another record class cannot be shown.
  auto foreign = std::make_shared<TNorDataList>();
  foreign->SetNewRecordClass<TParaCell>();
  EXPECT_ANY_THROW(t.SetRecs(foreign));
}

// -- Copies ------------------------------------------------------------------------------------

template <class T>
struct OnGrid {
  TRecordingGridView view;
  std::unique_ptr<T> owned = MakeRecordTree<T>();
  T& table = *owned;
  OnGrid() {
    for (int i = 0; i < 3; ++i) table.AddField(10, "F" + std::to_string(i), "列" + std::to_string(i), tdaLeft);
    view.SetRowCount(20);
    table.SetView(&view);
    table.SetViewTitle();
  }
};

TEST(RecordTables, TextCopyOfSelectedRecords) {
  OnGrid<TNamedTree> g;
  FillLevels(g.table, {1, 1, 1, 1});
  for (int i : {0, 2, 3}) g.table.RecByIndex(i)->Selected = true;
  g.table.CopyToClipboard();
  EXPECT_EQ(ClipboardService()->GetText(), "a:0\ta:1\ta:2\rc:0\tc:1\tc:2\rd:0\td:1\td:2");
}

TEST(RecordTables, CopyAndPasteThroughTheTypedClipboard) {
  GlobalObjManager().RegisterObj(kNamedRecID, &TNamedRec::StaticClass(), 0);
  TNamedTree source;
  FillLevels(source, {1, 2, 1});
  source.RecByIndex(0)->Selected = true;  // a group: its sub-record goes along
  source.CopyClick();
  TNamedTreeN target;
  FillLevels(target, {1});
  target.PasteClick();
  EXPECT_EQ(ListNames(target.recs()), "aab");
  EXPECT_TRUE(target.RecByIndex(1)->Selected);
  EXPECT_TRUE(target.RecByIndex(2)->Selected);
  EXPECT_FALSE(target.RecByIndex(0)->Selected);
  // The pasted records are copies.
  EXPECT_NE(target.RecByIndex(1), source.RecByIndex(0));
}

TEST(RecordTables, XmlFormRoundTrip) {
  TNamedTree t;
  FillLevels(t, {1, 2});
  TStrTableN n(nullptr);
  auto doc = NewXMLDocument();
  auto node = doc.Node().AppendElement("T");
  t.XMLEnCode(node);
  EXPECT_NE(node.Xml().find("<recs><TNamedRec0>"), std::string::npos) << node.Xml();
  TNamedTree back;
  back.XMLDecode(node);
  ASSERT_EQ(back.recs()->Count(), 2);
  EXPECT_EQ(RecAt(back.recs(), 1)->deep, 2);
}

}  // namespace

namespace {

// Every prefix of a table's stream, and forged record counts, raise and leave the table as it
// was, in both generations.
template <class T>
void ExpectBrokenStreamsRefused(std::initializer_list<int> levels) {
  auto source = MakeRecordTree<T>();
  FillLevels(*source, levels);
  TMemoryStream s;
  source->SaveToStream(s);
  const std::string good(s.View());
  auto loadInto = [](T& target, const std::string& bytes) {
    TReadOnlyMemoryStream in(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    target.LoadFromStream(in);
  };
  for (size_t n = 0; n < good.size(); n += 3) {
    auto target = MakeRecordTree<T>();
    FillLevels(*target, {1, 2});
    EXPECT_ANY_THROW(loadInto(*target, good.substr(0, n))) << n;
    ASSERT_EQ(ListNames(target->recs()), "ab") << n;
    EXPECT_EQ(target->RowCount(), 2) << n;
  }
  auto target = MakeRecordTree<T>();
  loadInto(*target, good);
  EXPECT_EQ(ListNames(target->recs()), ListNames(source->recs()));
}

TEST(RecordTables, TruncatedStreamsLeaveTheTableUnchanged) {
  ExpectBrokenStreamsRefused<TNamedTree>({1, 2, 1});
  ExpectBrokenStreamsRefused<TNamedTreeN>({1, 2, 1});
}

TEST(RecordTables, NegativeAndOversizeRecordCountsAreRefused) {
  TStrTable source(nullptr);
  source.AppendNewLine();
  TMemoryStream s;
  source.SaveToStream(s);
  std::string good(s.View());
  // The record count is the int32 before the one record's stream form.
  TMemoryStream one;
  source.RecByIndex(0)->SaveToStream(one);
  const size_t countAt = good.size() - one.View().size() - 4;
  for (int32_t forged : {-1, 0x7FFFFFFF}) {
    std::string bad = good;
    std::memcpy(bad.data() + countAt, &forged, 4);
    TStrTable target(nullptr);
    target.Insert();
    target.Insert();
    TReadOnlyMemoryStream in(reinterpret_cast<const uint8_t*>(bad.data()), bad.size());
    const std::string message = MessageOf([&] { target.LoadFromStream(in); });
    EXPECT_FALSE(message.empty()) << forged;
    if (forged < 0) {
      EXPECT_EQ(message, "记录数错误: -1");
    }
    EXPECT_EQ(target.recs()->Count(), 1) << forged;
  }
}

}  // namespace

namespace {

// A style-drawn table whose selected range a test can set.
class TRangeTable : public TAdvStrTblN {
  LUMTREX_CLASS(TRangeTable, TAdvStrTblN)
public:
  TRangeTable() : TAdvStrTblN(nullptr) { InnerRecs()->SetNewRecordClass<TNamedRec>(); }
  void SetRange(int left, int top, int right, int bottom) {
    FRangeCol1 = left, FRangeRow1 = top, FRangeCol2 = right, FRangeRow2 = bottom;
  }
};

TEST(AdvStrTblN, StyledTableDefaultsRangeTintAndWheel) {
  OnGrid<TRangeTable> g;
  TRangeTable& t = g.table;
  EXPECT_TRUE(t.DisRangeMove());
  EXPECT_EQ(t.ChBoxSize(), 13);
  EXPECT_TRUE(t.EnMouseWheelCurRow());
  EXPECT_FALSE(t.UseTreeTheme());
  EXPECT_TRUE(t.EnDrawCheckBox(nullptr));
  EXPECT_TRUE(t.EnDrawCellCheckBox(1, 1));
  EXPECT_EQ(g.view.DefaultRowHeight(), kStyledRowHeight);
  EXPECT_EQ(g.view.FixedCols(), 0);
  EXPECT_EQ(g.view.RowCount(), 2000);
  FillLevels(t, {1, 1, 1});
  // Cells inside the selected range, except its first cell, take the tint.
  t.SetEnabledRangeEdit(true);
  t.SetRange(0, 1, 2, 2);
  TColor font = 0, back = 0;
  ASSERT_TRUE(t.GetDisplayColor(3, 1, font, back));
  EXPECT_EQ(back, clWindow);  // outside the range: the window colour
  ASSERT_TRUE(t.GetDisplayColor(1, 0, font, back));
  EXPECT_EQ(back, clWindow);  // the range's first cell
  ASSERT_TRUE(t.GetDisplayColor(2, 1, font, back));
  EXPECT_EQ(back, static_cast<TColor>(ColorToRGB(clWindow) & kRangeTint));
  t.RecByIndex(0)->rtype = dtTotal;
  t.ColorDef() = {{"合计", 0xFFFFFF}};
  ASSERT_TRUE(t.GetDisplayColor(1, 1, font, back));
  EXPECT_EQ(back, 0xFFDBB7);
  // Sizing guard: no drag while the left button sizes a column.
  t.MouseMoveWithState(ssLeft, 5, 5, true);
  EXPECT_FALSE(t.EnableDrag());
  t.MouseMoveWithState(0, 5, 5, false);
  EXPECT_FALSE(t.EnableDrag());  // keeps its last value while the button is up
  t.MouseMoveWithState(ssLeft, 5, 5, false);
  EXPECT_TRUE(t.EnableDrag());
  // The wheel scrolls by line only while the grid has the focus.
  EXPECT_FALSE(t.MouseWheelDown());
  g.view.SetFocus();
  EXPECT_TRUE(t.MouseWheelDown());
  t.SetEnMouseWheelCurRow(false);
  EXPECT_FALSE(t.MouseWheelUp());
}

TEST(StrTableN, ListWithAForeignItemIsRefused) {
  auto list = std::make_shared<TNorDataList>();
  list->AddItem(std::make_unique<TNamedRec>());
  list->AddItem(std::make_unique<TParaCell>());
  TStrTableN t(nullptr);
  EXPECT_EQ(MessageOf([&] { t.SetRecs(list); }), "记录类型错误: TParaCell");
  EXPECT_EQ(t.recs(), t.InnerRecs());
}

}  // namespace
