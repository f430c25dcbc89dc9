#include "base/ui/QtPrinterInfo.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QPrinterInfo>
#include <cstdio>
#include <filesystem>

#include "base/core/services/UiServices.h"
#include "base/ui/kit/CjkFonts.h"
#include "platform/Exception.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

using testing_support::ScopedEnv;
using testing_support::TempFolder;
using testing_support::TempUserFolders;

namespace {

std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

bool NamesInstalledCjkFont(const std::string& fcMatch) {
  return fcMatch.find("AR PL UMing") != std::string::npos ||
         fcMatch.find("WenQuanYi Zen Hei") != std::string::npos;
}

}  // namespace

TEST(QtPrinterInfo, WithoutPrintersTheVirtualPrinterIsTheDefault) {
  EnsureQtApp();
  if (!QPrinterInfo::availablePrinterNames().isEmpty())
    GTEST_SKIP() << "this machine has printers";
  TempUserFolders folders;
  TQtPrinterInfo printers;
  {
    ScopedEnv on("LUMTREX_VIRTUAL_PRINTER", "1");
    EXPECT_EQ(printers.DefaultPrinterName(), kVirtualPrinterName);
    TPrinterPageInfo page = printers.PageInfo("");
    EXPECT_EQ(page.PaperName, "A4");
    EXPECT_EQ(page.DpiX, 600);
    EXPECT_EQ(page.DpiY, 600);
    EXPECT_DOUBLE_EQ(page.PaperWidthMM, 210);
    EXPECT_DOUBLE_EQ(page.PaperHeightMM, 297);
    EXPECT_EQ(printers.Printers(), std::vector<std::string>{kVirtualPrinterName});
  }
  ScopedEnv off("LUMTREX_VIRTUAL_PRINTER", "0");
  EXPECT_EQ(printers.DefaultPrinterName(), "");
  EXPECT_TRUE(printers.Printers().empty());
  try {
    printers.PageInfo("");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "没有默认打印机");
  }
  EXPECT_THROW(printers.PageInfo(kVirtualPrinterName), Exception);
}

TEST(QtPrinterInfo, TheVirtualPrinterIsOfferedWhenNoPrinterExists) {
  EnsureQtApp();
  if (!QPrinterInfo::availablePrinterNames().isEmpty())
    GTEST_SKIP() << "this machine has printers";
  TempUserFolders folders;
  ScopedEnv unset("LUMTREX_VIRTUAL_PRINTER", std::nullopt);
  Bindings().Bind<BPrinterInfo>(std::make_shared<TQtPrinterInfo>());
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  box->QueueAnswer(TModalResult::mrNo);
  EXPECT_FALSE(OfferVirtualPrinter());
  EXPECT_FALSE(VirtualPrinterEnabled());
  box->QueueAnswer(TModalResult::mrYes);
  EXPECT_TRUE(OfferVirtualPrinter());
  EXPECT_TRUE(VirtualPrinterEnabled());  // kept in the user's settings
  EXPECT_TRUE(OfferVirtualPrinter());    // no question once there is a default printer
  ASSERT_EQ(box->Calls().size(), 2u);
  EXPECT_EQ(box->Calls()[0].Buttons, TMsgDlgButtons::mbYesNo);
  EXPECT_EQ(box->Calls()[0].Text, kOfferVirtualPrinter);
}

TEST(CjkFonts, TheAliasFileMakesFontconfigNameAnInstalledCjkFont) {
  const QString file = CjkFontAliasFile();
  ASSERT_FALSE(file.isEmpty());
  TempFolder config;
  std::filesystem::create_directories(config / "fontconfig/conf.d");
  std::filesystem::copy_file(file.toStdString(), config / "fontconfig/conf.d/65-lumtrex-cjk-aliases.conf");
  ScopedEnv xdg("XDG_CONFIG_HOME", config.Path());
  for (const char* family : {"宋体", "仿宋_GB2312", "黑体", "楷体", "楷体_GB2312", "宋体_GB2312"}) {
    const std::string match = RunCommand(std::string("fc-match '") + family + "'");
    EXPECT_TRUE(NamesInstalledCjkFont(match)) << family << ": " << match;
  }
}

TEST(CjkFonts, QtResolvesTheChineseNamesToFontsWithTheGlyphs) {
  EnsureQtApp();
  auto aliases = ReadFontAliases(CjkFontAliasFile());
  for (const char* family : {"宋体", "黑体", "仿宋", "楷体", "宋体_GB2312", "黑体_GB2312",
                             "仿宋_GB2312", "楷体_GB2312"})
    EXPECT_EQ(aliases.count(QString::fromUtf8(family)), 1u) << family;
  EXPECT_GE(RegisterCjkFontAliases(), 8);
  const QString captions = QStringLiteral(
      "警告确认下次不显示该对话框正在运行已经完成中断默认颜色其它颜色文本底色展开窗口隐藏窗口"
      "全部文件修改日期：文件大小：是否取消确定中止重试忽略");
  for (const char* family : {"宋体", "黑体", "仿宋_GB2312", "楷体"}) {
    QFont font(QString::fromUtf8(family));
    font.setPointSize(9);
    const QFontMetrics metrics(font);
    for (QChar c : captions) EXPECT_TRUE(metrics.inFont(c)) << family << " lacks " << QString(c).toStdString();
  }
  EXPECT_TRUE(QFontMetrics(DialogFont()).inFont(QChar(u'宋')));
}

TEST(CjkFonts, AMalformedAliasFileGivesWhatWasReadBeforeTheFault) {
  TempFolder folder;
  testing_support::WriteTextFile(folder / "bad.conf",
                                 "<fontconfig><alias><family>宋体</family><prefer><family>A</family>"
                                 "</prefer></alias><alias><family>黑");
  auto aliases = ReadFontAliases(QString::fromStdString(folder / "bad.conf"));
  ASSERT_EQ(aliases.size(), 1u);
  EXPECT_EQ(aliases.begin()->second, std::vector<QString>{QStringLiteral("A")});
  EXPECT_TRUE(ReadFontAliases(QStringLiteral("/no/such/file.conf")).empty());
}
