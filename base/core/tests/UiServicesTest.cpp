#include "base/core/services/UiServices.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/core/services/PrinterInfo.h"
#include "platform/Exception.h"
#include "testsupport/TestFolders.h"

using testing_support::ScopedEnv;
using testing_support::TempUserFolders;

TEST(UiServicesDefaults, DialogsDeclineWithoutAnInstalledService) {
  std::string value = "keep";
  EXPECT_FALSE(InputBoxService()->InputQuery("c", "p", value));
  EXPECT_EQ(value, "keep");
  EXPECT_EQ(InputBox("c", "p", "默认"), "默认");
  TFileDialogOptions options;
  options.FilterIndex = 2;
  auto result = FileDialogService()->SaveFileDialog(options);
  EXPECT_FALSE(result.Ok);
  EXPECT_TRUE(result.Files.empty());
  EXPECT_EQ(result.FilterIndex, 2);
  EXPECT_EQ(FileDialogService()->SelectFolder("c", "/tmp"), "");
  EXPECT_TRUE(WarningBoxService()->ShowMsgEx("表格计算失败"));
}

TEST(UiServicesDefaults, TheMemoryClipboardHoldsOneContent) {
  auto clip = ClipboardService();
  clip->SetData("Velmoran System Clipboard", std::string("\0\1\2", 3));
  EXPECT_TRUE(clip->HasFormat("Velmoran System Clipboard"));
  EXPECT_FALSE(clip->HasFormat("Velmoran Doc Clipboard"));
  std::string data = "untouched";
  EXPECT_FALSE(clip->GetData("Velmoran Doc Clipboard", data));
  EXPECT_EQ(data, "untouched");
  ASSERT_TRUE(clip->GetData("Velmoran System Clipboard", data));
  EXPECT_EQ(data, std::string("\0\1\2", 3));
  clip->SetText("文本");  // replaces the block
  EXPECT_FALSE(clip->HasFormat("Velmoran System Clipboard"));
  EXPECT_EQ(clip->GetText(), "文本");
  clip->Clear();
  EXPECT_EQ(clip->GetText(), "");
}

namespace {

class TCountingDesktop : public IDesktopService {
public:
  void BeginBusyCursor() override { ++Depth; }
  void EndBusyCursor() override { --Depth; }
  void Beep() override {}
  void RequestQuit() override {}
  int Depth = 0;
};

}  // namespace

TEST(UiServicesDefaults, BusyCursorIsRestoredWhenTheGuardedCodeRaises) {
  auto desktop = std::make_shared<TCountingDesktop>();
  Bindings().Bind<BDesktop>(desktop);
  try {
    TBusyCursor busy;
    EXPECT_EQ(desktop->Depth, 1);
    throw std::runtime_error("failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(desktop->Depth, 0);
}

TEST(PrinterInfo, VirtualPrinterIsA4At600DpiAndFollowsItsSetting) {
  TempUserFolders folders;
  {
    ScopedEnv on("LUMTREX_VIRTUAL_PRINTER", "1");
    EXPECT_TRUE(HasDefaultPrinter());
    TPrinterPageInfo page = PrinterInfoService()->PageInfo("");
    EXPECT_EQ(page.PrinterName, kVirtualPrinterName);
    EXPECT_EQ(page.PaperName, "A4");
    EXPECT_EQ(page.DpiX, 600);
    EXPECT_EQ(page.DpiY, 600);
    EXPECT_EQ(page.PageWidth, 4961);   // 210 mm at 600 dpi
    EXPECT_EQ(page.PageHeight, 7016);  // 297 mm
    EXPECT_EQ(page.Orientation, TPrinterOrientation::poPortrait);
    EXPECT_EQ(page.PrintableLeft + page.PrintableWidth + 100, page.PageWidth);
    EXPECT_EQ(PrinterInfoService()->Printers(), std::vector<std::string>{kVirtualPrinterName});
  }
  {
    ScopedEnv unset("LUMTREX_VIRTUAL_PRINTER", std::nullopt);
    EXPECT_FALSE(VirtualPrinterEnabled());  // the setting defaults to off
    EXPECT_FALSE(HasDefaultPrinter());
    try {
      PrinterInfoService()->PageInfo("");
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), kNoDefaultPrinter);
    }
    SetVirtualPrinterEnabled(true);
    EXPECT_TRUE(HasDefaultPrinter());
    ScopedEnv off("LUMTREX_VIRTUAL_PRINTER", "0");  // the environment wins over the setting
    EXPECT_FALSE(HasDefaultPrinter());
  }
}
