// The parameter and field tables of the print-definition editor: rows over a definition's
// parameters, script functions and variables, pick lists, the date picker, the field columns,
// the drag that moves fields (as children or before their target) and the ".PAR" file form.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PrintMan/PrintManModule.h"
#include "PrintMan/service/PrintParamTables.h"
#include "base/core/services/UiServices.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/app/DragState.h"
#include "doc/model/ObjManager.h"
#include "macro/lang/Express.h"
#include "platform/objects/Variant.h"
#include "testsupport/RecordingGridView.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

namespace printman {

namespace {

std::unique_ptr<TParRec> Par(const char* vname, const char* type, const char* label, const char* value,
                             const char* defs = "") {
  auto par = std::make_unique<TParRec>();
  par->VName = vname;
  par->VType = type;
  par->Label = label;
  par->Value = value;
  par->Defs = defs;
  return par;
}

// Five parameters of every kind.
void FillParams(TNorDataList& params) {
  params.Add(Par("DJ", "R", "单价", "12.5"));
  params.Add(Par("SL", "I", "数量", "7"));
  params.Add(Par("RQ", "D", "日期", "2026-3-4"));
  params.Add(Par("HZ", "B", "汇总", "是"));
  params.Add(Par("GS", "S", "格式", "甲", "甲,乙,,丙"));
}

Variant CallParams(TParamstbl& t, const char* name, std::vector<Variant> args) {
  TVarList params(args.begin(), args.end());
  Variant value;
  EXPECT_TRUE(t.ExpGetFunc(name, params, value)) << name;
  return value;
}

class TFakeDatePicker : public IParamDatePicker {
public:
  void ShowAt(const TRect& cell, TDateTime date) override {
    Cell = cell;
    Shown = true;
    FDate = date;
  }
  void Hide() override { Shown = false; }
  bool Visible() const override { return Shown; }
  TDateTime Date() const override { return FDate; }

  TRect Cell{};
  bool Shown = false;
  TDateTime FDate = 0;
};

}  // namespace

// -- Parameter table ------------------------------------------------------------------------------

TEST(ParamsTable, IdentityColumnsAndRegistration) {
  TParamstbl t(nullptr);
  EXPECT_EQ(t.TableType(), 10101);
  EXPECT_EQ(t.Head.FileID, "PARS");
  EXPECT_EQ(t.Head.Version, 101);
  EXPECT_EQ(t.Head.Name, "参数表");
  EXPECT_EQ(t.TableName, "PARS");
  EXPECT_EQ(t.DefaultExt, ".PAR");
  EXPECT_EQ(t.Filter, "参数表文件[*.PAR]|*.PAR");
  ASSERT_EQ(t.Fields().Count(), 4);
  const char* captions[] = {"名称", "值", "名称", "值"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t.Fields().Items(i)->name, captions[i]);
    EXPECT_TRUE(t.Fields().Items(i)->Status & kFieldNoHide) << "column " << i << " may not be hidden";
  }
  EXPECT_EQ(t.Fields().Items(1)->Width, 40 * 8);
  EXPECT_FALSE(t.BtnEnabled(0));
  std::unique_ptr<TStrRec> fresh = t.NewRecord();
  EXPECT_NE(nullptr, ObjectAs<TParamRec>(fresh.get()));
  EXPECT_EQ(fresh->deep, 1);
  EXPECT_EQ(fresh->rtype, dtData);

  TObjManager registry;
  RegisterPrintParamTables(registry);
  EXPECT_NE(nullptr, ObjectAs<TParamstbl>(registry.CreateTable(10101, nullptr).get()));
  EXPECT_NE(nullptr, ObjectAs<TField>(registry.CreateTable(10102, nullptr).get()));
}

TEST(ParamsTable, ParametersPairUpAndAnOddLastGetsThePlaceholder) {
  TPrnDefRec def;
  def.Params.Add(Par("A", "S", "甲", "1"));
  def.Params.Add(Par("B", "S", "乙", "2"));
  def.Params.Add(Par("C", "S", "丙", "3"));
  TParRec placeholder;
  TParamstbl t(nullptr);
  t.LoadParams(def.Params, &placeholder);
  ASSERT_EQ(t.recs()->Count(), 2);
  TParamRec* second = t.ParamRow(1);
  EXPECT_EQ(second->GetValue(0), "丙");
  EXPECT_EQ(second->GetValue(2), "");
  EXPECT_TRUE(second->EnableEdit(1));
  EXPECT_FALSE(second->EnableEdit(3)) << "the placeholder is read-only";
  EXPECT_FALSE(second->EnableEdit(0));
  EXPECT_EQ(second->Param(1), &placeholder);

  // The rows edit the definition's own parameters.
  t.ParamRow(0)->SetValue(3, "二");
  EXPECT_EQ(def.Param(1)->Value, "二");

  // Five parameters: three rows; four: two.
  def.Params.Add(Par("D", "S", "丁", ""));
  def.Params.Add(Par("E", "S", "戊", ""));
  t.LoadParams(def.Params, &placeholder);
  EXPECT_EQ(t.recs()->Count(), 3);
  EXPECT_EQ(t.ParamRow(2)->Param(1), &placeholder);
}

TEST(ParamsTable, DateAndBooleanValuesAreNotTypedIn) {
  TPrnDefRec def;
  FillParams(def.Params);
  TParRec placeholder;
  TParamstbl t(nullptr);
  t.LoadParams(def.Params, &placeholder);
  EXPECT_TRUE(t.ParamRow(0)->EnableEdit(1));   // real
  EXPECT_TRUE(t.ParamRow(0)->EnableEdit(3));   // integer
  EXPECT_FALSE(t.ParamRow(1)->EnableEdit(1));  // date
  EXPECT_FALSE(t.ParamRow(1)->EnableEdit(3));  // Boolean
  EXPECT_TRUE(t.ParamRow(2)->EnableEdit(1));   // text
}

TEST(ParamsTable, ScriptFunctionsAndVariables) {
  TPrnDefRec def;
  FillParams(def.Params);
  def.Params.Add(Par("BAD", "I", "坏", "x7"));
  def.Params.Add(Par("NODATE", "D", "无", "明天"));
  TParRec placeholder;
  TParamstbl t(nullptr);
  t.LoadParams(def.Params, &placeholder);

  Variant v = CallParams(t, "VALUE", {Variant("NONE")});
  EXPECT_EQ(v.VarType(), varInteger);
  EXPECT_EQ(v.AsInteger(), 0);
  EXPECT_EQ(CallParams(t, "STRING", {Variant("NONE")}).AsString(), "");
  EXPECT_EQ(CallParams(t, "TYPE", {Variant("NONE")}).AsInteger(), 0);
  EXPECT_DOUBLE_EQ(CallParams(t, "VALUE", {Variant("DJ")}).AsDouble(), 12.5);
  EXPECT_DOUBLE_EQ(CallParams(t, "VALUE", {Variant("GS")}).AsDouble(), 0.0);
  EXPECT_EQ(CallParams(t, "STRING", {Variant("SL")}).AsString(), "7");
  EXPECT_EQ(CallParams(t, "TYPE", {Variant("RQ")}).AsInteger(), 3);
  // Names are compared with regard to case.
  EXPECT_EQ(CallParams(t, "STRING", {Variant("dj")}).AsString(), "");
  EXPECT_TRUE(CallParams(t, "SET", {Variant("SL"), Variant(9)}).AsBoolean());
  EXPECT_EQ(def.Param(1)->Value, "9");
  EXPECT_FALSE(CallParams(t, "SET", {Variant("NONE"), Variant(1)}).AsBoolean());

  struct {
    const char* Name;
    TVarType Type;
    std::string Text;
  } cases[] = {{"DJ", varDouble, "12.5"}, {"SL", varInteger, "9"},  {"BAD", varInteger, "-1"},
               {"HZ", varOleStr, "是"},   {"GS", varOleStr, "甲"}, {"RQ", varDate, ""}, {"NODATE", varDate, ""}};
  for (const auto& c : cases) {
    Variant value;
    ASSERT_TRUE(t.ExpGetValue(c.Name, value)) << c.Name;
    EXPECT_EQ(value.VarType(), c.Type) << c.Name;
    if (!c.Text.empty()) {
      EXPECT_EQ(value.AsString(), c.Text) << c.Name;
    }
  }
  Variant date;
  t.ExpGetValue("RQ", date);
  EXPECT_EQ(platform::DateToStr(date.AsDouble()), "2026-3-4");
  t.ExpGetValue("NODATE", date);
  EXPECT_EQ(date.AsDouble(), 0.0);
}

TEST(ParamsTable, PickListsOfChoicesAndBooleans) {
  TPrnDefRec def;
  FillParams(def.Params);
  TParRec placeholder;
  TParamstbl t(nullptr);
  t.LoadParams(def.Params, &placeholder);
  std::vector<std::string> items;
  // Row 2 (grid row) holds 日期 | 汇总; row 3 格式 | placeholder.
  EXPECT_FALSE(t.EnabledPickList(1, 1));
  ASSERT_TRUE(t.EnabledPickList(2, 3));
  EXPECT_EQ(t.GetPickItems(items, 2, 3), 2);
  EXPECT_EQ(items, (std::vector<std::string>{"是", "否"}));
  ASSERT_TRUE(t.EnabledPickList(3, 1));
  t.GetPickItems(items, 3, 1);
  EXPECT_EQ(items, (std::vector<std::string>{"甲", "乙", "", "丙"}));
  EXPECT_FALSE(t.EnabledPickList(3, 3));
  ASSERT_TRUE(t.PickedItem("否", 1, 2, 3));
  EXPECT_EQ(def.Param(3)->Value, "否");
  ASSERT_TRUE(t.PickedItem("丙", 3, 3, 1));
  EXPECT_EQ(def.Param(4)->Value, "丙");
  EXPECT_TRUE(t.Changed());
}

TEST(ParamsTable, DatePickerOverTheDateCellWritesTheShortDate) {
  TFakeDatePicker* made = nullptr;
  std::function<void(TDateTime)> picked;
  Bindings().Bind<BParamDatePicker>([&](IGridView&, std::function<void(TDateTime)> changed) {
    auto p = std::make_unique<TFakeDatePicker>();
    made = p.get();
    picked = std::move(changed);
    return std::unique_ptr<IParamDatePicker>(std::move(p));
  });
  TPrnDefRec def;
  FillParams(def.Params);
  def.Param(2)->Value = "不是日期";
  TParRec placeholder;
  TParamstbl t(nullptr);
  TRecordingGridView view;
  t.SetView(&view);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(t.DatePicker(), made);
  EXPECT_FALSE(made->Shown);
  t.LoadParams(def.Params, &placeholder);
  EXPECT_EQ(view.RowCount(), 6);
  EXPECT_EQ(view.FixedCols(), 0);
  EXPECT_EQ(view.DefaultRowHeight(), 18);

  t.MouseClick(2, 1, {});
  ASSERT_TRUE(made->Shown);
  EXPECT_EQ(made->Cell, view.CellRect(1, 2));
  EXPECT_EQ(made->FDate, platform::Today()) << "a value that is no date starts at today";
  EXPECT_EQ(t.CurDatePar(), def.Param(2));
  picked(*platform::TryEncodeDate(2027, 1, 5));
  EXPECT_EQ(def.Param(2)->Value, "2027-1-5");
  EXPECT_TRUE(t.Changed());

  t.MouseClick(1, 1, {});
  EXPECT_FALSE(made->Shown);
  picked(*platform::TryEncodeDate(2028, 2, 2));
  EXPECT_EQ(def.Param(2)->Value, "2027-1-5") << "no date parameter is being edited";

  // Colours: labels on the button face, values on the value colour.
  TColor font = 0, back = 0;
  ASSERT_TRUE(t.GetDisplayColor(1, 0, font, back));
  EXPECT_EQ(back, clBtnFace);
  ASSERT_TRUE(t.GetDisplayColor(1, 3, font, back));
  EXPECT_EQ(back, 0xEBF0C8u);
  EXPECT_EQ(font, clBlack);
  t.SetView(nullptr);
  EXPECT_EQ(t.DatePicker(), nullptr);
}

TEST(ParamsTable, AParFileReadsIntoRowsOwningTheirParameters) {
  TPrnDefRec def;
  FillParams(def.Params);
  TParRec placeholder;
  TParamstbl t(nullptr);
  t.LoadParams(def.Params, &placeholder);
  TMemoryStream stream;
  t.SaveToStream(stream);
  stream.SetPosition(0);
  TParamstbl back(nullptr);
  back.LoadFromStream(stream);
  ASSERT_EQ(back.recs()->Count(), 3);
  EXPECT_EQ(back.ParamRow(1)->GetValue(0), "日期");
  EXPECT_EQ(back.ParamRow(1)->GetValue(3), "是");
  EXPECT_EQ(back.ParamRow(2)->Param(0)->Defs, "甲,乙,,丙");
  EXPECT_EQ(back.ParamRow(2)->GetValue(2), "");
  EXPECT_NE(back.ParamRow(0)->Param(0), def.Param(0)) << "read rows hold parameters of their own";
  Variant v;
  EXPECT_TRUE(back.ExpGetValue("SL", v));
  EXPECT_EQ(v.AsInteger(), 7);

  // A copy takes the parameters' contents.
  TParamRec copy;
  copy.AssignFrom(back.ParamRow(0));
  EXPECT_EQ(copy.GetValue(1), "12.5");
  EXPECT_NE(copy.Param(0), back.ParamRow(0)->Param(0));

  // A truncated file raises and leaves no half row.
  const std::string_view bytes = stream.View();
  TMemoryStream cut;
  cut.WriteBuffer(bytes.data(), bytes.size() - 5);
  cut.SetPosition(0);
  TParamstbl broken(nullptr);
  EXPECT_ANY_THROW(broken.LoadFromStream(cut));
}

// -- Field table ----------------------------------------------------------------------------------

namespace {

std::unique_ptr<TFieldRec> FieldRow(const char* name, int deep = 1) {
  auto f = std::make_unique<TFieldRec>();
  f->FName = name;
  f->deep = deep;
  f->rtype = dtData;
  return f;
}

class FieldTableTest : public ::testing::Test {
protected:
  void SetUp() override {
    Boxes = BindNew<BMessageBox, TRecordingMessageBox>();
    Table.SetPrnDef(&Def);
    // A B (with child B1) C D
    for (auto [name, deep] : std::initializer_list<std::pair<const char*, int>>{
             {"A", 1}, {"B", 1}, {"B1", 2}, {"C", 1}, {"D", 1}})
      Def.FieldList.Add(FieldRow(name, deep));
    Table.SetRecs(std::shared_ptr<TDataList>(std::shared_ptr<void>(), &Def.FieldList));
  }
  std::string Order() {
    std::string out;
    for (int i = 0; i < Def.FieldList.Count(); ++i) {
      const TFieldRec* f = Def.Field(i);
      out += (out.empty() ? "" : " ") + f->FName + ":" + std::to_string(f->deep);
    }
    return out;
  }
  TStrRec* Rec(const char* name) {
    for (int i = 0; i < Def.FieldList.Count(); ++i)
      if (Def.Field(i)->FName == name) return Def.Field(i);
    return nullptr;
  }

  TPrnDefRec Def;
  TField Table{nullptr};
  std::shared_ptr<TRecordingMessageBox> Boxes;
};

}  // namespace

TEST_F(FieldTableTest, IdentityAndColumns) {
  EXPECT_EQ(Table.TableType(), 10102);
  EXPECT_EQ(Table.Head.FileID, ".PFLD");
  EXPECT_EQ(Table.Head.Name, "打印字段定义");
  EXPECT_EQ(Table.TableName, "PFLD");
  EXPECT_EQ(Table.DefaultExt, ".PFLD");
  EXPECT_EQ(Table.Filter, "打印字段定义数据文件[*.PFLD]|*.PFLD");
  std::vector<TTableField*> shown;
  Table.Fields().GetFields(shown, false);
  std::vector<std::string> names;
  for (TTableField* f : shown) names.push_back(f->name);
  EXPECT_EQ(names, (std::vector<std::string>{"名称", "公式", "类型", "小数位"}));
  EXPECT_EQ(Table.Fields().GetFieldByID(pfDec)->Align, tdaRight);
  EXPECT_NE(nullptr, ObjectAs<TFieldRec>(Table.NewRecord().get()));
}

TEST_F(FieldTableTest, RowColumnsAndPicks) {
  TFieldRec f;
  f.row = 3;
  const struct {
    int Col;
    const char* Text;
    const char* Shown;
  } cases[] = {{1, "单价", "单价"}, {2, "DJ*1.1", "DJ*1.1"}, {4, "3", "3"},    {4, "abc", "0"},
               {5, "12.50", "12.5"}, {5, "1.234567", "1.2346"}, {5, "x", ""}, {5, "0", ""}, {6, "中", "中"}};
  for (const auto& c : cases) {
    f.SetValue(c.Col, c.Text);
    EXPECT_EQ(f.GetValue(c.Col), c.Shown) << c.Col << " " << c.Text;
  }
  EXPECT_EQ(f.GetValue(0), "3");
  for (int col = 0; col < 7; ++col) EXPECT_EQ(f.EnableEdit(col), col == 1 || col == 2 || col == 4 || col == 5) << col;

  std::vector<std::string> items;
  EXPECT_EQ(Table.PickWinType(1, pfFormula), 3);
  EXPECT_EQ(Table.PickWinType(1, pfType), 1);
  Table.GetPickItems(items, 1, pfType);
  EXPECT_EQ(items, (std::vector<std::string>{"数值", "字符"}));
  Table.GetPickItems(items, 1, pfDec);
  EXPECT_EQ(items, (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
  Table.GetPickItems(items, 1, pfWidth);
  EXPECT_EQ(items, (std::vector<std::string>{"2", "4", "6", "8", "10", "15", "20"}));
  Table.GetPickItems(items, 1, pfAlign);
  EXPECT_EQ(items, (std::vector<std::string>{"左", "中", "右"}));

  ASSERT_TRUE(Table.PickedItem("数值", 0, 1, pfType));
  EXPECT_EQ(Def.Field(0)->FType, "R");
  Table.PickedItem("字符", 1, 1, pfType);
  EXPECT_EQ(Def.Field(0)->FType, "S");
  Table.PickedItem("4", 4, 1, pfDec);
  EXPECT_EQ(Def.Field(0)->Dec, 4);
  Table.PickedItem("右", 2, 1, pfAlign);
  EXPECT_EQ(Def.Field(0)->Align, "右");
}

TEST_F(FieldTableTest, FormulaDialogGetsTheAliasNames) {
  auto var = std::make_unique<TVardefRec>();
  var->VName = "SL";
  Def.Vars.Add(std::move(var));
  Def.Field(0)->Formula = "1";
  std::vector<std::string> offered;
  std::string shown;
  Bindings().Bind<BFomulaEditor>([&](std::string& formula, const std::vector<std::string>& names) {
    shown = formula;
    offered = names;
    formula = "SL*2";
    return true;
  });
  std::string ans;
  ASSERT_TRUE(Table.PickDialogs(1, pfFormula, ans));
  EXPECT_EQ(ans, "SL*2");
  EXPECT_EQ(shown, "1");
  EXPECT_EQ(offered, std::vector<std::string>{"SL"});
  Bindings().Bind<BFomulaEditor>([](std::string&, const std::vector<std::string>&) { return false; });
  EXPECT_FALSE(Table.PickDialogs(1, pfFormula, ans));
}

TEST_F(FieldTableTest, DropAnsweredYesMakesChildrenRightAfterTheTarget) {
  Def.EnChild = true;
  Boxes->QueueAnswer(TModalResult::mrYes);
  ASSERT_TRUE(Table.MoveRows({Rec("B"), Rec("D")}, Rec("A")));
  ASSERT_EQ(Boxes->Calls().size(), 1u);
  EXPECT_EQ(Boxes->Calls()[0].Text, "移动为子项?");
  EXPECT_EQ(Boxes->Calls()[0].Buttons, TMsgDlgButtons::mbYesNoCancel);
  // Only the rows move: B1 stays where it was.
  EXPECT_EQ(Order(), "A:1 B:2 D:2 B1:2 C:1");
  // Renumbered within their parents.
  EXPECT_EQ(Def.Field(1)->row, 1);
  EXPECT_EQ(Def.Field(4)->row, 2);
}

TEST_F(FieldTableTest, DropAnsweredNoMovesBeforeTheTargetAtItsLevel) {
  Def.EnChild = true;
  Boxes->QueueAnswer(TModalResult::mrNo);
  ASSERT_TRUE(Table.MoveRows({Rec("B1"), Rec("D")}, Rec("A")));
  EXPECT_EQ(Order(), "B1:1 D:1 A:1 B:1 C:1");
}

TEST_F(FieldTableTest, CancelOrNoNestingDecideTheDrop) {
  Def.EnChild = true;
  Boxes->QueueAnswer(TModalResult::mrCancel);
  EXPECT_FALSE(Table.MoveRows({Rec("D")}, Rec("A")));
  EXPECT_EQ(Order(), "A:1 B:1 B1:2 C:1 D:1");
  // Without child fields nobody is asked and the answer is No.
  Def.EnChild = false;
  ASSERT_TRUE(Table.MoveRows({Rec("D")}, Rec("B1")));
  EXPECT_EQ(Order(), "A:1 B:1 D:2 B1:2 C:1");
  EXPECT_EQ(Boxes->Calls().size(), 1u);
  // Dropping a row on itself moves nothing.
  EXPECT_FALSE(Table.MoveRows({Rec("A")}, Rec("A")));
}

TEST_F(FieldTableTest, DropsFromTheGridAndFromElsewhere) {
  TRecordingGridView view;
  Table.SetView(&view);
  view.Core().SetClientSize(400, 400);
  Table.FormView();
  EXPECT_EQ(view.RowCount(), 50);
  EXPECT_EQ(view.FixedCols(), 1);
  EXPECT_TRUE(Table.EnableDrag());
  Table.SetCurPos(4, 1);  // C
  const TRect target = view.CellRect(1, 1);
  ASSERT_TRUE(Table.AcceptDrag(view.Control(), target.Left + 2, target.Top + 2));
  ASSERT_TRUE(Table.DragDrop(view.Control(), target.Left + 2, target.Top + 2, 0));
  EXPECT_EQ(Order(), "C:1 A:1 B:1 B1:2 D:1");

  TObject stranger;
  DragRows = {1};
  DragTableType = kFieldForeignDragKind;
  EXPECT_TRUE(Table.AcceptDrag(&stranger, 5, 30));
  EXPECT_FALSE(Table.DragDrop(&stranger, 5, 30, 0));
  EXPECT_EQ(Order(), "C:1 A:1 B:1 B1:2 D:1");
  DragTableType = 1;
  EXPECT_FALSE(Table.AcceptDrag(&stranger, 5, 30));
  DragRows.clear();
  DragTableType = 0;
  Table.SetView(nullptr);
}

TEST_F(FieldTableTest, AddChildOnlyWithNestingAndInsertedListsTakeTheRowsHiding) {
  std::unique_ptr<TTablePopupMenu> menu = Table.CreatePopMenu();
  Table.MenuPopup(menu.get());
  ASSERT_NE(menu->Items.FindByTag(TMC_APPENDSUB), nullptr);
  EXPECT_FALSE(menu->Items.FindByTag(TMC_APPENDSUB)->Visible);
  Def.EnChild = true;
  Table.MenuPopup(menu.get());
  EXPECT_TRUE(menu->Items.FindByTag(TMC_APPENDSUB)->Visible);

  Rec("C")->HideCnt = 2;
  TRecordTableT<true>::TRecList list;
  list.push_back(FieldRow("X"));
  auto plain = std::make_unique<TStrRec>();
  plain->deep = 1;
  list.push_back(std::move(plain));
  Table.AppendRecList(Rec("C"), list);
  EXPECT_EQ(Def.FieldList.Count(), 7);
  EXPECT_EQ(Def.Field(3)->FName, "X");
  EXPECT_NE(nullptr, ObjectAs<TFieldRec>(Def.FieldList.GetItem(4)));
  EXPECT_EQ(Def.Field(3)->HideCnt, 2);
  EXPECT_EQ(Def.Field(5)->FName, "C");
  Table.AppendRecList(nullptr, list);
  EXPECT_EQ(Def.Field(7)->FName, "X");
  EXPECT_EQ(Def.Field(7)->HideCnt, 0);
}

}  // namespace printman
