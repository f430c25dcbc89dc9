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

class WriteFailure : public ::testing::TestWithParam<const char*> {};

TEST_P(WriteFailure, LeavesNoFileKeepsTheOldOneAndTheObjectUsable) {
  const std::string ext = GetParam();
  TempFolder dir, state;
  ScopedEnv env("XDG_STATE_HOME", state.Path());
  TExcelBook book;
  for (int r = 1; r <= 3000; ++r) book.PutStr(r, 1, "text number " + std::to_string(r * 7919));

  // no such folder; a file in place of a folder; no file name: the caller finds the system's
  // reason in errno, 0 when the failure was not the system's
  const std::pair<std::string, int> cases[] = {
      {dir / ("missing/x" + ext), ENOENT}, {dir / ("file.txt/x" + ext), ENOTDIR}, {std::string(), 0}};
  for (const auto& [name, reason] : cases) {
    std::ofstream(dir / "file.txt") << "plain";
    TExcelBook other;
    other.PutStr(1, 1, "x");
    other.SetFileName(name);
    errno = EINVAL;
    EXPECT_EQ(other.Close(), -1) << name;
    EXPECT_EQ(errno, reason) << name;
  }
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"file.txt"});
  EXPECT_NE(LogText().find("The workbook has no file name"), std::string::npos);

  // a disk that fills up half-way: the old file stays as it was, nothing else is left
  const std::string target = dir / ("keep" + ext);
  std::ofstream(target) << "old content";
  book.SetFileName(target);
  int32_t ret;
  int reason = 0;
  {
    testing_support::FileSizeLimit limit(4096);
    ret = book.Close();
    reason = errno;
  }
  EXPECT_EQ(ret, -1);
  EXPECT_EQ(reason, EFBIG) << std::strerror(reason);
  EXPECT_EQ(ReadFile(target), "old content");
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"file.txt", "keep" + ext}));
  EXPECT_NE(LogText().find("Cannot write the file \"" + target + "\""), std::string::npos) << LogText();

  // and the object stays usable
  EXPECT_EQ(book.Close(), 0);
  EXPECT_NE(ReadFile(target), "old content");
}

// The room runs out anywhere in the file, up to its last byte, where the libraries write what
// they held back (a zip package's directory, the compound file's tables): the save is reported
// as failed with the system's reason, and the file it would have replaced stays as it was.
TEST_P(WriteFailure, RoomEndingAnywhereIsReportedAndKeepsTheOldFile) {
  const std::string ext = GetParam();
  TempFolder dir, state;
  ScopedEnv env("XDG_STATE_HOME", state.Path());
  TExcelBook book;
  for (int r = 1; r <= 3000; ++r) book.PutStr(r, 1, "text number " + std::to_string(r * 7919));
  const std::string whole = dir / ("whole" + ext);
  book.SetFileName(whole);
  ASSERT_EQ(book.Close(), 0);
  const size_t size = ReadFile(whole).size();
  ASSERT_GT(size, 8192u);
  const std::string target = dir / ("keep" + ext);
  for (size_t limit : {size / 4, size / 2, size * 3 / 4, size - 1}) {
    SCOPED_TRACE(limit);
    std::ofstream(target) << "old content";
    book.SetFileName(target);
    int32_t ret;
    int reason = 0;
    {
      testing_support::FileSizeLimit full(limit);
      ret = book.Close();
      reason = errno;
    }
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(reason, EFBIG) << std::strerror(reason);
    EXPECT_EQ(ReadFile(target), "old content");
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"keep" + ext, "whole" + ext}));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, WriteFailure, ::testing::Values(".xlsx", ".xls"),
                         [](const auto& info) { return std::string(info.param + 1); });
