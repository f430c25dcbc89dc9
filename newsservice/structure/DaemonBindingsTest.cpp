// VqNewsMgrSvr's real start-up list, and its service module made as the daemon makes it, leave
// every slot the daemon reads bound and every service it asks the container for registered, but
// for the seams below. A failure names the slot or service.
#include <gtest/gtest.h>

#include "newsservice/VqNewsMgrSvrProgram.h"
#include "newsservice/VqNewsSvrfrmMain.h"
#include "testsupport/StartupServiceCheck.h"
#include "testsupport/TestFolders.h"

namespace {

using testing_support::TSeams;

// What the running daemon leaves unbound on purpose.
const TSeams kSeams = {
    {"WorkingSetProbe", "the memory limits read /proc (the default); tests give sizes"},
    {"SettingsUnsavedNotice", "no window to show it in: the fault log says a settings file cannot be written"},
};

TEST(DaemonBindings, VqNewsMgrSvrBindsEverySlotItReads) {
  testing_support::TempUserFolders user;
  RunStartup(VqNewsStartup(), Bindings());
  TVqNewsSvrfrmMain module;
  module.ServiceCreate();
  std::vector<testing_support::TAskedThing> things = testing_support::AskedSlotsOf(Bindings());
  for (testing_support::TAskedThing& t : testing_support::AskedServicesOf(WindsorContainer())) things.push_back(t);
  for (const std::string& hole : testing_support::StartupHoles(things, kSeams)) ADD_FAILURE() << hole;
  module.ServiceDestroy();
}

}  // namespace
