// The zip package: parts given whole or produced piece by piece while the archive is written,
// read back by python3's zipfile; a producer that fails fails the package with its message.
#include "sheetserver/xlsx/ZipPackage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "sheetserver/book/SheetTypes.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/TestFolders.h"

using namespace sheetserver;
using testing_support::TempFolder;

namespace {

// Lines "line <n>" up to `lines`, a few per piece; raises instead of the piece after `failAt`.
class TLines : public TPartProducer {
public:
  TLines(int lines, int failAt) : FLines(lines), FFailAt(failAt) {}
  bool Produce(std::string& out) override {
    if (FNext >= FFailAt) throw std::runtime_error("no more cells");
    for (int i = 0; i < 7 && FNext < FLines; ++i) out += "line " + std::to_string(FNext++) + "\n";
    return FNext < FLines;
  }

private:
  int FLines, FFailAt, FNext = 0;
};

// A part within the limit is deflated whole before the archive is written; past it, libzip
// compresses it while it is produced. Both read back alike, deflated.
TEST(ZipPackage, ProducedPartsAreWrittenWholeAndReadBack) {
  for (size_t limit : {TZipPackage::kWholePartLimit, size_t(1000)}) {
    SCOPED_TRACE(limit);
    TempFolder dir;
    const std::string file = dir / "parts.zip";
    TZipPackage package(file, limit);
    package.AddPart("given.txt", std::string("given"));
    package.AddPart("produced.txt", std::make_unique<TLines>(50000, 1 << 30));
    package.AddPart("empty.txt", std::make_unique<TLines>(0, 1 << 30));
    package.Commit();

    std::string out;
    const char* script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "p = z.read('produced.txt').decode().splitlines()\n"
        "i = z.getinfo('produced.txt')\n"
        "print(z.read('given.txt').decode(), len(p), p[0], p[-1], i.compress_type, i.compress_size < i.file_size // 4,\n"
        "      repr(z.read('empty.txt')))\n";
    ASSERT_EQ(testing_support::RunPython(script, {file}, out), 0) << out;
    EXPECT_EQ(out, "given 50000 line 0 line 49999 8 True b''\n");
  }
}

// Whether the producer fails while the part is made whole or while libzip streams it.
TEST(ZipPackage, AProducerThatRaisesFailsTheCommitWithItsMessageAndLeavesNoFile) {
  for (size_t limit : {TZipPackage::kWholePartLimit, size_t(1000)}) {
    SCOPED_TRACE(limit);
    TempFolder dir;
    const std::string file = dir / "failed.zip";
    TZipPackage package(file, limit);
    package.AddPart("given.txt", std::string("given"));
    package.AddPart("produced.txt", std::make_unique<TLines>(50000, 20000));
    try {
      package.Commit();
      FAIL() << "the commit succeeded";
    } catch (const ESheetError& e) {
      EXPECT_NE(std::string(e.what()).find("no more cells"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

}  // namespace
