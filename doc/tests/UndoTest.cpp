#include <gtest/gtest.h>

#include "DocTestSupport.h"
#include "doc/DocModule.h"
#include "doc/model/PageSaver.h"

namespace {

class TRowRec : public TDataPacket {
  LUMTREX_CLASS(TRowRec, TDataPacket)
public:
  static TObject* CreateInstance(TObject*) { return new TRowRec(); }
  int32_t Value = 0;
  void SaveToStream(TStream& s) const override {
    TDataPacket::SaveToStream(s);
    StreamWriteInt(s, Value);
  }
  void LoadFromStream(TStream& s) override {
    TDataPacket::LoadFromStream(s);
    StreamReadInt(s, Value);
  }
  void AssignFrom(const TDataPacket* source) override {
    TDataPacket::AssignFrom(source);
    if (const auto* row = ObjectAs<TRowRec>(source)) Value = row->Value;
  }
};

// A record class that is never registered.
class TLooseRec : public TDataPacket {
  LUMTREX_CLASS(TLooseRec, TDataPacket)
};

// A page of rows found by their GUID text.
class TRowsPage : public TDataPageBase {
  LUMTREX_CLASS(TRowsPage, TDataPageBase)
public:
  static constexpr int32_t kType = 91200;
  explicit TRowsPage(TDoc* doc) : TDataPageBase(doc) {
    Head.FileID = "ROWPG";
    SetTableType(kType);
  }
  static TObject* CreateInstance(TObject* owner) { return new TRowsPage(ObjectAs<TDoc>(owner)); }
  static std::string_view StaticTableTypeName() { return "行表"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  std::vector<std::unique_ptr<TRowRec>> Rows;
  TRowRec* AddRow(int32_t value) {
    Rows.push_back(std::make_unique<TRowRec>());
    Rows.back()->Value = value;
    Rows.back()->UniqID();  // every row has its GUID
    return Rows.back().get();
  }
  std::vector<int32_t> Values() const {
    std::vector<int32_t> v;
    for (const auto& row : Rows) v.push_back(row->Value);
    return v;
  }
  void SaveToStream(TStream& s) const override {
    TDataPageBase::SaveToStream(s);
    StreamWriteInt(s, static_cast<int32_t>(Rows.size()));
    for (const auto& row : Rows) row->SaveToStream(s);
  }
  void LoadFromStream(TStream& s) override {
    TDataPageBase::LoadFromStream(s);
    int32_t n = 0;
    StreamReadInt(s, n);
    Rows.clear();
    for (int32_t i = 0; i < n; ++i) {
      Rows.push_back(std::make_unique<TRowRec>());
      Rows.back()->LoadFromStream(s);
    }
  }
  void AssignFrom(const TDataPageBase* source) override {
    TDataPageBase::AssignFrom(source);
    if (const auto* page = ObjectAs<TRowsPage>(source)) {
      Rows.clear();
      for (const auto& row : page->Rows) {
        Rows.push_back(std::make_unique<TRowRec>());
        Rows.back()->AssignFrom(row.get());
      }
    }
  }
  TDataPacket* GetKeyData(std::string_view key) override {
    for (const auto& row : Rows)
      if (row->UniqIDStr() == key) return row.get();
    return nullptr;
  }
  int AfterUndo = 0;
  void AfterUndoRedo() override { ++AfterUndo; }
};

}  // namespace

class UndoTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeDataPages();
    GlobalObjManager().RegisterObj<TRowsPage>(TRowsPage::kType);
    GlobalObjManager().RegisterObj<TRowRec>(91201);
    auto page = std::make_unique<TRowsPage>(&doc);
    page->TableName = "ROWS";
    page->Head.Name = "清单";
    rows = static_cast<TRowsPage*>(doc.AddTable(std::move(page)));
  }
  TDoc doc;
  TRowsPage* rows = nullptr;
};

TEST_F(UndoTest, RingKeepsFiveStepsAndUndoWalksBack) {
  TPageSaver& saver = doc.PageSaver();
  rows->AddRow(0);
  for (int step = 1; step <= 6; ++step) {
    rows->Rows[0]->Value = step;  // the state step `step` snapshots
    rows->AddUndo("改" + std::to_string(step));
    rows->Rows[0]->Value = step * 100;
  }
  EXPECT_EQ(saver.GetUndoCount(), 5);
  EXPECT_EQ(saver.GetUndoMessage(), "清单:改6");
  for (int step = 6; step >= 2; --step) {
    EXPECT_EQ(saver.Undo(doc), "ROWS");
    EXPECT_EQ(rows->Rows[0]->Value, step);
  }
  EXPECT_EQ(saver.Undo(doc), "");
  EXPECT_EQ(rows->Rows[0]->Value, 2);
  EXPECT_EQ(saver.GetRedoCount(), 5);
  EXPECT_EQ(saver.GetUndoCount(), 0);
}

TEST_F(UndoTest, RedoRestoresAndANewStepClearsRedo) {
  TPageSaver& saver = doc.PageSaver();
  rows->AddRow(1);
  rows->AddUndo("a");
  rows->Rows[0]->Value = 2;
  const std::string guid = rows->Rows[0]->UniqIDStr();
  EXPECT_EQ(saver.Undo(doc), "ROWS");
  EXPECT_EQ(rows->Rows[0]->Value, 1);
  EXPECT_EQ(rows->Rows[0]->UniqIDStr(), guid);  // GUIDs come back too
  EXPECT_EQ(saver.GetRedoMessage(), "清单:a");
  EXPECT_EQ(saver.Redo(doc), "ROWS");
  EXPECT_EQ(rows->Rows[0]->Value, 2);
  EXPECT_EQ(saver.GetRedoCount(), 0);
  EXPECT_EQ(saver.GetUndoCount(), 1);
  saver.Undo(doc);
  EXPECT_EQ(saver.GetRedoCount(), 1);
  rows->AddUndo("b");
  EXPECT_EQ(saver.GetRedoCount(), 0);
  EXPECT_EQ(saver.Redo(doc), "");
}

TEST_F(UndoTest, RecordStepRestoresOnlyItsRecord) {
  TPageSaver& saver = doc.PageSaver();
  TRowRec* first = rows->AddRow(1);
  TRowRec* second = rows->AddRow(10);
  rows->AddUndo("row", first);
  first->Value = 2;
  second->Value = 20;
  EXPECT_EQ(saver.Undo(doc), "ROWS");
  EXPECT_EQ(rows->Values(), (std::vector<int32_t>{1, 20}));
  EXPECT_EQ(saver.Redo(doc), "ROWS");
  EXPECT_EQ(rows->Values(), (std::vector<int32_t>{2, 20}));
  // A record that is gone: nothing happens, the step stays.
  rows->AddUndo("row", second);
  rows->Rows.pop_back();
  EXPECT_EQ(saver.Undo(doc), "");
  EXPECT_EQ(saver.GetUndoCount(), 2);
}

TEST_F(UndoTest, SetSizeKeepsRedoAndClearEmptiesBoth) {
  TPageSaver& saver = doc.PageSaver();
  rows->AddRow(1);
  rows->AddUndo("a");
  rows->AddUndo("b");
  saver.Undo(doc);
  saver.SetSize(3);
  EXPECT_EQ(saver.GetUndoCount(), 0);
  EXPECT_EQ(saver.GetRedoCount(), 1);
  for (int i = 0; i < 4; ++i) saver.AddUndo(*rows, "x");
  EXPECT_EQ(saver.GetUndoCount(), 3);
  saver.Clear();
  EXPECT_EQ(saver.GetUndoCount(), 0);
  EXPECT_EQ(saver.GetRedoCount(), 0);
  for (int i = 0; i < 4; ++i) saver.AddUndo(*rows, "x");
  EXPECT_EQ(saver.GetUndoCount(), 3);  // the ring size stays
  rows->RemoveUndo();
  EXPECT_EQ(saver.GetUndoCount(), 2);
}

TEST_F(UndoTest, PagesThatCannotBeRemadeOrAreGoneGetNothing) {
  TPageSaver& saver = doc.PageSaver();
  auto stray = std::make_unique<TTestPage>(&doc);  // class not registered in this test
  stray->TableName = "STRAY";
  TDataPageBase* page = doc.AddTable(std::move(stray));
  if (!GlobalObjManager().GetByID(TTestPage::kType)) {
    saver.AddUndo(*page, "x");
    EXPECT_EQ(saver.GetUndoCount(), 0);
  }
  rows->AddUndo("a");
  rows->TableName = "RENAMED";
  EXPECT_EQ(saver.Undo(doc), "");
  EXPECT_EQ(saver.GetUndoCount(), 1);
  // A record of a class without ID fails.
  TLooseRec loose;
  try {
    saver.AddUndo(*rows, "r", &loose);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "未注册数据类型：0");
  }
}
