// Saving that fails, in both file formats: no folder, a file in its place, no file name, a
// disk that fills up half-way. Nothing is left behind, an existing file keeps its content, the
// failure is logged, and the object stays usable.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "sheetserver/ExcelBook.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/TestFolders.h"
#include "WrittenFiles.h"

using namespace sheetserver;
using sheetserver_test::FilesIn;
using sheetserver_test::LogText;
using sheetserver_test::ReadFile;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

// A workbook of 3000 texts in the format of the parameter, with the log in a folder of the test's
// own.
class WriteFailure : public ::testing::TestWithParam<const char*> {
protected:
  WriteFailure() {
    for (int r = 1; r <= 3000; ++r) Book.PutStr(r, 1, "text number " + std::to_string(r * 7919));
  }
  const std::string Ext = GetParam();
  TempFolder Dir, State;
  ScopedEnv Env{"XDG_STATE_HOME", State.Path()};
  TExcelBook Book;
};

TEST_P(WriteFailure, LeavesNoFileKeepsTheOldOneAndTheObjectUsable) {
  // no such folder; a file in place of a folder; no file name: the caller finds the system's
  // reason in errno, 0 when the failure was not the system's
  const std::pair<std::string, int> cases[] = {
      {Dir / ("missing/x" + Ext), ENOENT}, {Dir / ("file.txt/x" + Ext), ENOTDIR}, {std::string(), 0}};
  for (const auto& [name, reason] : cases) {
    std::ofstream(Dir / "file.txt") << "plain";
    TExcelBook other;
    other.PutStr(1, 1, "x");
    other.SetFileName(name);
    errno = EINVAL;
    EXPECT_EQ(other.Close(), -1) << name;
    EXPECT_EQ(errno, reason) << name;
  }
  EXPECT_EQ(FilesIn(Dir.Path()), std::vector<std::string>{"file.txt"});
  EXPECT_NE(LogText().find("The workbook has no file name"), std::string::npos);

  // a disk that fills up half-way: the old file stays as it was, nothing else is left
  const std::string target = Dir / ("keep" + Ext);
  std::ofstream(target) << "old content";
  Book.SetFileName(target);
  int32_t ret;
  int reason = 0;
  {
    testing_support::FileSizeLimit limit(4096);
    ret = Book.Close();
    reason = errno;
  }
  EXPECT_EQ(ret, -1);
  EXPECT_EQ(reason, EFBIG) << std::strerror(reason);
  EXPECT_EQ(ReadFile(target), "old content");
  EXPECT_EQ(FilesIn(Dir.Path()), (std::vector<std::string>{"file.txt", "keep" + Ext}));
  EXPECT_NE(LogText().find("Cannot write the file \"" + target + "\""), std::string::npos) << LogText();

  // and the object stays usable
  EXPECT_EQ(Book.Close(), 0);
  EXPECT_NE(ReadFile(target), "old content");
}

// The room runs out anywhere in the file, up to its last byte, where the libraries write what
// they held back (a zip package's directory, the compound file's tables): the save is reported
// as failed with the system's reason, and the file it would have replaced stays as it was.
TEST_P(WriteFailure, RoomEndingAnywhereIsReportedAndKeepsTheOldFile) {
  const std::string whole = Dir / ("whole" + Ext);
  Book.SetFileName(whole);
  ASSERT_EQ(Book.Close(), 0);
  const size_t size = ReadFile(whole).size();
  ASSERT_GT(size, 8192u);
  const std::string target = Dir / ("keep" + Ext);
  for (size_t limit : {size / 4, size / 2, size * 3 / 4, size - 1}) {
    SCOPED_TRACE(limit);
    std::ofstream(target) << "old content";
    Book.SetFileName(target);
    int32_t ret;
    int reason = 0;
    {
      testing_support::FileSizeLimit full(limit);
      ret = Book.Close();
      reason = errno;
    }
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(reason, EFBIG) << std::strerror(reason);
    EXPECT_EQ(ReadFile(target), "old content");
    EXPECT_EQ(FilesIn(Dir.Path()), (std::vector<std::string>{"keep" + Ext, "whole" + Ext}));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, WriteFailure, ::testing::Values(".xlsx", ".xls"),
                         [](const auto& info) { return std::string(info.param + 1); });
