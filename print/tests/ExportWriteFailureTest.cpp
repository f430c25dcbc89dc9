// An export that the file system refuses says which file and, after the system's own words for
// it, why: a read-only folder, a folder that is not there, a disk that fills up half-way (a
// limit on the size of the files the process may write, and a small file system of a child
// process's own that is really full), for the PDF file and both workbook
// formats. Nothing is left in the folder, and what earlier saves killed half-way left there is
// cleaned up first.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/com/ComRegistry.h"
#include "platform/files/AtomicFile.h"
#include "platform/objects/Guid.h"
#include "print/devices/ExcelServer.h"
#include "print/devices/PdfDevice.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/GuiApp.h"
#include "testsupport/TestFolders.h"

namespace export_write_failure_test {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Writes `file` of the kind its extension names, with enough in it to pass a few kilobytes; the
// message of what it raised, or "" when it was written.
std::string Export(const std::string& file) {
  try {
    if (fs::path(file).extension() == ".pdf") {
      ComPtr<TPdfEmfDevice> device(new TPdfEmfDevice(file));
      for (int p = 1; p <= 20; ++p) {
        if (p > 1) device->NewPage();
        device->SetFont("", 0, -100);
        device->TextOut(300, 300, "分部分项工程和单价措施项目清单与计价表 第" + std::to_string(p) + "页");
      }
      device->Finish();
    } else {
      ComPtr<IExcelFile> xls = excel_server::CreateExcelFile(kNoTabulexClass);
      for (int32_t r = 1; r <= 2000; ++r)
        excel_server::Check(xls->PutStr(r, 1, "010101001001 平整场地 " + std::to_string(r * 7919), VARIANT_FALSE, 0, 0));
      excel_server::Save(*xls, file);
    }
    return "";
  } catch (const Exception& e) {
    return e.what();
  }
}

// Runs `exportFile` on a disk that is really full: in a child process, a small file system
// (tmpfs) of `bytes` bytes of the child's own is mounted over the file's folder, in a mount
// namespace of a user namespace (which needs no privilege where the kernel allows them), and
// `old` (when not empty) written as the file an earlier export left. Returns the message and,
// after a line feed, the names left in the folder, then with `old` whether the file is still
// that; "-" when there are no such namespaces here.
std::string ExportOnASmallDisk(const std::string& file, size_t bytes = 16 * 1024, const std::string& old = {},
                               const std::function<std::string(const std::string&)>& exportFile = Export) {
  const std::string folder = fs::path(file).parent_path().string();
  int fds[2];
  if (::pipe(fds) != 0) return "pipe: " + std::string(std::strerror(errno));
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    auto answer = [&](const std::string& text) {
      (void)!::write(fds[1], text.data(), text.size());
      ::_exit(0);
    };
    auto writeFile = [](const char* path, const std::string& text) {
      const int fd = ::open(path, O_WRONLY);
      const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      if (fd >= 0) ::close(fd);
      return ok;
    };
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) answer("-");
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) != 0)
      answer("-");
    if (!old.empty()) testing_support::WriteTextFile(file, old);
    std::string result = exportFile(file) + "\n";
    for (const std::string& name : Names(folder)) result += name + " ";
    if (!old.empty()) result += testing_support::ReadTextFile(file) == old ? "\nthe old file kept" : "\nthe old file changed";
    answer(result);
  }
  ::close(fds[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return result;
}

class ExportWriteFailure : public ::testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    EnsureGuiApp();
    ASSERT_TRUE(platform::com::WriteClassRegistration(
        platform::com::UserRegistrationFile(),
        {*platform::StringToGuid(kExcelFileClsid), kExcelFileProgID, TABULEX_LIBRARY_PATH}));
  }
  // The failure text of the target: the specified words, then the system's reason.
  std::string Expected(const std::string& file, const char* reason) const {
    const std::string words = std::string(GetParam()) == ".pdf" ? "无法写入PDF文件：" + file : ExcelSaveFailed(file);
    return words + "（" + reason + "）";
  }
  testing_support::TempUserFolders User;
  testing_support::TempFolder Dir;
};

TEST_P(ExportWriteFailure, SaysTheSystemsReasonAndLeavesNothing) {
  const std::string ext = GetParam();
  const struct {
    const char* Name;
    std::string Folder;
    const char* Reason;
    std::function<std::string(const std::string&)> Run;
  } cases[] = {
      {"read-only folder", Dir / "locked", "权限不够",
       [](const std::string& file) {
         testing_support::ReadOnlyFolder locked(fs::path(file).parent_path().string());
         return Export(file);
       }},
      {"no folder", Dir / "missing", "没有那个文件或目录", [](const std::string& file) { return Export(file); }},
      {"full disk", Dir / "full", "文件过大",
       [](const std::string& file) {
         testing_support::FileSizeLimit full(4096);
         return Export(file);
       }},
      {"small disk", Dir / "small", "设备上没有空间", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (std::string(c.Name) == "small disk") {
      fs::create_directories(c.Folder);
      const std::string file = c.Folder + "/报表" + ext;
      const std::string result = ExportOnASmallDisk(file);
      if (result == "-") {
        std::printf("small disk: no user namespace here, case skipped\n");
        continue;
      }
      EXPECT_EQ(result, Expected(file, c.Reason) + "\n") << "the message, then nothing left";
      continue;
    }
    if (std::string(c.Name) != "no folder") fs::create_directories(c.Folder);
    const std::string file = c.Folder + "/报表" + ext;
    const std::string message = c.Run(file);
    EXPECT_EQ(message, Expected(file, c.Reason));
    EXPECT_EQ(Names(c.Folder), std::vector<std::string>{}) << "nothing left";
  }
}

// A save killed half-way left its files beside the target under the process's number; the next
// save into the folder removes them, and keeps what a running process is writing.
TEST_P(ExportWriteFailure, TheNextSaveRemovesWhatAKilledOneLeft) {
  const std::string ext = GetParam();
  const std::string gone = "99999999", live = std::to_string(::getppid());
  const std::vector<std::string> left = {"报表" + ext + ".~" + gone + "_0", "报表.~" + gone + "_1" + ext,
                                         "报表.~" + gone + "_1" + ext + ".Zq83Lm", "其他.~" + gone + "_7.xls.a1b2c3"};
  const std::vector<std::string> kept = {"报表" + ext + ".~" + live + "_0", "报表.~" + live + "_2" + ext + ".x9y8z7"};
  for (const auto& name : left) testing_support::WriteTextFile(Dir / name, "partial");
  for (const auto& name : kept) testing_support::WriteTextFile(Dir / name, "being written");
  const std::string file = Dir / ("报表" + ext);
  EXPECT_EQ(Export(file), "");
  std::vector<std::string> expected = kept;
  expected.push_back("报表" + ext);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(Dir.Path()), expected);
}

// A PDF of 40 pages with an outline item for each page, titled as a batch titles its reports;
// the message of what it raised, or "" when it was written.
std::string ExportWithOutline(const std::string& file) {
  try {
    ComPtr<TPdfEmfDevice> device(new TPdfEmfDevice(file));
    for (int p = 1; p <= 40; ++p) {
      if (p > 1) device->NewPage();
      device->SetFont("", 0, -100);
      device->TextOut(300, 300, "分部分项工程和单价措施项目清单与计价表 第" + std::to_string(p) + "页");
      device->AddOutline("分部分项工程和单价措施项目清单与计价表【1#实训楼－建筑与装饰工程】第" + std::to_string(p) + "页", p);
    }
    device->Finish();
    return "";
  } catch (const Exception& e) {
    return e.what();
  }
}

class PdfOutOfRoomAfterDrawing : public ::testing::Test {
protected:
  void SetUp() override { EnsureGuiApp(); }
  testing_support::TempUserFolders User;
  testing_support::TempFolder Dir;
};

// The disk fills up once the pages are drawn, while the outline and document information are
// appended to the drawn file: the export fails with the system's reason and the PDF an earlier
// export left stays as it was. The room runs out one byte before the finished file's end (a
// limit on the size of the files the process may write), and on a small file system holding the
// earlier PDF with room for the drawn pages (the finished file up to its first end mark) and one
// file system page more, less than the appended part needs.
TEST_F(PdfOutOfRoomAfterDrawing, FailsWithTheSystemsReasonAndKeepsTheOldFile) {
  const std::string file = Dir / "报表.pdf";
  ASSERT_EQ(ExportWithOutline(file), "");
  const std::string old = testing_support::ReadTextFile(file);
  ASSERT_GT(old.size(), 8192u);
  {
    testing_support::FileSizeLimit full(old.size() - 1);
    EXPECT_EQ(ExportWithOutline(file), WithSystemReason("无法写入PDF文件：" + file, EFBIG));
  }
  EXPECT_TRUE(testing_support::ReadTextFile(file) == old) << "the earlier PDF stays as it was";
  EXPECT_EQ(Names(Dir.Path()), std::vector<std::string>{"报表.pdf"}) << "nothing else left";

  const size_t drawn = old.find("%%EOF") + 6;
  constexpr size_t kPage = 4096;
  auto pages = [](size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; };
  ASSERT_GT(old.size(), drawn + 2 * kPage) << "the appended part needs more than the room left";
  const std::string small = Dir / "small";
  fs::create_directories(small);
  const std::string result =
      ExportOnASmallDisk(small + "/报表.pdf", pages(old.size()) + pages(drawn) + kPage, old, ExportWithOutline);
  if (result == "-") GTEST_SKIP() << "small disk: no user namespace here";
  EXPECT_EQ(result, WithSystemReason("无法写入PDF文件：" + small + "/报表.pdf", ENOSPC) + "\n报表.pdf \nthe old file kept");
}

INSTANTIATE_TEST_SUITE_P(Targets, ExportWriteFailure, ::testing::Values(".pdf", ".xls", ".xlsx"),
                         [](const auto& info) { return std::string(info.param + 1); });

}  // namespace export_write_failure_test
