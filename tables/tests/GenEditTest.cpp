// Editing the general row table: adding, deleting, moving and re-levelling rows with their
// subtrees, drops, cell edits, check cells, partial modification, grid size and messages.
#include <gtest/gtest.h>

#include "doc/model/Doc.h"
#include "tables/gen/GenStrtbl.h"
#include "tables/tests/GenTestSupport.h"
#include "testsupport/RecordingGridView.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

namespace {

using gen_test::AddRows;
using gen_test::TGenProject;
using gen_test::TRowDef;

// The rows as "level:name" joined by blanks.
std::string Outline(TGenStrtbl& t) {
  std::string s;
  for (int32_t i = 0; i < t.RecCount(); ++i) {
    if (!s.empty()) s += ' ';
    s += std::to_string(t.GenRec(i)->deep) + ":" + t.GenRec(i)->xmmc1;
  }
  return s;
}

// The undo caption of a step of the table.
std::string Step(const char* hint) { return std::string("通用行式表格:") + hint; }

TGenStrRec* ByName(TGenStrtbl& t, const std::string& name) { return t.GenRec(t.FindFyByXM(name)); }

// One case: rows, an action on the table, the outline afterwards and what the action answered.
struct TEditCase {
  const char* what;
  std::vector<TRowDef> rows;
  const char* current;
  std::function<bool(TGenStrtbl&)> action;
  bool result;
  const char* outline;
};

TEST(GenEdit, RowCommandsOnARealTable) {
  const std::vector<TRowDef> tree = {{1, "P"}, {2, "X"}, {2, "Y"}, {3, "Y1"}, {3, "Y2"}, {2, "Z"}, {1, "Q"}};
  const TEditCase cases[] = {
      {"first child moved up stays", tree, "X", [](TGenStrtbl& t) { return t.UpdateMoveClick(true); }, false,
       "1:P 2:X 2:Y 3:Y1 3:Y2 2:Z 1:Q"},
      {"moved down past a sibling with children lands after its last descendant", tree, "X",
       [](TGenStrtbl& t) { return t.UpdateMoveClick(false); }, true, "1:P 2:Y 3:Y1 3:Y2 2:X 2:Z 1:Q"},
      {"a total row moved up takes its subtree", tree, "Y", [](TGenStrtbl& t) { return t.UpdateMoveClick(true); },
       true, "1:P 2:Y 3:Y1 3:Y2 2:X 2:Z 1:Q"},
      {"last sibling moved down stays", tree, "Z", [](TGenStrtbl& t) { return t.UpdateMoveClick(false); }, false,
       "1:P 2:X 2:Y 3:Y1 3:Y2 2:Z 1:Q"},
      {"a level change carries the subtree", tree, "Y", [](TGenStrtbl& t) { return t.UpdateLevelClick(true); }, true,
       "1:P 2:X 1:Y 2:Y1 2:Y2 2:Z 1:Q"},
      {"raising a level-1 row changes nothing", tree, "P", [](TGenStrtbl& t) { return t.UpdateLevelClick(true); },
       true, "1:P 2:X 2:Y 3:Y1 3:Y2 2:Z 1:Q"},
      {"insert goes before the current row at its level", tree, "Y", [](TGenStrtbl& t) { return t.Insert(); }, true,
       "1:P 2:X 2: 2:Y 3:Y1 3:Y2 2:Z 1:Q"},
      {"a row added after a total row follows its subtree", tree, "Y",
       [](TGenStrtbl& t) { return t.AddRowAfter(ByName(t, "Y")) == 5; }, true, "1:P 2:X 2:Y 3:Y1 3:Y2 2: 2:Z 1:Q"},
      {"a child appended to a total row follows its last child", tree, "Y",
       [](TGenStrtbl& t) { return t.AppendChildRow(ByName(t, "Y")) == 5; }, true,
       "1:P 2:X 2:Y 3:Y1 3:Y2 3: 2:Z 1:Q"},
      {"a child inserted under a data row makes it a total row", tree, "Z",
       [](TGenStrtbl& t) { return t.InsertChildRow(ByName(t, "Z")) == 6 && ByName(t, "Z")->rtype == dtTotal; },
       true, "1:P 2:X 2:Y 3:Y1 3:Y2 2:Z 3: 1:Q"},
      {"appending to an empty table creates a row", {}, nullptr, [](TGenStrtbl& t) { return t.AppendLine(); }, true,
       "1:"},
      {"a command without a current row changes nothing", tree, nullptr,
       [](TGenStrtbl& t) { return t.UpdateMoveClick(true) || t.UpdateLevelClick(false) || t.Insert(); }, false,
       "1:P 2:X 2:Y 3:Y1 3:Y2 2:Z 1:Q"},
  };
  for (const TEditCase& c : cases) {
    TGenProject p;
    AddRows(*p.table, c.rows);
    p.table->ReSetLineNum();
    p.table->CurRec = c.current ? ByName(*p.table, c.current) : nullptr;
    EXPECT_EQ(c.action(*p.table), c.result) << c.what;
    EXPECT_EQ(Outline(*p.table), c.outline) << c.what;
  }
}

TEST(GenEdit, MenuAppendTakesOneUndoStep) {
  gen_test::RegisterGenPages();
  TGenProject p;
  AddRows(*p.table, {{1, "A"}, {1, "B"}});
  p.table->ReSetLineNum();
  p.table->CurRec = ByName(*p.table, "A");
  TPageSaver& saver = p.doc->PageSaver();
  const int32_t before = saver.GetUndoCount();
  std::unique_ptr<TTablePopupMenu> menu = p.table->CreatePopMenu();
  TTableMenuItem* append = menu->Items.FindByTag(GMC_APPEND);
  ASSERT_NE(append, nullptr);
  EXPECT_EQ(append->Caption, "增加");
  p.table->PopMenuClick(append);
  EXPECT_EQ(saver.GetUndoCount(), before + 1);
  EXPECT_EQ(saver.GetUndoMessage(), Step("添加一行"));
  EXPECT_EQ(Outline(*p.table), "1:A 1: 1:B");
  // The new row got its serial number from the scheme.
  EXPECT_FALSE(p.table->GenRec(1)->xh.empty());
}

TEST(GenEdit, ChildOfALevel15RowIsASibling) {
  TGenProject p;
  std::vector<TRowDef> chain;
  for (int level = 1; level <= 15; ++level) chain.emplace_back(level, "L" + std::to_string(level));
  AddRows(*p.table, chain);
  p.table->ReSetLineNum();
  TGenStrRec* deepest = ByName(*p.table, "L15");
  ASSERT_EQ(deepest->rtype, dtData);
  EXPECT_EQ(p.table->InsertChildRow(deepest), 15);
  EXPECT_EQ(p.table->GenRec(15)->deep, 15);
  EXPECT_EQ(deepest->rtype, dtData);
  // A level change or a drop never takes a row past 15.
  p.table->CurRec = deepest;
  p.table->UpdateLevelClick(false);
  EXPECT_EQ(deepest->deep, 15);
}

TEST(GenEdit, DeletingTotalRowsAndProtectedRows) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  struct Case {
    const char* current;
    int32_t protectedRow;  // index with row flag 8, -1 none
    bool yes;
    bool deleted;
    const char* outline;
    const char* message;
  } cases[] = {
      {"P", -1, true, true, "1:Q", ""},
      {"Q", -1, true, true, "1:P 2:X 2:Y 3:Y1", ""},
      {"P", -1, false, false, "1:P 2:X 2:Y 3:Y1 1:Q", ""},
      {"P", 3, true, false, "1:P 2:X 2:Y 3:Y1 1:Q", "子项数据【第4行/Y1】已经被设定行不允许删除！"},
      {"Y1", 3, true, false, "1:P 2:X 2:Y 3:Y1 1:Q", "数据【第4行/Y1】已经被设定行不允许删除！"},
  };
  for (const Case& c : cases) {
    TGenProject p;
    AddRows(*p.table, {{1, "P"}, {2, "X"}, {2, "Y"}, {3, "Y1"}, {1, "Q"}});
    p.table->ReSetLineNum();
    if (c.protectedRow >= 0) p.table->GenRec(c.protectedRow)->FRowType |= kRowNoDelete;
    p.table->CurRec = ByName(*p.table, c.current);
    const size_t calls = box->Calls().size();
    box->QueueAnswer(c.yes ? TModalResult::mrYes : TModalResult::mrNo);
    EXPECT_EQ(p.table->Delete(), c.deleted) << c.current;
    EXPECT_EQ(Outline(*p.table), c.outline) << c.current;
    const auto seen = box->Calls();
    ASSERT_GE(seen.size(), calls + 1);
    EXPECT_EQ(seen[calls].Text, "删除本项及其子项数据吗?");
    if (*c.message) {
      ASSERT_EQ(seen.size(), calls + 2);
      EXPECT_EQ(seen.back().Text, c.message);
    }
  }
}

TEST(GenEdit, DeletingSelectedRowsChecksEveryOne) {
  gen_test::RegisterGenPages();
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  TGenProject p;
  AddRows(*p.table, {{1, "A"}, {1, "B"}, {1, "C"}});
  p.table->ReSetLineNum();
  ByName(*p.table, "A")->Selected = true;
  ByName(*p.table, "C")->Selected = true;
  ByName(*p.table, "C")->FRowType |= kRowNoDelete;
  EXPECT_FALSE(p.table->Delete());
  EXPECT_EQ(Outline(*p.table), "1:A 1:B 1:C");
  ByName(*p.table, "C")->FRowType = 0;
  box->QueueAnswer(TModalResult::mrYes);
  const int32_t undos = p.doc->PageSaver().GetUndoCount();
  EXPECT_TRUE(p.table->Delete());
  EXPECT_EQ(Outline(*p.table), "1:B");
  EXPECT_EQ(p.doc->PageSaver().GetUndoMessage(), Step("删除选中数据"));
  EXPECT_EQ(p.doc->PageSaver().GetUndoCount(), undos + 1);
  EXPECT_EQ(box->Calls().back().Text, "删除选中的所有项目吗?");
}

TEST(GenEdit, DropsOnTotalAndDataRows) {
  struct Case {
    const char* what;
    const char* dragged;
    const char* target;
    TMoveRecAtr atr;
    const char* outline;
  } cases[] = {
      {"lower half of a total row: first children", "B", "A", MoveAddChild, "1:A 2:B 3:B1 2:A1 1:C"},
      {"upper half: before the target at its level", "C", "A1", MoveInsert, "1:A 2:C 2:A1 1:B 2:B1"},
      {"lower half of a data row: after it at its level", "A1", "C", MoveAdd, "1:A 1:B 2:B1 1:C 1:A1"},
      {"onto itself nothing moves", "B", "B", MoveAdd, "1:A 2:A1 1:B 2:B1 1:C"},
  };
  for (const Case& c : cases) {
    TGenProject p;
    AddRows(*p.table, {{1, "A"}, {2, "A1"}, {1, "B"}, {2, "B1"}, {1, "C"}});
    p.table->ReSetLineNum();
    TGenStrRec* dragged = ByName(*p.table, c.dragged);
    p.table->CurRec = dragged;
    p.table->DropRows({dragged}, ByName(*p.table, c.target), c.atr);
    EXPECT_EQ(Outline(*p.table), c.outline) << c.what;
  }
  TGenProject p;
  AddRows(*p.table, {{1, "A"}, {2, "A1"}});
  p.table->ReSetLineNum();
  TGenStrRec* total = ByName(*p.table, "A");
  TGenStrRec* data = ByName(*p.table, "A1");
  EXPECT_EQ(p.table->DropPosition(total, 3, 18), MoveInsert);
  EXPECT_EQ(p.table->DropPosition(total, 12, 18), MoveAddChild);
  EXPECT_EQ(p.table->DropPosition(data, 12, 18), MoveAdd);
  // A drop from another control changes nothing.
  TRecordingGridView view;
  p.table->SetView(&view);
  TObject stranger;
  EXPECT_FALSE(p.table->AcceptDrag(&stranger, 5, 30));
  EXPECT_FALSE(p.table->DragDrop(&stranger, 5, 30, 0));
  EXPECT_EQ(Outline(*p.table), "1:A 2:A1");
}

TEST(GenEdit, CheckCellsFollowTheClickedRow) {
  gen_test::RegisterGenPages();
  TGenProject p;
  AddRows(*p.table, {{1, "A"}, {1, "B"}, {1, "C"}});
  p.table->SetColumnDef(9, "选", kCellCheck, tdaMid);
  p.table->ReSetLineNum();
  const char* start[] = {"Y", "Y", "N"};
  for (int i = 0; i < 3; ++i) p.table->GenRec(i)->FreeCell(0)->Express = start[i];
  p.table->GenRec(1)->Selected = true;
  p.table->GenRec(2)->Selected = true;
  const int row = p.table->GetRecRow(p.table->GenRec(0));
  p.table->MouseClick(row, p.table->GetDisplayNum(9), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p.table->GenRec(i)->FreeCell(0)->Express, "N") << i;
  EXPECT_EQ(p.doc->PageSaver().GetUndoMessage(), Step("修改勾选"));
  p.table->MouseClick(row, p.table->GetDisplayNum(9), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p.table->GenRec(i)->FreeCell(0)->Express, "Y") << i;
}

TEST(GenEdit, TypedFormulasAreTranslatedAndEvaluated) {
  gen_test::RegisterGenPages();
  TGenProject p;
  AddRows(*p.table, {{1, "A"}});
  p.table->ReSetLineNum();
  TGenStrRec* rec = p.table->GenRec(0);
  const int row = p.table->GetRecRow(rec);
  const int col = p.table->GetDisplayNum(kGenColCs1);
  ASSERT_TRUE(p.table->UpdataCell(row, col, "2*(3+4)"));
  EXPECT_DOUBLE_EQ(rec->cs1.Value(), 14);
  EXPECT_FALSE(rec->cs1.TypeFlag(kCellFlagEvalFailed));
  EXPECT_EQ(p.doc->PageSaver().GetUndoMessage(),
            Step("修改[") + std::to_string(row) + "," + std::to_string(col) + "]:2*(3+4)");
  ASSERT_TRUE(p.table->UpdataCell(row, col, "2*("));
  EXPECT_TRUE(rec->cs1.TypeFlag(kCellFlagEvalFailed));
  EXPECT_DOUBLE_EQ(rec->cs1.Value(), 0);
  EXPECT_EQ(rec->cs1.Express, "2*(");
  EXPECT_EQ(p.table->GetOrgData(row, col), "2*(");
}

TEST(GenEdit, PartialModificationLimitsColumnsAndCommands) {
  TGenProject p;
  AddRows(*p.table, {{1, "A"}});
  p.table->ReSetLineNum();
  p.table->FUseDocModiStatus = false;
  p.table->CurRec = p.table->GenRec(0);
  const int row = p.table->GetRecRow(p.table->GenRec(0));
  EXPECT_TRUE(p.table->EnableEdit(row, p.table->GetDisplayNum(kGenColXmmc2)));
  EXPECT_TRUE(p.table->BtnEnabled(1));
  p.table->SetStatusSetBit(kGenStatusPartyModify, true);
  p.table->SetColModify(kGenColXmmc1, true);
  EXPECT_TRUE(p.table->EnableEdit(row, p.table->GetDisplayNum(kGenColXmmc1)));
  EXPECT_FALSE(p.table->EnableEdit(row, p.table->GetDisplayNum(kGenColXmmc2)));
  EXPECT_TRUE(p.table->BtnEnabled(0));
  for (uint8_t command : {1, 2, 3, 4}) EXPECT_FALSE(p.table->BtnEnabled(command)) << int(command);
  // Without partial modification a protected current row disables the delete command only.
  p.table->SetStatusSetBit(kGenStatusPartyModify, false);
  p.table->GenRec(0)->FRowType |= kRowNoDelete;
  EXPECT_FALSE(p.table->BtnEnabled(4));
  EXPECT_TRUE(p.table->BtnEnabled(1));
}

TEST(GenEdit, GridRowsAndGoingToARow) {
  const std::pair<int32_t, int> sizes[] = {{0, 100}, {94, 100}, {95, 150}, {144, 150}, {145, 200}};
  for (auto [rows, grid] : sizes) EXPECT_EQ(TGenStrtbl::GridRowsFor(rows), grid) << rows;
  TGenProject p;
  std::vector<TRowDef> rows;
  for (int i = 0; i < 96; ++i) rows.emplace_back(1, "R" + std::to_string(i));
  AddRows(*p.table, rows);
  p.table->ReSetLineNum();
  TRecordingGridView view;
  view.SetRowCount(40);
  p.table->SetView(&view);
  p.table->AppIdle();
  EXPECT_EQ(view.RowCount(), 150);
  TGenStrRec* target = ByName(*p.table, "R70");
  TDocMessage m;
  m.msg = GSM_GOTOREC;
  m.sp1 = target->UniqIDStr();
  p.table->DispatchMsg(nullptr, m);
  EXPECT_EQ(view.Row(), p.table->GetRecRow(target));
  EXPECT_EQ(view.Col(), p.table->GetDisplayNum(kGenColXmmc1));
  EXPECT_EQ(p.table->CurRec, target);
}

TEST(GenEdit, ShowLevelAndExpandMarks) {
  TGenProject p;
  AddRows(*p.table, {{1, "A"}, {2, "B"}, {3, "C"}, {1, "D"}});
  p.table->ReSetLineNum();
  p.table->ShowLevel(2);
  EXPECT_EQ(ByName(*p.table, "A")->status, dsExpand);
  EXPECT_EQ(ByName(*p.table, "B")->status, dsClose);
  EXPECT_FALSE(ByName(*p.table, "C")->Showable());
  EXPECT_TRUE(ByName(*p.table, "B")->Showable());
  p.table->ShowLevel(99);
  for (int32_t i = 0; i < p.table->RecCount(); ++i) EXPECT_TRUE(p.table->GenRec(i)->Showable()) << i;
  // The row flags of the option list follow the current row.
  p.table->CurRec = ByName(*p.table, "A");
  ByName(*p.table, "D")->Selected = true;
  EXPECT_TRUE(p.table->ToggleReadOnlyRows());
  EXPECT_TRUE(ByName(*p.table, "D")->HasRowFlag(kRowReadOnly));
  EXPECT_FALSE(ByName(*p.table, "A")->HasRowFlag(kRowReadOnly));
}

TEST(GenEdit, CopiedRowsArePastedBeforeTheCurrentRow) {
  TGenProject p;
  AddRows(*p.table, {{1, "A"}, {2, "A1"}, {1, "B"}});
  p.table->ReSetLineNum();
  ByName(*p.table, "A")->Selected = true;
  ByName(*p.table, "A1")->Selected = true;
  ByName(*p.table, "A1")->SetColCount(3);  // a row with fewer free cells is padded
  p.table->CopyClick();
  p.table->UnSelectAll();
  p.table->CurRec = ByName(*p.table, "B");
  p.table->PasteClick();
  EXPECT_EQ(Outline(*p.table), "1:A 2:A1 1:A 2:A1 1:B");
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(p.table->GenRec(i)->Selected, i == 2 || i == 3) << i;
  EXPECT_EQ(p.table->GenRec(3)->ColCount(), p.table->MxColCount());
  p.table->CurRec = nullptr;
  p.table->PasteClick();
  EXPECT_EQ(Outline(*p.table), "1:A 2:A1 1:A 2:A1 1:B 1:A 2:A1");
}

TEST(GenEdit, PopupMenuState) {
  TGenProject p;
  AddRows(*p.table, {{1, "A"}});
  p.table->ReSetLineNum();
  std::unique_ptr<TTablePopupMenu> menu = p.table->CreatePopMenu();
  p.table->CurRec = nullptr;
  p.table->MenuPopup(menu.get());
  auto item = [&](int32_t id) { return menu->Items.FindByTag(id); };
  EXPECT_FALSE(item(GMC_INSERT)->Enabled);
  EXPECT_FALSE(item(GMC_HIDDEN1)->Visible);
  EXPECT_FALSE(item(GMC_AUDIT)->Visible);
  EXPECT_EQ(item(GMC_LINK)->Caption, "建立对照关系");
  p.table->CurRec = p.table->GenRec(0);
  p.table->GenRec(0)->FRowType = kRowNoDelete;
  p.table->MenuPopup(menu.get());
  EXPECT_TRUE(item(GMC_INSERT)->Enabled);
  EXPECT_FALSE(item(GMC_DELETE)->Enabled);
  EXPECT_TRUE(item(GMC_NODELETE)->Checked);
  EXPECT_FALSE(item(GMC_READONLY)->Checked);
  EXPECT_FALSE(item(GMC_COPY)->Enabled);
}

}  // namespace
