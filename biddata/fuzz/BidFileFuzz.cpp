// Fuzz entry: the bytes are a bid archive, run through the pre-check and the loader (with the
// fixture's dictionary and templates, over stand-in tables). Every input must end in a clean
// result or a clean exception.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "biddata/tests/BidFixture.h"
#include "biddata/tests/FakeBidTables.h"
#include "biddata/load/BidCheck.h"
#include "biddata/load/BidLoader.h"
#include "testsupport/FuzzScratch.h"
#include "startup/HeadlessStartup.h"

namespace {

struct TSetup {
  testing_support::TFuzzScratchFolder Scratch{"bid-fuzz"};
  std::string Folder = Scratch.Path();
  bid_fixture::TInstalledSystem Installed{Folder};
  std::string Bid = Folder + "/fuzz.ZWQ";
  // The start-up runs once the fixture's system folder is in place.
  TSetup() { RunStartup(HeadlessStartup()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSetup setup;
  bid_fixture::WriteFile(setup.Bid, std::string(reinterpret_cast<const char*>(data), size));
  // The pre-check, then the load with what it left (an archive and "Project" it kept), and a
  // load on its own, which opens and parses the file itself.
  TBidLoadContext context = setup.Installed.Context(setup.Bid);
  try {
    CheckBidFile(context);
  } catch (const std::exception&) {
  }
  try {
    fake_bid::TSjDoc set;
    TBidLoader loader;
    loader.Load(context, set, false);
  } catch (const std::exception&) {
  }
  try {
    fake_bid::TSjDoc set;
    TBidLoader loader;
    loader.Load(setup.Installed.Context(setup.Bid), set, false);
  } catch (const std::exception&) {
  }
  return 0;
}
