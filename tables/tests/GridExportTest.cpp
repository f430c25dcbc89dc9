#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "TestGridTable.h"
#include "base/core/streams/MemoryStreams.h"
#include "platform/text/CodePage.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/LevelRecordingLog.h"
#include "testsupport/TestFolders.h"

using testing_support::TempFolder;

namespace {

// While set, storing a file on the disk (fsync) fails with ENOSPC, as on a network file system
// that reports a full disk only when the file is stored.
std::atomic<bool> gridExportStoreFails{false};

}  // namespace

// Every sync of the test program passes here: the system's own unless the failure is asked for.
extern "C" int fsync(int fd) {
  if (gridExportStoreFails) {
    errno = ENOSPC;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

std::string ExportStreamBytes(TMemoryStream& s) { return std::string(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size())); }

// Two shown columns (the third hidden), two data rows, the first coloured.
void FillSample(TTestGridTable& t) {
  t.HideOrgField(2);
  t.SetFieldAlign(1, tdaRight);
  t.Head.Name = "造价<表>&一";
  t.Rows = 2;
  t.SetCell(1, 0, "a<b");
  t.SetCell(1, 1, " 12 ");
  t.SetCell(2, 0, "  ");
  t.SetCell(2, 1, "x&y>");
  t.SetCell(1, 2, "hidden");
  t.RowColors[1] = RGB(255, 192, 0);
}

TEST(GridExport, HtmlPageMatchesTheGoldenFileByteForByte) {
  TTestGridTable t(nullptr, 3);
  FillSample(t);
  TMemoryStream s;
  t.Contents2HTML(s);
  EXPECT_EQ(ExportStreamBytes(s), testing_support::ReadTextFile(TEST_DATA_DIR "/GridExport.html"));
}

TEST(GridExport, HtmlFileOpensAsGb2312TextAndFailuresAreReported) {
  TempFolder folder;
  TTestGridTable t(nullptr, 3);
  FillSample(t);
  ASSERT_TRUE(t.ExportToHTML(folder / "out.html"));
  const std::string text = platform::Cp936ToUtf8(testing_support::ReadTextFile(folder / "out.html"));
  EXPECT_NE(text.find("<title>造价&lt;表&gt;&amp;一[墨岚衡筹]</title>"), std::string::npos);

  ComPtr<TLevelRecordingLog> log(new TLevelRecordingLog());
  Bindings().Bind<BLogServer>(ComPtr<ILogServer>(log.Get()));
  EXPECT_FALSE(t.ExportToHTML(folder / "missing/out.html"));
  EXPECT_FALSE(t.ExportToCSV(folder / "missing/out.csv", ','));
  Bindings().Unbind<BLogServer>();
  ASSERT_EQ(log->Entries().size(), 2u);
  EXPECT_EQ(log->Entries()[0].Level, llError);
  EXPECT_NE(log->Entries()[0].Msg.find("missing/out.html"), std::string::npos);
}

std::vector<std::string> GridExportFolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A page script exports its table (the script function EXPORT, the way a user's script reaches
// the export) where the system refuses it: when the folder may not be written, when the disk
// fills up while the rows are written, and when the file is refused only as it is stored. The
// script is answered false, the log says which file and why in the program's words, the file
// the export would have replaced keeps its content and nothing else is left in the folder.
TEST(GridExport, AnExportTheSystemRefusesKeepsTheOldFileAndSaysWhy) {
  TTestGridTable t(nullptr, 2);
  t.Rows = 3000;
  for (int r = 1; r <= t.Rows; ++r) {
    t.SetCell(r, 0, "010101001" + std::to_string(r));
    t.SetCell(r, 1, "平整场地 第" + std::to_string(r) + "项");
  }
  t.SetMacroList({"FUNCTION SAVETABLE(F, K)", "RETURN EXPORT(F, K)"});
  ASSERT_TRUE(t.MacroLoaded()) << t.Macro().ErrorMessage();
  auto scriptExport = [&t](const std::string& file, const char* kind) {
    const Variant args[] = {Variant(file), Variant(std::string(kind))};
    Variant answer;
    EXPECT_TRUE(t.CallMacro("SAVETABLE", args, answer));
    return answer;
  };

  const struct {
    const char* Name;
    const char* Reason;
    std::function<Variant(const std::function<Variant()>&, const std::string& folder)> Run;
  } cases[] = {
      {"a folder the user may not write", "权限不够",
       [](const std::function<Variant()>& run, const std::string& folder) {
         testing_support::ReadOnlyFolder locked(folder);
         return run();
       }},
      {"the disk fills up while rows are written", "文件过大",
       [](const std::function<Variant()>& run, const std::string&) {
         testing_support::FileSizeLimit full(16384);
         return run();
       }},
      {"the file is refused as it is stored", "设备上没有空间",
       [](const std::function<Variant()>& run, const std::string&) {
         gridExportStoreFails = true;
         Variant answer = run();
         gridExportStoreFails = false;
         return answer;
       }},
  };
  for (const char* kind : {"HTML", "CSV"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind) + ": " + c.Name);
      TempFolder folder;
      const std::string file = folder / (std::string("清单.") + kind);
      testing_support::WriteTextFile(file, "old content");
      ComPtr<TLevelRecordingLog> log(new TLevelRecordingLog());
      Bindings().Bind<BLogServer>(ComPtr<ILogServer>(log.Get()));
      const Variant answer = c.Run([&] { return scriptExport(file, kind); }, folder.Path());
      Bindings().Unbind<BLogServer>();
      EXPECT_EQ(answer.VarType(), Variant(false).VarType());
      EXPECT_FALSE(answer.AsBoolean());
      ASSERT_EQ(log->Entries().size(), 1u);
      EXPECT_EQ(log->Entries()[0].Level, llError);
      EXPECT_EQ(log->Entries()[0].Msg, "无法写入文件 " + file + "（" + c.Reason + "）");
      EXPECT_EQ(testing_support::ReadTextFile(file), "old content");
      EXPECT_EQ(GridExportFolderNames(folder.Path()), std::vector<std::string>{"清单." + std::string(kind)});

      // The same export where the system allows it replaces the file.
      EXPECT_EQ(scriptExport(file, kind).AsString(), "0");
      const std::string text = platform::Cp936ToUtf8(testing_support::ReadTextFile(file));
      EXPECT_NE(text.find("平整场地 第3000项"), std::string::npos);
      EXPECT_EQ(GridExportFolderNames(folder.Path()), std::vector<std::string>{"清单." + std::string(kind)});
    }
  }
}

// An export killed half-way left its file beside the target under its process's number; the
// next export into the folder removes it, and keeps what a running process is writing.
TEST(GridExport, TheNextExportRemovesWhatAKilledOneLeft) {
  TempFolder folder;
  TTestGridTable t(nullptr, 2);
  t.Rows = 1;
  const std::string gone = folder / "清单.html.~99999999_0", running = folder / ("清单.csv.~" + std::to_string(::getppid()) + "_0");
  testing_support::WriteTextFile(gone, "<html>cut");
  testing_support::WriteTextFile(running, "being written");
  ASSERT_TRUE(t.ExportToHTML(folder / "清单.html"));
  EXPECT_EQ(GridExportFolderNames(folder.Path()),
            (std::vector<std::string>{"清单.csv.~" + std::to_string(::getppid()) + "_0", "清单.html"}));
}

TEST(GridExport, DelimitedTextQuotesOnlyCellsThatNeedIt) {
  TTestGridTable t(nullptr, 2);
  t.Rows = 1;
  t.SetCell(1, 0, "1");
  t.SetCell(1, 1, "2");
  TMemoryStream s;
  t.Contents2CSV(s, ',');
  EXPECT_EQ(ExportStreamBytes(s), platform::Utf8ToCp936("列0,列1,\r\n1,2,\r\n"));

  struct Case {
    const char* cell;
    char separator;
    const char* written;
  } cases[] = {
      {"a,b", ',', "\"a,b\","},          {"say \"hi\"", ',', "\"say \"\"hi\"\"\","},
      {"two\r\nlines", ',', "\"two\r\nlines\","}, {"tab\there", '\t', "\"tab\there\"\t"},
      {"a,b", '\t', "\"a,b\"\t"},        {" plain 文字 ", ',', " plain 文字 ,"},
      {"", ',', ","},
  };
  for (const Case& c : cases) {
    TTestGridTable one(nullptr, 1);
    one.Rows = 1;
    one.SetCell(1, 0, c.cell);
    TMemoryStream out;
    one.Contents2CSV(out, c.separator);
    const std::string title = platform::Utf8ToCp936(std::string("列0") + c.separator + "\r\n");
    EXPECT_EQ(ExportStreamBytes(out), title + platform::Utf8ToCp936(c.written) + "\r\n") << c.cell;
  }
}

TEST(GridExport, CsvFileIsWrittenWhole) {
  TempFolder folder;
  TTestGridTable t(nullptr, 2);
  t.Rows = 1;
  t.SetCell(1, 0, "甲");
  ASSERT_TRUE(t.ExportToCSV(folder / "out.csv", ','));
  EXPECT_EQ(platform::Cp936ToUtf8(testing_support::ReadTextFile(folder / "out.csv")), "列0,列1,\r\n甲,,\r\n");
}

}  // namespace
