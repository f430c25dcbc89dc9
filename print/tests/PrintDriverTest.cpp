// The print driver of printable tables: the calls a run makes on its device, cancelling,
// page ranges, the document events, and failures for quiet and interactive callers.
#include <gtest/gtest.h>

#include "base/core/services/PrinterInfo.h"
#include "platform/Exception.h"
#include "print/devices/PrintRun.h"
#include "print/tables/PrintTableBase.h"
#include "testsupport/TestBindings.h"
#include "testsupport/RecordingUiServices.h"
#include "PrintTableTestSupport.h"

namespace {

using print_test::TRecordingDevice;

const std::vector<std::string> kMargins = {"TOP=2.541", "BOTTOM=2.541", "LEFT=2.541", "RIGHT=2.541", "RATE=100"};

// A table of a given number of pages; each sub-page drawn is logged on the device, and page
// FailAt raises.
class TPagedTable : public TPrintTableBase {
public:
  using TPrintTableBase::TPrintTableBase;
  int Pages = 3;
  int FailAt = 0;
  int32_t ScanTable() override { return Pages; }
  void PrintPage(int32_t, int32_t page, int32_t sub) override {
    if (page == FailAt) throw Exception("纸张用完");
    dynamic_cast<TRecordingDevice*>(GetDevice())->Log("page " + std::to_string(page) + "." + std::to_string(sub));
  }
};

// A device that takes a user paper size, as the system printer does.
class TPaperDevice : public TRecordingDevice, public IUserPaperDevice {
  LUMTREX_CLASS(TPaperDevice, TRecordingDevice, IUserPaperDevice)
public:
  using TRecordingDevice::TRecordingDevice;
  void SetUserPaperSize(int32_t width, int32_t length) override {
    Log("SetUserPaperSize(" + std::to_string(width) + "," + std::to_string(length) + ")");
  }
};

class PrintDriverTest : public ::testing::Test {
protected:
  void SetUp() override {
    Setup.Write("PRINTER0", kMargins);
    T.SetPrintEnv(Setup.Env());
  }
  // The calls from BeginDoc on.
  std::vector<std::string> RunCalls() const {
    const auto& c = Device->Calls;
    auto begin = std::find_if(c.begin(), c.end(), [](const std::string& s) { return s == "BeginDoc" || s.starts_with("page"); });
    return {begin, c.end()};
  }
  print_test::TPrintSetupScope Setup;
  ComPtr<TRecordingDevice> Device{new TRecordingDevice(4800, 6600, 600)};
  TPagedTable T{nullptr};
};

}  // namespace

TEST_F(PrintDriverTest, ARunSetsUpTheDeviceAndSeparatesPagesByNewPage) {
  Setup.Write("PRINTER1", {"TOP=2.541", "BOTTOM=2.541", "LEFT=2.541", "RIGHT=2.541", "ORI=L", "RIGHTADJ=0.5"});
  Setup.Write("EXCEL", {"BOTTOMADJ=1"});
  T.PageTypeNum = 1;
  T.title = "清单";
  print_test::PrintOn(T, Device.Get(), false, 0, 0, true);
  // The adjustments, in cm: right 0.5 (118 pixels) from the page setup, bottom 1 (236) from
  // the section "EXCEL".
  const std::vector<std::string> expected = {
      "SetTitle(清单)", "SetOrientation(1)", "SetOrientation(1)", "SetPageLayout(1,600,482,600,364,100)",
      "BeginDoc", "page 1.1", "NewPage", "page 2.1", "NewPage", "page 3.1", "EndDoc"};
  EXPECT_EQ(Device->Calls, expected);
  EXPECT_EQ(T.PageCount, 3);
  EXPECT_FALSE(T.IsPrintfirst());
}

TEST_F(PrintDriverTest, MergedPagesPrintEverySheet) {
  Setup.Write("PRINTER2", {"MergePage=1", "RowCnt=1", "ColCnt=2"});
  T.PageTypeNum = 2;
  T.Pages = 2;
  print_test::PrintOn(T, Device.Get(), false, 0, 0, true);
  const std::vector<std::string> expected = {"BeginDoc", "page 1.1", "NewPage", "page 1.2", "NewPage",
                                             "page 2.1", "NewPage", "page 2.2", "EndDoc"};
  EXPECT_EQ(RunCalls(), expected);
}

TEST_F(PrintDriverTest, RangesCancellingAndTheBeginEvent) {
  struct Case {
    const char* name;
    bool range;
    int from, to;
    int cancelAfter;
    bool beginDone;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"range", true, 2, 3, 0, false, {"BeginDoc", "page 2.1", "NewPage", "page 3.1", "EndDoc"}},
      {"from > to", true, 3, 2, 0, false, {"BeginDoc", "EndDoc"}},
      {"cancel", false, 0, 0, 2, false, {"BeginDoc", "page 1.1", "NewPage", "page 2.1", "Abort", "EndDoc"}},
      {"begin done", false, 0, 0, 0, true, {"page 1.1", "NewPage", "page 2.1", "NewPage", "page 3.1", "EndDoc"}},
  };
  for (const Case& c : cases) {
    Device->Calls.clear();
    std::vector<std::string> progress;
    TPagedTable t(nullptr);
    t.SetPrintEnv(Setup.Env());
    t.ProgressFactory = [&] { return std::make_unique<print_test::TFakeProgress>(progress, c.cancelAfter); };
    int ends = 0;
    t.OnBeginDoc = [&](TPrintTableBase* sender, IPrintDevice* prn, bool& done) {
      EXPECT_EQ(sender, &t);
      EXPECT_EQ(prn, Device.Get());
      done = c.beginDone;
    };
    t.OnEndDoc = [&](TPrintTableBase*, IPrintDevice*, bool&) { ++ends; };
    print_test::PrintOn(t, Device.Get(), c.range, c.from, c.to, false);
    EXPECT_EQ(RunCalls(), c.calls) << c.name;
    EXPECT_EQ(ends, 1) << c.name;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), "progress freed") << c.name;
  }
}

TEST_F(PrintDriverTest, QuietRunsGetTheErrorInteractiveOnesSeeIt) {
  T.FailAt = 2;
  EXPECT_THROW(
      {
        try {
          print_test::PrintOn(T, Device.Get(), false, 0, 0, true);
        } catch (const Exception& e) {
          EXPECT_STREQ(e.what(), "纸张用完");
          throw;
        }
      },
      Exception);
  // The pages sent stay sent, EndDoc ran and the printer was put back.
  std::vector<std::string> expected = {"BeginDoc", "page 1.1", "NewPage", "EndDoc", "SetPrinterIndex(3)"};
  EXPECT_EQ(RunCalls(), expected);

  Device->Calls.clear();
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  std::vector<std::string> progress;
  T.ProgressFactory = [&] { return std::make_unique<print_test::TFakeProgress>(progress); };
  EXPECT_NO_THROW(print_test::PrintOn(T, Device.Get(), false, 0, 0, false));
  EXPECT_EQ(RunCalls(), expected);
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_EQ(box->Calls()[0].Text, "打印错：纸张用完");
  EXPECT_EQ(box->Calls()[0].Caption, "错误");
  EXPECT_EQ(progress.back(), "progress freed");

  // An error before the document began: no EndDoc.
  Device->Calls.clear();
  T.OnBeginDoc = [](TPrintTableBase*, IPrintDevice*, bool&) { throw Exception("不能开始"); };
  EXPECT_THROW(print_test::PrintOn(T, Device.Get(), false, 0, 0, true), Exception);
  EXPECT_EQ(std::count(Device->Calls.begin(), Device->Calls.end(), "EndDoc"), 0);
}

TEST_F(PrintDriverTest, PaperAndOrientationGoToThePrintedDeviceOnly) {
  struct Case {
    const char* size;  // PaperWidth, PaperHeight in cm
    const char* call;
  };
  const Case cases[] = {
      {"PaperWidth=21\nPaperHeight=14.8", "SetUserPaperSize(2100,1480)"},
      {"PaperWidth=0.5\nPaperHeight=200", "SetUserPaperSize(76,10000)"},
      {"PaperWidth=80\nPaperHeight=1", "SetUserPaperSize(5000,127)"},
  };
  std::shared_ptr<IPrinterInfo> info = PrinterInfoService();
  const TPrinterPageInfo before = info->PageInfo("");
  int n = 10;
  for (const Case& c : cases) {
    std::vector<std::string> keys = kMargins;
    keys.push_back("UserPaper=1");
    keys.push_back("ORI=L");
    const std::string size = c.size;
    keys.push_back(size.substr(0, size.find('\n')));
    keys.push_back(size.substr(size.find('\n') + 1));
    Setup.Write("PRINTER" + std::to_string(n), keys);
    ComPtr<TPaperDevice> device(new TPaperDevice(4800, 6600, 600));
    TPagedTable t(nullptr);
    t.SetPrintEnv(Setup.Env());
    t.PageTypeNum = n++;
    print_test::PrintOn(t, device.Get(), false, 0, 0, true);
    EXPECT_NE(std::find(device->Calls.begin(), device->Calls.end(), c.call), device->Calls.end()) << c.call;
  }
  const TPrinterPageInfo after = info->PageInfo("");
  EXPECT_EQ(after.PaperWidthMM, before.PaperWidthMM);
  EXPECT_EQ(after.PaperHeightMM, before.PaperHeightMM);
  EXPECT_EQ(after.Orientation, before.Orientation);
  EXPECT_EQ(after.PageWidth, before.PageWidth);

  // Without a user paper the device gets its own paper back.
  ComPtr<TPaperDevice> device(new TPaperDevice(4800, 6600, 600));
  print_test::PrintOn(T, device.Get(), false, 0, 0, true);
  EXPECT_NE(std::find(device->Calls.begin(), device->Calls.end(), "SetUserPaperSize(0,0)"), device->Calls.end());
}

TEST_F(PrintDriverTest, TotalPagesLayOutOnTheRunsDevice) {
  TPrintRun run(ComPtr<IPrintDevice>(Device.Get()));
  T.Pages = 7;
  EXPECT_EQ(T.GetTotalPages(run), 7);
  EXPECT_EQ(T.PageWidth(), 3600);
  EXPECT_EQ(T.GetDevice(), Device.Get());
  EXPECT_EQ(std::count_if(Device->Calls.begin(), Device->Calls.end(),
                          [](const std::string& s) { return s.starts_with("SetPageLayout"); }),
            0);
  TPrintRun none;
  EXPECT_THROW(T.GetTotalPages(none), Exception);
  EXPECT_THROW(T.Print(none, false, 0, 0, true), Exception);
}

// A run prints on its own device with its page numbering; a table printed without numbering
// keeps its own. Two runs over two devices draw each on its own.
TEST_F(PrintDriverTest, ARunCarriesItsDeviceAndPageNumbering) {
  ComPtr<TRecordingDevice> other(new TRecordingDevice(4800, 6600, 600));
  TPrintRun first(ComPtr<IPrintDevice>(Device.Get()));
  first.StartPage = 10;
  first.TotalPages = 40;
  TPrintRun second(ComPtr<IPrintDevice>(other.Get()));
  T.Print(first, false, 0, 0, true);
  EXPECT_EQ(T.DefaultStartPage(), 10);
  EXPECT_EQ(T.DefaultTotalPage(), 40);
  TPagedTable u(nullptr);
  u.SetPrintEnv(Setup.Env());
  u.Pages = 1;
  u.SetDefaultStartPage(4);
  u.SetDefaultTotalPage(9);
  u.Print(second, false, 0, 0, true);
  EXPECT_EQ(u.DefaultStartPage(), 4) << "the table's own start page";
  EXPECT_EQ(u.DefaultTotalPage(), 9);
  const std::vector<std::string> firstPages = {"BeginDoc", "page 1.1", "NewPage", "page 2.1", "NewPage", "page 3.1", "EndDoc"};
  EXPECT_EQ(RunCalls(), firstPages);
  EXPECT_EQ(std::count(other->Calls.begin(), other->Calls.end(), "page 1.1"), 1);
  EXPECT_EQ(std::count(other->Calls.begin(), other->Calls.end(), "page 2.1"), 0);
}

// A cancelled run aborts the job before the next page; the document still ends.
TEST_F(PrintDriverTest, ACancelledRunAbortsTheJob) {
  TPrintRun run(ComPtr<IPrintDevice>(Device.Get()));
  run.Cancel();
  T.Print(run, false, 0, 0, true);
  const std::vector<std::string> expected = {"BeginDoc", "Abort", "EndDoc"};
  EXPECT_EQ(RunCalls(), expected);
}
