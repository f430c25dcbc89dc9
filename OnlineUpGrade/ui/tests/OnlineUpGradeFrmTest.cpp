#include "OnlineUpGrade/ui/OnlineUpGradeFrm.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <thread>

#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingDialogServices.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"
#include "base/ui/kit/QtText.h"

namespace fs = std::filesystem;
using testing_support::ReadTextFile;
using testing_support::TempFolder;
using testing_support::WriteTextFile;

namespace {


std::shared_ptr<TDownLoadFileList> Rows() {
  auto list = std::make_shared<TDownLoadFileList>();
  auto add = [&](const char* classify, const char* version, int64_t size, int64_t received,
                 const char* error) {
    auto rec = std::make_unique<TDownLoadFileRec>();
    rec->SoftClassify = classify;
    rec->FileName = version;
    rec->FileSize = size;
    rec->ReceiveSize = received;
    rec->ErrorMsg = error;
    list->AddItem(std::move(rec));
  };
  add("LUMTREX", "5.3.0.0", 5242880, 2621440, "");
  add("SC15", "2.2.0.0", 1536, 1536, "");
  add("QD13", "1.1.0.0", 1023, 0, "下载文件 1.1.0.0 失败, 校验错误。");
  return list;
}

}  // namespace

TEST(FormatFileSize, SizesAsTheWindowShowsThem) {
  struct {
    int64_t In;
    const char* Out;
  } cases[] = {{0, ""},         {-5, ""},           {1, "1 KB"},          {1023, "1 KB"},
               {1024, "1.0KB"}, {1536, "1.5KB"},    {1048576, "1024.0KB"}, {5242880, "5.00MB"},
               {1073741824, "1024.00MB"}, {int64_t{3} << 30, "3.00GB"}};
  for (const auto& c : cases) EXPECT_EQ(FormatFileSize(c.In), c.Out) << c.In;
}

TEST(DownloadPercent, RoundsAndCaps) {
  struct {
    int64_t Max, Pos;
    int32_t Out;
  } cases[] = {{100, 0, 0}, {100, -1, 0}, {200, 1, 1}, {200, 99, 50}, {3, 2, 67},
               {100, 100, 100}, {100, 150, 100}, {0, 0, 100}};
  for (const auto& c : cases) EXPECT_EQ(DownloadPercent(c.Max, c.Pos), c.Out) << c.Max << "/" << c.Pos;
}

class OnlineUpGradeFrmTest : public ::testing::Test {
protected:
  void SetUp() override { EnsureQtApp(); }
  std::shared_ptr<TRecordingMessageBox> Box = BindNew<BMessageBox, TRecordingMessageBox>();
  std::shared_ptr<TRecordingShellOpen> Opener = BindNew<BShellOpen, TRecordingShellOpen>();
  TempFolder Folder;
};

// Every state rendered to a PNG; the panel text and the visible parts checked.
TEST_F(OnlineUpGradeFrmTest, StatesShowTheirTextsAndLayouts) {
  TOnlineUpGradeFrm form;
  form.SetModuleShowList([] { return std::vector<std::string>{"LUMTREX=系统文件", "SC15=四川2015"}; });
  form.WMUpgradeFileList(Rows(), 0);
  struct {
    int32_t State;
    const char* PanelText;
    bool ListShown;
  } cases[] = {{0, "正在连接服务器……", false},
               {1, "连接网络失败，请稍候再试！", false},
               {2, "您的版本为最新版本，不需要更新！", false},
               {4, "", true},
               {5, "×取升级列表失败，可能是网络问题，请稍候重试！", false}};
  for (const auto& c : cases) {
    form.SetCheckStatus(c.State, c.State == 4 ? std::optional<std::string>("正在下载升级包……")
                                              : std::nullopt);
    EXPECT_EQ(form.CheckStatus(), c.State);
    EXPECT_EQ(S(form.MsgText->text()), c.PanelText) << c.State;
    EXPECT_EQ(!form.pnl1->isHidden(), c.ListShown) << c.State;
    EXPECT_EQ(!form.pnl3->isHidden(), c.ListShown) << c.State;
    form.adjustSize();
    EXPECT_TRUE(RenderToPng(form, PngPath(QString("upgrade_state_%1").arg(c.State))));
  }
  EXPECT_EQ(S(form.Label1->text()), "");  // state 5 is a full layout
  EXPECT_EQ(form.tmr->interval(), 1000);
  EXPECT_EQ(form.tmrTag, 1);
  EXPECT_TRUE(form.tmr->isActive());
}

TEST_F(OnlineUpGradeFrmTest, RowsShowCaptionsVersionsSizesAndProgress) {
  TOnlineUpGradeFrm form;
  form.SetModuleShowList([] { return std::vector<std::string>{"LUMTREX=系统文件", "SC15=四川2015"}; });
  form.WMUpgradeStatus(-1, std::string("正在下载升级包……"), 0);
  form.WMUpgradeFileList(Rows(), 0);
  ASSERT_EQ(form.lv1->topLevelItemCount(), 3);
  struct {
    const char *Caption, *Version, *Size;
  } rows[] = {{"系统文件", "5.3.0.0", "5.00MB"}, {"四川2015", "2.2.0.0", "1.5KB"}, {"QD13", "1.1.0.0", "1 KB"}};
  for (int i = 0; i < 3; ++i) {
    QTreeWidgetItem* item = form.lv1->topLevelItem(i);
    EXPECT_EQ(S(item->text(0)), rows[i].Caption);  // no entry: the identifier itself
    EXPECT_EQ(S(item->text(1)), rows[i].Version);
    EXPECT_EQ(S(item->text(2)), rows[i].Size);
    EXPECT_EQ(S(item->text(3)), "");
  }
  // An update keeps the rows and takes the new progress.
  auto update = Rows();
  update->Item(0)->ReceiveSize = 5242880;
  form.WMUpgradeFileList(update, 1);
  EXPECT_EQ(form.lv1->topLevelItemCount(), 3);
  EXPECT_EQ(form.DownFileList().Item(0)->ReceiveSize, 5242880);
  form.WMUpgradeFileList(Rows(), 1);
  form.show();
  QCoreApplication::processEvents();
  QImage image = form.grab().toImage();
  EXPECT_TRUE(image.save(PngPath("upgrade_rows")));
  // The error row's cell has a red frame: some pixel of the fourth column is pure red.
  QRect cell = form.lv1->visualItemRect(form.lv1->topLevelItem(2));
  QPoint origin = form.lv1->viewport()->mapTo(&form, QPoint(360, cell.center().y()));
  bool red = false;
  for (int x = origin.x(); x < origin.x() + 200 && !red; ++x)
    for (int dy = -cell.height() / 2; dy <= cell.height() / 2 && !red; ++dy)
      red = image.pixelColor(x, origin.y() + dy) == QColor(Qt::red);
  EXPECT_TRUE(red);
  form.close();
}

TEST_F(OnlineUpGradeFrmTest, MessagesFromAnotherThreadArriveQueued) {
  TOnlineUpGradeFrm form;
  std::shared_ptr<IUpgradeSink> sink = form.Sink();
  std::thread([sink] {
    sink->UpgradeStatus(2, std::nullopt, -3);
    sink->UpgradeFileList(Rows(), 0);
  }).join();
  EXPECT_EQ(form.CheckStatus(), 0);  // nothing applied before the GUI thread runs
  QCoreApplication::processEvents();
  EXPECT_EQ(form.CheckStatus(), 2);
  EXPECT_EQ(form.lv1->topLevelItemCount(), 3);
  {
    TOnlineUpGradeFrm gone;
    sink = gone.Sink();
  }
  sink->UpgradeStatus(1, std::nullopt, -3);  // dropped, no crash
  QCoreApplication::processEvents();
}

TEST_F(OnlineUpGradeFrmTest, AllDoneEnablesUpgradeAndNotes) {
  TOnlineUpGradeFrm form;
  form.WMUpgradeDownState(0);
  EXPECT_FALSE(form.btnUpgrade->isEnabled());
  EXPECT_EQ(S(form.Label1->text()), "正在下载升级包……");
  form.WMUpgradeDownState(1);
  EXPECT_TRUE(form.btnUpgrade->isEnabled());
  EXPECT_EQ(form.btnOpenUpgradeMemoTag, 1);
  EXPECT_TRUE(form.btnOpenUpgradeMemo->font().bold());
  EXPECT_EQ(S(form.Label1->text()), "新版本下载完成，您现在可以升级了！");
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  form.close();
}

TEST_F(OnlineUpGradeFrmTest, NoConnectionShowsStateOne) {
  TOnlineUpGradeFrm form;
  bool online = false;
  form.SetConnectedTest([&] { return online; });
  form.tmr->start();
  form.TimerTick();
  EXPECT_EQ(form.CheckStatus(), 1);
  EXPECT_TRUE(form.tmr->isActive());
  online = true;
  form.TimerTick();
  EXPECT_FALSE(form.tmr->isActive());
}

TEST_F(OnlineUpGradeFrmTest, NotesOpenTheFileOnlyWhenAllIsDone) {
  TOnlineUpGradeFrm form;
  TUpgradeHandOff handOff;
  handOff.UpgradeFolder = Folder.Path() + "/";
  handOff.SupportUrl = "https://support.example/VelmoranService/products/Wvkt7/lumtrex/upgrade/";
  form.SetHandOff(handOff);
  WriteTextFile(Folder / "升级说明.chm", "notes");
  form.btnOpenUpgradeMemoClick();  // downloads still running: the support page
  form.btnOpenUpgradeMemoTag = 1;
  form.btnOpenUpgradeMemoClick();
  auto calls = Opener->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].File, handOff.SupportUrl);
  EXPECT_EQ(calls[1].File, Folder / "升级说明.chm");
}

class UpdaterHandOffTest : public OnlineUpGradeFrmTest {
protected:
  std::string Updater = Folder / "Renvoly";
  std::string Out = Folder / "argv.txt";
  TUpgradeHandOff HandOff() {
    TUpgradeHandOff h;
    h.CloseDocuments = [] { return true; };
    h.MainCaption = [] { return std::string(); };
    h.MainWindowId = [] { return uint64_t{77}; };
    h.ProgramPath = "/opt/lumtrex/bin/LumtrexPrinter";
    h.ProgramVersion = "5.2.0.1";
    h.UpdaterPath = Updater;
    return h;
  }
};

// The updater gets exactly nine arguments, trailing blanks kept.
TEST_F(UpdaterHandOffTest, StartsTheUpdaterWithNineArguments) {
  WriteTextFile(Updater, "#!/bin/sh\necho $# > \"" + Out + ".tmp\"\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"" +
                             Out + ".tmp\"; done\nmv \"" + Out + ".tmp\" \"" + Out + "\"\n");
  ::chmod(Updater.c_str(), 0700);
  TOnlineUpGradeFrm form;
  form.SetHandOff(HandOff());
  form.show();
  form.btnUpgradeClick();
  EXPECT_FALSE(form.isVisible());
  testing_support::WaitUntil([&] { return fs::exists(Out); });
  std::string expected = "9\n[/opt/lumtrex/bin/LumtrexPrinter]\n[  ]\n[  ]\n[LumtrexPrinter]\n[5.2.0.1]\n[ ]\n[120]\n[" +
                         std::to_string(::getpid()) + "]\n[77]\n";
  EXPECT_EQ(ReadTextFile(Out), expected);
  EXPECT_TRUE(Box->Calls().empty());

  TUpgradeHandOff named = HandOff();
  named.MainCaption = [] { return std::string("ZWQ助手"); };
  named.UserKey = "k1";
  named.OemVersion = "LUMTREX";
  auto args = UpdaterArguments(named, 12);
  ASSERT_EQ(args.size(), 9u);
  EXPECT_EQ(args[1], "ZWQ助手 ");
  EXPECT_EQ(args[2], "k1 ");
  EXPECT_EQ(args[3], "LUMTREX");
}

TEST_F(UpdaterHandOffTest, OpenDocumentOrMissingUpdaterStartsNothing) {
  WriteTextFile(Updater, "#!/bin/sh\ntouch \"" + Out + "\"\n");
  ::chmod(Updater.c_str(), 0700);
  TOnlineUpGradeFrm form;
  TUpgradeHandOff open = HandOff();
  open.CloseDocuments = [] { return false; };
  form.SetHandOff(open);
  form.btnUpgradeClick();
  TUpgradeHandOff missing = HandOff();
  missing.UpdaterPath = Folder / "none/Renvoly";
  form.SetHandOff(missing);
  form.btnUpgradeClick();
  auto calls = Box->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Text, "当前工程未关闭，请先关闭当前工程再重新执行升级！");
  EXPECT_EQ(calls[1].Text, "升级组件【" + missing.UpdaterPath + "】不存在！");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(Out));
}

// The updater is looked for before the project is closed: a missing one (or one that may not be
// run) closes nothing. One that is there but does not start: the project closed for it is opened
// again, and the user is told.
TEST_F(UpdaterHandOffTest, NothingIsClosedForAnUpdaterThatCannotRun) {
  struct TCase {
    const char* Label;
    std::string Content;  // empty: no file
    mode_t Mode;
    int Closed, Reopened;
  } cases[] = {
      {"missing", "", 0, 0, 0},
      {"not executable", "#!/bin/sh\nexit 0\n", 0600, 0, 0},
      {"no program", std::string("\x7f" "ELF") + std::string(64, '\0'), 0700, 1, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    fs::remove(Updater);
    if (!c.Content.empty()) {
      WriteTextFile(Updater, c.Content);
      ::chmod(Updater.c_str(), c.Mode);
    }
    int closed = 0, reopened = 0;
    TUpgradeHandOff h = HandOff();
    h.CloseDocuments = [&] {
      ++closed;
      return true;
    };
    h.ReopenDocuments = [&] { ++reopened; };
    TOnlineUpGradeFrm form;
    form.SetHandOff(h);
    form.show();
    const size_t boxes = Box->Calls().size();
    form.btnUpgradeClick();
    EXPECT_EQ(closed, c.Closed);
    EXPECT_EQ(reopened, c.Reopened);
    ASSERT_EQ(Box->Calls().size(), boxes + 1);
    EXPECT_EQ(Box->Calls().back().Text, "升级组件【" + Updater + "】不存在！");
    EXPECT_TRUE(form.isVisible()) << "the window stays for another try";
  }
}

// Without an upgrade service address the window says so at once, and no waiting for the
// connection starts.
TEST_F(OnlineUpGradeFrmTest, WithoutAServiceTheWindowSaysSo) {
  TOnlineUpGradeFrm form;
  form.SetServiceConfigured(false);
  form.show();
  EXPECT_EQ(form.MsgText->text().toStdString(), kMsgNoUpgradeService);
  EXPECT_FALSE(form.tmr->isActive());
  form.WMUpgradeStatus(-2, std::nullopt, 0);
  EXPECT_EQ(form.MsgText->text().toStdString(), kMsgNoUpgradeService);
  EXPECT_TRUE(RenderToPng(form, PngPath("OnlineUpgrade-no-service")));
  form.SetServiceConfigured(true);
  EXPECT_EQ(form.MsgText->text().toStdString(), "正在连接服务器……");
}
