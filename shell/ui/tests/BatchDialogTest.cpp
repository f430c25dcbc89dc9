// The batch print dialog as a user works it: LumtrexPrinter's real start-up list over a copy of
// the shipped system folder (the report set's templates may be written by the dialog, never the
// sources), the shipped sample opened from the window, the dialog opened with the export
// control, reports picked and ticked with the mouse, keys pressed where the focus is. What it
// draws is saved as PNG files; on an X server (xvfb-run, QT_QPA_PLATFORM=xcb) the screen too.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QFileDialog>
#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/reports/OptionRecs.h"
#include "PrintMan/reports/OptionTbl.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "PrintMan/reports/UserDefReportEdit.h"
#include "PrintMan/ui/DesignForm.h"
#include "PrintMan/ui/PreViewForm.h"
#include "PrintMan/ui/PrintSelectForm.h"
#include "PrintMan/ui/UDefRptTblView.h"
#include "base/ui/kit/ScreenPlace.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "biddata/BidModule.h"
#include "doc/model/Doc.h"
#include "shell/ui/MainFormView.h"
#include "shell/ui/MainPanels.h"
#include "shell/ui/ProgramStartup.h"
#include "platform/text/CodePage.h"
#include "platform/xml/XmlDom.h"
#include "platform/files/ZipArchive.h"
#include "testsupport/ExternalTool.h"
#include "tables/grid/GridTable.h"
#include "tables/grid/GridView.h"
#include "tables/records/TreeTable.h"
#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestFolders.h"
#include "DialogDriving.h"
#include "ProgramWindowFixture.h"

namespace batch_dialog_test {

namespace fs = std::filesystem;
using dialog_driving::CheckBoxAt;
using dialog_driving::ClickAt;
using dialog_driving::SaveScreen;
using printman::TPrintSelect;
using testing_support::TempFolder;
using testing_support::TempUserFolders;

class BatchDialogTest : public dialog_driving::ProgramWindowTest {
protected:
  // The installation as shipped, in a folder of the test's own.
  std::string SystemFolder() override {
    const std::string sys = Dir / "share/";
    fs::copy(LUMTREX_SHARE_DIR, sys, fs::copy_options::recursive);
    return sys;
  }

  // Opens the dialog with the window's export control, shown at a desktop size; `work` runs in
  // it, and the dialog is closed afterwards when `work` left it open.
  void WithDialog(const std::function<void(TPrintSelect&)>& work) {
    bool shown = false;
    WhenModalOf<TPrintSelect>([&](TPrintSelect& dialog) {
      shown = true;
      dialog.resize(1200, 760);
      dialog.show();
      dialog.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testing_support::kHungAfterMs));
      QApplication::processEvents();
      work(dialog);
    });
    QTest::mouseClick(Window->imgExportReport, Qt::LeftButton);
    EXPECT_TRUE(shown) << "the export control opens the batch dialog";
  }
};

QPoint CellCentre(TGridTable& table, int col, int row) {
  const TRect r = table.ShowGrid()->CellRect(col, row);
  return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// Clicks the document of the list named `name` (its name cell).
void PickDocument(TPrintSelect& dialog, const std::string& name) {
  TPrintRptsTbl& docs = dialog.Model().DocList();
  for (int32_t d = 0; d < docs.RecCount(); ++d)
    if (docs.Row(d)->DocName == name) {
      ClickAt(docs, CellCentre(docs, 0, docs.GetRecRow(docs.Row(d))));
      return;
    }
  ADD_FAILURE() << "no document " << name;
}

// Clicks the report group, then the report's row (its name, not its check box): the preview
// shows it. Answers the report's row.
TPrintTreeTblRec* PickReport(TPrintSelect& dialog, const std::string& group, const std::string& report) {
  for (int g = 0; g < dialog.ListBox1->count(); ++g)
    if (dialog.ListBox1->item(g)->text().toStdString() == group) {
      QTest::mouseClick(dialog.ListBox1->viewport(), Qt::LeftButton, Qt::NoModifier,
                        dialog.ListBox1->visualItemRect(dialog.ListBox1->item(g)).center());
      QApplication::processEvents();
    }
  TPrintTreeTbl& tree = dialog.Model().Tree();
  for (int32_t i = 0; i < tree.RecCount(); ++i) {
    TPrintTreeTblRec* rec = tree.TreeRec(i);
    const int row = tree.GetRecRow(rec);
    if (rec->IsGroup || row <= 0 || rec->ReportName != report) continue;
    // A click, not the second half of a double-click with the click before.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    ClickAt(tree, CheckBoxAt(tree, *rec, row) + QPoint(60, 0));
    QApplication::processEvents();
    EXPECT_EQ(tree.CurRec, rec) << report << " is the current row";
    return rec;
  }
  ADD_FAILURE() << "no report " << report << " in " << group;
  return nullptr;
}

// The page the preview shows lies whole inside its pane.
void ExpectWholePage(printman::TPreViewForm& preview, const char* what) {
  const QSize pane = preview.ScrollBox1->viewport()->size();
  ASSERT_TRUE(preview.PaintBox1->isVisible()) << what;
  const QRect page(preview.PaintBox1->mapTo(preview.ScrollBox1->viewport(), QPoint(0, 0)), preview.PaintBox1->size());
  EXPECT_TRUE(QRect(QPoint(0, 0), pane).contains(page))
      << what << ": page " << page.width() << "x" << page.height() << " at " << page.x() << "," << page.y()
      << " in a pane of " << pane.width() << "x" << pane.height();
  EXPECT_GT(page.width(), pane.width() / 3) << what << ": readable, not a thumbnail";
}

// -- The preview pane ---------------------------------------------------------------------------

// Each report opens with its whole page in the preview pane: the portrait summary of a unit
// project and the landscape bill alike, not cut at the dialog's first zoom.
TEST_F(BatchDialogTest, ThePreviewOpensWithTheWholePageInThePane) {
  WithDialog([&](TPrintSelect& dialog) {
    PickDocument(dialog, "建筑与装饰工程");
    printman::TPreViewForm* preview = dialog.Preview()->Form();
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(PickReport(dialog, "单位工程", "单位工程招标控制价汇总表"), nullptr);
    ASSERT_NE(preview->PrintTbl(), nullptr);
    ExpectWholePage(*preview, "A4 portrait");
    EXPECT_GT(preview->PaintBox1->height(), preview->PaintBox1->width()) << "portrait";
    EXPECT_TRUE(RenderToPng(dialog, PngPath("BatchDialog-preview-portrait")));
    SaveScreen("BatchDialog-screen-portrait");
    ASSERT_NE(PickReport(dialog, "单位工程", "分部分项工程和单价措施项目清单与计价表"), nullptr);
    ExpectWholePage(*preview, "A4 landscape");
    EXPECT_GT(preview->PaintBox1->width(), preview->PaintBox1->height()) << "landscape";
    EXPECT_TRUE(RenderToPng(dialog, PngPath("BatchDialog-preview-landscape")));
    SaveScreen("BatchDialog-screen-landscape");
  });
}

// -- The single project's summary under the project row ----------------------------------------

std::string TwoDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The tender price the sample's "Project" states, with two decimals.
std::string TenderPrice(const std::string& bidFile) {
  platform::ZipArchive zip(bidFile, platform::ZipOpenMode::ReadOnly);
  const std::optional<size_t> project = zip.Find("Project");
  if (!project) return {};
  const std::string xml = platform::Cp936ToUtf8(zip.Read(*project));
  const std::string key = "招标控制价=\"";
  const size_t at = xml.find(key);
  if (at == std::string::npos) return {};
  return TwoDecimals(std::stod(xml.substr(at + key.size(), xml.find('"', at + key.size()) - at - key.size())));
}

// With the project's row of the document list current, the single projects' group previews its
// summary for the whole project: the single projects, their sum the project's tender price (not
// twice it, as when the project's own total line was taken for one more item). The PDF of the
// previewed report, exported with «导出当前报表到PDF», says the same.
TEST_F(BatchDialogTest, TheSingleProjectSummaryUnderTheProjectRowAddsUpToTheTenderPrice) {
  const std::string price = TenderPrice(Sample);
  ASSERT_FALSE(price.empty());
  const std::string twice = TwoDecimals(2 * std::stod(price));
  const std::string pdf = Dir / "out/单项汇总.pdf";
  fs::create_directories(Dir / "out");
  WithDialog([&](TPrintSelect& dialog) {
    PickDocument(dialog, "某职业技术学院实训楼及配套工程");
    ASSERT_NE(PickReport(dialog, "单项工程", "单项工程招标控制价汇总表"), nullptr);
    printman::TPreViewForm* preview = dialog.Preview()->Form();
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->PrintTbl(), nullptr);
    // The report's items: the two single projects, no total line among them.
    std::vector<std::string> names;
    double sum = 0;
    for (platform::XmlNode items = preview->ReportHost().DataNode().Node.FirstChild(); items; items = items.NextSibling())
      if (items.Name() == "Items")
        for (platform::XmlNode item = items.FirstChild(); item; item = item.NextSibling()) {
          names.emplace_back(item.AttributeValue("Mc"));
          sum += std::atof(std::string(item.AttributeValue("Je")).c_str());
        }
    EXPECT_EQ(names, (std::vector<std::string>{"1#实训楼", "2#门卫室"}));
    EXPECT_EQ(TwoDecimals(sum), price);
    EXPECT_TRUE(RenderToPng(dialog, PngPath("BatchDialog-single-summary-of-the-project")));

    WhenModalOfClass<QFileDialog>([&](QFileDialog& files) { EXPECT_TRUE(AnswerFileDialog(files, QString::fromStdString(pdf))); });
    WhenModalOfClass<printman::TPrintToPDFDlg>([](printman::TPrintToPDFDlg& range) { range.OkBtn->click(); });
    WhenModalOfClass<QMessageBox>([](QMessageBox& box) { box.accept(); });
    ASSERT_TRUE(dialog.ActCurPdf->isEnabled());
    dialog.ActCurPdf->trigger();
  });
  ASSERT_TRUE(fs::exists(pdf));
  std::string text;
  ASSERT_EQ(testing_support::RunCommand("pdftotext -layout " + testing_support::ShellQuote(pdf) + " -", text), 0);
  EXPECT_NE(text.find(price), std::string::npos) << "the total is the tender price " << price << ":\n" << text;
  EXPECT_EQ(text.find(twice), std::string::npos) << "not twice it:\n" << text;
}

// -- Keeping the ticks ---------------------------------------------------------------------------

// A report ticked with its check box stays ticked the next time the dialog opens, whichever way
// the dialog was closed: «退出», Escape where the focus is, the window's close button.
TEST_F(BatchDialogTest, TickedReportsAreKeptHoweverTheDialogCloses) {
  struct TCase {
    const char* Name;
    const char* Report;  // of the unit projects' group
    std::function<void(TPrintSelect&)> Close;
  };
  const TCase cases[] = {
      {"退出", "总价措施项目清单与计价表", [](TPrintSelect& d) { QTest::mouseClick(d.QuitBtn, Qt::LeftButton); }},
      {"Escape", "其他项目清单与计价汇总表",
       [](TPrintSelect& d) {
         QWidget* focused = QApplication::focusWidget();
         QTest::keyClick(focused ? focused : static_cast<QWidget*>(&d), Qt::Key_Escape);
       }},
      {"close button", "暂列金额明细表", [](TPrintSelect& d) { d.close(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WithDialog([&](TPrintSelect& dialog) {
      PickDocument(dialog, "电气工程");
      TPrintTreeTblRec* rec = PickReport(dialog, "单位工程", c.Report);
      ASSERT_NE(rec, nullptr);
      TPrintTreeTbl& tree = dialog.Model().Tree();
      ASSERT_FALSE(rec->CheckBox);
      ClickAt(tree, CheckBoxAt(tree, *rec, tree.GetRecRow(rec)));
      ASSERT_TRUE(rec->CheckBox) << "ticked with its check box";
      c.Close(dialog);
      QApplication::processEvents();
      EXPECT_FALSE(dialog.isVisible()) << "closed";
    });
    WithDialog([&](TPrintSelect& dialog) {
      PickDocument(dialog, "电气工程");
      TPrintTreeTblRec* rec = PickReport(dialog, "单位工程", c.Report);
      ASSERT_NE(rec, nullptr);
      EXPECT_TRUE(rec->CheckBox) << "still ticked";
    });
  }
}

// -- The dialog owns its preview ------------------------------------------------------------------

// The landscape bill previewed in the dialog, its last page shown; an option changed in the
// report's option panel and «保存选项» clicked: the preview lays the report out again and shows
// its first page, and the dialog's page buttons read that new table. The print-definition panel
// of the preview stays hidden in the dialog.
TEST_F(BatchDialogTest, SavedOptionsRebuildTheReportAndThePageButtonsFollowIt) {
  WithDialog([&](TPrintSelect& dialog) {
    PickDocument(dialog, "建筑与装饰工程");
    ASSERT_NE(PickReport(dialog, "单位工程", "分部分项工程和单价措施项目清单与计价表"), nullptr);
    printman::TPreViewForm* preview = dialog.Preview()->Form();
    ASSERT_NE(preview, nullptr);
    TPrintTableBase* first = preview->PrintTbl();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(preview->TBPrnDef->isVisible()) << "no print definitions in the dialog";
    ASSERT_GE(preview->Model().PageCount(), 2) << "the bill has pages to turn";
    QTest::mouseClick(dialog.LastPage, Qt::LeftButton);
    EXPECT_EQ(preview->Model().Page(), preview->Model().PageCount());
    EXPECT_FALSE(dialog.NextPage->isEnabled());
    EXPECT_TRUE(dialog.PrvPage->isEnabled());

    // «含分部» off in the option panel, then «保存选项».
    ASSERT_TRUE(preview->OptionPanel->isVisible());
    printman::TOptionTbl& options = *preview->OptionTbl();
    int row = -1;
    for (int r = 1; r <= options.RecCount(); ++r)
      if (options.OptionRec(r) && options.OptionRec(r)->VarName == "P_IncFb") row = r;
    ASSERT_GT(row, 0) << "the bill's option «含分部»";
    ClickAt(options, CellCentre(options, options.GetDisplayNum(printman::ocValue), row));
    ASSERT_TRUE(preview->BtnSaveOption->isEnabled()) << "the option changed";
    EXPECT_TRUE(preview->BtnSaveOption->font().bold()) << "marked while there is something to save";
    EXPECT_TRUE(preview->BtnSaveOption->styleSheet().contains("red"));
    QTest::mouseClick(preview->BtnSaveOption, Qt::LeftButton);
    QApplication::processEvents();
    // Saved: the button is no longer marked.
    EXPECT_FALSE(preview->BtnSaveOption->isEnabled());
    EXPECT_FALSE(preview->BtnSaveOption->font().bold()) << "«保存选项» still bold after saving";
    EXPECT_FALSE(preview->BtnSaveOption->styleSheet().contains("red")) << "«保存选项» still red after saving";

    ASSERT_NE(preview->PrintTbl(), nullptr);
    EXPECT_NE(preview->PrintTbl(), first) << "laid out anew";
    EXPECT_EQ(dialog.PrintTbl(), preview->PrintTbl()) << "the dialog reads the preview's table";
    EXPECT_EQ(preview->Model().Page(), 1);
    EXPECT_FALSE(dialog.FirstPage->isEnabled()) << "page 1 of the new table";
    EXPECT_FALSE(dialog.PrvPage->isEnabled());
    EXPECT_EQ(dialog.NextPage->isEnabled(), preview->Model().PageCount() > 1);
    EXPECT_TRUE(dialog.DesignBtn->isEnabled());
    EXPECT_FALSE(preview->TBPrnDef->isVisible());
    // The buttons turn the new table's pages.
    if (preview->Model().PageCount() > 1) {
      QTest::mouseClick(dialog.NextPage, Qt::LeftButton);
      EXPECT_EQ(preview->Model().Page(), 2);
      EXPECT_TRUE(dialog.PrvPage->isEnabled());
    }
    EXPECT_TRUE(RenderToPng(dialog, PngPath("BatchDialog-options-saved")));
  });
}

// -- The report designer ---------------------------------------------------------------------------

// The screen's available area less the frame a window manager puts around a window.
QSize RoomOnScreen() {
  return QGuiApplication::primaryScreen()->availableGeometry().size().shrunkBy(kAssumedFrame);
}

// The shown `window` with its frame (the window manager's; none without a window manager, as
// offscreen) lies wholly inside the screen's available area.
void ExpectWhollyOnScreen(const QWidget& window) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect outer = window.frameGeometry();
  EXPECT_TRUE(area.contains(outer)) << window.metaObject()->className() << " at " << outer.x() << "," << outer.y() << " "
                                    << outer.width() << "x" << outer.height() << " on a screen of " << area.x() << ","
                                    << area.y() << " " << area.width() << "x" << area.height();
}

// «设计» opens the designer over the dialog at a usable size, with its own «保存» and «关闭»,
// wholly on the screen (its tool bar never above the screen's edge), also when the size it
// was last left at is larger than the screen. Escape closes what has the focus: a cell's
// editor first, then the designer; the dialog stays. A size the user gives the designer is the
// size it opens at next time.
TEST_F(BatchDialogTest, TheDesignerOpensUsableKeepsItsSizeAndEscapeClosesOnlyIt) {
  const QSize screen = RoomOnScreen();
  WithDialog([&](TPrintSelect& dialog) {
    PickDocument(dialog, "建筑与装饰工程");
    ASSERT_NE(PickReport(dialog, "单位工程", "分部分项工程和单价措施项目清单与计价表"), nullptr);
    ASSERT_TRUE(dialog.DesignBtn->isEnabled());
    bool opened = false;
    WhenModalOfClass<TDesignForm>([&](TDesignForm& designer) {
      opened = true;
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer, testing_support::kHungAfterMs));
      QApplication::processEvents();
      EXPECT_GE(designer.width(), std::min(800, screen.width()));
      EXPECT_GE(designer.height(), std::min(560, screen.height()));
      EXPECT_GE(designer.width() * designer.height(), screen.width() * screen.height() / 2) << "most of the screen";
      ExpectWhollyOnScreen(designer);
      TUDefRptGrid* grid = designer.View() ? designer.View()->Grid() : nullptr;
      ASSERT_NE(grid, nullptr);
      EXPECT_GE(grid->ClientHeight() / std::max(grid->DefaultRowHeight(), 1), 15) << "room for rows to work on";
      EXPECT_TRUE(designer.SaveBtn->isVisible());
      EXPECT_TRUE(designer.CloseBtn->isVisible());
      EXPECT_TRUE(RenderToPng(designer, PngPath("BatchDialog-designer")));
      SaveScreen("BatchDialog-screen-designer");

      // A cell's editor: Escape closes it, the designer stays.
      grid->setFocus();
      QTest::keyClick(grid, Qt::Key_F2);
      QApplication::processEvents();
      if (grid->EditorMode()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(grid->EditorMode()) << "the editor closed";
        EXPECT_TRUE(designer.isVisible()) << "the designer stays";
      }
      // The user makes it smaller; Escape in the grid closes the designer.
      designer.resize(900, 620);
      QApplication::processEvents();
      QTest::keyClick(grid, Qt::Key_Escape);
      QApplication::processEvents();
      EXPECT_FALSE(designer.isVisible()) << "Escape closed the designer";
    });
    QTest::mouseClick(dialog.DesignBtn, Qt::LeftButton);
    EXPECT_TRUE(opened);
    QApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible()) << "the batch dialog stays open";
    EXPECT_NE(dialog.Preview()->Form()->PrintTbl(), nullptr) << "the preview still shows the report";

    // Opened again: at the size the user left it.
    opened = false;
    WhenModalOfClass<TDesignForm>([&](TDesignForm& designer) {
      opened = true;
      EXPECT_EQ(designer.size(), QSize(900, 620).boundedTo(screen));
      ExpectWhollyOnScreen(designer);
      QTest::mouseClick(designer.CloseBtn, Qt::LeftButton);
    });
    QTest::mouseClick(dialog.DesignBtn, Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(dialog.isVisible());

    // Left larger than this screen (on another one, say): it opens as large as the screen lets
    // it, on the screen.
    TRegSysIni().WriteInteger("Winstatus\\DesignForm", "Width", 3000);
    TRegSysIni().WriteInteger("Winstatus\\DesignForm", "Height", 2000);
    opened = false;
    WhenModalOfClass<TDesignForm>([&](TDesignForm& designer) {
      opened = true;
      EXPECT_EQ(designer.size(), screen);
      ExpectWhollyOnScreen(designer);
      QTest::mouseClick(designer.CloseBtn, Qt::LeftButton);
    });
    QTest::mouseClick(dialog.DesignBtn, Qt::LeftButton);
    EXPECT_TRUE(opened);
  });
}

// The designer's cells wrap their text where the printed cells break theirs: the narrow cell
// «[序号]» of 分部分项工程和单价措施项目清单与计价表 shows «[序» over «号]», never «[序号» over a
// lone «]». Read from the drawn grid: its last line of ink is as wide as a glyph and a bracket.
TEST_F(BatchDialogTest, TheDesignersCellTextNeverStartsALineWithAClosingBracket) {
  WithDialog([&](TPrintSelect& dialog) {
    PickDocument(dialog, "建筑与装饰工程");
    ASSERT_NE(PickReport(dialog, "单位工程", "分部分项工程和单价措施项目清单与计价表"), nullptr);
    bool opened = false;
    WhenModalOfClass<TDesignForm>([&](TDesignForm& designer) {
      opened = true;
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer, testing_support::kHungAfterMs));
      QApplication::processEvents();
      TUDefRptGrid* grid = designer.View() ? designer.View()->Grid() : nullptr;
      ASSERT_NE(grid, nullptr);
      printman::TUserDefReport& t = *designer.Table();
      int row = -1, col = -1;
      for (int r = 1; r <= t.GetRowCount() && row < 0; ++r)
        for (int c = 1; c <= t.GetColCount(); ++c)
          if (t.GetDisplayData(r, c) == "[序号]") row = r, col = c;
      ASSERT_GE(row, 1) << "the template's «[序号]» cell";
      ASSERT_TRUE(t.GetCell(col, row)->IsWrap());
      const TRect r = grid->CellRect(col, row);
      const QImage shot = grid->grab().toImage();
      EXPECT_TRUE(RenderToPng(designer, PngPath("BatchDialog-designer-bracket")));
      // The lines of the cell's ink (dark pixels inside its borders) and the width of each.
      const auto inkIn = [&](int y, int& left, int& right) {
        for (int x = r.Left + 2; x < r.Right - 1; ++x)
          if (qGray(shot.pixel(x, y)) < 128) left = std::min(left, x), right = std::max(right, x);
      };
      std::vector<int> widths;
      bool inLine = false;
      int left = r.Right, right = r.Left;
      for (int y = r.Top + 2; y < r.Bottom - 1; ++y) {
        int l = r.Right, rr = r.Left;
        inkIn(y, l, rr);
        if (l <= rr) {
          inLine = true;
          left = std::min(left, l), right = std::max(right, rr);
        } else if (inLine) {
          widths.push_back(right - left + 1);
          inLine = false;
          left = r.Right, right = r.Left;
        }
      }
      if (inLine) widths.push_back(right - left + 1);
      ASSERT_EQ(widths.size(), 2u) << "the cell's text wraps";
      // «[序» over «号]»: lines about as wide; «[序号» over «]» would leave the last a sliver.
      EXPECT_GT(widths[1] * 2, widths[0]) << widths[0] << " over " << widths[1];
      designer.close();
    });
    QTest::mouseClick(dialog.DesignBtn, Qt::LeftButton);
    EXPECT_TRUE(opened);
  });
}

// -- Help and the word after an export -------------------------------------------------------------

// No help is installed: the dialog's and its preview's help buttons are disabled. An export of
// the ticked reports to PDF says where the file went once it is written.
TEST_F(BatchDialogTest, HelpIsDisabledAndAnExportSaysWhenItIsDone) {
  const std::string pdf = Dir / "out/单位工程.pdf";
  fs::create_directories(Dir / "out");
  WithDialog([&](TPrintSelect& dialog) {
    EXPECT_FALSE(dialog.HelpBtnM->isEnabled());
    ASSERT_NE(dialog.Preview()->Form(), nullptr);
    EXPECT_FALSE(dialog.Preview()->Form()->HelpBtn->isEnabled());
    PickDocument(dialog, "给排水工程");
    TPrintTreeTblRec* rec = PickReport(dialog, "单位工程", "单位工程招标控制价汇总表");
    ASSERT_NE(rec, nullptr);
    TPrintTreeTbl& tree = dialog.Model().Tree();
    ClickAt(tree, CheckBoxAt(tree, *rec, tree.GetRecRow(rec)));
    ASSERT_TRUE(rec->CheckBox);
    QString said;
    WhenModal([&](QWidget* modal) {
      auto* files = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(files, nullptr) << modal->metaObject()->className();
      // The word comes once the file is written, over the dialog.
      WhenModalOfClass<QMessageBox>([&](QMessageBox& box) {
        said = box.text();
        EXPECT_TRUE(fs::exists(pdf)) << "said after the file is written";
        EXPECT_TRUE(RenderToPng(box, PngPath("BatchDialog-export-done")));
        QTest::keyClick(&box, Qt::Key_Return);
      });
      EXPECT_TRUE(AnswerFileDialog(*files, QString::fromStdString(pdf)));
    });
    QTest::mouseClick(dialog.btnSavePDF, Qt::LeftButton, Qt::NoModifier, QPoint(8, dialog.btnSavePDF->height() / 2));
    EXPECT_TRUE(said.contains(QStringLiteral("报表导出完成"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromStdString(pdf))) << said.toStdString();
  });
  EXPECT_TRUE(fs::exists(pdf));
}

}  // namespace batch_dialog_test
