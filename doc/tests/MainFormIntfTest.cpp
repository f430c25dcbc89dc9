#include "doc/app/MainFormIntf.h"

#include <gtest/gtest.h>

#include "DocTestSupport.h"
#include "doc/model/ObjManager.h"

namespace {

class TPanelBase : public TObject {
  LUMTREX_CLASS(TPanelBase, TObject)
};
class TPanelX : public TPanelBase {
  LUMTREX_CLASS(TPanelX, TPanelBase)
};
class TPanelY : public TPanelBase {
  LUMTREX_CLASS(TPanelY, TPanelBase)
};
class TOtherPanel : public TObject {
  LUMTREX_CLASS(TOtherPanel, TObject)
};

class TRecordingMainForm : public TMainFormIntf {
public:
  std::string Edit;
  std::vector<std::pair<std::string, int32_t>> Status;
  void SetEditJss(const std::string& s) override { Edit = s; }
  std::string GetEditJss() override { return Edit; }
  void SetStatusLine(const std::string& s, int32_t id) override { Status.emplace_back(s, id); }
  void* ActiveChild() override { return nullptr; }
  bool GetEditPanelVisible(int32_t) override { return false; }
  void SetEditPanelVisible(int32_t, bool) override {}
  void* SysMainForm() override { return this; }
};

}  // namespace

TEST(MainForm, ForwardersAreSafeWithoutAMainForm) {
  SetEditJss("x");
  EnableEdit();
  DisableEdit();
  SetStatusLine("s");
  EXPECT_EQ(GetEditJss(), "");

  TRecordingMainForm form;
  Bindings().Bind<BMainFormIntf>(&form);
  SetEditJss("=A1+1");
  SetStatusLine("就绪");
  EXPECT_EQ(GetEditJss(), "=A1+1");
  ASSERT_EQ(form.Status.size(), 1u);
  EXPECT_EQ(form.Status[0], std::make_pair(std::string("就绪"), 0));
  EXPECT_EQ(form.SetUserDefBtnImgNum("a", "b", 1), -1);
  EXPECT_EQ(form.GetUserItemDef(), nullptr);
}

TEST(MainPanels, RegistryRefusesDuplicatesAndListsDescendants) {
  TMainPanelManager panels;
  panels.RegisterClass(TPanelX::StaticClass(), "hx", "BMPX", "X", 1, TPanelDockAlign::alLeft, 0);
  panels.RegisterClass(TOtherPanel::StaticClass(), "", "", "O", 2, TPanelDockAlign::alTop, 1);
  panels.RegisterClass(TPanelY::StaticClass(), "hy", "", "Y", 3, TPanelDockAlign::alRight, 0);
  try {
    panels.RegisterClass(TPanelX::StaticClass(), "", "", "", 0, TPanelDockAlign::alNone, 0);
    FAIL();
  } catch (const EFilerError& e) {
    EXPECT_STREQ(e.what(), "重复类注册 TPanelX");
  }
  EXPECT_EQ(panels.Count(), 3);
  std::vector<PMainPanelRec> list;
  EXPECT_EQ(panels.GetClassList(TPanelBase::StaticClass(), list), 2);
  EXPECT_EQ(list[0]->Caption, "X");
  EXPECT_EQ(list[1]->Caption, "Y");
  EXPECT_EQ(panels.GetClass("tpanely")->ImgIndex, 3);
  EXPECT_EQ(panels.GetClass("TNone"), nullptr);
  try {
    panels.FindClass("TNone");
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_STREQ(e.what(), "未能找到对象 TNone 定义");
  }
  panels.UnRegisterClasses({&TPanelX::StaticClass(), &TOtherPanel::StaticClass()});
  EXPECT_EQ(panels.Count(), 1);
  EXPECT_EQ(panels.GetClass("TPanelX"), nullptr);
}

TEST(UserCommands, OnlyThreeFieldsAreStreamed) {
  TTestDoc doc;
  TUserCmdDef def(&doc);
  auto item = std::make_unique<TUserCmdItem>();
  item->MacroName = "宏甲";
  item->Hint = "提示";
  item->ImgNum = 7;
  item->Item = "菜单";
  item->ShortCut = 0x4041;
  item->ival = 9;
  item->BtnType = 2;
  item->RegCode = "R";
  def.Items().push_back(std::move(item));
  TMemoryStream s;
  def.SaveToStream(s);
  s.SetPosition(0);
  TUserCmdDef read(&doc);
  read.Items().push_back(std::make_unique<TUserCmdItem>());  // emptied by the load
  read.LoadFromStream(s);
  ASSERT_EQ(read.Items().size(), 1u);
  const TUserCmdItem& r = *read.Items()[0];
  EXPECT_EQ(r.MacroName, "宏甲");
  EXPECT_EQ(r.Hint, "提示");
  EXPECT_EQ(r.ImgNum, 7);
  EXPECT_EQ(r.Item, "");
  EXPECT_EQ(r.ShortCut, 0);
  EXPECT_EQ(r.ival, 0);
  EXPECT_EQ(r.RegCode, "");

  TUserCmdDef copy(&doc);
  copy.AssignFrom(&def);
  ASSERT_EQ(copy.Items().size(), 1u);
  EXPECT_EQ(copy.Items()[0]->Item, "菜单");
  EXPECT_EQ(copy.Items()[0]->ival, 9);
  EXPECT_EQ(copy.Items()[0]->BtnType, 0);  // not copied

  // A count the stream cannot hold is refused.
  TMemoryStream bad;
  TUserCmdDef(&doc).TDataPageBase::SaveToStream(bad);
  StreamWriteInt(bad, 1000000);
  bad.SetPosition(0);
  EXPECT_THROW(read.LoadFromStream(bad), EReadError);
}
