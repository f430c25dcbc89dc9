#include "tables/ui/SelectTableDlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <set>

#include "base/core/settings/SysDir.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "tables/groups/GroupTabSheet.h"
#include "tables/groups/TableDialogs.h"
#include "tables/TablesModule.h"
#include "tables/ui/InNameDlg.h"
#include "tables/ui/tests/LabelTable.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace {

using testing_support::TempFolder;
using testing_support::WriteTextFile;

// A container type of another module: registered with status bit 0 like frames and groups.
class TContainerTable : public TBaseTable {
  LUMTREX_CLASS(TContainerTable, TBaseTable)
public:
  static constexpr int32_t kTableType = 39202;
  explicit TContainerTable(TDoc* doc) : TBaseTable(doc) { SetTableType(kTableType); }
  static TObject* CreateInstance(TObject* owner) { return new TContainerTable(ObjectAs<TDoc>(owner)); }
  static std::string_view StaticTableTypeName() { return "容器表"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }
};

std::vector<std::string> Texts(const QTreeWidgetItem* parent, const QTreeWidget& tree) {
  std::vector<std::string> out;
  const int n = parent ? parent->childCount() : tree.topLevelItemCount();
  for (int i = 0; i < n; ++i) out.push_back((parent ? parent->child(i) : tree.topLevelItem(i))->text(0).toStdString());
  return out;
}

QTreeWidgetItem* Find(QTreeWidget& tree, const QString& text) {
  auto found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

class SelectTableDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    static const bool registered = [] {
      GlobalObjManager().RegisterObj<TLabelTable>(TLabelTable::kTableType);
      GlobalObjManager().RegisterObj<TContainerTable>(TContainerTable::kTableType, 1);
      RegisterTablePages(GlobalObjManager());
      return true;
    }();
    (void)registered;
    FOldMbDef = SysDir().MbDef();
    SysDir().SetMbDef(FTemplates.Path() + "/");
    TLabelTable t(nullptr);
    t.TableName = "MODEL";
    t.Head.Name = "样板";
    t.Text = "模板里的内容";
    ASSERT_TRUE(SaveTemplateFile(&t, FTemplates / "Mixed.mbt", "混合大小写的模板"));
    t.Text = "第二个";
    ASSERT_TRUE(SaveTemplateFile(&t, FTemplates / "SECOND.MBT", "第二个模板"));
    TGroupTabSheet group(nullptr);
    ASSERT_TRUE(SaveTemplateFile(&group, FTemplates / "Group.MBT", "组模板"));
    WriteTextFile(FTemplates / "notes.txt", "no template");
    WriteTextFile(FTemplates / "broken.MBT", "GCMB");
    AddPage("USED");
  }
  void TearDown() override { SysDir().SetMbDef(FOldMbDef); }
  void AddPage(const std::string& name) {
    auto page = std::make_unique<TLabelTable>(&Doc);
    page->TableName = name;
    Doc.AddTable(std::move(page));
  }

  testing_support::TempUserFolders FUser;
  TempFolder FTemplates;
  std::string FOldMbDef;
  std::shared_ptr<TRecordingMessageBox> Box = BindNew<BMessageBox, TRecordingMessageBox>();
  TDoc Doc;
};

TEST_F(SelectTableDlgTest, ListsPlainTypesAndTheirTemplates) {
  TSelectTableDlg dlg;
  dlg.SetDoc(&Doc);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("选择添加表格"));
  EXPECT_EQ(dlg.size(), QSize(469, 331));
  const std::vector<std::string> top = Texts(nullptr, *dlg.TreeView1);
  const std::set<std::string> topSet(top.begin(), top.end());
  EXPECT_TRUE(topSet.count("标签表"));
  for (const char* absent : {"容器表", "页式表格组", "树式表格组"}) EXPECT_FALSE(topSet.count(absent)) << absent;
  EXPECT_TRUE(topSet.count("Group")) << "a template of a type without node lies at the top level";
  EXPECT_FALSE(topSet.count("broken"));
  EXPECT_FALSE(topSet.count("notes"));

  QTreeWidgetItem* labelNode = Find(*dlg.TreeView1, QStringLiteral("标签表"));
  ASSERT_NE(labelNode, nullptr);
  const std::vector<std::string> children = Texts(labelNode, *dlg.TreeView1);
  EXPECT_EQ(std::set<std::string>(children.begin(), children.end()), (std::set<std::string>{"Mixed", "SECOND"}));
  EXPECT_EQ(dlg.RecordOf(labelNode)->SM, "基本表格");

  // Choosing a template previews the table stored in it, opened by its real name.
  dlg.show();
  QTreeWidgetItem* mixed = Find(*dlg.TreeView1, QStringLiteral("Mixed"));
  dlg.TreeView1->setCurrentItem(mixed);
  EXPECT_EQ(dlg.SM->text(), QStringLiteral("混合大小写的模板"));
  auto* preview = ObjectAs<TLabelTable>(dlg.NewTable());
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->Text, "模板里的内容");
  EXPECT_NE(preview->ParentDoc(), nullptr) << "previews live in the dialog's scratch document";
  EXPECT_NE(preview->ParentDoc(), &Doc);
  EXPECT_EQ(dlg.TableName->text(), QStringLiteral("MODEL"));
  EXPECT_EQ(dlg.DspLabel->text(), QStringLiteral("样板"));
  ASSERT_NE(preview->Label(), nullptr);
  EXPECT_EQ(preview->Label()->text(), QStringLiteral("模板里的内容"));
  dlg.TableName->setText(QStringLiteral("  新表 "));
  EXPECT_TRUE(RenderToPng(dlg, PngPath("SelectTableDlg")));

  // A blank table of the type.
  dlg.TreeView1->setCurrentItem(labelNode);
  EXPECT_EQ(dlg.SM->text(), QStringLiteral("基本表格"));
  EXPECT_EQ(dlg.TableName->text(), QStringLiteral("LABEL"));
}

TEST_F(SelectTableDlgTest, ConfirmingChecksTheName) {
  struct Case {
    const char* name;
    bool select;
    const char* error;  // none: accepted
  } cases[] = {{"abc", false, "未选择表格"},
               {" \t ", true, "未定义表格名称"},
               {" used ", true, "表格名称重复"},
               {" abc ", true, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSelectTableDlg dlg;
    dlg.SetDoc(&Doc);
    if (c.select) dlg.TreeView1->setCurrentItem(Find(*dlg.TreeView1, QStringLiteral("SECOND")));
    dlg.TableName->setText(QString::fromUtf8(c.name));
    dlg.DspLabel->setText(QStringLiteral(" 标签 "));
    const size_t shown = Box->Calls().size();
    dlg.OKBtn->click();
    if (c.error) {
      ASSERT_EQ(Box->Calls().size(), shown + 1);
      EXPECT_EQ(Box->Calls().back().Text, c.error);
      EXPECT_EQ(Box->Calls().back().Buttons, TMsgDlgButtons::mbOK);
      EXPECT_NE(dlg.result(), QDialog::Accepted);
    } else {
      EXPECT_EQ(Box->Calls().size(), shown);
      EXPECT_EQ(dlg.result(), QDialog::Accepted);
      EXPECT_EQ(dlg.TName, "ABC");
      EXPECT_EQ(dlg.FTitle, "标签");
      EXPECT_EQ(dlg.TableClass, &TLabelTable::StaticClass());
      EXPECT_NE(dlg.FileName.find("SECOND.MBT"), std::string::npos);
    }
  }
}

TEST_F(SelectTableDlgTest, SelectTableTypeAndAddingThroughTheGroup) {
  Bindings().Bind<BSelectTableTypeHandler>(SelectTableTypeDialog);
  Bindings().Bind<BInNameDlgHandler>(ShowInNameDlgQt);
  WhenModalOf<TSelectTableDlg>([](TSelectTableDlg& dlg) {
    dlg.TreeView1->setCurrentItem(Find(*dlg.TreeView1, QStringLiteral("Mixed")));
    dlg.TableName->setText(QStringLiteral("fromtpl"));
    dlg.DspLabel->setText(QStringLiteral("来自模板"));
    dlg.OKBtn->click();
  });
  auto* group = static_cast<TGroupTabSheet*>(Doc.AddTable(std::make_unique<TGroupTabSheet>(&Doc)));
  TGroupTableRec* entry = group->AddNewTable();
  ASSERT_NE(entry, nullptr);
  auto* made = ObjectAs<TLabelTable>(Doc.TableByName("FROMTPL"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Text, "模板里的内容");
  EXPECT_EQ(made->Head.Name, "来自模板");
  EXPECT_EQ(made->ParentDoc(), &Doc);

  // Cancelled: nothing, outputs untouched.
  WhenModalOf<TSelectTableDlg>([](TSelectTableDlg& dlg) { dlg.CancelBtn->click(); });
  std::string file = "f", name = "n", title = "t";
  EXPECT_EQ(SelectTableType(&Doc, file, name, title), nullptr);
  EXPECT_EQ(file + name + title, "fnt");
}

TEST_F(SelectTableDlgTest, NameDialog) {
  Bindings().Bind<BSelectTableTypeHandler>(SelectTableTypeDialog);
  Bindings().Bind<BInNameDlgHandler>(ShowInNameDlgQt);
  std::vector<std::string> seen;
  WhenModalOf<TInNameDlg>([&](TInNameDlg& dlg) {
    seen = {dlg.windowTitle().toStdString(), dlg.Label1->text().toStdString(), dlg.Edit1->text().toStdString()};
    EXPECT_TRUE(RenderToPng(dlg, PngPath("InNameDlg")));
    dlg.Edit1->setText(QStringLiteral("新名称"));
    dlg.OKBtn->click();
  });
  EXPECT_EQ(InNameBox("输入表格名称", "", "旧名称", 180), "新名称");
  EXPECT_EQ(seen, (std::vector<std::string>{"输入表格名称", "系数", "旧名称"}));
  WhenModalOf<TInNameDlg>([&](TInNameDlg& dlg) {
    seen = {dlg.windowTitle().toStdString(), dlg.Label1->text().toStdString()};
    dlg.CancelBtn->click();
  });
  EXPECT_EQ(InNameBox("", "<A>名称", "x", 0), "");
  EXPECT_EQ(seen, (std::vector<std::string>{"输入费用表名称", "<A>名称"}));
  std::string text = "kept";
  WhenModalOf<TInNameDlg>([](TInNameDlg& dlg) { dlg.CancelBtn->click(); });
  EXPECT_FALSE(ShowInNameDlg("c", "l", "d", 0, text));
  EXPECT_EQ(text, "kept");
}

}  // namespace
