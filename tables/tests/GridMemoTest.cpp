#include "tables/grid/GridMemo.h"
#include "tables/grid/GridFind.h"

#include <gtest/gtest.h>

#include <regex>

#include "TestGridTable.h"
#include "base/core/settings/SysIni.h"
#include "base/core/streams/Streams.h"
#include "doc/DocModule.h"
#include "doc/model/MemoManager.h"
#include "doc/model/MemoRecords.h"
#include "doc/model/ObjManager.h"
#include "doc/storage/ZipStorage.h"
#include "testsupport/RecordingGridView.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

using testing_support::TempFolder;
using testing_support::TempUserFolders;

namespace {

constexpr const char* kUser = "张工";

// A remark page: a small calculation sheet whose answer and source texts are stored with it.
class TRemarkSheet : public TBaseTable {
  LUMTREX_CLASS(TRemarkSheet, TBaseTable)
public:
  static constexpr int32_t kType = 91701;
  explicit TRemarkSheet(TDoc* doc) : TBaseTable(doc) {
    Head.FileID = "RMKSH";
    SetTableType(kType);
  }
  static TObject* CreateInstance(TObject* owner) { return new TRemarkSheet(ObjectAs<TDoc>(owner)); }
  static std::string_view StaticTableTypeName() { return "计算书"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  std::string Answer = "12.5", Source = "2.5*5";
  bool GetAnsText(std::string& text) override { return !Answer.empty() && (text = Answer, true); }
  bool GetSouText(std::string& text) override { return !Source.empty() && (text = Source, true); }
  void SaveToStream(TStream& s) const override {
    TBaseTable::SaveToStream(s);
    StreamWriteStr(s, Answer);
    StreamWriteStr(s, Source);
  }
  void LoadFromStream(TStream& s) override {
    TBaseTable::LoadFromStream(s);
    StreamReadStr(s, Answer);
    StreamReadStr(s, Source);
  }
};

// A remark class that is not offered for remarks (no filter bit 4).
class TPlainSheet : public TRemarkSheet {
  LUMTREX_CLASS(TPlainSheet, TRemarkSheet)
public:
  static constexpr int32_t kType = 91702;
  using TRemarkSheet::TRemarkSheet;
  static TObject* CreateInstance(TObject* owner) { return new TPlainSheet(ObjectAs<TDoc>(owner)); }
  static std::string_view StaticTableTypeName() { return "普通表"; }
};

// A grid table whose data rows 1..Recs.size()-1 carry records (row 0 and RowsWithoutRecord none),
// over three memory memo stores in a zip container.
class TMemoGridTable : public TTestGridTable {
public:
  TMemoGridTable(IMemoManager* memo, IMemoManager* attrib, IMemoManager* modify) : TTestGridTable(nullptr, 4) {
    FMemoManager = memo;
    FAttribManager = attrib;
    FModifyManager = modify;
    Rows = 6;
    for (int r = 0; r <= Rows; ++r) Recs.push_back(r == 0 ? nullptr : std::make_unique<TDataPacket>());
  }
  std::vector<std::unique_ptr<TDataPacket>> Recs;
  bool RefuseStores = false;
  int Posts = 0;

  TDataPacket* GetAmendRec(int row, int col, int& MemoCol) override {
    MemoCol = col;
    return row >= 0 && row < int(Recs.size()) ? Recs[size_t(row)].get() : nullptr;
  }
  bool UpdataCell(int row, int col, const std::string& text) override {
    return !RefuseStores && TTestGridTable::UpdataCell(row, col, text);
  }
  // Edits a cell as the in-place editor does: open, type, commit.
  void Edit(int row, int col, const std::string& text) {
    std::string opened;
    OnGetEditText(col, row, opened);
    EditCell(text);
    PostCell();
  }
};

class GridMemoTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The user name is read once, when the page layer starts.
    TempUserFolders folders;
    RegSysIni().WriteString("System", "UserName", kUser);
    InitializeDataPages();
    GlobalObjManager().RegisterObj<TRemarkSheet>(TRemarkSheet::kType, kRemarkClassFilter);
    GlobalObjManager().RegisterObj<TPlainSheet>(TPlainSheet::kType, 1);
  }

  void SetUp() override {
    FContainer = ComPtr<IStorageFile>(new TZipStorageFile());
    FContainer->Open(FDir / "memos.zip", kOpenCreate);
    FMemo = ComPtr<IMemoManager>(new TMemoryMemoManager(FContainer, "\x05TestMemo"));
    FAttrib = ComPtr<IMemoManager>(new TMemoryMemoManager(FContainer, "\x05TestAttrib"));
    FModify = ComPtr<IMemoManager>(new TMemoryMemoManager(FContainer, "\x05TestModify"));
    table = std::make_unique<TMemoGridTable>(FMemo.Get(), FAttrib.Get(), FModify.Get());
    table->OnAfterPostCell = [this](TBaseTable*, int32_t, int32_t, const std::string&, const std::string&) {
      ++posts;
    };
  }

  // Binds a remark dialog that answers `ok` and counts its showings.
  void Dialog(bool ok, std::function<void(TBaseTable&)> act = nullptr) {
    Bindings().Bind<BRemarkDialog>([this, ok, act](TBaseTable& page) {
      ++shown;
      if (act) act(page);
      return ok;
    });
  }

  TempFolder FDir;
  ComPtr<IStorageFile> FContainer;
  ComPtr<IMemoManager> FMemo, FAttrib, FModify;
  std::unique_ptr<TMemoGridTable> table;
  int posts = 0, shown = 0;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  if (!text.empty()) lines.push_back(text.substr(start));
  return lines;
}

// -- Amendments ---------------------------------------------------------------------------------

TEST_F(GridMemoTest, AmendmentsRecordStoredChangesOnly) {
  ASSERT_EQ(CurrentUserName(), kUser);
  TMemoGridTable& t = *table;
  t.SetCell(2, 1, "10");
  t.SetInAmendment(true);

  t.Edit(2, 1, "12");
  TModifyRecList list;
  ASSERT_EQ(t.GetAmendmentList(2, 1, list), kMemoOk);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Item(0)->Value, "10");
  EXPECT_EQ(list.Item(0)->Modify, "");
  EXPECT_EQ(list.Item(1)->Value, "12");
  EXPECT_EQ(list.Item(1)->Modify, kUser);

  t.Edit(2, 1, "15");
  EXPECT_EQ(t.AmendmentCount(2, 1), 3);
  t.Edit(2, 1, "15");  // unchanged: nothing recorded
  EXPECT_EQ(t.AmendmentCount(2, 1), 3);
  EXPECT_EQ(posts, 3);

  // An edit the descendant refuses is not recorded and not reported as posted.
  t.RefuseStores = true;
  t.Edit(2, 1, "99");
  EXPECT_EQ(t.GetOrgData(2, 1), "15");
  EXPECT_EQ(t.AmendmentCount(2, 1), 3);
  EXPECT_EQ(posts, 3);
  t.RefuseStores = false;

  // Esc abandons the edit: no store, no record, no event.
  std::string opened;
  t.OnGetEditText(1, 2, opened);
  t.EditCell("77");
  uint16_t esc = VK_ESCAPE;
  t.OnKeyDown(esc, 0);
  t.PostCell();
  EXPECT_EQ(t.GetOrgData(2, 1), "15");
  EXPECT_EQ(t.AmendmentCount(2, 1), 3);

  // Recording off: edits are stored but not recorded.
  t.SetInAmendment(false);
  t.Edit(3, 1, "1");
  EXPECT_EQ(t.GetOrgData(3, 1), "1");
  EXPECT_EQ(t.AmendmentCount(3, 1), -1);
  EXPECT_EQ(t.Recs[3]->PUniqID(), nullptr);
}

TEST_F(GridMemoTest, AmendmentTextListsTheNewestTenFirst) {
  TMemoGridTable& t = *table;
  t.SetInAmendment(true);
  EXPECT_EQ(t.AmendmentText(1, 0), "");
  t.SetCell(1, 0, "v0");
  for (int i = 1; i <= 14; ++i) t.Edit(1, 0, "v" + std::to_string(i));
  EXPECT_EQ(t.AmendmentCount(1, 0), 15);

  const std::vector<std::string> lines = Lines(t.AmendmentText(1, 0));
  ASSERT_EQ(lines.size(), 10u);
  const std::regex line(std::string(kUser) + R"( \d{4}-\d{1,2}-\d{1,2}( \d\d:\d\d:\d\d)? 改为：v\d+)");
  for (const std::string& l : lines) EXPECT_TRUE(std::regex_match(l, line)) << l;
  EXPECT_TRUE(lines.front().ends_with("改为：v14"));
  EXPECT_TRUE(lines.back().ends_with("改为：v5"));
  EXPECT_FALSE(t.AmendmentText(1, 0).ends_with("\r\n"));

  // Script recording without skipping unchanged texts, and the record tables' call.
  t.RecordAmendment(1, 0, "v15", "v15", true);
  EXPECT_EQ(t.AmendmentCount(1, 0), 15);
  t.RecordAmendmentRec(*t.Recs[1], 0, "v15", "v14", false);
  EXPECT_EQ(t.AmendmentCount(1, 0), 16);

  // DeleteAmendment drops the history; CLEARAMENDMENT clears every cell's.
  EXPECT_EQ(t.DeleteAmendment(1, 0), kMemoOk);
  EXPECT_EQ(t.AmendmentCount(1, 0), -1);
  EXPECT_EQ(t.DeleteAmendment(1, 0), kMemoNoKey);  // the row gave its unique ID back
}

// -- The record's unique ID -----------------------------------------------------------------------

TEST_F(GridMemoTest, AskingNeverCreatesAUniqueIdAndTheLastStoreGivesItBack) {
  TMemoGridTable& t = *table;
  TDataPacket& rec = *t.Recs[4];
  int memoCol = 0;
  TGUID key;
  std::string memo;
  int32_t cf = 0, cb = 0;
  EXPECT_FALSE(t.HasRemark(4, 2));
  EXPECT_EQ(t.GetRemarkKey(4, 2, memoCol, key), kMemoNoKey);
  EXPECT_EQ(t.GetAttrib(4, 2, memo, cf, cb), kMemoNoKey);
  EXPECT_EQ(t.AmendmentCount(4, 2), -1);
  EXPECT_EQ(t.AmendmentText(4, 2), "");
  std::string text;
  EXPECT_EQ(t.GetRemarkText(4, 2, text, ""), kMemoNoKey);
  EXPECT_EQ(t.ClearAttrib(4, 2), kMemoNoKey);
  EXPECT_EQ(t.DeleteRemark(4, 2), kMemoNoKey);
  TColor font = clBlack, back = clWhite;
  t.SetAttribForDspColor(true);
  EXPECT_FALSE(t.GetDisplayColorEx(4, t.GetDisplayNum(2), font, back));
  TTablePopupMenu menu;
  t.SetCurPos(4, t.GetDisplayNum(2));
  t.BeforeMenuPopup(&menu);
  EXPECT_EQ(rec.PUniqID(), nullptr);

  // Two remarks, an attribute and an amendment under one ID.
  Dialog(true);
  EXPECT_EQ(t.EditRemark(4, t.GetDisplayNum(2), true, &TRemarkSheet::StaticClass()), kMemoOk);
  ASSERT_NE(rec.PUniqID(), nullptr);
  const TGUID id = *rec.PUniqID();
  EXPECT_EQ(t.EditRemark(4, t.GetDisplayNum(3), true, &TRemarkSheet::StaticClass()), kMemoOk);
  EXPECT_EQ(t.SetAttribMemo(4, 1, "审核"), kMemoOk);
  t.SetInAmendment(true);
  t.Edit(4, 0, "x");
  ASSERT_EQ(t.AmendmentCount(4, 0), 2);

  struct Step {
    const char* What;
    std::function<int()> Delete;
    bool KeepsID;
  } steps[] = {
      {"one of two remarks", [&] { return t.DeleteRemark(4, 2); }, true},
      {"the last remark, attributes and amendments remain", [&] { return t.DeleteRemark(4, 3); }, true},
      {"the attribute, amendments remain", [&] { return t.ClearAttrib(4, 1); }, true},
      {"the last amendment list", [&] { return t.DeleteAmendment(4, 0); }, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.What);
    EXPECT_EQ(s.Delete(), kMemoOk);
    EXPECT_EQ(rec.PUniqID() != nullptr, s.KeepsID);
    if (s.KeepsID) {
      EXPECT_EQ(*rec.PUniqID(), id);
    }
  }
  EXPECT_FALSE(t.HasRemark(4, 3));
  EXPECT_FALSE(FMemo->HasMemos(id));
}

// -- Remarks ----------------------------------------------------------------------------------------

TEST_F(GridMemoTest, ConfirmedRemarkIsStoredAndItsAnswerFillsTheCell) {
  TMemoGridTable& t = *table;
  const int col = t.GetDisplayNum(1);
  TDoc* seenDoc = reinterpret_cast<TDoc*>(1);
  Dialog(true, [&](TBaseTable& page) {
    seenDoc = page.ParentDoc();
    static_cast<TRemarkSheet&>(page).Answer = "30";
  });
  EXPECT_EQ(t.EditRemark(2, col, true, &TRemarkSheet::StaticClass()), kMemoOk);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(seenDoc, nullptr);
  EXPECT_TRUE(t.HasRemark(2, 1));
  EXPECT_EQ(t.GetOrgData(2, col), "30");
  EXPECT_EQ(posts, 1);

  // The stored page answers the script's questions.
  std::string text;
  EXPECT_EQ(t.GetRemarkText(2, 1, text, ""), kMemoOk);
  EXPECT_EQ(text, "30");
  EXPECT_EQ(t.GetRemarkText(2, 1, text, "getsoutext()"), kMemoOk);
  EXPECT_EQ(text, "2.5*5");
  EXPECT_EQ(t.GetRemarkText(2, 1, text, "1+2"), kMemoOk);
  EXPECT_EQ(text, "3");
  EXPECT_EQ(t.GetRemarkText(2, 1, text, "1+"), kMemoEvalFailed);
  EXPECT_EQ(t.GetRemarkText(2, 2, text, ""), kMemoNoRecord);

  // Editing it again: the stored page is shown; the cell holds data, so the user is asked.
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  box->QueueAnswer(TModalResult::mrNo);
  std::string shownAnswer;
  Dialog(true, [&](TBaseTable& page) {
    shownAnswer = static_cast<TRemarkSheet&>(page).Answer;
    static_cast<TRemarkSheet&>(page).Answer = "40";
  });
  EXPECT_EQ(t.EditRemark(2, col, false, nullptr), kMemoOk);
  EXPECT_EQ(shownAnswer, "30");
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_EQ(box->Calls()[0].Text, "单元格有数据，是否替换?");
  EXPECT_EQ(t.GetOrgData(2, col), "30");  // No keeps the cell
  EXPECT_EQ(t.GetRemarkText(2, 1, text, ""), kMemoOk);
  EXPECT_EQ(text, "40");  // the page itself was stored
  box->QueueAnswer(TModalResult::mrYes);
  Dialog(true, [&](TBaseTable& page) { static_cast<TRemarkSheet&>(page).Answer = "50"; });
  EXPECT_EQ(t.EditRemark(2, col, false, nullptr), kMemoOk);
  EXPECT_EQ(t.GetOrgData(2, col), "50");
}

TEST_F(GridMemoTest, CancelledOrImpossibleRemarkEditsStoreNothing) {
  TMemoGridTable& t = *table;
  struct Case {
    const char* What;
    int Row;
    bool Install, Ok;
    const TClassInfo* Cls;
    int Result, Shown;
  } cases[] = {
      {"cancelled", 3, true, false, &TRemarkSheet::StaticClass(), kMemoCancelled, 1},
      {"no dialog installed", 3, false, true, &TRemarkSheet::StaticClass(), kMemoCancelled, 0},
      {"no class to make a page of", 3, true, true, nullptr, kMemoCancelled, 0},
      {"a class that is no table", 3, true, true, &TDataPacket::StaticClass(), kMemoCancelled, 0},
      {"no record behind the row", 0, true, true, &TRemarkSheet::StaticClass(), kMemoNoRecord, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    shown = 0;
    if (c.Install) Dialog(c.Ok);
    else Bindings().Unbind<BRemarkDialog>();
    EXPECT_EQ(t.EditRemark(c.Row, 1, true, c.Cls), c.Result);
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(t.Recs[3]->PUniqID(), nullptr);
    EXPECT_EQ(t.GetOrgData(3, 1), "");
    EXPECT_EQ(posts, 0);
  }
  // Without a remark store nothing could keep the page: no dialog.
  TMemoGridTable bare(nullptr, FAttrib.Get(), FModify.Get());
  Dialog(true);
  shown = 0;
  EXPECT_EQ(bare.EditRemark(1, 1, true, &TRemarkSheet::StaticClass()), kMemoNoKey);
  EXPECT_EQ(shown, 0);
}

TEST_F(GridMemoTest, PopupMenuOffersTheRemarkItemsForTheCurrentCell) {
  TMemoGridTable& t = *table;
  TTablePopupMenu menu;
  auto item = [&](int32_t tag) { return menu.Items.FindByTag(tag); };
  auto state = [&](int32_t tag) {
    TTableMenuItem* it = item(tag);
    return it ? std::string(it->Visible ? "V" : "v") + (it->Enabled ? "E" : "e") : std::string("-");
  };

  t.SetCurPos(0, 1);  // no record
  t.BeforeMenuPopup(&menu);
  ASSERT_EQ(menu.Items.Count(), 6) << "the grid's «查找...» and the remark items";
  EXPECT_EQ(item(kFindMenuTag)->Caption, "查找(&F)...");
  EXPECT_EQ(item(kFindMenuTag)->ShortCut, "Ctrl+F");
  EXPECT_EQ(item(kMemoMenuSeparatorTag)->Caption, "-");
  EXPECT_EQ(item(kEditRemarkTag)->Caption, "修改备注");
  EXPECT_EQ(item(kAddRemarkTag)->Caption, "添加备注");
  EXPECT_EQ(item(kDeleteRemarkTag)->Caption, "删除备注");
  EXPECT_EQ(item(kDeleteAmendmentTag)->Caption, "删除修订");
  // Only classes registered for remarks are offered, and then the item itself has no click.
  TTableMenuItem* add = item(kAddRemarkTag);
  ASSERT_EQ(add->Count(), 1);
  EXPECT_EQ(add->Item(0)->Caption, "计算书");
  EXPECT_EQ(add->Item(0)->Tag, TRemarkSheet::kType);
  EXPECT_FALSE(add->OnClick);
  EXPECT_EQ(state(kEditRemarkTag) + state(kAddRemarkTag) + state(kDeleteRemarkTag), "VeVeVe");

  t.SetCurPos(2, 1);  // a record without unique ID
  t.BeforeMenuPopup(&menu);
  EXPECT_EQ(menu.Items.Count(), 6);  // appended once
  EXPECT_EQ(state(kEditRemarkTag) + state(kAddRemarkTag) + state(kDeleteRemarkTag), "VeVEVe");
  EXPECT_EQ(state(kDeleteAmendmentTag), "Ve");

  // Adding through the class item stores a remark; the items follow.
  Dialog(true);
  add->Item(0)->Click();
  EXPECT_TRUE(t.HasRemark(2, t.TransDisplayCol(1)));
  t.SetInAmendment(true);
  t.Edit(2, 1, "7");
  t.BeforeMenuPopup(&menu);
  EXPECT_EQ(state(kEditRemarkTag) + state(kAddRemarkTag) + state(kDeleteRemarkTag), "VEVeVE");
  EXPECT_EQ(state(kDeleteAmendmentTag), "VE");

  // Deleting asks first; No keeps the remark.
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  box->QueueAnswer(TModalResult::mrNo);
  item(kDeleteRemarkTag)->Click();
  EXPECT_TRUE(t.HasRemark(2, 1));
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_EQ(box->Calls()[0].Caption, "删除备注");
  EXPECT_EQ(box->Calls()[0].Text, "删除后不能恢复，是否删除?");
  box->QueueAnswer(TModalResult::mrYes);
  item(kDeleteRemarkTag)->Click();
  EXPECT_FALSE(t.HasRemark(2, 1));
  item(kDeleteAmendmentTag)->Click();
  EXPECT_EQ(t.AmendmentCount(2, 1), -1);

  menu.Items.Add(std::make_unique<TTableMenuItem>())->Tag = 7;
  TGridTable::RemoveMemoMenu(&menu);
  ASSERT_EQ(menu.Items.Count(), 2) << "the remark items go, «查找...» and the table's own item stay";
  EXPECT_EQ(menu.Items.Item(0)->Tag, kFindMenuTag);
  EXPECT_EQ(menu.Items.Item(1)->Tag, 7);

  // A table without remark store adds no remark items, only «查找...».
  TMemoGridTable bare(nullptr, FAttrib.Get(), FModify.Get());
  TTablePopupMenu other;
  bare.BeforeMenuPopup(&other);
  ASSERT_EQ(other.Items.Count(), 1);
  EXPECT_EQ(other.Items.Item(0)->Tag, kFindMenuTag);
}

// -- Attributes -------------------------------------------------------------------------------------

TEST_F(GridMemoTest, AttributesKeepTheirPartsAndColourCellsWhenShown) {
  TMemoGridTable& t = *table;
  std::string memo;
  int32_t cf = 0, cb = 0;
  EXPECT_EQ(t.SetAttribMemo(1, 2, "核对"), kMemoOk);
  EXPECT_EQ(t.SetAttribColors(1, 2, -1, 255), kMemoOk);
  ASSERT_EQ(t.GetAttrib(1, 2, memo, cf, cb), kMemoOk);
  EXPECT_EQ(memo, "核对");
  EXPECT_EQ(cf, -1);
  EXPECT_EQ(cb, 255);
  EXPECT_EQ(t.SetAttribMemo(1, 2, "复核"), kMemoOk);
  ASSERT_EQ(t.GetAttrib(1, 2, memo, cf, cb), kMemoOk);
  EXPECT_EQ(memo + std::to_string(cb), "复核255");
  EXPECT_EQ(t.GetAttrib(1, 3, memo, cf, cb), kMemoNoRecord);  // same record, other column
  EXPECT_EQ(t.SetAttrib(0, 2, "x", 1, 1), kMemoNoRecord);

  const int col = t.GetDisplayNum(2);
  struct Case {
    bool Shown;
    int32_t F, B;
    bool Colours;
    TColor Font, Back;
  } cases[] = {
      {false, -1, 255, false, clBlack, clWhite},
      {true, -1, 255, true, clBlack, 255},
      {true, 0x00FF00, -1, true, 0x00FF00, clWhite},
      {true, 0, 0, false, clBlack, clWhite},
      {true, -1, -1, false, clBlack, clWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.F) + "/" + std::to_string(c.B) + (c.Shown ? " shown" : " off"));
    t.SetAttribForDspColor(c.Shown);
    EXPECT_EQ(t.SetAttrib(1, 2, "m", c.F, c.B), kMemoOk);
    TColor font = clBlack, back = clWhite;
    EXPECT_EQ(t.GetDisplayColorEx(1, col, font, back), c.Colours);
    EXPECT_EQ(font, c.Font);
    EXPECT_EQ(back, c.Back);
  }
  EXPECT_EQ(t.ClearAttrib(1, 2), kMemoOk);
  EXPECT_EQ(t.ClearAttrib(1, 2), kMemoNoRecord);
  TMemoGridTable bare(FMemo.Get(), nullptr, FModify.Get());
  EXPECT_EQ(bare.SetAttribMemo(1, 2, "x"), kMemoNoKey);
  EXPECT_EQ(bare.Recs[1]->PUniqID(), nullptr);
}


// -- Script functions over the stores ---------------------------------------------------------------

TEST_F(GridMemoTest, ScriptFunctionsReachTheStoresWithTheirArgumentCounts) {
  TMemoGridTable& t = *table;
  Dialog(true, [](TBaseTable& page) { static_cast<TRemarkSheet&>(page).Answer = "8"; });
  ASSERT_EQ(t.EditRemark(1, t.GetDisplayNum(2), true, &TRemarkSheet::StaticClass()), kMemoOk);
  t.SetCell(3, 1, "a");

  auto call = [&](const char* name, TVarList args) {
    Variant value;
    EXPECT_TRUE(t.ExpGetFunc(name, args, value)) << name;
    return value.AsString();
  };
  auto attrib = [&] {
    std::string memo;
    int32_t cf = 0, cb = 0;
    return t.GetAttrib(3, 1, memo, cf, cb) == kMemoOk ? memo + "|" + std::to_string(cf) + "|" + std::to_string(cb)
                                                      : std::string("none");
  };
  using V = Variant;
  struct Case {
    const char* Name;
    TVarList Args;
    std::string Result, After;  // the answer, then the cell's attribute
  } cases[] = {
      {"SETATTRIBVAL", {V(3), V(1), V("甲")}, "0", "甲|0|0"},
      {"SETATTRIBVAL", {V(3), V(1), V(255), V(-1)}, "0", "甲|255|-1"},
      {"SETATTRIBVAL", {V(3), V(1), V("乙")}, "0", "乙|255|-1"},
      {"GETATTRIBVAL", {V(3), V(1)}, "乙", "乙|255|-1"},
      {"SETATTRIBVAL", {V(3), V(1), V("丙"), V(1), V(2)}, "0", "丙|1|2"},
      {"CLEARATTRIB", {V(3), V(1)}, "0", "none"},
      {"CLEARATTRIB", {V(3), V(1)}, "-4", "none"},
      {"SETATTRIBVAL", {V(0), V(1), V("x")}, "-4", "none"},
      {"GETMEMOVAL", {V(1), V(2)}, "8", "none"},
      {"GETMEMOTXT", {V(1), V(2)}, "2.5*5", "none"},
      {"GETMEMOEXP", {V(1), V(2), V("2*3")}, "6", "none"},
      {"GETMEMOEXP", {V(1), V(2), V("2*")}, "", "none"},
      {"GETMEMOVAL", {V(2), V(2)}, "", "none"},
      {"SETAMENDMENT", {V(true)}, "False", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + "/" + std::to_string(c.Args.size()));
    EXPECT_EQ(call(c.Name, c.Args), c.Result);
    EXPECT_EQ(attrib(), c.After);
  }

  t.Edit(3, 1, "b");
  EXPECT_EQ(Lines(call("GETAMENDMENTTEXT", {V(3), V(1)})).size(), 2u);
  Variant cleared;
  TVarList none;
  ASSERT_TRUE(t.ExpGetFunc("CLEARAMENDMENT", none, cleared));
  EXPECT_TRUE(cleared.AsBoolean());
  EXPECT_EQ(t.AmendmentCount(3, 1), -1);
}

}  // namespace

namespace {

// Without a script hint a cell's hint is its amendment text while amendments are recorded.
TEST_F(GridMemoTest, HintsFallBackToTheCellsAmendments) {
  TMemoGridTable& t = *table;
  t.SetCell(2, 1, "10");
  t.SetInAmendment(true);
  t.Edit(2, 1, "12");
  ASSERT_EQ(t.AmendmentCount(2, 1), 2);
  TRecordingGridView view;
  view.SetRowCount(8);
  t.SetView(&view);
  t.SetHintStyle(THintStyle::hsRowCol);
  const int col = t.GetDisplayNum(1);
  const TRect r = view.CellRect(col, 2);
  std::string hint;
  int id = 0;
  t.GetCellHint(r.Left + 2, r.Top + 2, hint, id);
  EXPECT_FALSE(hint.empty());
  EXPECT_EQ(hint, t.AmendmentText(2, 1));

  // Outside amendment mode a cell without a remark has no hint.
  t.SetInAmendment(false);
  hint = "old";
  id = 0;
  t.GetCellHint(r.Left + 2, r.Top + 2, hint, id);
  EXPECT_EQ(hint, "");
  t.SetView(nullptr);
}

}  // namespace
