// Writes the three standard bid documents of a blank project as ".MBDX" templates:
//   make_bid_templates [folder]
// The folder defaults to the source tree's share folder, where the committed templates live;
// a test checks that they equal what this program writes.
#include <cstdio>
#include <string>

#include "biddata/BidModule.h"
#include "biddata/load/BlankProject.h"
#include "startup/HeadlessStartup.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : LUMTREX_SHARE_DIR;
  RunStartup(HeadlessStartup());
  std::string error;
  const bool written = WriteBidDocTemplates(folder, &error);
  FinalizeBidDataModule();
  if (!written) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", folder.c_str());
  return 0;
}
