// LumtrexPrinter: starts every module, shows the main window and opens the bid file named on
// the command line as if it had been chosen in the open dialog.
#include <QApplication>
#include <QTimer>

#include "platform/Bindings.h"
#include "shell/ZivFilerApp.h"
#include "shell/ui/MainFormView.h"
#include "shell/ui/ProgramStartup.h"
#include "shell/ui/SmallForms.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("LumtrexPrinter");
  QApplication::setApplicationVersion(QString::fromStdString(BuildVersionText()));
  QApplication::setDesktopFileName("lumtrexprinter");
  QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kAppTitle));
  RunStartup(ProgramStartup(), Bindings());

  std::unique_ptr<TMainFormView> mainForm = CreateProgramWindow();
  if (!mainForm) return 1;
  const QStringList args = QApplication::arguments();
  if (args.size() > 1) {
    const std::string file = args.at(1).toStdString();
    TMainFormView* window = mainForm.get();
    QTimer::singleShot(0, window, [window, file] { window->ConfirmOpenFile(file); });
  }
  const int result = app.exec();
  ReleaseProgramWindow(std::move(mainForm));
  return result;
}
