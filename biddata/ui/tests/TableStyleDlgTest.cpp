// The table style dialog: filling from a table, the column settings, search and its history,
// report templates, colours, switches, OK and Cancel, a failing working copy, and the bid
// table's style command.
#include "biddata/ui/TableStyleDlg.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/core/settings/SysIni.h"
#include "biddata/model/GenTblBase.h"
#include "biddata/ui/BidDataUi.h"
#include "biddata/model/StyleDialogService.h"
#include "biddata/model/TableSetup.h"
#include "doc/model/Doc.h"
#include "tables/records/AdvStrTbl.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace {

using testing_support::TempUserFolders;

// A table class that defines DefinedColumns columns "列0", "列1", ... and two options; Keep
// drops the last columns, as of a table saved before the class grew. Its initialisation fails
// when asked to.
class TStyledTable : public TAdvStrtbl {
  LUMTREX_CLASS(TStyledTable, TAdvStrtbl)
public:
  explicit TStyledTable(TDoc* doc = nullptr) : TAdvStrtbl(doc) {
    TableName = "Q_STYLE";
    for (int i = 0; i < DefinedColumns; ++i) AddField(6, "C" + std::to_string(i), "列" + std::to_string(i), tdaLeft);
    StatusNames() = {"隐藏工具条", "显示合计行"};
  }
  static TObject* CreateInstance(TObject* owner) { return new TStyledTable(ObjectAs<TDoc>(owner)); }
  bool Initial() override {
    if (FailInitial) throw std::runtime_error("初始化失败");
    return TAdvStrtbl::Initial();
  }
  void Keep(int columns) {
    while (Fields().Count() > columns) Fields().Delete(Fields().Count() - 1);
  }
  static inline bool FailInitial = false;
  static inline int DefinedColumns = 10;
};

// Settings in temporary folders; switches on unless a test turns them off.
class TableStyleDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    OldIni = SysIni().IniFileName;
    SysIni().IniFileName = Folders.Root / "prog.INI";
    RegSysIni().WriteBoolean("System", "Develope", true);
    RegSysIni().WriteBoolean("System", "TableStyleEnabled", true);
    ReportDir = Folders.Root / "rpt";
    std::filesystem::create_directories(ReportDir + "/sub");
    RegSysIni().WriteString("System", "RptDir", ReportDir);
    TStyledTable::FailInitial = false;
    TStyledTable::DefinedColumns = 10;
  }
  void TearDown() override {
    SysIni().IniFileName = OldIni;
    TStyledTable::DefinedColumns = 10;
  }

  // 10 columns of which 2, 5 and 8 are hidden.
  std::unique_ptr<TStyledTable> TenColumns() {
    auto table = std::make_unique<TStyledTable>(&Doc);
    table->Keep(10);
    for (int i : {2, 5, 8}) table->Fields().Items(i)->SetShow(dsHide);
    table->SetStatusSetBit(1, true);
    table->SetPrintNum(12);
    return table;
  }

  TempUserFolders Folders;
  std::string OldIni;
  std::string ReportDir;
  TDoc Doc;
};

int Ticked(const TTableSetup& setup) {
  int n = 0;
  for (int i = 0; i < setup.RecCount(); ++i) n += setup.SetupRec(i)->CheckBox ? 1 : 0;
  return n;
}

TEST_F(TableStyleDlgTest, FillsFromTheTableAndRendersOffscreen) {
  auto table = TenColumns();
  TTableStyleDlg dlg;
  dlg.SetTable(*table);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("表格样式定义"));
  ASSERT_EQ(dlg.FTableSetup->RecCount(), 10);
  EXPECT_EQ(Ticked(*dlg.FTableSetup), 7);
  EXPECT_FALSE(dlg.NeedAddField);
  ASSERT_EQ(dlg.CBXH->count(), 2);
  EXPECT_EQ(dlg.CBXH->item(1)->text(), QStringLiteral("显示合计行"));
  EXPECT_EQ(dlg.CBXH->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(dlg.CBXH->item(1)->checkState(), Qt::Checked);
  EXPECT_EQ(dlg.PrintNum->text(), QStringLiteral("12"));
  EXPECT_TRUE(dlg.PrintNum->isEnabled());
  EXPECT_EQ(dlg.CBColor->count(), 1);  // the single entry "自动"
  EXPECT_EQ(dlg.SampleColor(), 0xFFFFFFu);
  dlg.show();
  EXPECT_TRUE(RenderToPng(dlg, PngPath(QStringLiteral("TableStyleDialog"))));
}

TEST_F(TableStyleDlgTest, PickSearchAndHistory) {
  auto table = TenColumns();
  table->Fields().Items(1)->Displaylabel = "单价一";
  table->Fields().Items(4)->Displaylabel = "综合单价";
  {
    TTableStyleDlg dlg;
    dlg.SetTable(*table);
    TTableSetup& setup = *dlg.FTableSetup;
    setup.CurRec = setup.RecByIndex(0);
    setup.SetChanged(false);
    std::vector<std::string> items;
    setup.GetPickItems(items, 1, 3);
    ASSERT_EQ(items[2], "居右");
    setup.PickedItem(items[2], 2, 1, 3);
    EXPECT_EQ(setup.SetupRec(0)->Align, 2);
    EXPECT_TRUE(setup.Changed());

    dlg.cbSearch->setEditText(QStringLiteral("单价"));
    struct TStep {
      bool found;
      int row;
    };
    for (const TStep& step : {TStep{true, 1}, TStep{true, 4}, TStep{false, -1}, TStep{true, 1}}) {
      dlg.SearchBtnClick();
      if (step.found) {
        EXPECT_EQ(setup.CurRec, setup.RecByIndex(step.row));
        EXPECT_EQ(dlg.SearchBtn->text(), QStringLiteral("下一个"));
      }
    }
    dlg.cbSearch->setEditText(QStringLiteral("列"));
    EXPECT_EQ(dlg.SearchBtn->text(), QStringLiteral("搜索"));
    EXPECT_EQ(setup.StartPos(), 0);
    // Every text searched with Enter joins the history under the empty item, once.
    for (const char* text : {"甲", "乙", "甲"}) {
      dlg.cbSearch->setEditText(QString::fromUtf8(text));
      QTest::keyClick(dlg.cbSearch->lineEdit(), Qt::Key_Return);
    }
    ASSERT_EQ(dlg.cbSearch->count(), 3);
    EXPECT_EQ(dlg.cbSearch->itemText(1), QStringLiteral("乙"));
  }
  EXPECT_EQ(RegSysIni().ReadString("History\\TableStyle", "TJ1", ""), "乙");
  EXPECT_EQ(RegSysIni().ReadString("History\\TableStyle", "TJ2", ""), "甲");
  // At most 29 texts are kept, newest first.
  {
    TTableStyleDlg dlg;
    EXPECT_EQ(dlg.cbSearch->itemText(0), QString());
    EXPECT_EQ(dlg.cbSearch->itemText(1), QStringLiteral("乙"));
    for (int i = 0; i < 40; ++i) {
      dlg.cbSearch->setEditText(QString::number(i));
      dlg.cbSearchExit();
    }
  }
  TTableStyleDlg dlg;
  ASSERT_EQ(dlg.cbSearch->count(), 30);
  EXPECT_EQ(dlg.cbSearch->itemText(1), QStringLiteral("39"));
  EXPECT_EQ(dlg.cbSearch->itemText(29), QStringLiteral("11"));
  EXPECT_EQ(RegSysIni().ReadString("History\\TableStyle", "TJ0", "none"), "none");
}

TEST_F(TableStyleDlgTest, OkAppliesEverythingAndCancelNothing) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    auto table = TenColumns();
    table->SetMacroList({"FUNCTION A", "END"});
    std::map<std::string, std::string> catalogue{{ReportDir + "/a.pRpt", "Q_STYLE"}};
    std::ofstream(ReportDir + "/a.pRpt") << "x";
    TScopedBindings scope;
    Bindings().Bind<BStyleTemplateCatalogue>([&](const std::string& file) -> std::optional<std::string> {
      auto it = catalogue.find(file);
      if (it == catalogue.end()) return std::nullopt;
      return it->second;
    });
    Bindings().Bind<BStyleMacroTextEditor>([](std::vector<std::string>& lines) {
      lines.push_back("// edited");
      return true;
    });
    TTableStyleDlg dlg;
    dlg.SetTable(*table);
    TTableSetup& setup = *dlg.FTableSetup;
    setup.SetupRec(0)->DisName = "名称";
    setup.SetupRec(2)->CheckBox = true;
    setup.SetupRec(3)->CheckBox = false;
    setup.SetupRec(1)->Align = 1;
    dlg.CBXH->item(0)->setCheckState(Qt::Checked);
    dlg.CBXH->item(1)->setCheckState(Qt::Unchecked);
    dlg.CBPrintFile->setCurrentText(QStringLiteral("a.pRpt"));
    dlg.SetMacroBtnClick();
    if (ok) QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    else QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), ok ? QDialog::Accepted : QDialog::Rejected);
    const TTableFieldList& f = table->Fields();
    EXPECT_EQ(f.Items(0)->Displaylabel, ok ? "名称" : "列0");
    EXPECT_EQ(f.Items(2)->Show(), ok ? dsNormal : dsHide);
    EXPECT_EQ(f.Items(3)->Show(), ok ? dsHide : dsNormal);
    EXPECT_EQ(f.Items(1)->Align, ok ? tdaMid : tdaLeft);
    EXPECT_EQ(table->GetStatusSetBit(0), ok);
    EXPECT_EQ(table->GetStatusSetBit(1), !ok);
    EXPECT_EQ(table->PrintFile(), ok ? "a.pRpt" : "");
    EXPECT_EQ(table->PrintNum(), 12);
    EXPECT_EQ(table->MacroList().size(), ok ? 3u : 2u);
  }
}

TEST_F(TableStyleDlgTest, ColumnsTheClassAddedJoinOnOk) {
  TStyledTable::DefinedColumns = 22;
  auto table = std::make_unique<TStyledTable>(&Doc);
  table->Keep(20);
  TTableStyleDlg dlg;
  dlg.SetTable(*table);
  EXPECT_TRUE(dlg.NeedAddField);
  ASSERT_EQ(dlg.FTableSetup->RecCount(), 22);
  EXPECT_EQ(dlg.FTableSetup->SetupRec(21)->DisName, "列21");
  dlg.FTableSetup->SetupRec(21)->DisName = "新列";
  dlg.FTableSetup->SetupRec(21)->CheckBox = true;
  dlg.OKBtnClick();
  ASSERT_EQ(table->Fields().Count(), 22);
  EXPECT_EQ(table->Fields().Items(20)->name, "C20");
  EXPECT_EQ(table->Fields().Items(21)->Displaylabel, "新列");
  EXPECT_EQ(table->Fields().Items(21)->ID, 21);
}

TEST_F(TableStyleDlgTest, OnlyThisTablesTemplatesAreOffered) {
  auto table = TenColumns();
  for (const char* name : {"a.pRpt", "b.pRpt", "sub/c.pRpt", "d.txt", "e.pRpt"}) std::ofstream(ReportDir + "/" + name) << "x";
  std::map<std::string, std::string> catalogue{{ReportDir + "/a.pRpt", "Q_STYLE"},
                                               {ReportDir + "/b.pRpt", "Q_OTHER"},
                                               {ReportDir + "/sub/c.pRpt", "Q_STYLE"},
                                               {ReportDir + "/d.txt", "Q_STYLE"},
                                               {ReportDir + "/e.pRpt", "q_style"}};
  table->SetPrintFile("sub/c.pRpt");
  std::optional<TScopedBindings> scope(std::in_place);
  Bindings().Bind<BStyleTemplateCatalogue>([&](const std::string& file) -> std::optional<std::string> {
    auto it = catalogue.find(file);
    if (it == catalogue.end()) return std::nullopt;
    return it->second;
  });
  TTableStyleDlg dlg;
  dlg.SetTable(*table);
  QStringList offered;
  for (int i = 0; i < dlg.CBPrintFile->count(); ++i) offered << dlg.CBPrintFile->itemText(i);
  offered.sort();
  EXPECT_EQ(offered, (QStringList{QString(), QStringLiteral("a.pRpt"), QStringLiteral("sub/c.pRpt")}));
  EXPECT_EQ(dlg.CBPrintFile->currentText(), QStringLiteral("sub/c.pRpt"));
  EXPECT_FALSE(dlg.PrintNum->isEnabled());
  dlg.CBPrintFile->setCurrentText(QStringLiteral("  "));
  EXPECT_TRUE(dlg.PrintNum->isEnabled());
  dlg.CBPrintFile->setCurrentIndex(dlg.CBPrintFile->findText(QStringLiteral("a.pRpt")));
  EXPECT_FALSE(dlg.PrintNum->isEnabled());
  EXPECT_EQ(dlg.CBPrintFile->toolTip(), QStringLiteral("a.pRpt"));
  // Without a catalogue nothing is offered.
  scope.reset();
  TTableStyleDlg bare;
  bare.SetTable(*table);
  EXPECT_EQ(bare.CBPrintFile->count(), 1);
}

TEST_F(TableStyleDlgTest, SwitchesDecideWhatCanBeChanged) {
  auto table = TenColumns();
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    RegSysIni().WriteBoolean("System", "Develope", on);
    RegSysIni().WriteBoolean("System", "TableStyleEnabled", on);
    TTableStyleDlg dlg;
    dlg.SetTable(*table);
    dlg.show();
    EXPECT_TRUE(dlg.CBXH->isVisible());
    EXPECT_EQ(dlg.CBXH->isEnabled(), on);
    EXPECT_EQ(dlg.SetMacroBtn->isEnabled(), on);
  }
  // A table without status names shows no option list.
  TAdvStrtbl plain(nullptr);
  plain.StatusNames().clear();
  plain.AddField(6, "A", "甲", tdaLeft);
  TTableStyleDlg dlg;
  dlg.SetTable(plain);
  dlg.show();
  EXPECT_FALSE(dlg.LBXH->isVisible());
  EXPECT_FALSE(dlg.CBXH->isVisible());
}

TEST_F(TableStyleDlgTest, RowColoursAndCustomColoursPersist) {
  SysIni().WriteString("USERCOLOR", "ColorA", "FF");
  auto table = TenColumns();
  table->ColorDef() = {{"正常", 0x00FF00}, {"警告", 0x0000FF}};
  table->SaveColorDef();
  {
    TTableStyleDlg dlg;
    EXPECT_EQ(QColorDialog::customColor(0), QColor(255, 0, 0));
    dlg.SetTable(*table);
    ASSERT_EQ(dlg.CBColor->count(), 2);
    dlg.CBColor->setCurrentIndex(1);
    EXPECT_EQ(dlg.SampleColor(), 0x0000FFu);
    WhenModal([](QWidget* modal) {
      auto* colors = qobject_cast<QColorDialog*>(modal);
      ASSERT_NE(colors, nullptr);
      QColorDialog::setCustomColor(1, QColor(0, 0, 255));
      colors->setCurrentColor(QColor(0x12, 0x34, 0x56));
      colors->accept();
    });
    dlg.SpeedButton1Click();
    EXPECT_EQ(dlg.SampleColor(), 0x563412u);
    dlg.OKBtnClick();
  }
  EXPECT_EQ(table->ColorDef()[1].Color, 0x563412u);
  EXPECT_EQ(SysIni().ReadString("USERCOLOR", "ColorA", ""), "FF");
  EXPECT_EQ(SysIni().ReadString("USERCOLOR", "ColorB", ""), "FF0000");
  EXPECT_EQ(SysIni().ReadString("USERCOLOR", "ColorC", "unset"), "unset");
}

TEST_F(TableStyleDlgTest, AFailingWorkingCopyIsReportedAndTheDialogStaysUsable) {
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  auto table = TenColumns();
  TStyledTable::FailInitial = true;
  TTableStyleDlg dlg;
  dlg.SetTable(*table);
  TStyledTable::FailInitial = false;
  ASSERT_EQ(boxes->Calls().size(), 1u);
  EXPECT_EQ(boxes->Calls()[0].Text, "致命错误, 立即退出程序");
  EXPECT_EQ(boxes->Calls()[0].Caption, "错误");
  dlg.FTableSetup->SetupRec(0)->DisName = "仍可用";
  dlg.OKBtnClick();
  EXPECT_EQ(table->Fields().Items(0)->Displaylabel, "仍可用");
}

// A bid table whose style command opens the installed dialog; confirmed, the table re-reads
// its status bits (document message 11006).
class TStyleBidTable : public TGenTblBase {
  LUMTREX_CLASS(TStyleBidTable, TGenTblBase)
public:
  explicit TStyleBidTable(TDoc* doc = nullptr) : TGenTblBase(doc) {
    for (int i = 0; i < 4; ++i) AddField(6, "F" + std::to_string(i), "列" + std::to_string(i), tdaLeft);
  }
  static TObject* CreateInstance(TObject* owner) { return new TStyleBidTable(ObjectAs<TDoc>(owner)); }
};

TEST_F(TableStyleDlgTest, TheBidTablesStyleCommandOpensIt) {
  TStyleBidTable table(&Doc);
  EXPECT_FALSE(table.ShowTotalRow);
  InstallBidDataUi(Bindings());
  WhenModal([](QWidget* modal) {
    auto* dlg = qobject_cast<TTableStyleDlg*>(modal);
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(dlg->CBXH->count(), 2);
    dlg->CBXH->item(1)->setCheckState(Qt::Checked);
    dlg->FTableSetup->SetupRec(0)->DisName = "改名";
    QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
  });
  TTableMenuItem item;
  item.Tag = BMT_TABLESTYLE;
  table.PopMenuClick(&item);
  EXPECT_EQ(table.Fields().Items(0)->Displaylabel, "改名");
  EXPECT_TRUE(table.GetStatusSetBit(1));
  EXPECT_TRUE(table.ShowTotalRow);
  // The bid tables' own service answers through the same dialog.
  WhenModal([](QWidget* modal) { QTest::mouseClick(qobject_cast<TTableStyleDlg*>(modal)->CancelBtn, Qt::LeftButton); });
  EXPECT_EQ(RunTableStyleDialog(table), TStyleDialogResult::Cancelled);
}

}  // namespace
