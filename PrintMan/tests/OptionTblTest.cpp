// The report option table: what it tells its owner window and when, which cells may be edited
// in user and design mode, picks, Boolean toggles, colours, the menu and its file identity.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PrintMan/reports/OptionTbl.h"
#include "PrintMan/PrintManModule.h"
#include "base/core/settings/SysIni.h"
#include "doc/app/BaseTable.h"
#include "doc/model/ObjManager.h"
#include "macro/lang/Express.h"
#include "testsupport/TestFolders.h"

namespace printman {

namespace {

// Records what the table reports: "changed:1", "changed:0", "store:<n options>,<value of 0>".
class TRecordingOwner : public IReportOptionOwner {
public:
  void StoreReportOptions(const TAttribItems& options) override {
    Calls.push_back("store:" + std::to_string(options.Count()) + "," +
                    (options.Count() ? options.Option(0)->Values : std::string()));
  }
  void ReportOptionsChanged(bool changed) override { Calls.push_back(changed ? "changed:1" : "changed:0"); }
  std::vector<std::string> Calls;
};

std::unique_ptr<TOptionTblRec> Option(const char* var, int32_t type, const char* value, const char* def,
                                      std::vector<std::string> picks = {}) {
  auto rec = std::make_unique<TOptionTblRec>();
  rec->VarName = var;
  rec->Caption = std::string("选项") + var;
  rec->AType = type;
  rec->Values = value;
  rec->DefaultValue = def;
  rec->PickItems = std::move(picks);
  rec->rtype = dtData;
  return rec;
}

class OptionTblTest : public ::testing::Test {
protected:
  void SetUp() override { SetDesignMode(false); }
  void SetDesignMode(bool on) { RegSysIni().WriteBoolean("System", "DesignMode", on); }
  // Four options: a Boolean, an Integer with picks, a Double, a String (all at their default
  // except the Double).
  std::unique_ptr<TAttribItems> Options() {
    auto list = std::make_unique<TAttribItems>();
    list->Add(Option("IsTotal2", otBoolean, "TRUE", "TRUE"));
    list->Add(Option("BottomType", otInteger, "1", "1", {"0", "1", "2"}));
    list->Add(Option("Rate", otDouble, "2.5", "1"));
    list->Add(Option("Name", otString, "甲", "甲"));
    return list;
  }
  // The grid row of option i (one title row).
  static int Row(int i) { return i + 1; }
  // The display column of a shown field column.
  static int Col(TOptionTbl& t, int field) { return t.GetDisplayNum(field); }
  // The field columns shown, left to right.
  static std::vector<int> Shown(TOptionTbl& t) {
    std::vector<TTableField*> fields;
    t.GetFields(fields, false);
    std::vector<int> ids;
    for (TTableField* f : fields) ids.push_back(f->ID);
    return ids;
  }

  testing_support::TempUserFolders Folders;
  TRecordingOwner Owner;
};

}  // namespace

TEST_F(OptionTblTest, IdentityColumnsAndRegistration) {
  TOptionTbl t(nullptr);
  EXPECT_EQ(t.TableType(), 21610);
  EXPECT_EQ(t.Head.FileID, "TblOpt");
  EXPECT_EQ(t.Head.Version, 101);
  EXPECT_EQ(t.Head.Name, "报表选项设置表");
  EXPECT_EQ(t.TableName, "TblOpt");
  EXPECT_EQ(t.DefaultExt, ".TblOpt");
  EXPECT_EQ(t.Filter, "报表选项设置表数据文件[*.TblOpt]|*.TblOpt");
  EXPECT_TRUE(t.GetStatusSetBit(0));
  // User mode: the caption, then the value; every other column hidden.
  EXPECT_FALSE(t.DesignMode());
  EXPECT_EQ(Shown(t), (std::vector<int>{ocCaption, ocValue}));
  // Design mode: caption, value, variable, default, description, type, picks (number hidden).
  t.SetDesignMode(true);
  EXPECT_EQ(Shown(t), (std::vector<int>{ocCaption, ocValue, ocVarName, ocDefault, ocDescription, ocType,
                                        ocPickItems}));

  SetDesignMode(true);
  EXPECT_TRUE(TOptionTbl(nullptr).DesignMode()) << "the registry decides the starting mode";

  TObjManager registry;
  RegisterPrintManPages(registry);
  EXPECT_EQ(registry.GetByID(21610), &TOptionTbl::StaticClass());
}

TEST_F(OptionTblTest, OwnerHearsOfChangesOnlyWhenSomethingChanged) {
  TOptionTbl t(nullptr);
  t.SetOwnerHandle(&Owner);
  std::unique_ptr<TAttribItems> list = Options();
  ASSERT_TRUE(t.LoadData(*list));
  EXPECT_EQ(Owner.Calls, std::vector<std::string>{"changed:0"});
  EXPECT_EQ(t.RecCount(), 4);
  list->Option(0)->Values = "FALSE";
  EXPECT_EQ(t.OptionRec(Row(0))->Values, "TRUE") << "the table holds copies";

  // The unchanged text neither marks the table changed nor sends anything.
  Owner.Calls.clear();
  t.SetChanged(false);
  EXPECT_FALSE(t.UpdataCell(Row(2), Col(t, ocValue), "2.5"));
  EXPECT_TRUE(Owner.Calls.empty());
  EXPECT_FALSE(t.Changed());
  // A new text is stored normalised by the option's type and announced.
  EXPECT_TRUE(t.UpdataCell(Row(2), Col(t, ocValue), "3.14159"));
  EXPECT_EQ(t.OptionRec(Row(2))->Values, "3.1416");
  EXPECT_EQ(Owner.Calls, std::vector<std::string>{"changed:1"});
  EXPECT_TRUE(t.Changed());
  EXPECT_TRUE(t.OptionChanged());

  // Saving hands the owner a copy of every row.
  Owner.Calls.clear();
  EXPECT_TRUE(t.SaveDataToReportFile());
  EXPECT_EQ(Owner.Calls, std::vector<std::string>{"store:4,TRUE"});

  // Without an owner nothing is sent, and nothing fails.
  t.SetOwnerHandle(nullptr);
  EXPECT_TRUE(t.SaveDataToReportFile());
}

TEST_F(OptionTblTest, BooleanRowsToggleOnClick) {
  TOptionTbl t(nullptr);
  t.SetOwnerHandle(&Owner);
  t.LoadData(*Options());
  Owner.Calls.clear();
  const struct {
    const char* Before;
    const char* After;
  } cases[] = {{"TRUE", "FALSE"}, {"FALSE", "TRUE"}, {"abc", "TRUE"}};
  for (const auto& c : cases) {
    t.OptionRec(Row(0))->Values = c.Before;
    t.MouseClick(Row(0), Col(t, ocValue), {});
    EXPECT_EQ(t.OptionRec(Row(0))->Values, c.After) << c.Before;
  }
  EXPECT_EQ(Owner.Calls, (std::vector<std::string>(3, "changed:1")));
  // The caption column and non-Boolean rows do not toggle.
  t.MouseClick(Row(0), Col(t, ocCaption), {});
  t.MouseClick(Row(3), Col(t, ocValue), {});
  EXPECT_EQ(t.OptionRec(Row(0))->Values, "TRUE");
  EXPECT_EQ(t.OptionRec(Row(3))->Values, "甲");
  EXPECT_EQ(Owner.Calls.size(), 3u);
  // In design mode the default column toggles too.
  t.SetDesignMode(true);
  t.MouseClick(Row(0), Col(t, ocDefault), {});
  EXPECT_EQ(t.OptionRec(Row(0))->DefaultValue, "FALSE");
}

TEST_F(OptionTblTest, SetDefaultSendsOnlyWhenAValueChanged) {
  TOptionTbl t(nullptr);
  t.SetOwnerHandle(&Owner);
  std::unique_ptr<TAttribItems> list = Options();
  list->Option(2)->Values = "1";  // every value at its default
  t.LoadData(*list);
  Owner.Calls.clear();
  t.SetDefault();
  EXPECT_TRUE(Owner.Calls.empty());
  t.OptionRec(Row(1))->Values = "2";
  t.SetDefault();
  EXPECT_EQ(t.OptionRec(Row(1))->Values, "1");
  EXPECT_EQ(Owner.Calls, std::vector<std::string>{"changed:1"});
  // Loading another report's options: nothing picked without a picker, changed anyway.
  Owner.Calls.clear();
  t.LoadReportOption();
  EXPECT_EQ(Owner.Calls, std::vector<std::string>{"changed:1"});
  EXPECT_EQ(t.RecCount(), 4);
}

TEST_F(OptionTblTest, EditPermissionsByModeRowAndColumn) {
  TOptionTbl t(nullptr);
  std::unique_ptr<TAttribItems> list = Options();
  // A group caption: a row with a deeper row after it.
  list->Add(Option("G", otString, "", ""));
  auto child = Option("C", otString, "", "");
  child->deep = 2;
  list->Add(std::move(child));
  t.LoadData(*list);
  ASSERT_EQ(t.OptionRec(Row(4))->rtype, dtTotal);
  struct TCase {
    bool Design;
    int Option;
    int Field;
    bool Editable;
  } cases[] = {
      {false, 3, ocValue, true},     // a free String value
      {false, 1, ocValue, false},    // a value with pick items is picked, not typed
      {false, 0, ocValue, false},    // a Boolean is clicked
      {false, 3, ocCaption, false},  // user mode edits values only
      {false, 4, ocValue, false},    // a group row in user mode
      {true, 4, ocCaption, true},    // a group row in design mode
      {true, 0, ocDefault, false},   // Boolean default: clicked
      {true, 3, ocVarName, true},
      {true, 3, ocDescription, true},
      {true, 3, ocType, false},      // the type is picked
      {true, 3, ocPickItems, true},
      {true, 1, ocValue, true},
  };
  for (const TCase& c : cases) {
    t.SetDesignMode(c.Design);
    EXPECT_EQ(t.EnableEdit(Row(c.Option), Col(t, c.Field)), c.Editable)
        << "design " << c.Design << " option " << c.Option << " field " << c.Field;
  }
  EXPECT_FALSE(t.EnableEdit(Row(9), Col(t, ocValue))) << "no record";
  t.SetDesignMode(false);
  EXPECT_TRUE(t.EnableEdit(Row(5), Col(t, ocValue))) << "the group's own option";
}

TEST_F(OptionTblTest, PickListsAndPicks) {
  TOptionTbl t(nullptr);
  t.SetOwnerHandle(&Owner);
  t.SetDesignMode(true);
  t.LoadData(*Options());
  Owner.Calls.clear();
  std::vector<std::string> items;
  EXPECT_TRUE(t.EnabledPickList(Row(1), Col(t, ocValue)));
  EXPECT_EQ(t.GetPickItems(items, Row(1), Col(t, ocValue)), 3);
  EXPECT_EQ(items, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_FALSE(t.EnabledPickList(Row(0), Col(t, ocValue))) << "a Boolean offers no list";
  EXPECT_EQ(t.GetPickItems(items, Row(0), Col(t, ocValue)), 0);
  EXPECT_TRUE(t.EnabledPickList(Row(3), Col(t, ocType)));
  t.GetPickItems(items, Row(3), Col(t, ocType));
  EXPECT_EQ(items, (std::vector<std::string>{"Boolean", "String", "Integer", "Double"}));

  // Picks arrive by field column; the type is matched ignoring case, anything else is Boolean.
  EXPECT_TRUE(t.PickedItem("double", 3, Row(3), ocType));
  EXPECT_EQ(t.OptionRec(Row(3))->AType, otDouble);
  EXPECT_TRUE(t.PickedItem("Float", 0, Row(3), ocType));
  EXPECT_EQ(t.OptionRec(Row(3))->AType, otBoolean);
  EXPECT_TRUE(t.PickedItem("12.7", 0, Row(1), ocValue));
  EXPECT_EQ(t.OptionRec(Row(1))->Values, "13");
  EXPECT_EQ(Owner.Calls, (std::vector<std::string>(3, "changed:1")));
}

TEST_F(OptionTblTest, ColoursAndHints) {
  TOptionTbl t(nullptr);
  std::unique_ptr<TAttribItems> list = Options();
  list->Option(3)->Description = "工程名称";
  t.LoadData(*list);
  TColor font = 0, back = 0;
  ASSERT_TRUE(t.GetDisplayColor(Row(3), Col(t, ocCaption), font, back));
  EXPECT_EQ(back, kOptionGreyColor);
  t.GetDisplayColor(Row(3), Col(t, ocValue), font, back);
  EXPECT_EQ(back, clWhite);
  t.GetDisplayColor(Row(2), Col(t, ocValue), font, back);
  EXPECT_EQ(back, kOptionChangedColor) << "2.5 differs from its default";
  t.SetDesignMode(true);
  t.GetDisplayColor(Row(3), Col(t, ocCaption), font, back);
  EXPECT_EQ(back, clWhite);
  t.GetDisplayColor(Row(2), Col(t, ocValue), font, back);
  EXPECT_EQ(back, kOptionChangedColor);
  EXPECT_EQ(t.OnGetHintsStr(Row(3), Col(t, ocValue)), "选项Name：工程名称");
  EXPECT_EQ(t.OnGetHintsStr(Row(0), Col(t, ocCaption)), "选项IsTotal2");
  EXPECT_EQ(t.OnGetHintsStr(Row(0), Col(t, ocValue)), "");
}

TEST_F(OptionTblTest, MenuIsEmptyWithoutProgramDesignMode) {
  TOptionTbl t(nullptr);
  t.LoadData(*Options());
  std::unique_ptr<TTablePopupMenu> menu = t.CreatePopMenu();
  std::vector<int32_t> tags;
  menu->Items.ForEach([&](TTableMenuItem& item) { tags.push_back(item.Tag); });
  EXPECT_EQ(tags, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 11, 12, 8, 9, 80, 81, 82, 83}));
  auto visible = [&] {
    int n = 0;
    menu->Items.ForEach([&](TTableMenuItem& item) { n += item.Visible; });
    return n;
  };
  t.SetDesignMode(true);  // the table in design mode, the program not
  t.MenuPopup(menu.get());
  EXPECT_EQ(visible(), 0);
  SetDesignMode(true);
  t.MenuPopup(menu.get());
  EXPECT_EQ(visible(), 14) << "all but the hidden item 5";
  EXPECT_TRUE(menu->Items.FindByTag(omDesignMode)->Checked);
  EXPECT_FALSE(menu->Items.FindByTag(omInsert)->Enabled) << "no current row";

  // "设计模式" toggles the table's mode; "恢复缺省值" resets the values.
  t.SetOwnerHandle(&Owner);
  t.PopMenuClick(menu->Items.FindByTag(omDesignMode));
  EXPECT_FALSE(t.DesignMode());
  t.PopMenuClick(menu->Items.FindByTag(omSetDefault));
  EXPECT_EQ(t.OptionRec(Row(2))->Values, "1");
  t.PopMenuClick(menu->Items.FindByTag(omSaveAndPreview));
  EXPECT_EQ(Owner.Calls.back(), "store:4,TRUE");
}

TEST_F(OptionTblTest, ScriptNamesMessagesAndFileRoundTrip) {
  TOptionTbl t(nullptr);
  t.LoadData(*Options());
  TVarList none;
  Variant v;
  ASSERT_TRUE(t.ExpGetFunc("YOUFUNC1", none, v));
  EXPECT_EQ(v.AsInteger(), 0);
  ASSERT_TRUE(t.ExpGetFunc("youfunc2", none, v));
  EXPECT_EQ(v.AsString(), "ans");
  ASSERT_TRUE(t.ExpGetValue("V2", v));
  EXPECT_EQ(v.AsInteger(), 2);
  TDocMessage m;
  m.msg = 1;
  EXPECT_EQ(t.DispatchMsg(nullptr, m), 0);
  EXPECT_EQ(m.obj, &t);

  // The table file: written alone, read into a fresh table; a file of another kind is refused.
  testing_support::TempFolder dir;
  ASSERT_TRUE(t.SaveToAloneFile(dir / "a.TblOpt"));
  TOptionTbl back(nullptr);
  ASSERT_TRUE(back.LoadFromAloneFile(dir / "a.TblOpt"));
  ASSERT_EQ(back.RecCount(), 4);
  EXPECT_EQ(back.OptionRec(Row(1))->PickItems, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(back.OptionRec(Row(2))->Values, "2.5");
  TBaseTable other(nullptr);
  other.Head.FileID = "OTHER";
  ASSERT_TRUE(other.SaveToAloneFile(dir / "b.TblOpt"));
  EXPECT_FALSE(back.LoadFromAloneFile(dir / "b.TblOpt"));
  EXPECT_EQ(back.RecCount(), 4);
}

}  // namespace printman
