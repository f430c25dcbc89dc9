// The system printer's device on the virtual default printer (A4, 600 dpi): it prints no paper,
// but prints to a PDF file when given one, keeping its orientation while a job runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/core/services/PrinterInfo.h"
#include "platform/Exception.h"
#include "print/ui/PrinterDevice.h"
#include "print/ui/tests/PrintUiTestApp.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/TestFolders.h"

namespace {

std::string ToolOutput(const std::string& command) {
  std::string output;
  testing_support::RunCommand(command, output);
  return output;
}

TEST(PrinterDevice, PrintsAJobAndKeepsItsOrientationWhilePrinting) {
  App();
  testing_support::TempFolder folder;
  ComPtr<TPrinterDevice> printer(new TPrinterDevice);
  EXPECT_EQ(printer->GetPageWidth(), 4961);
  EXPECT_EQ(printer->GetPageHeight(), 7016);
  EXPECT_THROW(printer->BeginDoc(), Exception) << "the virtual printer prints no paper";
  EXPECT_FALSE(printer->Printing());

  std::string file = folder / "job.pdf";
  printer->SetOutputFile(file);
  printer->SetOrientation(kLandscape);
  EXPECT_EQ(printer->GetPageWidth(), 7016);
  printer->BeginDoc();
  EXPECT_TRUE(printer->Printing());
  printer->SetOrientation(kPortrait);
  printer->NewPage();
  printer->SetFont("", 0, -100);
  printer->TextOut(200, 200, "第二页");
  EXPECT_GT(printer->GetPageWidth(), printer->GetPageHeight()) << "still landscape";
  printer->EndDoc();
  EXPECT_FALSE(printer->Printing());
  const std::string quoted = testing_support::ShellQuote(file);
  std::string info = ToolOutput("pdfinfo " + quoted);
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(ToolOutput("pdftotext " + quoted + " -").find("第二页"), std::string::npos);
}

TEST(PrinterDevice, ReportsTheUserPaperOfItsOwnJobs) {
  App();
  TPrinterDevice printer;  // the virtual printer: A4 at 600 dpi
  printer.SetUserPaperSize(1000, 2000);
  EXPECT_EQ(printer.GetPageWidth(), 2362);  // 100 mm at 600 dpi
  EXPECT_EQ(printer.GetPageHeight(), 4724);
  printer.SetOrientation(kLandscape);
  EXPECT_EQ(printer.GetPageWidth(), 4724);
  printer.SetUserPaperSize(0, 0);
  printer.SetOrientation(kPortrait);
  EXPECT_EQ(printer.GetPageWidth(), VirtualPrinterPageInfo().PageWidth);
}

// Text is measured before a job starts (page layout does): that starts no job and prints
// nothing, and what was set on the canvas stays for the job and after it.
TEST(PrinterDevice, MeasuresOutsideAJobWithoutStartingOne) {
  App();
  testing_support::TempFolder folder;
  ComPtr<TPrinterDevice> printer(new TPrinterDevice);  // the virtual printer: no paper
  printer->SetFont("", 0, -100);
  EXPECT_GT(printer->TextWidth("第二页"), 0);
  EXPECT_EQ(printer->GetPixelsPerInch(), VirtualPrinterPageInfo().DpiY);
  EXPECT_FALSE(printer->Printing());

  std::string file = folder / "job.pdf";
  printer->SetOutputFile(file);
  printer->SetFont("", 0, -100);
  const int32_t before = printer->TextWidth("第二页");
  const int32_t ppi = printer->GetPixelsPerInch();
  EXPECT_FALSE(printer->Printing());
  EXPECT_FALSE(std::filesystem::exists(file)) << "measuring made a job";
  printer->BeginDoc();
  EXPECT_EQ(printer->GetPixelsPerInch(), ppi) << "measured at the job's resolution";
  EXPECT_EQ(printer->GetFontHeight(), 100) << "the font set before the job is the job's";
  EXPECT_EQ(printer->TextWidth("第二页"), before);
  printer->TextOut(200, 200, "第一页");
  printer->SetFont("", 0, -80);
  printer->EndDoc();
  EXPECT_EQ(printer->GetFontHeight(), 80) << "kept after the job";
  EXPECT_FALSE(printer->Printing());
  std::string info = ToolOutput("pdfinfo " + testing_support::ShellQuote(file));
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
}

}  // namespace
