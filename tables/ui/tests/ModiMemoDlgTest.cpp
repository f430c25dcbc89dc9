#include "tables/ui/ModiMemoDlg.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include "base/core/settings/SysIni.h"
#include "doc/model/MemoManager.h"
#include "doc/model/ObjManager.h"
#include "doc/storage/ZipStorage.h"
#include "tables/grid/GridMemo.h"
#include "tables/tests/TestGridTable.h"
#include "tables/ui/GridTableView.h"
#include "tables/ui/TableTheme.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestFolders.h"

namespace {

// A remark page shown as a grid: a small calculation sheet answering "42".
class TRemarkGridPage : public TTestGridTable {
  LUMTREX_CLASS(TRemarkGridPage, TTestGridTable)
public:
  static constexpr int32_t kType = 91801;
  explicit TRemarkGridPage(TDoc* doc = nullptr) : TTestGridTable(doc, 3) {
    SetTableType(kType);
    Rows = 3;
    SetCell(1, 0, "计算式");
    SetCell(1, 1, "6*7");
    SetCell(1, 2, "42");
  }
  static TObject* CreateInstance(TObject* owner) { return new TRemarkGridPage(ObjectAs<TDoc>(owner)); }
  static std::string_view StaticTableTypeName() { return "计算书"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }
  int Recalcs = 0;
  int Entered = 0;
  void ReCalcTable() override { ++Recalcs; }
  void OnEnter() override {
    ++Entered;
    TTestGridTable::OnEnter();
  }
  bool GetAnsText(std::string& text) override {
    text = GetOrgData(1, 2);
    return true;
  }
};

// A table whose data rows carry records, with a remark store.
class TRemarkedTable : public TTestGridTable {
public:
  explicit TRemarkedTable(IMemoManager* memo) : TTestGridTable(nullptr, 3) {
    FMemoManager = memo;
    Rows = 2;
  }
  TDataPacket Rec;
  TDataPacket* GetAmendRec(int row, int col, int& MemoCol) override {
    MemoCol = col;
    return row == 1 ? &Rec : nullptr;
  }
};

class ModiMemoDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    Bindings().Bind<BGridViewFactory>(MakeGridTableView);
    Bindings().Bind<BTableTheme>(std::make_shared<TQStyleTableTheme>());
    Bindings().Bind<BRemarkDialog>(EditRemarkInDialog);
    GlobalObjManager().RegisterObj<TRemarkGridPage>(TRemarkGridPage::kType, kRemarkClassFilter);
  }
  testing_support::TempUserFolders folders;
};

TEST_F(ModiMemoDlgTest, ShowsThePageInItsPanelAndReleasesItsView) {
  TRemarkGridPage page;
  bool checked = false;
  WhenModal([&](QWidget* modal) {
    auto* dlg = qobject_cast<TModiMemoDlg*>(modal);
    ASSERT_NE(dlg, nullptr);
    checked = true;
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("输入备注"));
    EXPECT_EQ(dlg->BitBtn1->text(), QString::fromUtf8("确认"));
    EXPECT_EQ(dlg->BitBtn2->text(), QString::fromUtf8("放弃"));
    EXPECT_EQ(dlg->minimumSize(), QSize(300, 200));
    EXPECT_EQ(dlg->size(), QSize(TModiMemoDlg::kDesignedWidth, TModiMemoDlg::kDesignedHeight));
    auto* view = dynamic_cast<QWidget*>(page.View());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), dlg->PanelMemo);
    EXPECT_EQ(page.Entered, 1);
    EXPECT_TRUE(RenderToPng(*dlg, PngPath("ModiMemoDlg")));
    dlg->BitBtn2->click();
  });
  EXPECT_FALSE(EditRemarkInDialog(page));
  EXPECT_TRUE(checked);
  EXPECT_EQ(page.View(), nullptr);
  EXPECT_EQ(page.Recalcs, 0);

  // Confirming recalculates the page first.
  WhenModal([](QWidget* modal) { qobject_cast<TModiMemoDlg*>(modal)->BitBtn1->click(); });
  EXPECT_TRUE(EditRemarkInDialog(page));
  EXPECT_EQ(page.Recalcs, 1);
  EXPECT_EQ(page.View(), nullptr);
}

TEST_F(ModiMemoDlgTest, RemarkEditOfAGridTableCancelledOrConfirmed) {
  testing_support::TempFolder dir;
  ComPtr<IStorageFile> container(new TZipStorageFile());
  container->Open(dir / "memos.zip", kOpenCreate);
  ComPtr<IMemoManager> memo(new TMemoryMemoManager(container, "\x05TestMemo"));
  TRemarkedTable table(memo.Get());

  WhenModal([](QWidget* modal) { qobject_cast<TModiMemoDlg*>(modal)->BitBtn2->click(); });
  EXPECT_EQ(table.EditRemark(1, 1, true, &TRemarkGridPage::StaticClass()), kMemoCancelled);
  EXPECT_FALSE(table.HasRemark(1, 1));
  EXPECT_EQ(table.Rec.PUniqID(), nullptr);

  WhenModal([](QWidget* modal) { qobject_cast<TModiMemoDlg*>(modal)->BitBtn1->click(); });
  EXPECT_EQ(table.EditRemark(1, 1, true, &TRemarkGridPage::StaticClass()), kMemoOk);
  EXPECT_TRUE(table.HasRemark(1, 1));
  EXPECT_EQ(table.GetOrgData(1, 1), "42");
}

TEST_F(ModiMemoDlgTest, KeepsItsSizeInTheRegistry) {
  {
    TModiMemoDlg dlg;
    dlg.resize(640, 480);
  }
  EXPECT_EQ(RegSysIni().ReadInteger("Users\\MemoDlg", "Width", 0), 640);
  TModiMemoDlg again;
  EXPECT_EQ(again.size(), QSize(640, 480));
  again.resize(100, 50);  // below the minimum
  EXPECT_EQ(again.size(), QSize(300, 200));
}

// A settings folder that cannot be written: closing the dialog reports it once and goes on
// (a write that raises out of a destructor ends the program).
TEST_F(ModiMemoDlgTest, AnUnwritableSettingsFolderIsReportedOnceWhenItCloses) {
  testing_support::TempFolder dir;
  testing_support::WriteTextFile(dir / "blocker", "");
  testing_support::ScopedEnv config("XDG_CONFIG_HOME", dir / "blocker/config");
  std::vector<std::string> notes;
  Bindings().Bind<BSettingsFaultLog>([&](std::string_view m) { notes.emplace_back(m); });
  for (int i = 0; i < 2; ++i) {
    TModiMemoDlg dlg;
    dlg.resize(640, 480);
  }
  RegSysIni().WriteInteger("Users\\MemoDlg", "Width", 1);  // neither raises nor is told again
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].rfind("设置文件 " + dir / "blocker/config/Velmoran/", 0), 0u) << notes[0];
  EXPECT_NE(notes[0].find("不能写入（不是目录）"), std::string::npos) << notes[0];
}

}  // namespace
