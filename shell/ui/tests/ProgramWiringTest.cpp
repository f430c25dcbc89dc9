// What the running program reaches from its windows: LumtrexPrinter's real start-up list and
// program body over a system folder of the shipped files (with a site's macro library "RunLib"
// and report templates added, as an installation has them), the fixture's bid file opened, and
// each command pressed where a user presses it: the About box and the window icon, Escape in a
// table, the tab and tree menus' table resources, the table style dialog, the batch dialog's
// fast selection with the project selection dialog and the preview of a user-defined report,
// and the print-definition editor of the print preview.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "biddata/tests/BidFixture.h"
#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/reports/OptionRecs.h"
#include "PrintMan/preview/PreviewLaunch.h"
#include "PrintMan/service/PrintLaunchers.h"
#include "PrintMan/reports/ReportItems.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "PrintMan/reports/UserDefReport.h"
#include "PrintMan/reports/UserDefReportEdit.h"
#include "PrintMan/ui/DesignForm.h"
#include "PrintMan/ui/InputMacDlg.h"
#include "PrintMan/ui/MakePrintDef.h"
#include "PrintMan/ui/PreViewForm.h"
#include "PrintMan/ui/PrintSelectForm.h"
#include "PrintMan/tests/UserReportFixture.h"
#include "base/core/crypto/Packet.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "biddata/BidModule.h"
#include "biddata/load/BidArchive.h"
#include "biddata/ui/TableStyleDlg.h"
#include "doc/model/Doc.h"
#include "doc/model/SjDoc.h"
#include "platform/text/CodePage.h"
#include "platform/settings/IniFile.h"
#include "host/ui/DebugForm.h"
#include "print/tables/PrintTable.h"
#include "print/ui/PageForm.h"
#include "print/ui/RunPrintDlg.h"
#include "shell/ZivFilerApp.h"
#include "shell/ZivFilerChildFrm.h"
#include "shell/ui/MainFormView.h"
#include "shell/ui/MainPanels.h"
#include "shell/ui/ProgramStartup.h"
#include "shell/ui/ResourceDialogs.h"
#include "shell/ui/SelectGcDlg.h"
#include "shell/ui/SmallForms.h"
#include "shell/ui/TableResDialogs.h"
#include "shell/ui/ZivFilerChildHost.h"
#include "tables/gen/GenStrtbl.h"
#include "tables/groups/GroupBase.h"
#include "tables/groups/TableFrame.h"
#include "tables/grid/GridTable.h"
#include "tables/grid/GridView.h"
#include "tables/ui/SearchDlg.h"
#include "base/core/services/UiServices.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"
#include "ProgramWindowFixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::WriteTextFile;

// The functions a site's RunLib gives the windows: the general row tables' calculation hooks and
// the batch dialog's fast selection (which lets the user tick projects in «选择工程»), each
// noting what it got in an INI file of the test.
std::string SiteRunLib(const std::string& notes) {
  const std::string open = "X := INIOPEN(\"" + notes + "\")";
  return "\r\nFUNCTION BEFOREGENSTRTBLCALC(ID, NAME, DOC, NO)\r\n" + open +
         "\r\nX := INIWRITE(\"HOOK\", \"BEFORE\", DOC)\r\nX := INICLOSE()\r\nRETURN 0\r\n"
         "FUNCTION AFTERGENHSRECALC(ID, NAME)\r\n" + open +
         "\r\nX := INIWRITE(\"HOOK\", \"AFTER\", NAME)\r\nX := INICLOSE()\r\nRETURN 0\r\n"
         "FUNCTION GetFastSelectMenus()\r\nRETURN \"勾选工程\"\r\n"
         "FUNCTION GetFastSelectItems(CAP, TAG)\r\nDIM A[1]\r\nN := SELECTGCLIST(\"A\")\r\n" + open +
         "\r\nX := INIWRITE(\"SELECT\", \"COUNT\", STR(N))\r\nX := INIWRITE(\"SELECT\", \"FIRST\", A[1])\r\n"
         "X := INICLOSE()\r\nRETURN \"\"\r\n";
}

std::string NoteOf(const std::string& notes, const char* section, const char* key) {
  platform::IniFile ini(notes);
  return ini.ReadString(section, key, "");
}

// A click on cell (col, row) of a table's grid, with `modifiers`.
void ClickCell(TBaseTable& table, int col, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  auto* gridTable = ObjectAs<TGridTable>(&table);
  ASSERT_NE(gridTable, nullptr);
  IGridView* grid = gridTable->ShowGrid();
  ASSERT_NE(grid, nullptr);
  auto* view = dynamic_cast<QAbstractScrollArea*>(grid);
  ASSERT_NE(view, nullptr);
  const TRect r = grid->CellRect(col, row);
  ASSERT_GT(r.Right, r.Left) << "the cell is on the screen";
  QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
}

// The contrast (as the web's accessibility guidelines reckon it, 1 to 21) between the text drawn
// in `area` of `image` and the ground it stands on: the ground is the area's mean colour, the
// text the pixel that lies farthest from it.
double TextContrast(const QImage& image, const QRect& area) {
  const QRect r = area.intersected(image.rect());
  double sum[3] = {0, 0, 0};
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p);
    }
  const double n = double(r.width()) * r.height();
  const QColor ground(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n));
  QColor text = ground;
  int farthest = -1;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor p = image.pixelColor(x, y);
      const int d = std::abs(p.red() - ground.red()) + std::abs(p.green() - ground.green()) + std::abs(p.blue() - ground.blue());
      if (d > farthest) farthest = d, text = p;
    }
  auto luminance = [](const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double a = luminance(text), b = luminance(ground);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

class ProgramWiringTest : public dialog_driving::ProgramWindowTest {
protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    if (!HasFatalFailure()) Child = Window->ActiveForm();
  }
  // The shipped files of the installation's top folder, the site's run library added to the
  // shipped one, then what the test adds.
  std::string SystemFolder() override {
    const std::string sys = Dir / "sys/";
    fs::create_directories(sys);
    for (const fs::directory_entry& e : fs::directory_iterator(LUMTREX_SHARE_DIR))
      if (e.is_regular_file()) fs::copy_file(e.path(), sys + e.path().filename().string());
    {
      std::ifstream shipped(sys + "RunLib.MAS", std::ios::binary);
      std::string lib((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
      WriteTextFile(sys + "RunLib.MAS", lib + platform::Utf8ToCp936(SiteRunLib(Notes)));
    }
    Sys = sys;
    PrepareSystem();
    return sys;
  }
  // The fixture's bid file in a ZWQX archive.
  std::string BidFile() override {
    bid_fixture::WriteFile(Dir / "a.ZWQX", bid_fixture::BuildZip({{kZwqxEntry, bid_fixture::BuildBidFile(), true}}));
    return Dir / "a.ZWQX";
  }
  // Adds what a test needs to the system folder before the program starts.
  virtual void PrepareSystem() {}

  // The shipped sample opened, read through the shipped dictionary, in the shown window.
  void OpenSampleShown() {
    fs::copy_file(std::string(LUMTREX_SHARE_DIR) + "/examples/sample-tender.ZWQ", Dir / "sample.ZWQ");
    Window->OpenBidFile(Dir / "sample.ZWQ");
    Child = Window->ActiveForm();
    ASSERT_NE(Child, nullptr);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get(), testing_support::kHungAfterMs));
  }
  // The unit project's tables shown (the tree's third node), the bill current.
  TZivFilerChildFrm& ShowUnitBill() {
    Child->TreeView1->setCurrentItem(Child->TreeView1->topLevelItem(0)->child(0)->child(0));
    TZivFilerChildFrm& frm = *Child->Frm();
    EXPECT_TRUE(frm.ChangePageTo("Q_JJB"));
    return frm;
  }
  // The grid table the window shows for its current table (a frame's or group's current one).
  static TGridTable* ShownGrid(TBaseTable* table) {
    if (auto* frame = ObjectAs<TFrameBase>(table)) table = frame->CurTable();
    else if (auto* group = ObjectAs<TGroupBase>(table)) table = group->CurTable();
    return ObjectAs<TGridTable>(table);
  }

  const std::string Notes = Dir / "notes.ini";
  TZivFilerChildHost* Child = nullptr;
};

// -- The window icon and the About box (the installation's pictures) --------------------------------

TEST_F(ProgramWiringTest, WindowIconAndAboutPictureComeFromTheInstallation) {
  const QIcon icon = QGuiApplication::windowIcon();
  ASSERT_FALSE(icon.isNull()) << "share/icon.ico";
  EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
  EXPECT_TRUE(icon.availableSizes().contains(QSize(48, 48)));
  EXPECT_FALSE(Window->windowIcon().isNull());
  bool shown = false;
  WhenModal([&](QWidget* w) {
    auto* box = qobject_cast<TAboutBox*>(w);
    ASSERT_NE(box, nullptr);
    shown = true;
    EXPECT_EQ(box->size(), QSize(480, 300)) << "share/fm.bmp";
    EXPECT_TRUE(box->Picture->isVisible());
    EXPECT_EQ(box->Version->text().toStdString(), BuildVersionText());
    EXPECT_EQ(box->Version->geometry().right() + 1, box->width() - 10);
    // The version reads well on the picture.
    QImage drawn(box->size(), QImage::Format_RGB32);
    box->render(&drawn);
    EXPECT_GE(TextContrast(drawn, box->Version->geometry()), 4.5) << "the version label stands out from the picture";
    EXPECT_TRUE(RenderToPng(*box, PngPath("ProgramWiring-about")));
    QTest::keyClick(box, Qt::Key_Return);
  });
  Window->btnVersion->click();
  EXPECT_TRUE(shown);
}

// An OEM pack's own icon and About picture take the place of the installation's.
class ProgramWiringOemTest : public ProgramWiringTest {
protected:
  void PrepareSystem() override {
    QImage about(300, 120, QImage::Format_RGB32);
    about.fill(QColor(200, 40, 40));
    ASSERT_TRUE(about.save(QString::fromStdString(Sys + "fmAbout.bmp"), "BMP"));
    QImage small(24, 24, QImage::Format_ARGB32);
    small.fill(Qt::green);
    ASSERT_TRUE(small.save(QString::fromStdString(Sys + "oem.png"), "PNG"));
    TPacket pack;
    pack.SetPacketFile(Sys + "OEM.PAK");
    fs::create_directories(Dir / "pack");
    fs::copy_file(Sys + "fmAbout.bmp", Dir / "pack/fmAbout.bmp");
    fs::copy_file(Sys + "oem.png", Dir / "pack/icon.ico");
    ASSERT_TRUE(pack.CreatePacket({Dir / "pack/fmAbout.bmp", Dir / "pack/icon.ico"}).empty());
  }
};

TEST_F(ProgramWiringOemTest, TheOemPackPicturesComeFirst) {
  EXPECT_TRUE(QGuiApplication::windowIcon().availableSizes().contains(QSize(24, 24))) << "the pack's icon";
  WhenModal([&](QWidget* w) {
    auto* box = qobject_cast<TAboutBox*>(w);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(), QSize(300, 120)) << "fmAbout.bmp before fm.bmp";
    EXPECT_TRUE(RenderToPng(*box, PngPath("ProgramWiring-about-oem")));
    QTest::mouseClick(box->Picture, Qt::LeftButton);
  });
  Window->btnVersion->click();
}

// -- Escape in a table --------------------------------------------------------------------------------

TEST_F(ProgramWiringTest, EscapeClearsTheSelectionOfTheShownTable) {
  // The shipped sample, read through the shipped dictionary: its bill has rows to select.
  ASSERT_NO_FATAL_FAILURE(OpenSampleShown());
  TZivFilerChildFrm& frm = ShowUnitBill();
  TBaseTable* shown = frm.CurTable();
  TGridTable* bill = ShownGrid(shown);
  ASSERT_NE(bill, nullptr);
  ASSERT_NE(bill->ShowGrid(), nullptr);
  ClickCell(*bill, 1, 1, Qt::ControlModifier);
  ClickCell(*bill, 1, 2, Qt::ControlModifier);
  ASSERT_TRUE(bill->HaveSelected()) << "Ctrl and a click select rows";
  ASSERT_TRUE(shown->HaveSelected());
  auto* view = dynamic_cast<QWidget*>(bill->ShowGrid());
  EXPECT_TRUE(RenderToPng(*Window, PngPath("ProgramWiring-selected-rows")));
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_FALSE(bill->HaveSelected()) << "Escape in the window clears them";
  EXPECT_TRUE(RenderToPng(*Window, PngPath("ProgramWiring-selection-cleared")));
}

// -- Project information ----------------------------------------------------------------------------

// The project's information page of the shipped sample: a caption wider than its column
// («A类分部分项为不平衡报价百分比») is shown cut with «…» and whole as the cell's hint; a caption that
// fits («项目编号») is shown whole, without a hint; values keep their lines.
TEST_F(ProgramWiringTest, ACutProjectInformationCaptionEndsWithAMarkAndIsWholeInItsHint) {
  ASSERT_NO_FATAL_FAILURE(OpenSampleShown());
  Child->TreeView1->setCurrentItem(Child->TreeView1->topLevelItem(0));
  TZivFilerChildFrm& frm = *Child->Frm();
  frm.ChangePageTo("Q_XMXX");  // the project's first page: already shown
  ASSERT_NE(frm.CurTable(), nullptr);
  ASSERT_EQ(frm.CurTable()->TableName, "Q_XMXX");
  TGridTable* info = ShownGrid(frm.CurTable());
  ASSERT_NE(info, nullptr);
  IGridView* grid = info->ShowGrid();
  ASSERT_NE(grid, nullptr);
  Window->resize(1280, 1000);  // every row of the page in sight
  QApplication::processEvents();
  EXPECT_TRUE(RenderToPng(*Window, PngPath("ProgramWiring-project-information")));
  // The cell showing a caption, found by its text.
  const auto cellOf = [&](const std::string& caption) -> std::pair<int, int> {
    for (int row = 1; row < grid->RowCount(); ++row)
      for (int col = 0; col < grid->ColCount(); ++col)
        if (info->GetDisplayData(row, col) == caption) return {row, col};
    ADD_FAILURE() << caption << " is not shown";
    return {-1, -1};
  };
  const auto hintAt = [&](std::pair<int, int> cell) {
    const TRect r = grid->CellRect(cell.second, cell.first);
    std::string hint;
    int id = 0;
    info->GetCellHint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2, hint, id);
    return hint;
  };
  const std::string longCaption = "A类分部分项为不平衡报价百分比";
  const auto cut = cellOf(longCaption);
  ASSERT_GE(cut.first, 1);
  ASSERT_TRUE(grid->CellRect(cut.second, cut.first).Bottom <= grid->ClientHeight()) << "the row is in sight";
  EXPECT_TRUE(info->CellShownCut(cut.first, cut.second)) << "drawn cut";
  EXPECT_EQ(hintAt(cut), longCaption);
  const auto fits = cellOf("项目编号");
  ASSERT_GE(fits.first, 1);
  EXPECT_FALSE(info->CellShownCut(fits.first, fits.second));
  EXPECT_EQ(hintAt(fits), "");
  // Wide enough, the caption is whole again.
  const int wide = grid->ColWidths(cut.second) + 200;
  grid->SetColWidths(cut.second, wide);
  dynamic_cast<QWidget*>(grid)->repaint();
  EXPECT_FALSE(info->CellShownCut(cut.first, cut.second));
  EXPECT_EQ(hintAt(cut), "");
}

// -- Copy and find in a table ------------------------------------------------------------------------

// Ctrl+C in the bill's grid copies what the cells show, unquoted, cells separated by TAB and rows
// by CR: one cell clicked, then a block dragged with the mouse. Ctrl+F there opens the grid's
// find dialog, and so does «查找...» of the grid's menu.
TEST_F(ProgramWiringTest, CtrlCCopiesTheShownTextsAndCtrlFFinds) {
  ASSERT_NO_FATAL_FAILURE(OpenSampleShown());
  TZivFilerChildFrm& frm = ShowUnitBill();
  TGridTable* bill = ShownGrid(frm.CurTable());
  ASSERT_NE(bill, nullptr);
  IGridView* grid = bill->ShowGrid();
  ASSERT_NE(grid, nullptr);
  auto* view = dynamic_cast<QAbstractScrollArea*>(grid);
  ASSERT_NE(view, nullptr);
  auto centre = [&](int col, int row) {
    const TRect r = grid->CellRect(col, row);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  // A block of two by two cells that all show a text, on the screen.
  int row = -1, col = -1;
  for (int r = grid->FixedRows(); row < 0 && r + 1 < std::min(grid->RowCount(), grid->FixedRows() + 12); ++r)
    for (int c = grid->FixedCols(); row < 0 && c + 1 < grid->ColCount(); ++c) {
      const TRect far = grid->CellRect(c + 1, r + 1);
      if (far.Right <= far.Left) continue;
      bool filled = true;
      for (const auto& [rr, cc] : {std::pair{r, c}, {r, c + 1}, {r + 1, c}, {r + 1, c + 1}})
        filled = filled && !bill->GetDisplayData(rr, cc).empty();
      if (filled) row = r, col = c;
    }
  ASSERT_GE(row, 0) << "the bill shows a block of texts";

  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre(col, row));
  QApplication::processEvents();
  ClipboardService()->SetText("");
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(ClipboardService()->GetText(), bill->GetDisplayData(row, col)) << "the shown text, unquoted";

  // A block of two columns and two rows, dragged with the mouse from the clicked cell (a new
  // press, not the second half of a double-click).
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre(col, row));
  for (const QPoint at : {centre(col + 1, row), centre(col + 1, row + 1)}) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
  }
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre(col + 1, row + 1));
  QApplication::processEvents();
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  const std::string expected = bill->GetDisplayData(row, col) + "\t" + bill->GetDisplayData(row, col + 1) + "\r" +
                               bill->GetDisplayData(row + 1, col) + "\t" + bill->GetDisplayData(row + 1, col + 1);
  EXPECT_EQ(ClipboardService()->GetText(), expected);
  EXPECT_EQ(ClipboardService()->GetText().find('"'), std::string::npos) << ClipboardService()->GetText();

  // Ctrl+F: the find dialog of the grid.
  int found = 0;
  auto closeFind = [&](QWidget* modal) {
    if (auto* dialog = qobject_cast<TSearchDlg*>(modal)) {
      ++found;
      EXPECT_TRUE(RenderToPng(*dialog, PngPath("ProgramWiring-find")));
    }
    modal->close();
  };
  WhenModal(closeFind);
  QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(found, 1) << "Ctrl+F opens the find dialog";

  // The grid's menu, opened with the right button, has «查找...».
  QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, centre(col + 1, row));
  QApplication::processEvents();
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr) << "the grid's menu";
  QAction* find = nullptr;
  for (QAction* action : menu->actions())
    if (action->text().startsWith(QStringLiteral("查找"))) find = action;
  ASSERT_NE(find, nullptr);
  WhenModal(closeFind);
  find->trigger();
  menu->close();
  EXPECT_EQ(found, 2) << "the menu opens it too";
}

// -- The table style dialog ----------------------------------------------------------------------------

TEST_F(ProgramWiringTest, StyleDialogOffersTheCatalogueTemplatesAndTheMacroDialog) {
  TRegSysIni registry;
  registry.WriteBoolean("SYSTEM", "DEVELOPE", true);
  TZivFilerChildFrm& frm = ShowUnitBill();
  TGridTable* bill = ShownGrid(frm.CurTable());
  ASSERT_NE(bill, nullptr);
  // Two templates in the report folder: one prints the bill, the other another table.
  const std::string folder = ReportFolder() + "清单计价/分部分项/";
  fs::create_directories(folder);
  for (const auto& [name, table] : {std::pair{"清单报表", bill->TableName}, std::pair{"其他报表", std::string("Q_RCJ")}}) {
    printman::TUserDefReportBase t(nullptr);
    t.Title = name;
    t.XgTable = table;
    ASSERT_TRUE(t.SaveReportToFile(folder + name + ".pRpt"));
  }
  // The three windows look in one report folder: the catalogue's system root is below it.
  ComPtr<IDesignReport> catalogue = WindsorContainer().Resolve<IDesignReport>();
  ASSERT_TRUE(catalogue);
  EXPECT_EQ(catalogue->GetRootPath(1, nullptr), ReportFolder() + "清单计价/");
  bool shown = false;
  WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<TTableStyleDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    shown = true;
    QStringList offered;
    for (int i = 0; i < dlg->CBPrintFile->count(); ++i) offered << dlg->CBPrintFile->itemText(i);
    EXPECT_EQ(offered, (QStringList{QString(), QStringLiteral("清单计价/分部分项/清单报表.pRpt")}));
    dlg->CBPrintFile->setCurrentIndex(1);
    EXPECT_FALSE(dlg->PrintNum->isEnabled());
    // "宏定义" opens the macro text dialog over the working copy's macro.
    bool macroShown = false;
    WhenModal([&](QWidget* m) {
      auto* macro = qobject_cast<TInputMacDlg*>(m);
      ASSERT_NE(macro, nullptr);
      macroShown = true;
      macro->SetLines({"FUNCTION AFTERCHANGEMACRO()", "RETURN 0"});
      EXPECT_TRUE(RenderToPng(*macro, PngPath("ProgramWiring-style-macro")));
      macro->QuitBtn->click();
    });
    ASSERT_TRUE(dlg->SetMacroBtn->isEnabled()) << "developer mode";
    dlg->SetMacroBtn->click();
    EXPECT_TRUE(macroShown);
    EXPECT_TRUE(RenderToPng(*dlg, PngPath("ProgramWiring-style-dialog")));
    dlg->OKBtn->click();
  });
  ASSERT_TRUE(Child->PopupMenuTabPopup());
  Child->TblStyleItem->trigger();
  EXPECT_TRUE(shown);
  EXPECT_EQ(bill->PrintFile(), "清单计价/分部分项/清单报表.pRpt");
  EXPECT_EQ(bill->MacroList(), (std::vector<std::string>{"FUNCTION AFTERCHANGEMACRO()", "RETURN 0"}));
}

// -- The tab and tree menus: table choice, table resources, templates -----------------------------------

TEST_F(ProgramWiringTest, TabMenuAddsSavesLoadsAndKeepsTemplatesThroughTheResourceDialogs) {
  TRegSysIni registry;
  registry.WriteBoolean("SYSTEM", "DEVELOPE", true);
  TZivFilerChildFrm& frm = ShowUnitBill();
  TDoc* unit = frm.CurDoc();
  ASSERT_NE(unit, nullptr);

  // «增加新表格...»: the table choice dialog lists the table classes; a general row table.
  WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<TNetSelectTablefrm*>(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle().toStdString(), "选择添加表格");
    const QList<QTreeWidgetItem*> found = dlg->TreeView1->findItems(QStringLiteral("通用行式表"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    dlg->TreeView1->setCurrentItem(found.front());
    dlg->TableName->setText(QStringLiteral("gentest"));
    dlg->DspLabel->setText(QStringLiteral("通用表"));
    EXPECT_TRUE(RenderToPng(*dlg, PngPath("ProgramWiring-table-choice")));
    dlg->btnOk->click();
  });
  ASSERT_TRUE(Child->PopupMenuTabPopup());
  Child->AddTableItem->trigger();
  auto* gen = ObjectAs<TGenStrtbl>(unit->TableByName("GENTEST"));
  ASSERT_NE(gen, nullptr) << "named as typed, upper-cased";
  EXPECT_EQ(gen->Head.Name, "通用表");
  ASSERT_TRUE(frm.ChangePageTo("GENTEST"));
  ASSERT_EQ(frm.CurTable(), gen);
  const int32_t defaultFilters = gen->FilterCount();
  gen->AddFilterCol(1, 1);
  ASSERT_EQ(gen->FilterCount(), defaultFilters + 1);

  // «保存表格...»: the resource dialog in save mode, the user's own list chosen.
  WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<TUTableResMgrFrm*>(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle().toStdString(), "保存表格");
    EXPECT_EQ(dlg->edtTblName->text().toStdString(), "通用表");
    dlg->GroupButtons[1]->click();
    dlg->btnOk->click();
  });
  ASSERT_TRUE(Child->PopupMenuTabPopup());
  Child->TblSaveItem->trigger();
  const std::string saved = Dir / "work/表格/通用表.GEN";
  ASSERT_TRUE(fs::exists(saved));

  // «调入表格...» of that file: the table takes the loaded table's content, column filters
  // included (a file holds none, so the loaded table has the class's empty ones), and its
  // recalculation runs the site's hooks.
  WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<TUTableResMgrFrm*>(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle().toStdString(), "调入表格");
    dlg->GroupButtons[1]->click();
    ASSERT_EQ(dlg->FUTableNetMgrTbl->RecCount(), 1);
    ClickCell(*dlg->FUTableNetMgrTbl, 1, 1);
    EXPECT_EQ(dlg->edtTblName->text().toStdString(), "通用表") << "the list's row, from its own grid";
    EXPECT_TRUE(RenderToPng(*dlg, PngPath("ProgramWiring-table-resources")));
    dlg->btnOk->click();
  });
  ASSERT_TRUE(Child->PopupMenuTabPopup());
  Child->TblLoadItem->trigger();
  EXPECT_EQ(gen->FilterCount(), defaultFilters) << "the copy takes the loaded table's filters";
  EXPECT_EQ(gen->TableName, "GENTEST");
  EXPECT_EQ(NoteOf(Notes, "HOOK", "AFTER"), "GENTEST") << "AFTERGENHSRECALC ran";
  EXPECT_EQ(NoteOf(Notes, "HOOK", "BEFORE"), unit->Head.Name) << "BEFOREGENSTRTBLCALC ran";

  // «保存表格模板...»: the resource manager; a new template gets an ID of its own, and writing
  // over it keeps that ID.
  auto saveTemplate = [&](bool overwrite) {
    WhenModal([&, overwrite](QWidget* w) {
      auto* dlg = qobject_cast<TResourceManagerFrm*>(w);
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(dlg->windowTitle().toStdString(), "保存为表格模板");
      dlg->LocationButtons[1]->click();
      if (overwrite) {
        TTemplateManagerTbl& list = dlg->Templates();
        ASSERT_EQ(list.RecCount(), 1);
        ClickCell(list, 1, list.GetRecRow(list.Row(0)));
        QApplication::processEvents();
        ASSERT_EQ(dlg->edtMbName->text(), QStringLiteral("通用模板")) << "the clicked row's name";
        WhenModal([](QWidget* box) {
          for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->text().startsWith(QStringLiteral("是"))) return b->click();
          FAIL() << "no Yes button";
        });
      } else {
        dlg->edtMbName->setText(QStringLiteral("通用模板"));
        dlg->mmMbsm->setPlainText(QStringLiteral("带筛选的通用表"));
      }
      dlg->btnOk->click();
    });
    ASSERT_TRUE(Child->PopupMenuTabPopup());
    Child->TblSaveMBItem->trigger();
  };
  saveTemplate(false);
  const std::string templ = Dir / "work/模板/通用模板.MBT";
  ASSERT_TRUE(fs::exists(templ));
  const std::string id = TemplateUniqID(templ);
  EXPECT_EQ(id.size(), 36u);
  EXPECT_NE(id, gen->UniqIDStr()) << "the template's own ID";
  saveTemplate(true);
  EXPECT_EQ(TemplateUniqID(templ), id) << "written over, the template keeps its ID";

  // «增加新表格...» from that template (the personal list): the table is read with its
  // initialisation off and added with the chosen name.
  WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<TNetSelectTablefrm*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->GroupButtons[1]->click();
    const QList<QTreeWidgetItem*> found =
        dlg->TreeView1->findItems(QStringLiteral("通用模板"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    dlg->TreeView1->setCurrentItem(found.front());
    dlg->TableName->setText(QStringLiteral("FROMTPL"));
    dlg->btnOk->click();
  });
  ASSERT_TRUE(Child->PopupMenuTabPopup());
  Child->AddTableItem->trigger();
  auto* fromTemplate = ObjectAs<TGenStrtbl>(unit->TableByName("FROMTPL"));
  ASSERT_NE(fromTemplate, nullptr);
  EXPECT_EQ(fromTemplate->FilterCount(), defaultFilters);

  // The tree menu's «保存为模板...»: the document with its tables as a ".MBDX" template.
  WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<TResourceManagerFrm*>(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle().toStdString(), "保存为分项模板");
    dlg->LocationButtons[1]->click();
    dlg->edtMbName->setText(QStringLiteral("单位工程样板"));
    dlg->btnOk->click();
  });
  ASSERT_TRUE(Child->PopupMenuGcTreePopup(Child->TreeView1->currentItem()));
  Child->GcSaveMBItem->trigger();
  std::unique_ptr<TObject> doc = LoadTemplateFile(Dir / "work/模板/单位工程样板.MBDX");
  auto* loaded = dynamic_cast<TDoc*>(doc.get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(loaded->TableByName("GENTEST"), nullptr) << "with its tables";
}

// -- The batch dialog: fast selection through «选择工程» --------------------------------------------

TEST_F(ProgramWiringTest, FastSelectionAsksForProjectsInTheSelectionDialog) {
  bool shown = false;
  WhenModalOf<printman::TPrintSelect>([&](printman::TPrintSelect& dialog) {
    shown = true;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testing_support::kHungAfterMs));
    EXPECT_TRUE(dialog.Btn_FastSelect->isVisible()) << "«条件选择»: RunLib has GetFastSelectMenus";
    QMenu* menu = dialog.Btn_FastSelect->menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text().toStdString(), "勾选工程");
    bool asked = false;
    WhenModal([&](QWidget* w) {
      auto* select = qobject_cast<TSelectGcDLg*>(w);
      ASSERT_NE(select, nullptr);
      asked = true;
      EXPECT_EQ(select->Label1->text().toStdString(), "勾选需要的工程后点击“确定”按钮");
      EXPECT_EQ(select->TreeView1->topLevelItemCount(), 1);
      EXPECT_TRUE(RenderToPng(*select, PngPath("ProgramWiring-select-projects")));
      select->OkBtn->click();
    });
    menu->actions()[0]->trigger();
    EXPECT_TRUE(asked);
  });
  emit Window->imgExportReport->Clicked(Window->imgExportReport);
  EXPECT_TRUE(shown);
  EXPECT_EQ(NoteOf(Notes, "SELECT", "COUNT"), "3") << "every project starts ticked";
  EXPECT_EQ(NoteOf(Notes, "SELECT", "FIRST"), "某综合楼");
}

// -- The batch dialog's preview of a user-defined report ----------------------------------------------

// A report over a project's information table: a head row with the project's name, a body row
// per item, an option; its data come from its own "GetPrintData".
void WriteUserReport(const std::string& file) {
  printman::TUserDefReportBase t(nullptr);
  report_fixture::BuildItemsTemplate(t, false);
  t.XgTable = "Q_XMXX";
  t.SetMacroList({"FUNCTION GetPrintData()",
                  "RETURN \"<VqDataPacket Name='教学楼'><Items><Item Mc='甲'/><Item Mc='乙'/></Items></VqDataPacket>\""});
  ASSERT_TRUE(t.SaveReportToFile(file));
}

TEST_F(ProgramWiringTest, BatchPreviewOfAUserReportFitsSetsUpAndRebuildsAfterTheDesigner) {
  TRegSysIni registry;
  registry.WriteBoolean("System", "Develope", true);  // the designer saves the template itself
  const std::string folder = ReportFolder() + "清单计价/分部分项/";
  fs::create_directories(folder);
  const std::string file = folder + "项目表.uRpt";
  WriteUserReport(file);
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  bool shown = false;
  WhenModalOf<printman::TPrintSelect>([&](printman::TPrintSelect& dialog) {
    shown = true;
    dialog.resize(1200, 760);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testing_support::kHungAfterMs));
    QApplication::processEvents();
    // A click on the project, then on the report group «分部分项», then on the report.
    TPrintRptsTbl& docs = dialog.Model().DocList();
    ASSERT_GT(docs.RecCount(), 0);
    // Widening the project column widens the document list's one field to the grid's new client width.
    IGridView* docGrid = docs.ShowGrid();
    ASSERT_NE(docGrid, nullptr);
    const int narrowWidth = docGrid->ClientWidth();
    QList<int> sizes = dialog.Splitter1->sizes();
    sizes[0] += 120;
    sizes[2] -= 120;
    dialog.Splitter1->setSizes(sizes);
    QApplication::processEvents();
    EXPECT_GT(docGrid->ClientWidth(), narrowWidth);
    EXPECT_EQ(docGrid->ColWidths(0), std::max(docGrid->ClientWidth() - 2, 0));
    ClickCell(docs, 0, docs.GetRecRow(docs.Row(0)));
    QApplication::processEvents();
    ASSERT_EQ(dialog.ListBox1->count(), 1);
    dialog.ListBox1->setCurrentRow(0);
    QApplication::processEvents();
    TPrintTreeTbl& tree = dialog.Model().Tree();
    TPrintTreeTblRec* report = nullptr;
    for (int32_t i = 0; i < tree.RecCount(); ++i)
      if (tree.TreeRec(i)->ReportName == "项目表") report = tree.TreeRec(i);
    ASSERT_NE(report, nullptr) << "the catalogue lists the report folder's template";
    ClickCell(tree, 1, tree.GetRecRow(report));
    QApplication::processEvents();
    printman::TPreViewForm* preview = dialog.Preview()->Form();
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(dynamic_cast<printman::TUserDefPrintTable*>(preview->PrintTbl()), nullptr);
    EXPECT_TRUE(preview->OptionPanel->isVisibleTo(preview)) << "the report's options";
    EXPECT_EQ(preview->OptionTbl()->RecCount(), 1);
    EXPECT_TRUE(RenderToPng(dialog, PngPath("ProgramWiring-batch-report-preview")));

    // «适应宽度»: the columns fill the paper's printable width, the template is saved (as the
    // user's copy of the shipped template, which is read from then on) and the report is laid
    // out again.
    const auto widthOf = [&] {
      printman::TUserDefReportBase t(nullptr);
      EXPECT_TRUE(t.LoadFromAloneFile(ReportFileInUse(file)));
      return t.ColWidth(1) + t.ColWidth(2);
    };
    const int before = widthOf();
    ASSERT_TRUE(dialog.BtnFitPage->isEnabled());
    dialog.BtnFitPage->click();
    EXPECT_GT(widthOf(), before);
    EXPECT_NE(ReportFileInUse(file), file) << "the shipped template is not written";
    ASSERT_NE(preview->PrintTbl(), nullptr);
    EXPECT_GE(preview->Model().PageCount(), 1);

    // «页面»: the page setup of the template, then a new layout.
    WhenModal([](QWidget* w) {
      auto* page = qobject_cast<TPageForm*>(w);
      ASSERT_NE(page, nullptr);
      page->OkBtn->click();
    });
    dialog.SetupBtn->click();
    ASSERT_NE(preview->PrintTbl(), nullptr) << "laid out again, not dropped";

    // «设计»: the designer; a change saved there gives a rebuilt report, not an empty preview.
    boxes->QueueAnswer(TModalResult::mrYes);
    WhenModal([](QWidget* w) {
      auto* designer = qobject_cast<TDesignForm*>(w);
      ASSERT_NE(designer, nullptr);
      designer->Table()->SetCellValue(1, 1, "项目名称:");
      designer->Table()->SetChanged(true);
      designer->close();
    });
    dialog.DesignBtn->click();
    ASSERT_NE(preview->PrintTbl(), nullptr);
    // Built anew from the changed template (a freed table's address may come back: compare
    // what it was built from).
    auto* rebuilt = dynamic_cast<printman::TUserDefPrintTable*>(preview->PrintTbl());
    ASSERT_NE(rebuilt, nullptr);
    ASSERT_NE(rebuilt->TempTable(), nullptr);
    ASSERT_NE(rebuilt->TempTable()->GetCell(1, 1), nullptr);
    EXPECT_EQ(rebuilt->TempTable()->GetCell(1, 1)->Express(), "项目名称:");
    EXPECT_GE(preview->Model().PageCount(), 1);
    EXPECT_TRUE(RenderToPng(dialog, PngPath("ProgramWiring-batch-report-after-designer")));
  });
  emit Window->imgExportReport->Clicked(Window->imgExportReport);
  EXPECT_TRUE(shown);
  printman::TUserDefReportBase saved(nullptr);
  ASSERT_TRUE(saved.LoadFromAloneFile(file));
  ASSERT_NE(saved.GetCell(1, 1), nullptr);
  EXPECT_EQ(saved.GetCell(1, 1)->Express(), "项目名称:") << "the designer saved the template";
  EXPECT_EQ(ReportFileInUse(file), file) << "the user's copy it was opened from is gone";
}

// -- The print preview's definitions and «修改报表» ----------------------------------------------------

// The print macro of page setup 7 with its definition block (a title and one field).
constexpr const char* kPrintDef7 = R"(; 打印宏
function PRINTDEF7
;;***Define Begin***
;   Title$   := "分部分项工程量清单"
;   AddField("名称", "Mc", "S", 0, FALSE, 1, "左")
;;***Define End***
  x := 1
  ;***Params/Fields List Autogeneration, Can't delete***
  ;***Autogeneration ListEnd***
return 0
)";

TEST_F(ProgramWiringTest, PreviewAppliesSavedDefinitionsAndEditsThemInTheEditor) {
  WriteTextFile(Sys + "PrintDef7.mas", platform::Utf8ToCp936(kPrintDef7));
  TPrintTable table(nullptr);
  table.PageTypeNum = 7;
  // A personal default definition: applied when the preview binds the table.
  const std::string personal = printman::TPreViewForm::PersonalDefFolder();
  fs::create_directories(personal);
  {
    TPrnDefRec def;
    def.Title = "我的缺省";
    def.SaveToXMLFile(personal + "PrintDef7_(缺省).pdef");
  }
  bool previewed = false;
  WhenModalOf<printman::TPreViewForm>([&](printman::TPreViewForm& shown) {
    printman::TPreViewForm* form = &shown;
    previewed = true;
    EXPECT_TRUE(form->TBPrnDef->isVisibleTo(form));
    EXPECT_EQ(form->PrnDef().Title, "我的缺省") << "the saved default definition was applied";
    EXPECT_TRUE(form->BtnPrnDef->isEnabled()) << "«修改报表»";
    // The editor: a new title saved under a name of its own.
    WhenModal([](QWidget* w) {
      auto* editor = qobject_cast<printman::TMakePrintDef*>(w);
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(editor->EdTitle->text().toStdString(), "我的缺省");
      editor->EdTitle->setText(QStringLiteral("改过的标题"));
      WhenModal([](QWidget* ask) {
        auto* edit = ask->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->insert(QStringLiteral("我的定义"));
        for (QPushButton* b : ask->findChildren<QPushButton*>())
          if (b->text() == QStringLiteral("确定")) return b->click();
        FAIL() << "no OK button";
      });
      editor->BtnSaveAs->click();
      EXPECT_TRUE(RenderToPng(*editor, PngPath("ProgramWiring-print-definition-editor")));
      editor->BtnOk->click();
    });
    form->BtnPrnDef->click();
    EXPECT_EQ(form->CBPrnDef->currentText().toStdString(), "我的定义") << "the saved name became the choice";
    EXPECT_EQ(form->PrnDef().Title, "改过的标题");
    EXPECT_TRUE(form->DelPrnDef->isEnabled());
    // An export shows the program's progress box while it prints.
    form->AskExportFile = [&](printman::TExportKind, const std::string&, const std::string&) {
      return Dir / "preview.pdf";
    };
    form->AskRange = [](const std::string&) { return std::optional<printman::TOutputRange>(printman::TOutputRange{}); };
    int progressBoxes = 0;
    class TWatch : public QObject {
    public:
      explicit TWatch(int& n) : N(n) {}
      bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && qobject_cast<TRunPrintDlg*>(o)) ++N;
        return false;
      }
      int& N;
    } watch(progressBoxes);
    qApp->installEventFilter(&watch);
    // The word that the file is written.
    WhenModalOfClass<QMessageBox>([&](QMessageBox& box) {
      EXPECT_TRUE(box.text().contains(QString::fromStdString(Dir / "preview.pdf"))) << box.text().toStdString();
      box.accept();
    });
    form->BtnSavePDF->click();
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(progressBoxes, 1);
    EXPECT_TRUE(fs::exists(Dir / "preview.pdf"));
    EXPECT_TRUE(RenderToPng(*form, PngPath("ProgramWiring-preview-definitions")));
    form->reject();
  });
  Bindings().Get<BPreviewPrintTable>()(&table, false);
  EXPECT_TRUE(previewed);
  EXPECT_TRUE(fs::exists(personal + "PrintDef7_我的定义.pdef"));
}

// -- Word numbering from the macro window -------------------------------------------------------------

// A document with two lists by paragraph style, made by python3-docx; python3-docx reads back the
// first list's numbering and the format of the template it then uses.
constexpr const char* kMakeListDocx = R"(
import sys, docx
d = docx.Document()
d.add_paragraph('第一', style='List Number')
d.add_paragraph('第二', style='List Bullet')
d.save(sys.argv[1])
)";
constexpr const char* kReadListDocx = R"(
import sys, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
num = d.part.numbering_part.element
abstract = {a.get(qn('w:abstractNumId')): a for a in num.findall(qn('w:abstractNum'))}
for n in num.findall(qn('w:num')):
    if n.get(qn('w:numId')) == '5':
        a = abstract[n.find(qn('w:abstractNumId')).get(qn('w:val'))]
        lvl = a.find(qn('w:lvl'))
        print(a.get(qn('w:abstractNumId')), lvl.find(qn('w:numFmt')).get(qn('w:val')), lvl.find(qn('w:lvlText')).get(qn('w:val')))
)";

// The print preview's «Debug» opens the macro window on the table's print macro; run there, a
// macro numbers a document's headings through the Word functions, and python3-docx reads the
// result.
TEST_F(ProgramWiringTest, MacroWindowRunsTheWordNumberingFunctions) {
  std::string out;
  ASSERT_EQ(testing_support::RunPython(kMakeListDocx, {Dir / "lists.docx"}, out), 0) << out;
  const std::string macro = "WORDOPEN()\r\nWORDOPENFILE(\"" + (Dir / "lists.docx") +
                            "\")\r\nT := WORDGETTITLEMB(1)\r\n"
                            "A := WORDSETTITLESTYLE(1, 1, 37, 12, 36, 1, \"第%1章\")\r\n"
                            "S := WORDSETTITLEMB(T)\r\nWORDSAVEDOCAS(\"" + (Dir / "numbered.docx") +
                            "\")\r\nWORDQUIT()\r\nRETURN 1\r\n";
  WriteTextFile(Sys + "PrintDef8.mas", platform::Utf8ToCp936(macro));
  TPrintTable table(nullptr);
  table.PageTypeNum = 8;
  bool previewed = false;
  WhenModalOf<printman::TPreViewForm>([&](printman::TPreViewForm& shown) {
    printman::TPreViewForm* form = &shown;
    previewed = true;
    form->BtnDebug->click();
    TDebugForm* debug = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TDebugForm*>(w); f && f->isVisible()) debug = f;
    EXPECT_NE(debug, nullptr) << "the macro window";
    if (!debug) return form->reject();
    EXPECT_EQ(debug->SourceList().size(), 1u);
    debug->Action("RunBtn")->trigger();
    EXPECT_TRUE(RenderToPng(*debug, PngPath("ProgramWiring-macro-window-word")));
    debug->close();
    form->reject();
  });
  Bindings().Get<BPreviewPrintTable>()(&table, false);
  ASSERT_TRUE(previewed);
  ASSERT_TRUE(fs::exists(Dir / "numbered.docx"));
  ASSERT_EQ(testing_support::RunPython(kReadListDocx, {Dir / "numbered.docx"}, out), 0) << out;
  // The first list (numId 5) now numbers by the first template (abstractNumId 0), whose first
  // level got Chinese counting and the format "第%1章".
  EXPECT_EQ(out, "0 chineseCounting 第%1章\n");
}

}  // namespace
