// The print preview window offscreen over a grid print table (PGRID) with the virtual printer:
// one page in a small window, a grid of pages in a large one, the status line, the range
// dialogs, the warning without a printer, and a user-defined report whose option change is
// saved into its template and laid out again. With LUMTREX_PNG_DIR set, the windows are
// saved there as PNGs to look at.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "PrintMan/preview/PreviewLaunch.h"
#include "PrintMan/service/PrintDefs.h"
#include "PrintMan/tests/UserReportFixture.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "PrintMan/reports/UserDefReport.h"
#include "PrintMan/ui/PreViewForm.h"
#include "PrintMan/ui/PrintManUi.h"
#include "base/core/services/PrinterInfo.h"
#include "base/core/settings/SettingsFuncs.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "platform/text/CodePage.h"
#include "print/tables/GeneralPrintTables.h"
#include "print/devices/PrintRun.h"
#include "platform/process/Bindings.h"
#include "print/devices/PrintEnvStores.h"
#include "print/tables/PrnTable.h"
#include "print/ui/PrinterDevice.h"
#include "platform/settings/Registry.h"
#include "tables/tests/TestGridTable.h"
#include "tables/ui/TablesUi.h"
#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"
#include "print/ui/PageForm.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace printman {

namespace {

void SavePng(QWidget& w, const std::string& name) {
  const QImage image = w.grab().toImage();
  ASSERT_FALSE(image.isNull());
  if (const char* dir = std::getenv("LUMTREX_PNG_DIR"))
    image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

// Folders, the program INI file and the system folder in a temporary folder; the system
// printer's device for every preview; the grid and table views bound.
class PreviewWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    OldIni = SysIni().IniFileName;
    OldSystem = SysDir().System();
    SysIni().IniFileName = Folders.Root / "X.INI";
    SysDir().SetSystem(Folders.Root.Path() + "/");
    InstallTablesUi(Bindings());
    InstallPrintManUi(Bindings());
    Bindings().Bind<BPrinterDevice>(
        [](std::shared_ptr<IPrinterInfo> printers) { return ComPtr<IPrintDevice>(new TPrinterDevice(printers)); });
    Grid.TableName = "工程量清单";
  }
  void TearDown() override {
    SysIni().IniFileName = OldIni;
    SysDir().SetSystem(OldSystem);
  }
  void Fill(int rows) {
    Grid.Rows = rows;
    for (int r = 1; r <= rows; ++r) {
      Grid.SetCell(r, 0, "现浇混凝土矩形柱" + std::to_string(r));
      Grid.SetCell(r, 1, std::to_string(r * 12));
      Grid.SetCell(r, 2, "m3");
    }
    Table.SetDataTable(&Grid);
    ASSERT_TRUE(Table.Initial());
  }

  testing_support::TempUserFolders Folders;
  std::string OldIni, OldSystem;
  TTestGridTable Grid{nullptr, 3};
  TP_GridTable Table{nullptr};
};

}  // namespace

TEST_F(PreviewWindowTest, SmallWindowShowsOnePageLargeOneAGrid) {
  Fill(150);
  TPreViewForm form;
  form.resize(700, 560);
  form.SetTable(&Table);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, testing_support::kHungAfterMs));
  const int pages = form.Model().PageCount();
  ASSERT_GE(pages, 3);
  EXPECT_TRUE(form.FPaintList.empty());
  EXPECT_TRUE(form.PaintBox1->isVisible());
  EXPECT_EQ(form.Status->text().toStdString(), "打印预览第 1 页，共 " + std::to_string(pages) + " 页");
  EXPECT_FALSE(form.PrvPage->isEnabled());
  EXPECT_TRUE(form.NextPage1->isEnabled());
  SavePng(form, "preview_one_page");

  // Zoom texts: not a number gives 25, beyond 200 gives 200.
  form.CBRate->setCurrentText("abc");
  form.CBRateClick();
  EXPECT_EQ(form.CBRate->currentText(), "25");
  form.CBRate->setCurrentText("300");
  form.CBRateClick();
  EXPECT_EQ(form.CBRate->currentText(), "200");

  // A large window at 25 %: a grid of page boxes, those past the last page framed and empty.
  form.resize(1800, 1000);
  QApplication::processEvents();
  form.CBRate->setCurrentText("25");
  form.CBRateClick();
  ASSERT_FALSE(form.FPaintList.empty());
  EXPECT_FALSE(form.PaintBox1->isVisible());
  EXPECT_GT(static_cast<int>(form.FPaintList.size()), pages) << "some boxes lie past the last page";
  form.LastPageClick();
  EXPECT_EQ(form.Model().Page(), pages);
  EXPECT_FALSE(form.NextPage->isEnabled());
  form.FirstPageClick();
  SavePng(form, "preview_grid");
  // The last box is past the last page: white inside its frame.
  TPageBox* last = form.FPaintList.back();
  const QImage image = last->grab().toImage();
  EXPECT_EQ(image.pixelColor(0, image.height() / 2), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::white));
}

TEST_F(PreviewWindowTest, RangeDialogsAndThePrintDialog) {
  TPrintToPDFDlg pdf("输出到PDF");
  pdf.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pdf, testing_support::kHungAfterMs));
  EXPECT_FALSE(pdf.OutExcelNum->isVisible());
  EXPECT_TRUE(pdf.RBAll->isChecked());
  EXPECT_FALSE(pdf.EdStart->isEnabled());
  SavePng(pdf, "range_pdf");
  TOutputRange r = pdf.Result();
  EXPECT_TRUE(r.All);

  RegSysIni().WriteBoolean("System\\Print", "OutExcelNumString", false);
  TPrintToPDFDlg excel("输出到Excel");
  excel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&excel, testing_support::kHungAfterMs));
  EXPECT_TRUE(excel.OutExcelNum->isVisible());
  EXPECT_TRUE(excel.OutExcelNum->isChecked()) << "checked when numbers are not kept as text";
  excel.RBRange->click();  // the edits follow the range button
  EXPECT_TRUE(excel.EdStart->isEnabled());
  excel.RBAll->click();
  EXPECT_FALSE(excel.EdEnd->isEnabled());
  excel.RBRange->click();
  excel.RBAll->setChecked(true);
  excel.EdEnd->setEnabled(true);
  QTest::keyClicks(excel.EdEnd, "7");  // typing selects the range
  EXPECT_TRUE(excel.RBRange->isChecked());
  excel.EdStart->setText("x");
  excel.CBNoPage->setChecked(true);
  excel.OutExcelNum->setChecked(false);
  SavePng(excel, "range_excel");
  r = excel.Result();
  EXPECT_FALSE(r.All);
  EXPECT_TRUE(r.NoPage);
  EXPECT_EQ(r.From, 1) << "not a number: 1";
  EXPECT_EQ(r.To, 7) << "0 then 7";
  EXPECT_TRUE(RegSysIni().ReadBoolean("System\\Print", "OutExcelNumString", false));

  Fill(3);
  TPrintToExcelDlg cells(Table);
  cells.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&cells, testing_support::kHungAfterMs));
  EXPECT_EQ(cells.windowTitle(), "输出到Excel");
  SavePng(cells, "range_cells");

  TPreViewForm form;
  QPrinter printer;
  std::unique_ptr<QPrintDialog> dialog = form.MakePrintDialog(printer);
  EXPECT_EQ(dialog->maxPage(), 255);
  EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
}

namespace {
class TNoPrinters : public IPrinterInfo {
public:
  std::vector<std::string> Printers() override { return {}; }
  std::string DefaultPrinterName() override { return {}; }
  TPrinterPageInfo PageInfo(const std::string&) override { throw std::runtime_error(kNoDefaultPrinter); }
};
}  // namespace

TEST_F(PreviewWindowTest, EntryFunctionsWarnWithoutAPrinter) {
  Fill(3);
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  int shown = 0;
  std::string status;
  WhenModalOf<TPreViewForm>([&](TPreViewForm& form) {
    ++shown;
    status = form.Status->text().toStdString();
    form.reject();
  });
  Bindings().Get<BPreviewPrintTable>()(&Table, false);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(status, "打印预览第 1 页，共 1 页");
  EXPECT_TRUE(box->Calls().empty());

  // A report without a table opens the designer on its file in design mode only.
  std::vector<std::string> designed;
  Bindings().Bind<BReportDesignerLauncher>(TReportDesignerLauncher([&](const std::string& file, TDoc*, void*) {
    designed.push_back(file);
    return false;
  }));
  Bindings().Get<BPreviewReport>()(nullptr, {}, "a.uRpt");
  RegSysIni().WriteBoolean("System", "DesignMode", true);
  Bindings().Get<BPreviewReport>()(nullptr, {}, "b.uRpt");
  EXPECT_EQ(designed, std::vector<std::string>{"b.uRpt"});
  EXPECT_EQ(shown, 1);

  Bindings().Bind<BPrinterInfo>(std::make_shared<TNoPrinters>());
  Bindings().Get<BPreviewPrintTable>()(&Table, true);
  Bindings().Get<BPreviewReport>()(&Table, {}, "x.uRpt");
  EXPECT_EQ(shown, 1) << "no window without a printer";
  // Each asks whether to use the virtual printer, then, declined, says where printers are set up.
  ASSERT_EQ(box->Calls().size(), 4u);
  EXPECT_EQ(box->Calls()[0].Text, kOfferVirtualPrinter);
  EXPECT_EQ(box->Calls()[0].Buttons, TMsgDlgButtons::mbYesNo);
  EXPECT_EQ(box->Calls()[1].Text, "没有默认打印机,请到系统设置的“打印机”或CUPS网页(http://localhost:631)\n中添加或设置后再试");
  EXPECT_EQ(box->Calls()[1].Caption, "警告");
  EXPECT_EQ(box->Calls()[1].Buttons, TMsgDlgButtons::mbOK);
  EXPECT_EQ(box->Calls()[3].Text, box->Calls()[1].Text);
}

// -- A user-defined report ----------------------------------------------------------------------

namespace {

constexpr const char* kData = R"(<VqDataPacket Name="教学楼">
  <Items><Item Mc="甲"/><Item Mc="乙"/><Item Mc="丙"/></Items>
</VqDataPacket>)";

// A template with a head row and a body row over the items, and two options.
void BuildTemplate(TUserDefReportBase& t) { report_fixture::BuildItemsTemplate(t, true); }

}  // namespace

TEST_F(PreviewWindowTest, ReportOptionChangeSavesTheTemplateAndLaysOutAgain) {
  const std::string file = Folders.Root / "项目表.uRpt";
  {
    TUserDefReportBase t(nullptr);
    BuildTemplate(t);
    ASSERT_TRUE(t.SaveReportToFile(file));
  }
  // The catalogue: the template as its file holds it, handed out by its file name.
  Bindings().Bind<BDsgReportLookup>(report_fixture::LookupOfFile(file));
  auto data = std::make_shared<platform::XmlDocument>();
  data->LoadText(kData);
  TPrintDataNode node{data, TUserDefReportBase::GetRootNode(*data)};
  std::unique_ptr<printman::TUserDefPrintTable> table = printman::TUserDefPrintTable::CreateTbl(nullptr, file, node.Node, PrintEnvFromStores());

  TPreViewForm form;
  form.resize(1000, 700);
  form.SetReport(file, node, nullptr);
  form.SetTable(table.get());
  ASSERT_TRUE(form.ShowTableOption());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, testing_support::kHungAfterMs));
  EXPECT_TRUE(form.OptionPanel->isVisible());
  EXPECT_EQ(form.OptionTbl()->RecCount(), 2);
  EXPECT_FALSE(form.BtnSaveOption->isEnabled());
  SavePng(form, "preview_report_options");

  // The user ticks the Boolean option and picks a bottom type, then saves the options.
  TOptionTbl& options = *form.OptionTbl();
  options.MouseClick(1, options.GetDisplayNum(ocValue), {});
  EXPECT_TRUE(form.BtnSaveOption->isEnabled());
  EXPECT_TRUE(form.BtnSaveOption->font().bold());
  options.PickedItem("空行", 2, 2, ocValue);
  form.BtnSaveOptionClick();
  EXPECT_FALSE(form.BtnSaveOption->isEnabled());
  // The template file holds the new values; the preview shows a table it laid out anew.
  TUserDefReportBase saved(nullptr);
  ASSERT_TRUE(saved.LoadFromAloneFile(file));
  EXPECT_EQ(saved.AttribItems.Option(0)->Values, "TRUE");
  EXPECT_EQ(saved.AttribItems.Option(1)->Values, "空行");
  EXPECT_TRUE(saved.IsTotal2());
  EXPECT_EQ(saved.BottomType, 2);
  ASSERT_NE(form.PrintTbl(), nullptr);
  EXPECT_NE(form.PrintTbl(), table.get());
  EXPECT_EQ(form.PrintTbl(), form.ReportHost().OwnedTable());
  saved.FileName = file;
  EXPECT_EQ(form.PrintTbl()->PageTypeNum, saved.PageNum());
  EXPECT_EQ(form.PrintTbl()->TitleLabel, "项目表");
  EXPECT_GE(form.Model().PageCount(), 1);

  // Embedded in the batch dialog, the stored options go on to the dialog as well.
  class TDialogOwner : public IReportOptionOwner {
  public:
    void StoreReportOptions(const TAttribItems& o) override { Stored = o.Count(); }
    void ReportOptionsChanged(bool) override {}
    int Stored = -1;
  } dialog;
  form.ReportHost().Forward = &dialog;
  form.BtnSaveOptionClick();
  EXPECT_EQ(dialog.Stored, 2);

  // "调入其他报表选项": the chosen report's options from the catalogue, its folder remembered.
  WhenModalOf<QFileDialog>(
      [&](QFileDialog& files) { EXPECT_TRUE(AnswerFileDialog(files, QString::fromStdString(file))); });
  saved.AttribItems.Option(1)->Values = "填满";
  ASSERT_TRUE(saved.SaveReportToFile(file));
  options.LoadReportOption();
  EXPECT_EQ(options.OptionRec(2)->Values, "填满");
  EXPECT_TRUE(options.OptionChanged());
  EXPECT_EQ(GetDialogPath("LoadReport", false, ""), Folders.Root.Path());

  // A report the catalogue no longer holds: page setup does nothing.
  Bindings().Bind<BDsgReportLookup>(
      TDsgReportLookup([](const std::string&) -> std::unique_ptr<TUserDefReportBase> { return nullptr; }));
  TPrintTableBase* before = form.PrintTbl();
  EXPECT_FALSE(form.ReportHost().PageSetup([](TPageInfo&, TUserDefReportBase&) { return true; }));
  EXPECT_EQ(form.PrintTbl(), before);
  // ...and the page button says why it opens nothing.
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  QTest::mouseClick(form.SetupBtn, Qt::LeftButton);
  ASSERT_EQ(boxes->Calls().size(), 1u);
  EXPECT_EQ(boxes->Calls()[0].Text, "报表模板目录中没有“项目表.uRpt”，不能设置它的页面。");
  // With the template in the catalogue again the button opens the template's page setup.
  Bindings().Bind<BDsgReportLookup>(report_fixture::LookupOfFile(file));
  int opened = 0;
  WhenModalOf<TPageForm>([&](TPageForm& page) {
    ++opened;
    page.reject();
  });
  QTest::mouseClick(form.SetupBtn, Qt::LeftButton);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(boxes->Calls().size(), 1u);
}

TEST_F(PreviewWindowTest, PersonalDefaultDefinitionIsAppliedOnBindingAndNotListed) {
  Fill(5);
  Table.FFunName = "PGRIDDEF";
  std::ofstream(Folders.Root / "PGRIDDEF.mas") << "FUNCTION PGRIDDEF()\nRETURN 1\n";
  SysDir().SetWork(Folders.Root / "work");
  const std::string personal = TPreViewForm::PersonalDefFolder();
  std::filesystem::create_directories(personal);
  auto writeDef = [](const std::string& file, const std::string& title) {
    TPrnDefRec def;
    def.Title = title;
    def.SaveToXMLFile(file);
  };
  writeDef(personal + "PGRIDDEF_(缺省).pdef", "个人缺省");
  writeDef(personal + "PGRIDDEF_Mine.pdef", "我的");
  writeDef(Folders.Root / "PGRIDDEF_(缺省).pdef", "系统缺省");
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  TPreViewForm form;
  form.SetTable(&Table);
  EXPECT_TRUE(form.TBPrnDef->isVisibleTo(&form));
  ASSERT_EQ(form.CBPrnDef->count(), 2);
  EXPECT_EQ(form.CBPrnDef->itemText(0), "(缺省)");
  EXPECT_EQ(form.CBPrnDef->itemText(1), "mine");
  EXPECT_EQ(form.PrnDef().Title, "个人缺省") << "applied on binding";
  EXPECT_TRUE(form.Model().PrintSucess());
  EXPECT_TRUE(form.BtnPrnDef->isEnabled());
  EXPECT_FALSE(std::filesystem::exists(Folders.Root / "$$$TempMac$$$.mac"));
  // A definition whose macro does not compile (the template went bad meanwhile): nothing
  // attached, the compiler's message shown.
  std::ofstream(Folders.Root / "PGRIDDEF.mas") << "FUNCTION PGRIDDEF(\nRETURN\n";
  form.CBPrnDef->setCurrentIndex(1);
  form.CBPrnDefClick();
  EXPECT_FALSE(form.Model().PrintSucess());
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_NE(box->Calls()[0].Text.find("打印定义编译错误"), std::string::npos) << box->Calls()[0].Text;
  EXPECT_TRUE(form.DelPrnDef->isEnabled());
  // Deleting asks first; "No" keeps the file.
  box->QueueAnswer(TModalResult::mrNo);
  form.DelPrnDefClick();
  EXPECT_EQ(box->Calls().back().Text, "确认需要删除定义的报表文件\"mine\"？");
  EXPECT_TRUE(std::filesystem::exists(personal + "PGRIDDEF_Mine.pdef"));
  box->QueueAnswer(TModalResult::mrYes);
  form.DelPrnDefClick();
  EXPECT_FALSE(std::filesystem::exists(personal + "PGRIDDEF_Mine.pdef"));
  EXPECT_EQ(form.CBPrnDef->count(), 1);
}

TEST_F(PreviewWindowTest, EmbeddedPreviewTableShowsItsTableInItsView) {
  Fill(40);
  TPreviewTbl host(nullptr);
  host.Zoom = "50";
  std::unique_ptr<ITableView> view = host.CreateView(nullptr);
  auto* form = dynamic_cast<TPreViewForm*>(view.get());
  ASSERT_NE(form, nullptr);
  host.SetView(form);
  EXPECT_EQ(host.Form(), form);
  host.SetTable(&Table);
  EXPECT_EQ(form->PrintTbl(), &Table);
  EXPECT_EQ(form->CBRate->currentText(), "50");
  EXPECT_FALSE(host.ShowTableOption()) << "not a user-defined report";
  host.SetView(nullptr);
}

TEST_F(PreviewWindowTest, SavedDrawTableDefinitionRoundTripAndBadBlob) {
  TP_Normal page(nullptr);
  page.SetAutoSaveTitle(true);
  page.PageTypeNum = 77;
  page.topb1 = "保存的表头";
  {
    TPreViewForm form;
    form.SetTable(&page);
    form.close();  // saves the definition
  }
  platform::RegIniFile key(RegSysIni().IniFileName + "\\PreView\\P77");
  ASSERT_TRUE(key.ValueExists("Data"));
  EXPECT_EQ(key.platform::Registry::ReadInteger("Size"), static_cast<int32_t>(key.ReadBinaryData("Data").size()));
  TP_Normal other(nullptr);
  other.SetAutoSaveTitle(true);
  other.PageTypeNum = 77;
  {
    TPreViewForm form;
    form.SetTable(&other);
  }
  EXPECT_EQ(other.topb1, "保存的表头") << "the saved definition was copied in";
  // A damaged blob is ignored: the table keeps its own definition.
  key.WriteBinaryData("Data", "\x05garbage");
  TP_Normal third(nullptr);
  third.SetAutoSaveTitle(true);
  third.PageTypeNum = 77;
  third.topb1 = "自己的";
  {
    TPreViewForm form;
    form.SetTable(&third);
  }
  EXPECT_EQ(third.topb1, "自己的");
}

TEST_F(PreviewWindowTest, ReportPreviewAddsThePrintLabelFooter) {
  const std::string file = Folders.Root / "项目表.uRpt";
  {
    TUserDefReportBase t(nullptr);
    BuildTemplate(t);
    ASSERT_TRUE(t.SaveReportToFile(file));
  }
  auto data = std::make_shared<platform::XmlDocument>();
  data->LoadText(kData);
  TPrintDataNode node{data, TUserDefReportBase::GetRootNode(*data)};
  std::unique_ptr<printman::TUserDefPrintTable> table = printman::TUserDefPrintTable::CreateTbl(nullptr, file, node.Node, PrintEnvFromStores());
  SysIni().WriteString("SYSTEM", "PrintLabel", "1");
  SysIni().WriteString("FOOTER", "A", "编制单位:某公司");
  SysIni().WriteString("FOOTER", "B", "第二行");
  std::string status;
  WhenModalOf<TPreViewForm>([&](TPreViewForm& form) {
    status = form.Status->text().toStdString();
    form.reject();
  });
  Bindings().Get<BPreviewReport>()(table.get(), node, file);
  EXPECT_EQ(status, "打印预览第 1 页，共 1 页");
  const TPrnPage& bottom = table->Context().AddBottom;
  std::string texts;
  for (int r = 1; r <= bottom.RowCount(); ++r)
    for (int c = 1; c <= bottom.ColCount(); ++c) texts += bottom.GetCell(c, r)->Value + "|";
  EXPECT_NE(texts.find("编制单位:某公司"), std::string::npos) << texts;
  EXPECT_NE(texts.find("第二行"), std::string::npos) << texts;
}

}  // namespace printman
