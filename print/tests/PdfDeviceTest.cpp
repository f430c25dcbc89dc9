#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <filesystem>
#include <fstream>

#include "base/core/services/PrinterInfo.h"
#include "platform/Exception.h"
#include "testsupport/GuiApp.h"
#include "testsupport/HeapInUse.h"
#include "print/devices/Graphic.h"
#include "print/devices/PdfDevice.h"
#include "print/devices/PrintEnvStores.h"
#include "testsupport/HungLimit.h"
#include "testsupport/TestFolders.h"

namespace {

std::string RunTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  EXPECT_TRUE(process.waitForFinished(testing_support::kHungAfterMs)) << program.toStdString();
  return process.readAllStandardOutput().toStdString();
}

// The virtual printer's page turned to landscape.
class TLandscapePrinter : public IPrinterInfo {
public:
  std::vector<std::string> Printers() override { return {kVirtualPrinterName}; }
  std::string DefaultPrinterName() override { return kVirtualPrinterName; }
  TPrinterPageInfo PageInfo(const std::string&) override {
    ++Asked;
    TPrinterPageInfo page = VirtualPrinterPageInfo();
    std::swap(page.PageWidth, page.PageHeight);
    page.Orientation = TPrinterOrientation::poLandscape;
    return page;
  }
  int Asked = 0;  // pages asked for
};

// A number of this process's /proc/self/<file> ("VmHWM:", "rchar:"); -1 when absent.
int64_t SelfNumber(const char* file, const std::string& key) {
  std::ifstream in(std::string("/proc/self/") + file);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, key.size(), key) == 0) return std::stoll(line.substr(key.size()));
  return -1;
}

class PdfDevice : public ::testing::Test {
protected:
  void SetUp() override { EnsureGuiApp(); }
  // Draws `pages` pages, each with a Chinese line and a table line.
  static void DrawPages(IPrintDevice& device, int pages) {
    device.SetTitle("工程量清单报表");
    device.BeginDoc();
    for (int p = 1; p <= pages; ++p) {
      if (p > 1) device.NewPage();
      device.SetFont("", 0, -100);
      device.TextOut(300, 300, "分部分项工程量清单第" + std::to_string(p) + "页");
      device.MoveTo(300, 500);
      device.LineTo(3000, 500);
    }
    device.EndDoc();
  }
  testing_support::TempFolder FFolder;
};

TEST_F(PdfDevice, WritesPagesInfoOutlineAndEmbeddedFonts) {
  std::string file = FFolder / "报表.pdf";
  ComPtr<TPdfEmfDevice> device(new TPdfEmfDevice(file));
  EXPECT_EQ(device->GetDeviceName(), "PDF");
  EXPECT_EQ(device->GetPageWidth(), 4961);
  EXPECT_EQ(device->GetPageHeight(), 7016);
  DrawPages(*device, 3);
  EXPECT_EQ(device->PageCount(), 3);
  EXPECT_FALSE(std::filesystem::exists(file)) << "EndDoc does not finish the file";
  int chapter = device->AddOutline("第一章 建筑工程", 1);
  device->AddOutline("土方工程", 2, chapter);
  device->AddOutline("砌筑工程", 3, chapter);
  device->AddOutline("第二章 安装工程", 3);
  device->Finish();
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(file + ".drawing"));

  QString path = QString::fromStdString(file);
  std::string info = RunTool("pdfinfo", {path});
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  EXPECT_NE(info.find("595 x 842 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Creator:         Velmoran Wvk.Net"), std::string::npos) << info;
  EXPECT_NE(info.find("Producer:        Velmoran PDF Printer"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           工程量清单报表"), std::string::npos) << info;

  std::string text = RunTool("pdftotext", {path, "-"});
  EXPECT_NE(text.find("分部分项工程量清单第2页"), std::string::npos) << text;
  // The CJK face is embedded: the "emb" column of its line says yes.
  std::string fonts = RunTool("pdffonts", {path});
  size_t ming = fonts.find("Ming");
  ASSERT_NE(ming, std::string::npos) << fonts;
  std::string line = fonts.substr(ming, fonts.find('\n', ming) - ming);
  EXPECT_NE(line.find("Identity-H       yes"), std::string::npos) << line;
  // Every embedded font is a subset named with its six-letter tag ("ABCDEF+Name"), and each
  // subset has its own tag.
  std::istringstream lines(fonts);
  std::string row;
  std::set<std::string> tagsSeen;
  int embedded = 0;
  for (int n = 0; std::getline(lines, row); ++n) {
    if (n < 2 || row.empty()) continue;  // the column heads and their rule
    ++embedded;
    EXPECT_TRUE(std::regex_search(row, std::regex("^[A-Z]{6}\\+\\S+ "))) << row;
    EXPECT_TRUE(tagsSeen.insert(row.substr(0, 6)).second) << row;
  }
  EXPECT_GE(embedded, 1) << fonts;

  // The outline: two top entries, the first with two children, each going to its page.
  QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(
      RunTool("qpdf", {"--json", "--json-key=outlines", "--json-key=pages", path}))).object();
  QJsonArray top = json["outlines"].toArray();
  ASSERT_EQ(top.size(), 2);
  EXPECT_EQ(top[0].toObject()["title"].toString(), "第一章 建筑工程");
  EXPECT_EQ(top[1].toObject()["title"].toString(), "第二章 安装工程");
  QJsonArray kids = top[0].toObject()["kids"].toArray();
  ASSERT_EQ(kids.size(), 2);
  EXPECT_EQ(kids[0].toObject()["title"].toString(), "土方工程");
  EXPECT_EQ(kids[1].toObject()["title"].toString(), "砌筑工程");
  EXPECT_TRUE(top[1].toObject()["kids"].toArray().isEmpty());
  std::vector<int> targets;
  for (QJsonValue entry : {top[0], kids[0], kids[1], top[1]})
    targets.push_back(entry.toObject()["destpageposfrom1"].toInt());
  EXPECT_EQ(targets, (std::vector<int>{1, 2, 3, 3}));

  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("/PageMode /UseOutlines"), std::string::npos);
  EXPECT_NE(bytes.find("/PageLayout /SinglePage"), std::string::npos);
}

// The outline, page mode, document information and font tags are appended to the drawn pages as
// an update of the file: the pages are neither read back nor held in memory while the file is
// finished, however large they are. The drawn file (up to its first end mark) is a whole PDF of
// its own, and the finished one reads as the pages with their outline.
TEST_F(PdfDevice, FinishAppendsToThePagesWithoutReadingThemBack) {
  constexpr int kPages = 300;
  std::string file = FFolder / "分部分项工程量清单.pdf";
  ComPtr<TPdfEmfDevice> device(new TPdfEmfDevice(file));
  device->SetTitle("工程量清单报表");
  // Each page a picture of its own that does not compress: tens of megabytes of pages.
  uint32_t seed = 2463534242u;
  for (int p = 1; p <= kPages; ++p) {
    if (p > 1) device->NewPage();
    QImage picture(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
      auto* line = reinterpret_cast<uint32_t*>(picture.scanLine(y));
      for (int x = 0; x < picture.width(); ++x) {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        line[x] = 0xFF000000u | (seed & 0xFFFFFFu);
      }
    }
    device->StretchDraw(TRect{300, 600, 4300, 4600}, TGraphic(picture));
    device->SetFont("", 0, -100);
    device->TextOut(300, 300, "分部分项工程和单价措施项目清单与计价表 第" + std::to_string(p) + "页");
  }
  int chapter = -1;
  for (int p = 1; p <= kPages; ++p) {
    if (p % 10 == 1) chapter = device->AddOutline("第" + std::to_string(p / 10 + 1) + "章", p);
    device->AddOutline("土方工程 第" + std::to_string(p) + "页", p, chapter);
  }
  const int64_t readBefore = SelfNumber("io", "rchar:");
  const int64_t residentBefore = SelfNumber("status", "VmRSS:");
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak from here on
  device->Finish();
  const int64_t read = SelfNumber("io", "rchar:") - readBefore;
  const int64_t grown = SelfNumber("status", "VmHWM:") - residentBefore;

  const std::string bytes = testing_support::ReadTextFile(file);
  const size_t drawnEnd = bytes.find("%%EOF\n") + 6;
  ASSERT_GT(drawnEnd, 16u << 20) << "pages of tens of megabytes";
  EXPECT_LT(bytes.size() - drawnEnd, drawnEnd / 50) << "an update, not the pages written again";
  EXPECT_LT(read, static_cast<int64_t>(drawnEnd / 20)) << "bytes read to finish a file of " << drawnEnd;
#ifndef LUMTREX_SANITIZER_HEAP
  // The sanitizers' allocator keeps freed blocks aside and shadows every byte: resident memory
  // says nothing of what finishing holds there; the bytes read above still do.
  EXPECT_LT(grown * 1024, static_cast<int64_t>(drawnEnd / 4)) << "kB more memory to finish a file of " << drawnEnd;
#else
  (void)grown;
#endif

  const std::string drawn = FFolder / "drawn.pdf";
  testing_support::WriteTextFile(drawn, bytes.substr(0, drawnEnd));
  for (const std::string& pdf : {drawn, file}) {
    QProcess check;
    check.start("qpdf", {"--check", QString::fromStdString(pdf)});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << pdf << check.readAllStandardOutput().toStdString();
    EXPECT_EQ(RunTool("qpdf", {"--show-npages", QString::fromStdString(pdf)}), std::to_string(kPages) + "\n");
  }
  QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(
      RunTool("qpdf", {"--json", "--json-key=outlines", QString::fromStdString(file)}))).object();
  QJsonArray top = json["outlines"].toArray();
  ASSERT_EQ(top.size(), kPages / 10);
  QJsonObject last = top[kPages / 10 - 1].toObject()["kids"].toArray()[9].toObject();
  EXPECT_EQ(last["title"].toString(), QString::fromStdString("土方工程 第" + std::to_string(kPages) + "页"));
  EXPECT_EQ(last["destpageposfrom1"].toInt(), kPages);
  EXPECT_NE(RunTool("pdfinfo", {QString::fromStdString(file)}).find("Title:           工程量清单报表"), std::string::npos);
  EXPECT_NE(RunTool("pdftotext", {"-f", "300", "-l", "300", QString::fromStdString(file), "-"}).find("第300页"),
            std::string::npos);
}

TEST_F(PdfDevice, LandscapeFromThePrinterOrFromTheJob) {
  std::string file = FFolder / "landscape.pdf";
  Bindings().Bind<BPrinterInfo>(std::make_shared<TLandscapePrinter>());
  // The printer's page comes in the print environment filled from the stores.
  ComPtr<TPdfEmfDevice> device(new TPdfEmfDevice(file, *PrintEnvFromStores()));
  EXPECT_EQ(device->GetPageWidth(), 7016);
  DrawPages(*device, 2);
  device->Finish();
  std::string info = RunTool("pdfinfo", {"-f", "1", "-l", "2", QString::fromStdString(file)});
  EXPECT_NE(info.find("Page    1 size:  842 x 595 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  842 x 595 pts"), std::string::npos) << info;

  Bindings().Unbind<BPrinterInfo>();
  std::string turned = FFolder / "turned.pdf";
  ComPtr<TPdfEmfDevice> job(new TPdfEmfDevice(turned));
  job->SetOrientation(kLandscape);
  EXPECT_EQ(job->GetPageWidth(), 7016);
  EXPECT_EQ(job->GetPageHeight(), 4961);
  DrawPages(*job, 2);
  job->Finish();
  info = RunTool("pdfinfo", {"-f", "1", "-l", "2", QString::fromStdString(turned)});
  EXPECT_NE(info.find("Page    1 size:  842 x 595 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  842 x 595 pts"), std::string::npos) << info;
}

// The printer information bound when the environment was filled goes with it: the default
// printer's page is asked of it when a device starts, not when the environment is filled, and
// not of whatever is bound by then.
TEST_F(PdfDevice, StartsFromThePrinterInformationItsEnvironmentWasFilledWith) {
  auto printer = std::make_shared<TLandscapePrinter>();
  Bindings().Bind<BPrinterInfo>(printer);
  const std::shared_ptr<const TPrintEnv> env = PrintEnvFromStores();
  Bindings().Unbind<BPrinterInfo>();
  EXPECT_EQ(printer->Asked, 0) << "asked when the environment was filled";
  ComPtr<TPdfEmfDevice> device(new TPdfEmfDevice(FFolder / "later.pdf", *env));
  EXPECT_EQ(printer->Asked, 1);
  EXPECT_EQ(device->GetPageWidth(), 7016);
}

TEST_F(PdfDevice, AbortAndReleaseWithoutFinishLeaveNoFile) {
  std::string file = FFolder / "aborted.pdf";
  {
    ComPtr<TPdfEmfDevice> device(new TPdfEmfDevice(file));
    DrawPages(*device, 2);
    device->Abort();
    device->Finish();
  }
  {
    ComPtr<TPdfEmfDevice> device(new TPdfEmfDevice(file));
    DrawPages(*device, 1);
  }
  EXPECT_TRUE(std::filesystem::is_empty(FFolder.Path()));
}

TEST_F(PdfDevice, FailuresReachTheCallerAndLeaveNoFile) {
  std::string file = FFolder / "missing/out.pdf";
  ComPtr<TPdfEmfDevice> device(new TPdfEmfDevice(file));
  EXPECT_THROW(DrawPages(*device, 1), Exception);
  EXPECT_THROW(device->Finish(), Exception);

  std::string bad = FFolder / "outline.pdf";
  ComPtr<TPdfEmfDevice> outline(new TPdfEmfDevice(bad));
  DrawPages(*outline, 2);
  outline->AddOutline("第三页", 3);
  EXPECT_THROW(outline->Finish(), Exception);
  EXPECT_TRUE(std::filesystem::is_empty(FFolder.Path()));
}

}  // namespace
