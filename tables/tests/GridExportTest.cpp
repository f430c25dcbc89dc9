#include <gtest/gtest.h>


#include "TestGridTable.h"
#include "base/core/streams/MemoryStreams.h"
#include "platform/text/CodePage.h"
#include "testsupport/LevelRecordingLog.h"
#include "testsupport/TestFolders.h"

using testing_support::TempFolder;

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
