// libTabulex's start-up, run when the loading program attaches it, leaves every slot the library
// reads bound, but for the seams below (the library has no service container). The test links
// the library's own object files, as libTabulex.so holds them, and nothing of the other
// deliverables. A failure names the slot.
#include <gtest/gtest.h>

#include "platform/com/ComServer.h"
#include "testsupport/StartupCheck.h"

extern "C" void ComServerAttach(const TComHostServices* host);

namespace {

using testing_support::TSeams;

// What the running library leaves unbound on purpose.
const TSeams kSeams = {
};

TEST(LibraryBindings, TabulexBindsEverySlotItReads) {
  ComServerAttach(nullptr);
  for (const std::string& hole : testing_support::StartupHoles(testing_support::AskedSlotsOf(Bindings()), kSeams))
    ADD_FAILURE() << hole;
}

}  // namespace
