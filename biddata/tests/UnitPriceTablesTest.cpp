// The unit-price program tables: rows and their columns, the remark of old class rows, lookups
// by class ID, the class message that shows a class's lines, the style command without a
// dialog, view sizes and colours.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/core/settings/SysIni.h"
#include "base/core/streams/MemoryStreams.h"
#include "biddata/tables/UnitPriceTables.h"
#include "testsupport/RecordingGridView.h"

namespace {

TZhdjJsflTblRec* AddPriceClass(TZhdjJsflTbl& table, const std::string& id, const std::string& mc, int lines = 0) {
  auto rec = std::make_unique<TZhdjJsflTblRec>();
  rec->FlId = id;
  rec->Mc = mc;
  for (int i = 0; i < lines; ++i) {
    std::unique_ptr<TStrRec> child = rec->NewChild();
    static_cast<TZhdjjsbTblRec&>(*child).Xmmc = mc + "-" + std::to_string(i + 1);
    rec->AddChild(std::move(child));
  }
  TZhdjJsflTblRec* raw = rec.get();
  table.recs()->Add(std::move(rec));
  table.RowsChanged();
  return raw;
}

class TPriceOwnerPage : public TGenTblBase {
public:
  TPriceOwnerPage() : TGenTblBase(nullptr) {}
  int32_t DispatchMsg(TDataPageBase*, TDocMessage& message) override {
    Received.push_back({message.msg, message.obj});
    return 0;
  }
  std::vector<std::pair<int32_t, TObject*>> Received;
};

TEST(ZhdjRows, ColumnsMapToTheFieldsAndColumnZeroNumbers) {
  TZhdjjsbTblRec line;
  line.row = 3;
  const char* names[] = {"", "Fylb", "Hdh", "Xmmc", "Jsjc", "Jsjcsm", "Fl", "Bz"};
  for (int col = 0; col <= 8; ++col) line.SetValue(col, "v" + std::to_string(col));
  EXPECT_EQ(line.GetValue(0), "3");  // the line number; writes are ignored
  for (int col = 1; col <= 7; ++col) {
    EXPECT_EQ(line.GetValue(col), "v" + std::to_string(col)) << col;
    EXPECT_EQ(line.GetValueByName(names[col]), "v" + std::to_string(col)) << col;
  }
  EXPECT_EQ(line.Bz, "v7");
  EXPECT_EQ(line.GetValue(8), "");
  EXPECT_EQ(line.GetDspValue(7), "v7");

  TZhdjJsflTblRec cls;
  cls.row = 2;
  cls.SetValue(1, "Z01");
  cls.SetValue(2, "建筑");
  cls.SetValue(3, "说明");
  cls.SetValue(4, "ignored");
  EXPECT_EQ(cls.FlId, "Z01");
  EXPECT_EQ(cls.Mc, "建筑");
  EXPECT_EQ(cls.GetValue(3), "说明");
  EXPECT_EQ(cls.GetValue(0), "2");
  EXPECT_EQ(cls.GetValue(4), "");
  EXPECT_EQ(cls.NewChild()->ClassName(), "TZhdjjsbTblRec");
  EXPECT_EQ(cls.NewChild()->Owner(), &cls);
  EXPECT_GE(cls.Version(), 1100);
}

TEST(ZhdjRows, ClassRowKeepsItsRemarkFromVersion1100Only) {
  // A class row as version 1000 wrote it: the base row, then Mc and FlId.
  TMemoryStream old;
  TGenTblBaseRec base;
  ASSERT_EQ(base.Version(), 1000);
  base.SaveToStream(old);
  StreamWriteStr(old, "旧名称");
  StreamWriteStr(old, "F1");
  old.SetPosition(0);
  TZhdjJsflTblRec read;
  read.LoadFromStream(old);
  EXPECT_EQ(read.Mc, "旧名称");
  EXPECT_EQ(read.FlId, "F1");
  EXPECT_EQ(read.Bz, "");
  EXPECT_EQ(old.Position(), old.Size());

  TZhdjJsflTblRec current;
  current.Mc = "新";
  current.FlId = "F2";
  current.Bz = "备注";
  auto line = current.NewChild();
  static_cast<TZhdjjsbTblRec&>(*line).Jsjc = "RGF+CLF";
  current.AddChild(std::move(line));
  TMemoryStream stream;
  current.SaveToStream(stream);
  stream.SetPosition(0);
  TZhdjJsflTblRec back;
  back.LoadFromStream(stream);
  EXPECT_EQ(back.Bz, "备注");
  EXPECT_EQ(back.FlId, "F2");
  ASSERT_EQ(back.childs.size(), 1u);
  EXPECT_EQ(back.childs[0]->ClassName(), "TZhdjjsbTblRec");
  EXPECT_EQ(static_cast<TZhdjjsbTblRec&>(*back.childs[0]).Jsjc, "RGF+CLF");
}

TEST(ZhdjJsflTbl, IdentityColumnsAndLookupByClassId) {
  TZhdjJsflTbl table(nullptr);
  EXPECT_EQ(table.TableType(), 25032);
  EXPECT_EQ(table.DefaultExt, ".综合单价计算程序分类");
  EXPECT_EQ(table.Filter, "综合单价计算程序分类数据文件[*.综合单价计算程序分类]|*.综合单价计算程序分类");
  ASSERT_EQ(table.ColCount(), 4);
  EXPECT_EQ(table.GetFieldByID(1)->Displaylabel, "ID");
  EXPECT_EQ(table.GetFieldByID(1)->Width, 48);
  EXPECT_TRUE(table.ShowCurrentRow());
  for (int col = 0; col < 4; ++col) EXPECT_TRUE(table.EnWordBreak(col)) << col;
  TZhdjJsflTblRec* a = AddPriceClass(table, "A1", "甲");
  TZhdjJsflTblRec* b = AddPriceClass(table, "b2", "乙");
  AddPriceClass(table, "A1", "重复");
  EXPECT_EQ(table.GetRecByFlId("A1"), a);
  EXPECT_EQ(table.GetRecByFlId("b2"), b);
  EXPECT_EQ(table.GetRecByFlId("a1"), nullptr);  // letter case counts
  EXPECT_EQ(table.GetRecByFlId("B2"), nullptr);
  EXPECT_EQ(table.GetRecByFlId(""), nullptr);
}

TEST(ZhdjJsflTbl, MovingTheCurrentRowTellsTheOwnerItsClass) {
  TRecordingGridView view;
  TPriceOwnerPage owner;
  TZhdjJsflTbl table(nullptr);
  table.SetOwnerTable(&owner);
  table.SetView(&view);
  AddPriceClass(table, "A", "甲");
  TZhdjJsflTblRec* second = AddPriceClass(table, "B", "乙");
  table.ReCalcTable();
  table.SetViewTitle();
  table.FormView();
  owner.Received.clear();
  table.SetCurPos(2, 1);
  ASSERT_FALSE(owner.Received.empty());
  EXPECT_EQ(owner.Received.back().first, 11005);
  EXPECT_EQ(owner.Received.back().second, second);
  table.SetCurPos(4, 1);
  EXPECT_EQ(owner.Received.back().second, nullptr);
  table.SetView(nullptr);
}

TEST(ZhdjJsflTbl, GridRowsFixedColumnsAndColours) {
  struct Case {
    int Classes;
    int GridRows;
  };
  for (const Case c : {Case{0, 6}, Case{3, 6}, Case{6, 8}, Case{10, 12}}) {
    TRecordingGridView view;
    TZhdjJsflTbl table(nullptr);
    table.SetView(&view);
    for (int i = 0; i < c.Classes; ++i) AddPriceClass(table, std::to_string(i), "c");
    table.SetViewTitle();
    EXPECT_EQ(view.RowCount(), c.GridRows) << c.Classes;
    EXPECT_EQ(view.FixedCols(), 1);
    EXPECT_EQ(view.ShowGrayCols(), 1);
    table.SetView(nullptr);
  }
  TRecordingGridView view;
  TZhdjJsflTbl table(nullptr);
  table.SetView(&view);
  for (int i = 0; i < 4; ++i) AddPriceClass(table, std::to_string(i), "c");
  table.ReCalcTable();
  table.SetViewTitle();
  table.FormView();
  table.SetCurPos(3, 1);
  TColor font = 9, back = 9;
  ASSERT_TRUE(table.GetDisplayColor(3, 2, font, back));
  EXPECT_EQ(back, 0x40FFA000u);
  EXPECT_EQ(font, 0xFFFFFFu);
  ASSERT_TRUE(table.GetDisplayColor(2, 2, font, back));
  EXPECT_EQ(back, 0xFFFDFAu);
  table.SetCurPos(2, 1);
  ASSERT_TRUE(table.GetDisplayColor(2, 0, font, back));  // column 0 of the current row: its stripe
  EXPECT_EQ(back, 0xFFFDFAu);
  table.SetView(nullptr);
}

// A style dialog that answers what a test sets.
class TFakeStyleDialog : public ITableStyleDialog {
public:
  TStyleDialogResult Show(TGenTblBase&) override {
    ++Shown;
    return Answer;
  }
  TStyleDialogResult Answer = TStyleDialogResult::Confirmed;
  int Shown = 0;
};

TEST(ZhdjJsflTbl, NoPopupMenuAndTheStyleCommandWaitsForItsDialog) {
  RegSysIni().WriteBoolean("SYSTEM", "DEVELOPE", true);
  TZhdjJsflTbl table(nullptr);
  EXPECT_EQ(table.CreatePopMenu(), nullptr);
  RegSysIni().WriteBoolean("SYSTEM", "DEVELOPE", false);

  TRecordingGridView view;
  table.SetView(&view);
  AddPriceClass(table, "A", "甲");
  table.SetViewTitle();
  view.SetRowCount(99);
  TTableMenuItem item;
  item.Tag = 6;
  EXPECT_EQ(RunTableStyleDialog(table), TStyleDialogResult::NotAvailable);
  table.PopMenuClick(&item);
  EXPECT_EQ(view.RowCount(), 99);  // not available: nothing rebuilt
  TFakeStyleDialog dialog;
  Bindings().Bind<BTableStyleDialog>(&dialog);
  dialog.Answer = TStyleDialogResult::Cancelled;
  table.PopMenuClick(&item);
  EXPECT_EQ(view.RowCount(), 99);
  dialog.Answer = TStyleDialogResult::Confirmed;
  table.PopMenuClick(&item);
  EXPECT_EQ(view.RowCount(), 6);  // the title and view were rebuilt
  EXPECT_EQ(dialog.Shown, 2);
  Bindings().Unbind<BTableStyleDialog>();
  table.SetView(nullptr);
}

TEST(ZhdjjsbTbl, ClassMessageShowsCopiesOfItsLines) {
  TZhdjJsflTbl classes(nullptr);
  TZhdjJsflTblRec* withLines = AddPriceClass(classes, "A", "甲", 3);
  TZhdjJsflTblRec* without = AddPriceClass(classes, "B", "乙");
  TZhdjjsbTbl program(nullptr);
  TDocMessage message;
  message.msg = 11005;
  message.obj = withLines;
  EXPECT_EQ(program.DispatchMsg(nullptr, message), 0);
  ASSERT_EQ(program.RecCount(), 3);
  EXPECT_EQ(program.LineRec(2)->Xmmc, "甲-3");
  EXPECT_EQ(program.LineRec(2)->GetValue(0), "3");
  program.LineRec(0)->Xmmc = "edited";
  EXPECT_EQ(static_cast<TZhdjjsbTblRec&>(*withLines->childs[0]).Xmmc, "甲-1");
  message.obj = without;
  program.DispatchMsg(nullptr, message);
  EXPECT_EQ(program.RecCount(), 0);
  message.obj = withLines;
  program.DispatchMsg(nullptr, message);
  message.obj = nullptr;
  program.DispatchMsg(nullptr, message);
  EXPECT_EQ(program.RecCount(), 0);
  EXPECT_EQ(program.Data(), nullptr);
}

TEST(ZhdjjsbTbl, ColumnsViewAndColours) {
  TZhdjjsbTbl table(nullptr);
  EXPECT_EQ(table.TableType(), 25033);
  EXPECT_EQ(table.TableName, "综合单价计算程序");
  ASSERT_EQ(table.ColCount(), 8);
  const char* labels[] = {"序号", "费用类别", "行代号", "项目名称", "计算基础表达式", "计算基础说明", "费率", "备注"};
  const int widths[] = {6, 8, 6, 20, 20, 20, 8, 20};
  for (int col = 0; col < 8; ++col) {
    EXPECT_EQ(table.GetFieldByID(col)->Displaylabel, labels[col]);
    EXPECT_EQ(table.GetFieldByID(col)->Width, widths[col] * 8);
  }
  EXPECT_FALSE(table.ShowCurrentRow());
  EXPECT_EQ(table.NewRecord()->ClassName(), "TZhdjjsbTblRec");
  TRecordingGridView view;
  table.SetView(&view);
  for (int i = 0; i < 3; ++i) {
    auto rec = std::make_unique<TZhdjjsbTblRec>();
    rec->deep = i == 1 ? 2 : 1;
    table.recs()->Add(std::move(rec));
  }
  table.RowsChanged();
  table.ReCalcTable();
  table.SetViewTitle();
  table.FormView();
  EXPECT_EQ(view.RowCount(), 20);
  EXPECT_EQ(view.FixedCols(), 4);
  EXPECT_EQ(view.ShowGrayCols(), 1);
  TColor font = 5, back = 5;
  ASSERT_TRUE(table.GetDisplayColor(1, 5, font, back));  // a subtotal row
  EXPECT_EQ(back, 0xFBF0E6u);
  table.SetCurPos(3, 5);
  EXPECT_FALSE(table.GetDisplayColor(3, 5, font, back) && back == 0x40FFA000u);  // highlighting off
  table.SetView(nullptr);
}

}  // namespace
