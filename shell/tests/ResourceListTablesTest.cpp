#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ShellTestSupport.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/ObjManager.h"
#include "shell/ResourceListTables.h"
#include "shell/ShellModule.h"
#include "testsupport/TestFolders.h"

using namespace shell_testing;
using namespace testing_support;

namespace {

class ResourceListTablesTest : public TSysFoldersTest {
protected:
  void SetUp() override {
    TSysFoldersTest::SetUp();
    std::filesystem::create_directories(Dir.Path() + "/work/表格");
  }
  static std::vector<std::string> Rows(const TTemplateManagerTbl& t) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < t.RecCount(); ++i) {
      const TTemplateManagerTblRec* r = t.Row(i);
      out.push_back(r->FName + ":" + std::to_string(r->deep) + (r->rtype == dtData ? "" : "/"));
    }
    return out;
  }
  static int32_t Count(const TRecordingView& view, int32_t msg) {
    return static_cast<int32_t>(
        std::count_if(view.Msgs.begin(), view.Msgs.end(), [msg](const auto& m) { return m.Msg == msg; }));
  }

  TempUserFolders User;
};

TEST_F(ResourceListTablesTest, RegisteredClassesCarryTheirNamesAndColumns) {
  RegisterShellPages();
  struct TCase {
    int32_t Type;
    const char* TableName;
    const char* Ext;
    const char* Filter;
    const char* TypeName;
    std::vector<std::string> Captions;
    std::vector<bool> Hidden;
  };
  const TCase cases[] = {
      {21013, "TEMPLATEMANAGERTBL", ".TEMPLATEMANAGERTBL", "模板管理数据文件[*.TEMPLATEMANAGERTBL]|*.TEMPLATEMANAGERTBL",
       "模板管理", {"序号", "模板名称", "创建人", "最后修改人", "最后修改时间"}, {false, false, true, true, true}},
      {21015, "TableNetMgrTbl", ".TableNetMgrTbl", "网络表格管理数据文件[*.TableNetMgrTbl]|*.TableNetMgrTbl",
       "网络表格管理", {"序号", "表格名称", "创建人", "创建时间", "修改人", "修改时间"},
       {false, false, false, true, true, true}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.TableName);
    std::unique_ptr<TObject> made = GlobalObjManager().CreateObject(c.Type, nullptr);
    auto* table = ObjectAs<TAdvStrtbl>(made.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->TableType(), c.Type);
    EXPECT_EQ(table->TableName, c.TableName);
    EXPECT_EQ(table->DefaultExt, c.Ext);
    EXPECT_EQ(table->Head.FileID, c.Ext);
    EXPECT_EQ(table->Filter, c.Filter);
    EXPECT_EQ(table->Head.Name, c.TypeName);
    EXPECT_EQ(table->Head.Version, 101);
    EXPECT_TRUE(table->GetStatusSetBit(0));
    ASSERT_EQ(table->Fields().Count(), static_cast<int>(c.Captions.size()));
    for (int i = 0; i < table->Fields().Count(); ++i) {
      EXPECT_EQ(table->Fields().Items(i)->Displaylabel, c.Captions[static_cast<size_t>(i)]) << i;
      EXPECT_EQ(table->Fields().Items(i)->Show() == dsHide, c.Hidden[static_cast<size_t>(i)]) << i;
    }
  }
  EXPECT_EQ(ObjectAs<TTemplateManagerTbl>(GlobalObjManager().CreateObject(21013, nullptr).get())->StaticTableTypeName(),
            "模板管理");
}

TEST_F(ResourceListTablesTest, TemplateRowStreamLeavesOutKindsAndXmlKeepsThem) {
  TTemplateManagerTblRec rec;
  rec.deep = 2;
  rec.FName = "土建";
  rec.FCreateName = "c";
  rec.FLastModName = "m";
  rec.FLastModDate = "2026-1-2";
  rec.FOwerType = 2;
  rec.FTemplateType = 7;
  rec.FDetail = "说明";
  rec.FNameExt = "a/土建.MBDX";
  rec.FGcMcList = "安装工程,";
  rec.FDjJsbName = "d";

  TMemoryStream stream;
  rec.SaveToStream(stream);
  stream.SetPosition(0);
  TTemplateManagerTblRec back;
  back.LoadFromStream(stream);
  EXPECT_EQ(stream.Remaining(), 0);
  EXPECT_EQ(back.deep, 2);
  EXPECT_EQ(back.FName, "土建");
  EXPECT_EQ(back.FLastModDate, "2026-1-2");
  EXPECT_EQ(back.FOwerType, 2);
  EXPECT_EQ(back.FTemplateType, 7);
  EXPECT_EQ(back.FDetail, "说明");
  EXPECT_EQ(back.FNameExt, "a/土建.MBDX");
  EXPECT_EQ(back.FGcMcList, "") << "not part of the stream form";
  EXPECT_EQ(back.FDjJsbName, "");

  platform::XmlDocument doc;
  platform::XmlNode node = doc.Node().AppendElement("R");
  rec.XMLEnCode(node);
  const std::string text = doc.Text();
  size_t at = 0;
  for (const char* tag : {"<Name>", "<CreateName>", "<LastModName>", "<LastModDate>", "<OwerType>", "<TemplateType>",
                          "<Detail>", "<NameExt>", "<GCMCLst>", "<DjJsbName>"}) {
    const size_t found = text.find(tag, at);
    ASSERT_NE(found, std::string::npos) << tag << " in order in " << text;
    at = found;
  }
  TTemplateManagerTblRec fromXml;
  fromXml.XMLDecode(node);
  EXPECT_EQ(fromXml.FGcMcList, "安装工程,");
  EXPECT_EQ(fromXml.FDjJsbName, "d");
  EXPECT_EQ(fromXml.FNameExt, "a/土建.MBDX");

  TTemplateManagerTblRec copy;
  copy.AssignFrom(&rec);
  EXPECT_EQ(copy.FGcMcList, rec.FGcMcList);
  EXPECT_EQ(copy.FDetail, rec.FDetail);
  copy.Clear();
  EXPECT_EQ(copy.FGcMcList, "");
  EXPECT_EQ(copy.FName, "");
  EXPECT_FALSE(rec.EnableEdit(1));
  EXPECT_EQ(rec.GetValue(1), "土建");
  EXPECT_EQ(rec.GetValue(4), "2026-1-2");
}

TEST_F(ResourceListTablesTest, TableRowCellsStreamAndXml) {
  TUTableNetMgrTblRec rec;
  struct TCase {
    int32_t Col;
    const char* Text;
    std::string Shown;
  };
  const TCase cases[] = {{1, "清单", "清单"}, {2, "张", "张"}, {3, "t1", "t1"}, {4, "李", "李"}, {5, "2026-3-4", "2026-3-4"}};
  for (const TCase& c : cases) {
    rec.SetValue(c.Col, c.Text);
    EXPECT_EQ(rec.GetValue(c.Col), c.Shown) << c.Col;
  }
  rec.SetValue(6, "abc");
  EXPECT_EQ(rec.FOwnerType, 0) << "a text that is no number";
  rec.SetValue(6, "2");
  EXPECT_EQ(rec.FOwnerType, 2);
  rec.FTableNameExt = "清单.mbt";

  TMemoryStream stream;
  rec.SaveToStream(stream);
  stream.SetPosition(0);
  TUTableNetMgrTblRec back;
  back.LoadFromStream(stream);
  EXPECT_EQ(stream.Remaining(), 0);
  platform::XmlDocument doc;
  platform::XmlNode node = doc.Node().AppendElement("R");
  rec.XMLEnCode(node);
  const std::string xml = doc.Text();  // before decoding, which takes the elements
  TUTableNetMgrTblRec fromXml;
  fromXml.XMLDecode(node);
  for (const TUTableNetMgrTblRec* r : {&back, &fromXml}) {
    EXPECT_EQ(r->FTableName, "清单");
    EXPECT_EQ(r->FCreater, "张");
    EXPECT_EQ(r->FCreateTime, "t1");
    EXPECT_EQ(r->FModifyer, "李");
    EXPECT_EQ(r->FModifyTime, "2026-3-4");
    EXPECT_EQ(r->FOwnerType, 2);
    EXPECT_EQ(r->FTableNameExt, "清单.mbt");
  }
  ASSERT_NE(xml.find("<TableName>"), std::string::npos) << xml;
  EXPECT_LT(xml.find("<TableName>"), xml.find("<TableNameExt>"));
}

TEST_F(ResourceListTablesTest, TemplateFolderTreeRowsAndNames) {
  for (const char* f : {"work/模板/top.MBDX", "work/模板/a/b/t1.MBDX", "work/模板/a/b/t2.MBDX", "work/模板/a/b/skip.MBT"})
    Touch(f);
  TTemplateManagerTbl table;
  table.DispDirTree = true;
  table.FormDataListByMbType("MBDX", 0, false, 0, "", 2);
  EXPECT_EQ(Rows(table), (std::vector<std::string>{"top:1", "a:1/", "b:2/", "t1:3", "t2:3"}));
  EXPECT_EQ(table.Row(3)->FNameExt, "a/b/t1.MBDX");
  EXPECT_FALSE(table.Row(3)->FLastModDate.empty());
  EXPECT_EQ(table.Row(3)->FGcMcList, kDefaultGcMcList);
  EXPECT_EQ(table.FindRecByName("T2", true), table.Row(4));
  EXPECT_EQ(table.FindRecByName("A", false), table.Row(1));
  EXPECT_EQ(table.FindRecByName("A", true), nullptr) << "a folder is no template row";

  table.DispDirTree = false;
  table.FormDataListByMbType("MBDX", 0, false, 0, "", 2);
  EXPECT_EQ(Rows(table), (std::vector<std::string>{"top:1", "t1:1", "t2:1"}));
}

TEST_F(ResourceListTablesTest, TemplateListTellsItsViewsOnlyWhileItsGridHasTheFocus) {
  for (const char* f : {"work/模板/a/t1.MBDX", "work/模板/a/t2.MBDX"}) Touch(f);
  TTemplateManagerTbl table;
  table.DispDirTree = true;
  table.FormDataListByMbType("MBDX", 0, false, 0, "", 2);
  TRecordingView view(table);

  EXPECT_TRUE(table.FNoSendWMessage) << "after creation";
  table.SetCurPos(2, 1);
  EXPECT_EQ(Count(view, WM_TPLTMGRRECCHANGED), 0);
  table.GridEnter();
  table.SetCurPos(3, 1);
  EXPECT_EQ(Count(view, WM_TPLTMGRRECCHANGED), 1);
  table.GridExit();
  table.SetCurPos(2, 1);
  EXPECT_EQ(Count(view, WM_TPLTMGRRECCHANGED), 1);
  table.OnExit();
  EXPECT_FALSE(table.FNoSendWMessage);
  table.OnEnter();
  EXPECT_TRUE(table.FNoSendWMessage);

  // A double-click on a template row selects it; on a folder row it does not.
  for (int row = 1; row <= table.RecCount(); ++row) table.DoubleClick(row, 1);
  EXPECT_EQ(Count(view, WM_MODULESELECTED), 2);
}

TEST_F(ResourceListTablesTest, TemplateListScriptValuesMessagesAndMenu) {
  TTemplateManagerTbl table;
  struct TCase {
    const char* Name;
    std::string Answer;
  };
  for (const TCase& c : {TCase{"YOUFUNC1", "0"}, TCase{"YOUFUNC2", "ans"}}) {
    TVarList none;
    Variant value;
    ASSERT_TRUE(table.ExpGetFunc(c.Name, none, value)) << c.Name;
    EXPECT_EQ(value.AsString(), c.Answer);
  }
  for (const TCase& c : {TCase{"V1", "1"}, TCase{"V2", "2"}}) {
    Variant value;
    ASSERT_TRUE(table.ExpGetValue(c.Name, value)) << c.Name;
    EXPECT_EQ(value.AsString(), c.Answer);
  }
  TDocMessage who;
  who.msg = DM_WHOAMI;
  table.DispatchMsg(nullptr, who);
  EXPECT_EQ(who.obj, &table);

  for (TAdvStrtbl* t : std::initializer_list<TAdvStrtbl*>{&table, std::make_unique<TUTableNetMgrTbl>().release()}) {
    std::unique_ptr<TAdvStrtbl> owned(t == &table ? nullptr : t);
    auto menu = t->CreatePopMenu();
    ASSERT_NE(menu, nullptr);
    t->MenuPopup(menu.get());
    int shown = 0;
    menu->Items.ForEach([&](TTableMenuItem& item) { shown += item.Visible ? 1 : 0; });
    EXPECT_EQ(shown, 0);
  }
  EXPECT_FALSE(table.AcceptDrag(&table, 1, 1));
}

TEST_F(ResourceListTablesTest, SavedTableListColoursAndRowMessages) {
  for (const char* f : {"work/表格/beta.MBT", "work/表格/alpha.MBT", "work/表格/c.MBT", "work/表格/x.TXT"}) Touch(f);
  TUTableNetMgrTbl table;
  TRecordingView view(table);
  table.FormDataList(2, ".MBT");
  ASSERT_EQ(table.RecCount(), 3);
  EXPECT_EQ(Count(view, WM_UTBLMGRRECCHANGED), 0) << "listing sends nothing";
  std::vector<std::string> names;
  for (int32_t i = 0; i < table.RecCount(); ++i) names.push_back(table.Row(i)->FTableNameExt);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"alpha.MBT", "beta.MBT", "c.MBT"}));
  ASSERT_NE(table.FindByName("BETA"), nullptr);
  EXPECT_EQ(table.FindByName("BETA")->FTableNameExt, "beta.MBT");
  EXPECT_EQ(table.FindByName("x"), nullptr);
  EXPECT_FALSE(table.Row(0)->FModifyTime.empty());

  table.SetCurPos(3, 1);
  ASSERT_EQ(table.CurRow(), 3);
  EXPECT_EQ(Count(view, WM_UTBLMGRRECCHANGED), 1);
  EXPECT_EQ(view.Msgs.back().WParam, 3);

  // Grid row 3 is current, 2 an even record row, 1 an odd one (the grid's own colours).
  struct TCase {
    int Row, Col;
    TColor Font, Back;
  };
  const TCase cases[] = {{3, 1, 0xFFFFFF, 0x40FFA000}, {3, 4, 0xFFFFFF, 0x40FFA000}, {2, 1, 0, 0xFFFDFA}};
  for (const TCase& c : cases) {
    TColor font = 1, back = 1;
    table.GetDisplayColor(c.Row, c.Col, font, back);
    EXPECT_EQ(font, c.Font) << c.Row << "," << c.Col;
    EXPECT_EQ(back, c.Back) << c.Row << "," << c.Col;
  }
  TColor font = 1, back = 1;
  table.GetDisplayColor(1, 1, font, back);
  EXPECT_NE(back, 0xFFFDFAu) << "odd rows keep the grid's colours";
  EXPECT_NE(back, 0x40FFA000u);
}

}  // namespace
