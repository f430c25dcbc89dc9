#include "shell/ui/SelectGcDlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "base/core/services/WindsorContainer.h"
#include "doc/DocModule.h"
#include "doc/model/SjDoc.h"
#include "host/MacroHostEnvStores.h"
#include "shell/SourceDebugForm.h"
#include "testsupport/TestBindings.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingUiServices.h"

namespace {

// "工程" with the sub-documents "土建" and "安装".
std::unique_ptr<TSjDoc> Project() {
  auto project = std::make_unique<TSjDoc>();
  const std::pair<const char*, int> docs[] = {{"工程", 0}, {"土建", 1}, {"安装", 1}};
  for (auto [name, level] : docs) {
    auto doc = std::make_unique<TDoc>(project.get());
    doc->Head.Name = name;
    doc->Level = level;
    project->AddDoc(std::move(doc));
  }
  return project;
}

TSelectGcDLg* GcDialog(QWidget* modal) { return qobject_cast<TSelectGcDLg*>(modal); }

std::vector<int32_t> States(TSelectGcDLg& dlg) {
  std::vector<int32_t> states;
  for (const auto& node : dlg.Model.Nodes()) states.push_back(node.State);
  return states;
}

// A left click on the node's state picture, or on its caption.
void ClickNode(TSelectGcDLg& dlg, int32_t node, bool onBox) {
  const QRect rect = dlg.TreeView1->visualItemRect(dlg.ItemOf(node));
  const QPoint at(rect.left() + (onBox ? 8 : 40), rect.center().y());
  QTest::mouseClick(dlg.TreeView1->viewport(), Qt::LeftButton, {}, at);
}

class SelectGcDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    InitializeDataPages();
    RegisterShellUi(WindsorContainer());
  }
  std::shared_ptr<TRecordingMessageBox> Box = BindNew<BMessageBox, TRecordingMessageBox>();
};

}  // namespace

TEST_F(SelectGcDlgTest, TicksWithKeysAndClicksAndAnswersTheList) {
  auto project = Project();
  project->SetAttrib(kDocSelTmpAttribsName, "CkCap=\"包含说明\", CkDef=1, EditTxt=\"text\"");
  project->DocByIndex(2)->SetAttrib(kDocSelTmpAttribsName, "ISSel=0");
  bool checked = false;
  WhenModal([&](QWidget* modal) {
    TSelectGcDLg* dlg = GcDialog(modal);
    ASSERT_TRUE(dlg);
    checked = true;
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("选择工程"));
    EXPECT_EQ(dlg->Label1->text(), QStringLiteral("勾选需要的工程后点击“确定”按钮"));
    EXPECT_TRUE(dlg->Panel2->isVisible());
    EXPECT_TRUE(dlg->CheckBox1->isVisible());
    EXPECT_TRUE(dlg->CheckBox1->isChecked());
    EXPECT_FALSE(dlg->edt1->isVisible());
    EXPECT_EQ(dlg->TreeView1->indentation(), 19);
    EXPECT_EQ(States(*dlg), (std::vector<int32_t>{1, 1, 1})) << "DefaultSelect is on";
    QTest::keyClick(dlg->TreeView1, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(States(*dlg), (std::vector<int32_t>{2, 2, 2}));
    EXPECT_FALSE(dlg->OkBtn->isEnabled());
    QTest::keyClick(dlg->TreeView1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(States(*dlg), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_TRUE(dlg->OkBtn->isEnabled());
    ClickNode(*dlg, 1, false);
    EXPECT_EQ(States(*dlg), (std::vector<int32_t>{1, 1, 1})) << "a click on the caption only selects";
    EXPECT_EQ(dlg->Model.Selected(), 1);
    ClickNode(*dlg, 1, true);
    EXPECT_EQ(States(*dlg), (std::vector<int32_t>{3, 2, 1}));
    QTest::keyClick(dlg->TreeView1, Qt::Key_Space);
    EXPECT_EQ(States(*dlg), (std::vector<int32_t>{1, 1, 1}));
    ClickNode(*dlg, 1, true);
    EXPECT_TRUE(RenderToPng(*dlg, PngPath("SelectGcDLg-list")));
    dlg->OkBtn->click();
  });
  TSelectGcDialogs dialogs;
  std::vector<std::pair<std::string, TDoc*>> list;
  std::string extra;
  EXPECT_EQ(dialogs.ShowSelectProjectList(project.get(), list, extra), 1);
  EXPECT_TRUE(checked);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].first, "安装");
  EXPECT_EQ(list[0].second, project->DocByIndex(2));
  EXPECT_EQ(extra, " CK=1,EDIT=\"text\"");
  EXPECT_EQ(project->GetAttrib(kDocSelTmpAttribsName), "");
  EXPECT_EQ(project->DocByIndex(2)->GetAttrib(kDocSelTmpAttribsName), "");
}

TEST_F(SelectGcDlgTest, SelectGcListFillsTheMacroArray) {
  auto project = Project();
  TSourceDebugForm host(MacroHostEnvFromProcess());
  host.SetObject(project.get());
  auto run = [&](const std::vector<std::string>& lines) {
    host.Macro()->SetMacros(lines);
    Variant value;
    EXPECT_TRUE(host.Macro()->RunFunc(value)) << host.Macro()->ErrorMessage();
    return value.AsString();
  };
  WhenModal([](QWidget* modal) {
    TSelectGcDLg* dlg = GcDialog(modal);
    ASSERT_TRUE(dlg);
    ClickNode(*dlg, 0, true);  // unticks the project and its sub-tree
    ClickNode(*dlg, 2, true);
    dlg->OkBtn->click();
  });
  EXPECT_EQ(run({"DIM A[1]", "N := SELECTGCLIST(\"A\")", "RETURN N * 10 + ARRAYSIZE(A)"}), "11");
  WhenModal([](QWidget* modal) { GcDialog(modal)->OkBtn->click(); });
  EXPECT_EQ(run({"DIM A[1]", "N := SELECTGCLIST(\"A\")", "RETURN A[3]"}), "安装");
  WhenModal([](QWidget* modal) { GcDialog(modal)->BitBtn2->click(); });
  EXPECT_EQ(run({"DIM A[2]", "N := SELECTGCLIST(\"A\")", "RETURN N * 10 + ARRAYSIZE(A)"}), "0");
}

TEST_F(SelectGcDlgTest, SingleChoiceConfirmsByDoubleClick) {
  auto project = Project();
  TSourceDebugForm host(MacroHostEnvFromProcess());
  host.SetObject(project.get());
  const std::string key = project->DocByIndex(1)->DocNameID();
  WhenModal([](QWidget* modal) {
    TSelectGcDLg* dlg = GcDialog(modal);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->Label1->text(), QStringLiteral("选中需要的工程后点击“确定”按钮"));
    EXPECT_FALSE(dlg->Panel2->isVisible()) << "no tick links in single choice";
    EXPECT_EQ(dlg->Model.Selected(), 1);
    EXPECT_TRUE(dlg->OkBtn->isEnabled());
    EXPECT_TRUE(RenderToPng(*dlg, PngPath("SelectGcDLg-single")));
    const QRect rect = dlg->TreeView1->visualItemRect(dlg->ItemOf(2));
    QTest::mouseDClick(dlg->TreeView1->viewport(), Qt::LeftButton, {}, rect.center());
  });
  host.Macro()->SetMacros({"RETURN SELECTGC(\"" + key + "\")"});
  Variant value;
  ASSERT_TRUE(host.Macro()->RunFunc(value)) << host.Macro()->ErrorMessage();
  EXPECT_EQ(value.AsString(), "安装");

  // An empty key: OK waits for a click.
  WhenModal([](QWidget* modal) {
    TSelectGcDLg* dlg = GcDialog(modal);
    EXPECT_FALSE(dlg->OkBtn->isEnabled());
    ClickNode(*dlg, 0, false);
    EXPECT_TRUE(dlg->OkBtn->isEnabled());
    QTest::keyClick(dlg, Qt::Key_Escape);
  });
  host.Macro()->SetMacros({"RETURN SELECTGC(\"\")"});
  ASSERT_TRUE(host.Macro()->RunFunc(value));
  EXPECT_EQ(value.AsString(), "");
}
