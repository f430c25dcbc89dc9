// Feeds arbitrary bytes, as a ".ZWQX" file, to the reader of the outer archive that the open
// path unpacks first: the bid file «招标控制价.ZWQ» it holds is copied into a fresh folder and
// must arrive there byte for byte as the archive reader reads the entry. Any outcome but a clean
// result or a raised exception of the reader is a finding.
// With LUMTREX_FUZZ_WRITE_SEEDS=<folder> in the environment the program writes its seed inputs
// (archives written by the zip writer around the fixture's bid file) into that folder and ends.
//   build/biddata/zwqx_archive_fuzz biddata/fuzz/zwqx_archive_seeds
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "biddata/tests/BidFixture.h"
#include "biddata/load/BidArchive.h"
#include "platform/files/ZipArchive.h"
#include "testsupport/FuzzScratch.h"
#include "testsupport/FuzzSeeds.h"

namespace {

namespace fs = std::filesystem;

void WriteArchive(const std::string& path, int level, bool withEntry) {
  platform::ZipArchive zip(path, platform::ZipOpenMode::Create);
  zip.SetCompressionLevel(level);
  if (withEntry) zip.Add(kZwqxEntry, bid_fixture::BuildBidFile());
  zip.Add("说明.txt", "招标控制价");
  zip.Commit();
}

void WriteSeeds(const std::string& folder) {
  WriteArchive(folder + "/deflated.ZWQX", -1, true);
  WriteArchive(folder + "/stored.ZWQX", 0, true);
  WriteArchive(folder + "/no-bid-file.ZWQX", -1, false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testing_support::TFuzzScratchFolder scratch("zwqx-fuzz");
  static const std::string folder = scratch.Path() + "/";
  const std::string input = folder + "fuzz.ZWQX";
  testing_support::WriteFuzzFile(input, data, size);
  std::string unpacked;
  try {
    unpacked = UnpackBidArchive(input, folder);
  } catch (const std::exception&) {
  }
  if (!unpacked.empty() && unpacked != input) {
    platform::ZipArchive zip(input, platform::ZipOpenMode::ReadOnly);
    if (testing_support::ReadFuzzFile(unpacked) != zip.Read(*zip.Find(kZwqxEntry))) std::abort();
  }
  std::error_code ec;
  fs::remove_all(folder + "tmp", ec);
  return 0;
}
