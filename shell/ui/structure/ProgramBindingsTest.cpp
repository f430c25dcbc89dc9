// LumtrexPrinter's real start-up (offscreen, shipped data only): the program's start-up list and
// the program body that makes the main window leave every slot the program reads bound and
// every service it asks the container for registered, but for the seams below. A failure names
// the slot or service.
#include <gtest/gtest.h>

#include <QApplication>

#include "base/core/settings/SysIni.h"
#include "shell/ui/MainFormView.h"
#include "shell/ui/ProgramStartup.h"
#include "testsupport/StartupServiceCheck.h"
#include "testsupport/TestFolders.h"

namespace {

using testing_support::TSeams;

// What the running program leaves unbound on purpose.
const TSeams kSeams = {
    {"BackupClock", "backups compare dates with the real clock (the default); tests set the date"},
    {"BatchDeviceFactory", "the batch print writes through the print engine's devices (the default); tests record"},
    {"BidMainWindowHook", "the main window takes no notice of the bid tables' current-cell message"},
    {"DefaultPageClass", "a new empty document starts without a page"},
    {"HelpHandler", "no help file is installed, so the help buttons stay disabled"},
    {"HostProjectLinks", "macro hosts reach projects through their own links (the default); tests give stand-ins"},
    {"SaveStepProbe", "a test's probe into the steps of a save"},
    {"ShellOpen", "documents and programs open through the desktop's opener (the default); tests record"},
    {"WorkingSetProbe", "the memory limits read /proc (the default); tests give sizes"},
    {"IUsefPrintDefManager", "print definitions are read from the system and user folders, not from a "
                             "definition manager"},
};

TEST(ProgramBindings, LumtrexPrinterBindsEverySlotItReads) {
  testing_support::TempUserFolders user;
  static int argc = 1;
  static char name[] = "LumtrexPrinter";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  // A user who turned the tip of the day off: no modal dialog while the window is made.
  TRegSysIni().WriteBoolean("Tips", "Show", false);
  std::unique_ptr<TMainFormView> window = StartProgram();
  ASSERT_NE(window, nullptr);
  std::vector<testing_support::TAskedThing> things = testing_support::AskedSlotsOf(Bindings());
  for (testing_support::TAskedThing& t : testing_support::AskedServicesOf(WindsorContainer())) things.push_back(t);
  for (const std::string& hole : testing_support::StartupHoles(things, kSeams)) ADD_FAILURE() << hole;
  ReleaseProgramWindow(std::move(window));
}

}  // namespace
