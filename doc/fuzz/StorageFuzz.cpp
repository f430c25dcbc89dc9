// Feeds arbitrary bytes, as a file, to the zip archive reader and to both local container
// kinds opened read-only: every element and the summary are read. A clean run raises only
// the system's own exceptions; crashes, hangs, leaks and overruns are findings. Among the seeds
// is a compound file with a damaged directory (libgsf's own leak there is suppressed, see
// FuzzLibgsfLeak.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "doc/storage/StructStorage.h"
#include "doc/storage/ZipStorage.h"
#include "platform/files/ZipArchive.h"
#include "testsupport/FuzzLibgsfLeak.h"
#include "testsupport/FuzzScratch.h"

namespace {

constexpr uint64_t kCap = 4 << 20;

const std::string& InputPath() {
  static testing_support::TFuzzScratchFolder folder("storage-fuzz");
  static const std::string path = folder.Path() + "/input.bin";
  return path;
}

void ReadContainer(IStorageFile& c) {
  std::vector<std::string> names;
  c.EnumElements(names);
  for (const auto& name : names) {
    try {
      auto stream = c.OpenStream(name, kOpenRead);
      (void)stream->Size();
    } catch (const std::exception&) {
    }
  }
  TSummerInfo info;
  try {
    ReadSummaryInfo(c, info);
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testing_support::WriteFuzzFile(InputPath(), data, size);
  try {
    platform::ZipArchive zip(InputPath(), platform::ZipOpenMode::ReadOnly);
    for (size_t i = 0; i < zip.Count(); ++i) {
      try {
        zip.Read(i, [](const char*, size_t) {}, kCap);
        (void)platform::ZipArchive::SafeExtractPath("/x", zip.Name(i));
      } catch (const std::exception&) {
      }
    }
  } catch (const std::exception&) {
  }
  try {
    TZipStorageFile c;
    c.Open(InputPath(), kOpenRead);
    ReadContainer(c);
  } catch (const std::exception&) {
  }
  try {
    TStorageFile c;
    if (TStorageFile::IsStorageFile(InputPath())) {
      c.Open(InputPath(), kOpenRead);
      ReadContainer(c);
    }
  } catch (const std::exception&) {
  }
  return 0;
}
