// A small demo of the report designer: the fixture user-defined template (a head row, item and
// sub-item rows bound to the bill, a column range over the parts) saved into a catalogue folder
// and opened in the designer window with the advanced tools shown. With --screenshot <file>
// the program grabs the whole screen after --after <ms> (default 1500), saves it and quits;
// run it under Xvfb: xvfb-run -s "-screen 0 1280x900x24" designer_demo --screenshot shot.png
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "PrintMan/tests/UserDefFixture.h"
#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/PrintManModule.h"
#include "PrintMan/reports/UserDefReportEdit.h"
#include "PrintMan/ui/DesignForm.h"
#include "PrintMan/ui/PrintManUi.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "doc/model/ObjManager.h"
#include "tables/ui/TablesUi.h"
#include "testsupport/TestFolders.h"

int main(int argc, char** argv) {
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
  RegSysIni().WriteBoolean("System", "ShowHightReportBtn", true);
  InstallTablesUi(Bindings());
  InstallPrintManUi(Bindings());
  RegisterPrintManPages(GlobalObjManager());
  RegisterPrintManServices(WindsorContainer());
  const std::string reports = folders.Root.Path() + "/reports";
  Bindings().Bind<BReportCfgFolder>([reports](int32_t) { return reports; });

  printman::TUserDefReport t(nullptr);
  userdef_fixture::Build(t);
  t.TemplateSource = userdef_fixture::kData;
  t.Title = "分部分项工程量清单";
  t.RowRpt(4)->DataSourceLabel = "清单";
  t.RowRpt(5)->DataSourceLabel = "子目";
  t.RowRpt(6)->DataSourceLabel = "工程";
  t.RangeDefs.Range(0)->DataSourceLabel = "工程/部位";
  for (int c = 1; c <= t.GetColCount(); ++c) t.StoreColSize(c, 110);
  const std::string file = folders.Root.Path() + "/清单.pRpt";
  t.SaveReportToFile(file);

  TDesignForm form;
  form.Open(file, 0, nullptr);
  form.resize(1250, 650);
  form.show();
  if (!shot.empty())
    QTimer::singleShot(after, &form, [&] {
      QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(shot));
      form.Table()->SetChanged(false);
      form.close();
    });
  form.exec();
  return 0;
}
