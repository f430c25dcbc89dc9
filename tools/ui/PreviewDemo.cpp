// A small demo of the print preview: a grid print table (PGRID) over a fixture grid of
// 120 rows, previewed with the virtual printer in a real window. With --screenshot <file>
// the program grabs the whole screen after --after <ms> (default 1500), saves it and quits;
// run it under Xvfb: xvfb-run -s "-screen 0 1280x900x24" preview_demo --screenshot shot.png
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "PrintMan/preview/PreviewLaunch.h"
#include "PrintMan/ui/PreViewForm.h"
#include "PrintMan/ui/PrintManUi.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "print/tables/GeneralPrintTables.h"
#include "print/ui/PrintUi.h"
#include "tables/tests/TestGridTable.h"
#include "tables/ui/TablesUi.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestFolders.h"

int main(int argc, char** argv) {
  setenv("LUMTREX_VIRTUAL_PRINTER", "1", 0);
  QApplication app(argc, argv);
  std::string shot;
  int after = 1500;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--screenshot") shot = argv[i + 1];
    if (std::string(argv[i]) == "--after") after = std::atoi(argv[i + 1]);
  }
  testing_support::TempUserFolders folders;
  SysIni().IniFileName = folders.Root / "X.INI";
  SysDir().SetSystem(folders.Root.Path() + "/");
  InstallTablesUi(Bindings());
  InstallPrintUi(Bindings());
  InstallPrintManUi(Bindings());

  TTestGridTable grid(nullptr, 3);
  grid.TableName = "分部分项工程量清单";
  grid.Rows = 120;
  const char* names[] = {"挖一般土方", "现浇混凝土矩形柱", "砖基础", "现浇构件钢筋", "有梁板", "块料楼地面"};
  for (int r = 1; r <= grid.Rows; ++r) {
    grid.SetCell(r, 0, std::string(names[r % 6]) + std::to_string(r));
    grid.SetCell(r, 1, std::to_string(r * 37 % 1000) + ".50");
    grid.SetCell(r, 2, r % 2 ? "m3" : "t");
  }
  TP_GridTable table(nullptr);
  table.SetDataTable(&grid);
  table.Initial();
  if (!shot.empty()) {
    // The preview window, once it shows: its size, then the screenshot a moment later.
    WhenModal([&](QWidget* dialog) {
      dialog->resize(1200, 850);
      QTimer::singleShot(after, dialog, [&, dialog] {
        QScreen* screen = QGuiApplication::primaryScreen();
        screen->grabWindow(0).save(QString::fromStdString(shot));
        dialog->close();
      });
    });
  }
  Bindings().Get<BPreviewPrintTable>()(&table, false);
  return 0;
}
