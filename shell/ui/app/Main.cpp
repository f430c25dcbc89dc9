// LumtrexPrinter: starts every module, shows the main window and opens the bid file named on
// the command line as if it had been chosen in the open dialog.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <exception>

#include "base/ui/AppLocale.h"
#include "base/ui/SafeApplication.h"
#include "platform/process/Bindings.h"
#include "platform/process/ProcessRelease.h"
#include "shell/ZivFilerApp.h"
#include "shell/ui/MainFormView.h"
#include "shell/ui/ProgramStartup.h"
#include "shell/ui/SmallForms.h"

int main(int argc, char** argv) {
  // Every event handler runs inside the application's safe dispatch: what escapes one is shown
  // in the error box, and the window stays.
  TSafeApplication app(argc, argv);
  // Qt's own texts (the start-up error box's button among them) in the program's language.
  SetProgramLocale();
  QApplication::setApplicationName("LumtrexPrinter");
  QApplication::setApplicationVersion(QString::fromStdString(BuildVersionText()));
  QApplication::setDesktopFileName("lumtrexprinter");
  QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kAppTitle));
  // A file named on the command line, made absolute before the start-up moves the working
  // folder to the program's folder.
  const QStringList args = QApplication::arguments();
  const std::string file = args.size() > 1 ? QFileInfo(args.at(1)).absoluteFilePath().toStdString() : std::string();
  std::unique_ptr<TMainFormView> mainForm;
  try {
    mainForm = StartProgram();
  } catch (const std::exception& e) {
    // A start-up that fails (an unreadable setting, say) is told to the user, not left to abort.
    QMessageBox::critical(nullptr, QString::fromUtf8("错误"),
                          QString::fromUtf8("程序启动失败: ") + QString::fromStdString(e.what()));
    return 1;
  }
  if (!mainForm) return 1;
  if (!file.empty()) {
    TMainFormView* window = mainForm.get();
    QTimer::singleShot(0, window, [window, file] { window->ConfirmOpenFile(file); });
  }
  const int result = app.exec();
  ReleaseProgramWindow(std::move(mainForm));
  platform::ReleaseProcessObjects();
  return result;
}
