// Writes the three standard bid documents of a blank project as ".MBDX" templates:
//   make_bid_templates FOLDER
// The committed templates live in the source tree's share/ folder; the program writes there only
// when that folder is named. A test checks that they equal what this program writes.
#include <cstdio>
#include <string>
#include <string_view>

#include "biddata/BidModule.h"
#include "biddata/load/BlankProject.h"
#include "startup/HeadlessStartup.h"

namespace {

constexpr const char* kUsage =
    "usage: make_bid_templates FOLDER\n"
    "writes 工程总项目.MBDX, 单项工程.MBDX and 单位工程.MBDX of a blank project into FOLDER\n"
    "(the committed ones are in " LUMTREX_SHARE_DIR ")\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') {
    if (argc == 2) std::fprintf(stderr, "make_bid_templates: unknown option '%s'\n", argv[1]);
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string folder = argv[1];
  RunStartup(HeadlessStartup());
  std::string error;
  const bool written = WriteBidDocTemplates(folder, &error);
  FinalizeBidDataModule();
  if (!written) {
    std::fprintf(stderr, "make_bid_templates: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", folder.c_str());
  return 0;
}
