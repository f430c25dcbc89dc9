// The system printer's device on the virtual default printer (A4, 600 dpi): it prints no paper,
// but prints to a PDF file when given one, keeping its orientation while a job runs; and on
// the printers of the printer information it is made with.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/core/services/PrinterInfo.h"
#include "platform/Exception.h"
#include "print/devices/PdfDevice.h"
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

// A job's pages are the pages laid out on: the printer's paper in dots at its resolution, in
// the orientation asked for before each page; a BeginDoc inside the job nests in it, so several
// tables print into one job (one file).
TEST(PrinterDevice, PrintsOneJobWhosePagesTakeTheOrientationAskedBeforeThem) {
  App();
  testing_support::TempFolder folder;
  ComPtr<TPrinterDevice> printer(new TPrinterDevice(PrinterInfoService()));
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
  EXPECT_EQ(printer->GetPageWidth(), 7016) << "the same page in the job";
  printer->SetFont("", 0, -100);
  printer->TextOut(6000, 200, "第一页");
  // A table printed into the job: its own BeginDoc and EndDoc nest.
  printer->SetOrientation(kPortrait);
  printer->NewPage();
  printer->BeginDoc();
  EXPECT_EQ(printer->GetPageWidth(), 4961);
  EXPECT_EQ(printer->GetPageHeight(), 7016);
  printer->TextOut(200, 6900, "第二页");
  printer->EndDoc();
  EXPECT_TRUE(printer->Printing()) << "the job goes on";
  printer->EndDoc();
  EXPECT_FALSE(printer->Printing());
  const std::string quoted = testing_support::ShellQuote(file);
  std::string info = ToolOutput("pdfinfo -f 1 -l 2 " + quoted);
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    1 size:  842 x 595 pts (A4)"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  595 x 842 pts (A4)"), std::string::npos) << info;
  // What was drawn at the foot of a page lies at its foot: drawn at the job's resolution.
  std::string words = ToolOutput("pdftotext -bbox -f 2 -l 2 " + quoted + " -");
  const size_t at = words.find("第二页");
  ASSERT_NE(at, std::string::npos) << words;
  const size_t y = words.rfind("yMin=\"", at);
  ASSERT_NE(y, std::string::npos);
  EXPECT_GT(std::stod(words.substr(y + 6)), 800.0) << words.substr(y, 80);
  EXPECT_NE(ToolOutput("pdftotext " + quoted + " -").find("第一页"), std::string::npos);
}

TEST(PrinterDevice, ReportsTheUserPaperOfItsOwnJobs) {
  App();
  TPrinterDevice printer(PrinterInfoService());  // the virtual printer: A4 at 600 dpi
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
  ComPtr<TPrinterDevice> printer(new TPrinterDevice(PrinterInfoService()));  // the virtual printer: no paper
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

// Two printers the device was made with, not the bound printer information: the default one's
// page (landscape Letter at 300 dpi) and the page of the other (a portrait one).
class TTwoPrinters : public IPrinterInfo {
public:
  std::vector<std::string> Printers() override { return {"甲", "乙"}; }
  std::string DefaultPrinterName() override { return "甲"; }
  TPrinterPageInfo PageInfo(const std::string& name) override {
    TPrinterPageInfo page;
    page.PrinterName = name.empty() ? "甲" : name;
    page.DpiX = page.DpiY = 300;
    const bool first = page.PrinterName == "甲";
    page.PageWidth = first ? 3300 : 1500;
    page.PageHeight = first ? 2550 : 2100;
    page.Orientation = first ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
    return page;
  }
};

// The device's pages and the printer a print dialog chooses come from the printer information
// it was made with.
TEST(PrinterDevice, PrintsByThePrinterInformationItIsMadeWith) {
  App();
  ComPtr<TPrinterDevice> printer(new TPrinterDevice(std::make_shared<TTwoPrinters>()));
  const auto dots = [](int32_t printerDots) { return printerDots * kPdfResolution / 300; };
  EXPECT_EQ(printer->GetPageWidth(), dots(3300));
  EXPECT_EQ(printer->GetPageHeight(), dots(2550));
  {
    TPrintDialogChoice choice(printer.Get(), "乙", "");
    EXPECT_EQ(printer->GetPrinterIndex(), 1);
    EXPECT_EQ(printer->GetPageWidth(), dots(1500));
    EXPECT_EQ(printer->GetPageHeight(), dots(2100));
  }
  EXPECT_EQ(printer->GetPrinterIndex(), 1) << "the printer chosen stays";
}

}  // namespace
