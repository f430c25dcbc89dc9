// LumtrexPrinter: starts every module, shows the main window and opens the bid file named on
// the command line as if it had been chosen in the open dialog.
#include <QApplication>
#include <QTimer>

#include "base/core/settings/SysIni.h"
#include "doc/MainFormIntf.h"
#include "platform/Bindings.h"
#include "shell/ShellModule.h"
#include "shell/ZivFilerApp.h"
#include "shell/ui/MainFormView.h"
#include "shell/ui/MyMainFormIntf.h"
#include "shell/ui/ProgramStartup.h"
#include "shell/ui/SmallForms.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("LumtrexPrinter");
  QApplication::setApplicationVersion(QString::fromStdString(BuildVersionText()));
  QApplication::setDesktopFileName("lumtrexprinter");
  QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kAppTitle));
  TBindings& bindings = Bindings();
  RunStartup(ProgramStartup(), bindings);

  // The program body.
  RegisterZivFilerMacroHost(bindings);
  if (!StartupValues().HasTitle) QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kAppTitle));
  TMainFormView mainForm;
  bindings.Bind<BMainFormIntf>(&mainForm.MainFormObject());
  if (mainForm.RunLibFailed()) {
    bindings.Unbind<BMainFormIntf>();
    return 1;
  }
  TTipState& tips = StartupValues().Tips;
  ShowTip(tips, &mainForm);
  WriteTips(tips, RegSysIni());
  mainForm.show();

  const QStringList args = QApplication::arguments();
  if (args.size() > 1) {
    const std::string file = args.at(1).toStdString();
    QTimer::singleShot(0, &mainForm, [&mainForm, file] { mainForm.ConfirmOpenFile(file); });
  }
  const int result = app.exec();
  bindings.Unbind<BMainFormIntf>();
  return result;
}
