// The news panel against the real news service: the daemon runs as a process of its own over a
// small cache, listening on a free port of 127.0.0.1.
#include "OnlineUpGrade/ui/VqNewsPanel.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <random>

#include "newsservice/tests/NewsFixture.h"
#include "OnlineUpGrade/ui/VqNewsDrawSearchtbl.h"
#include "newsservice/tests/UpstreamFake.h"
#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingDialogServices.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

namespace fs = std::filesystem;

namespace {

// The daemon as a child process; its first line names its port.
class TDaemon {
public:
  explicit TDaemon(const std::string& exe) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    FPid = fork();
    if (FPid == 0) {
      // The daemon dies with the test process, also when a test crashes.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    FOut = out[0];
  }
  ~TDaemon() { Stop(); }
  int32_t Port() {
    std::string line;
    char c;
    pollfd p{FOut, POLLIN, 0};
    while (poll(&p, 1, testing_support::kHungAfterMs) == 1 && read(FOut, &c, 1) == 1 && c != '\n') line += c;
    const std::string prefix = "VqNewsMgrSvr listening on 127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) return 0;
    return std::stoi(line.substr(prefix.size()));
  }
  void Stop() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
      FPid = 0;
    }
    if (FOut >= 0) close(FOut);
    FOut = -1;
  }

private:
  pid_t FPid = 0;
  int FOut = -1;
};

// Classify 1 with type 10 ("政策", 31 read news, one of them at a file address and one at a
// local path) and type 11 ("造价", 10 unread news); history "造价".
void WriteCache(const std::string& folder) {
  TVqNewsManager m;
  m.SetDefFile(folder + "/vqNewsManager.DTA");
  auto classifys = news_test::FixtureClassifys();
  auto types = std::make_unique<TVqNewsTypeList>();
  news_test::AddType(*types, 1, 10, "");
  news_test::AddType(*types, 1, 11, "");
  types->Item(0)->TypeName = "政策";
  types->Item(1)->TypeName = "造价";
  types->VqNewsTypeVer = 4;
  m.ReplaceVqNewsClassifys(classifys);
  m.ReplaceVqNewsTypes(types);
  TVqNewsList news;
  for (int i = 1; i <= 31; ++i)
    news_test::AddNews(news, i, 1000 - i, 10, 1, "", true, "政策新闻" + std::to_string(i),
                       "说明" + std::to_string(i));
  for (int i = 41; i <= 50; ++i)
    news_test::AddNews(news, i, 1000 - i, 11, 1, "", false, "造价新闻" + std::to_string(i),
                       "造价说明" + std::to_string(i));
  news.Item(1)->NewsUrl = "file:///etc/passwd";
  news.Item(2)->NewsUrl = "/usr/bin/x";
  m.AppendVqNewses(news);
  m.UpdateSearchItem("造价");
  m.SaveData();
}

class VqNewsPanel : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    Exe = Settings.Root() + "/bin/VqNewsMgrSvr";
    fs::create_directories(Settings.Root() + "/bin");
    fs::copy_file(VQNEWSMGRSVR_PATH, Exe);
    Settings.Set("ListenPort", "0");
    // The service counts a view once its upstream has counted it.
    Upstream.Answer("AppendNewsViewNums", "<?xml version=\"1.0\"?><boolean>true</boolean>");
    Settings.Set("VqNewsServerURL", Upstream.Url());
    WriteCache(Settings.Root() + "/bin");
    Config.SoftClassifyID = 1;
    Config.TimeOut = 2000;
    Config.EnvFileName = Settings.Root() + "/VqNews.Env";
  }
  int32_t StartDaemon() {
    Daemon = std::make_unique<TDaemon>(Exe);
    Config.Port = Daemon->Port();
    return Config.Port;
  }
  std::unique_ptr<TfrmFrameVqnews> MakePanel() {
    auto panel = std::make_unique<TfrmFrameVqnews>(Config);
    panel->MainHandle = [this](int32_t n) { Unread.push_back(n); };
    panel->resize(832, 466);
    panel->show();
    panel->SetTable();
    WaitIdle(*panel);
    return panel;
  }
  // Processes events until the panel has no exchange left (at most 20 s).
  static void WaitIdle(TfrmFrameVqnews& panel) {
    QElapsedTimer t;
    t.start();
    while (panel.Pending() > 0 && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.Pending(), 0);
  }
  static std::vector<std::string> StripTexts(TfrmFrameVqnews& panel) {
    std::vector<std::string> texts;
    for (const auto& item : panel.TypeView()->Recs()) texts.push_back(item.Text);
    return texts;
  }
  static int StripCount(TfrmFrameVqnews& panel, int index) {
    return panel.TypeView()->Recs().at(index).LastNewsNums;
  }
  static void Click(QWidget* w, QPoint p) { QTest::mouseClick(w, Qt::LeftButton, {}, p); }
  // The centre of a cell of item `item` on the shown page.
  static QPoint CellCentre(TfrmFrameVqnews& panel, int item, int cell) {
    auto r = panel.DrawView()->Recs().at(item).CellDrawRecs.at(cell).CellRect();
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  int32_t ViewNumsOf(int32_t newsId) {
    TVqNewsClient other("127.0.0.1", Config.Port, testing_support::kHungAfterMs);
    TVqNewsTypeRec type;
    type.NewsTypeID = newsId > 40 ? 11 : 10;
    other.GetVqNewses(type);
    for (int32_t i = 0; i < type.NewsList.Count(); ++i)
      if (type.NewsList.Item(i)->NewsId == newsId) return type.NewsList.Item(i)->ViewNums;
    return -1;
  }

  news_test::TServiceSettings Settings;
  news_test::TUpstreamFake Upstream;
  std::string Exe;
  TVqNewsPanelConfig Config;
  std::unique_ptr<TDaemon> Daemon;
  std::vector<int32_t> Unread;
};

TEST_F(VqNewsPanel, ShowsTheServiceTypesBadgesAndTellsTheMainWindow) {
  ASSERT_NE(StartDaemon(), 0);
  auto panel = MakePanel();
  EXPECT_EQ(StripTexts(*panel), std::vector<std::string>({"政策", "造价", "搜素结果"}));
  EXPECT_EQ(NewsBadgeName(StripCount(*panel, 0)), "");
  EXPECT_EQ(NewsBadgeName(StripCount(*panel, 1)), "PNG_9A");
  ASSERT_FALSE(Unread.empty());
  EXPECT_EQ(Unread.back(), 10);  // WM_NEWS_UNREAD with the classify's LastNewsNums
  EXPECT_EQ(panel->Classify().LastNewsNums, 10);
  EXPECT_EQ(panel->MaxNewsID(), 50);
  EXPECT_EQ(panel->TypeView()->CurrentIndex(), 0);
  EXPECT_EQ(panel->DrawView()->Data(), panel->Classify().NewsTypeList.Item(0));
}

TEST_F(VqNewsPanel, PagesOpensCountsAndRefuses) {
  ASSERT_NE(StartDaemon(), 0);
  auto opener = BindNew<BShellOpen, TRecordingShellOpen>();
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  auto panel = MakePanel();
  TVqNewsDrawView* list = panel->DrawView();
  EXPECT_EQ(list->PageCount(), 3);
  struct Buttons {
    bool first, prior, next;
  } states[] = {{false, false, true}, {true, true, true}, {true, true, false}};
  for (int page = 1; page <= 3; ++page) {
    if (page > 1) list->NextButton()->click();
    EXPECT_EQ(list->CurPage(), page);
    EXPECT_EQ(list->FirstButton()->isEnabled(), states[page - 1].first) << page;
    EXPECT_EQ(list->PriorButton()->isEnabled(), states[page - 1].prior) << page;
    EXPECT_EQ(list->NextButton()->isEnabled(), states[page - 1].next) << page;
  }
  ASSERT_EQ(list->Recs().size(), 1u);
  EXPECT_EQ(list->Recs()[0].CellDrawRecs[0].Text.rfind("31.", 0), 0u);
  list->FirstButton()->click();
  EXPECT_EQ(list->CurPage(), 1);

  // The file address and the local path (items 2 and 3 of type 10) are refused.
  for (int item : {1, 2}) {
    Click(list->PaintBox(), CellCentre(*panel, item, 0));
    WaitIdle(*panel);
  }
  EXPECT_TRUE(opener->Calls().empty());
  ASSERT_EQ(box->Calls().size(), 2u);
  EXPECT_EQ(box->Calls()[0].Text, "需正确安装浏览器才能使用");
  EXPECT_EQ(box->Calls()[0].Caption, "提示");

  // Type 11: ten unread news.
  Click(panel->TypeView(), QPoint(panel->TypeView()->Recs()[1].Left + 5, 20));
  ASSERT_EQ(list->Data()->NewsTypeID, 11);
  const TVqNewsDrawRec& first = list->Recs().at(0);
  ASSERT_FALSE(first.CellDrawRecs[0].IsView);
  const int32_t id = first.VqNewsRec->NewsId;
  const int32_t before = ViewNumsOf(id);
  // Date, description and view count do nothing.
  for (int cell : {1, 2, 3}) Click(list->PaintBox(), CellCentre(*panel, 0, cell));
  WaitIdle(*panel);
  EXPECT_TRUE(opener->Calls().empty());
  Unread.clear();
  Click(list->PaintBox(), CellCentre(*panel, 0, 0));
  WaitIdle(*panel);
  ASSERT_EQ(opener->Calls().size(), 1u);
  EXPECT_EQ(opener->Calls()[0].File, "http://news.example/" + std::to_string(id));
  EXPECT_EQ(ViewNumsOf(id), before + 1);
  EXPECT_TRUE(list->Recs().at(0).CellDrawRecs[0].IsView);  // black title, no dot
  EXPECT_EQ(list->Recs().at(0).CellDrawRecs[3].Text, "浏览次数：" + std::to_string(before + 1));
  EXPECT_EQ(StripCount(*panel, 1), 9);
  EXPECT_EQ(Unread, std::vector<int32_t>({9}));
  // Opening it again counts the view but lowers nothing.
  Click(list->PaintBox(), CellCentre(*panel, 0, 4));  // the read-more picture
  WaitIdle(*panel);
  EXPECT_EQ(opener->Calls().size(), 2u);
  EXPECT_EQ(ViewNumsOf(id), before + 2);
  EXPECT_EQ(StripCount(*panel, 1), 9);
  EXPECT_EQ(panel->Classify().LastNewsNums, 9);
}

TEST_F(VqNewsPanel, SearchesWithHistoryAndKeepsResultsWhenTheServiceStops) {
  ASSERT_NE(StartDaemon(), 0);
  auto panel = MakePanel();
  QLineEdit* edit = panel->SearchEdit();
  edit->setFocus();
  // Typing a Chinese character (as an input method delivers it).
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("造"));
  QApplication::sendEvent(edit, &press);
  EXPECT_EQ(edit->text(), QString::fromUtf8("造"));
  WaitIdle(*panel);
  ASSERT_TRUE(panel->SearchFrm());
  EXPECT_TRUE(panel->SearchFrm()->isVisible());
  EXPECT_EQ(panel->SearchFrm()->Items(), std::vector<std::string>({"造价"}));
  EXPECT_EQ(QApplication::focusWidget(), edit);  // the drop-down leaves the focus in the edit

  // Blank text: nothing is searched.
  panel->StartSearchNews("  \t ");
  EXPECT_EQ(panel->Pending(), 0);

  panel->StartSearchNews("造价新闻4");  // 41..49 match: commands 10 then 8
  WaitIdle(*panel);
  EXPECT_FALSE(panel->SearchFrm()->isVisible());
  TVqNewsTypeRec* results = panel->Classify().NewsTypeList.GetRecByNewsTypeID(-1);
  ASSERT_TRUE(results);
  EXPECT_EQ(results->NewsList.Count(), 9);
  EXPECT_EQ(StripCount(*panel, 2), 9);
  EXPECT_EQ(panel->TypeView()->CurNewsTypeID(), -1);
  EXPECT_EQ(panel->DrawView()->Data(), results);
  // The service recorded the text in its history.
  TVqNewsSearchList history;
  TVqNewsClient("127.0.0.1", Config.Port, testing_support::kHungAfterMs).GetSearchItems(history);
  bool recorded = false;
  for (int32_t i = 0; i < history.Count(); ++i) recorded |= history.Item(i)->ItemName == "造价新闻4";
  EXPECT_TRUE(recorded);

  // Already selected: a new search still shows page 1 of the new results. The search button
  // is the right end of the search box (x above 190); its left part does nothing.
  panel->DrawView()->NextButton()->click();
  edit->setText(QString::fromUtf8("  造价新闻50 "));
  Click(panel->SearchImage(), QPoint(100, 12));
  EXPECT_EQ(panel->Pending(), 0);
  Click(panel->SearchImage(), QPoint(200, 12));
  WaitIdle(*panel);
  EXPECT_EQ(results->NewsList.Count(), 1);
  EXPECT_EQ(panel->DrawView()->CurPage(), 1);
  EXPECT_EQ(panel->DrawView()->Recs().size(), 1u);

  Daemon->Stop();
  panel->StartSearchNews("政策");
  WaitIdle(*panel);
  EXPECT_EQ(results->NewsList.Count(), 1);
  EXPECT_EQ(StripCount(*panel, 2), 1);
  // With the daemon stopped the drop-down shows the history it fetched last.
  edit->setFocus();
  QKeyEvent again(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("价"));
  QApplication::sendEvent(edit, &again);
  WaitIdle(*panel);
  EXPECT_TRUE(panel->SearchFrm()->isVisible());
  EXPECT_EQ(panel->SearchFrm()->Items(), std::vector<std::string>({"造价"}));
}

// A listening socket on 127.0.0.1 that never answers; its port.
struct TSilentServer {
  TSilentServer() {
    Fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(Fd, 8), 0);
    socklen_t len = sizeof a;
    getsockname(Fd, reinterpret_cast<sockaddr*>(&a), &len);
    Port = ntohs(a.sin_port);
  }
  ~TSilentServer() { close(Fd); }
  int Fd = -1;
  int32_t Port = 0;
};

// A free port of 127.0.0.1 below the range the kernel hands out for port 0 and outgoing
// connections, so that no test running beside this one takes it before the daemon listens on it.
int32_t PortOutsideEphemeralRange() {
  int low = 32768, high = 60999;
  if (std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range"); range) range >> low >> high;
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pick(std::max(1024, low - 10000), std::max(1025, low - 1));
  for (int tries = 0; tries < 200; ++tries) {
    const int port = pick(random);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    if (free) return port;
  }
  return 0;
}

TEST_F(VqNewsPanel, ServiceDownAtStartThenUp) {
  const int32_t port = PortOutsideEphemeralRange();
  ASSERT_NE(port, 0);
  Config.Port = port;
  Config.UpdateMinutes = 0;
  auto panel = MakePanel();
  EXPECT_EQ(StripTexts(*panel), std::vector<std::string>({"搜素结果"}));
  EXPECT_TRUE(panel->DrawView()->Recs().empty());
  // The panel says that the service cannot be reached.
  EXPECT_TRUE(panel->ServiceState->isVisibleTo(panel.get()));
  EXPECT_EQ(panel->ServiceState->text().toStdString(), kMsgNewsServiceUnreachable);
  EXPECT_EQ(Unread, std::vector<int32_t>({0}));
  EXPECT_FALSE(panel->UpdateTimer().isActive());  // "VqNewsUpdateTime" 0: never

  // The service comes up on that port: a search works.
  Settings.Set("ListenPort", std::to_string(port));
  Daemon = std::make_unique<TDaemon>(Exe);
  ASSERT_EQ(Daemon->Port(), port);
  panel->StartSearchNews("造价新闻50");
  WaitIdle(*panel);
  EXPECT_EQ(panel->Classify().NewsTypeList.GetRecByNewsTypeID(-1)->NewsList.Count(), 1);
  EXPECT_EQ(panel->DrawView()->Recs().size(), 1u);

  // Bound again with the service up: its types; the search results stay the last type.
  EXPECT_EQ(panel->MaxNewsID(), 0);  // the service was down when the panel was made
  panel->SetTable();
  WaitIdle(*panel);
  EXPECT_EQ(StripTexts(*panel), std::vector<std::string>({"政策", "造价", "搜素结果"}));
  EXPECT_FALSE(panel->ServiceState->isVisibleTo(panel.get())) << "the service answers";
  EXPECT_EQ(panel->Classify().NewsTypeList.GetRecByNewsTypeID(-1)->NewsList.Count(), 1);
  // The one check for newer news: everything above ID 0 is merged into its types once.
  panel->UpdateTimer().start(1);
  QElapsedTimer t;
  t.start();
  while (StripCount(*panel, 1) == 10 && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  WaitIdle(*panel);
  EXPECT_FALSE(panel->UpdateTimer().isActive());
  EXPECT_EQ(panel->Classify().NewsTypeList.Item(0)->NewsList.Count(), 62);
  EXPECT_EQ(StripCount(*panel, 1), 20);
  // Each merged item counts as unread; the classify's count is the sum of its types' counts,
  // the search results aside.
  EXPECT_EQ(panel->Classify().NewsTypeList.Item(0)->LastNewsNums, 31);
  EXPECT_EQ(panel->Classify().LastNewsNums, 31 + 20);
  EXPECT_EQ(panel->DrawView()->PageCount(), 5);

  // Shut-down writes the settings file.
  panel.reset();
  EXPECT_TRUE(fs::exists(Config.EnvFileName));
}

TEST_F(VqNewsPanel, SilentServiceNeverFreezesTheWindow) {
  TSilentServer silent;
  Config.Port = silent.Port;
  Config.TimeOut = 5000;
  auto panel = std::make_unique<TfrmFrameVqnews>(Config);
  panel->SetTable();
  ASSERT_GT(panel->Pending(), 0);
  // An event posted now runs while the request still waits on the silent service.
  bool answered = false;
  int pendingThen = 0;
  QTimer::singleShot(0, [&] {
    answered = true;
    pendingThen = panel->Pending();
  });
  QElapsedTimer t;
  t.start();
  while (!answered && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(answered);
  EXPECT_GT(pendingThen, 0);
  WaitIdle(*panel);
  EXPECT_EQ(StripTexts(*panel), std::vector<std::string>({"搜素结果"}));
  EXPECT_EQ(panel->UpdateTimer().interval(), 180000);
  EXPECT_TRUE(panel->UpdateTimer().isActive());
}

}  // namespace

namespace {

// Renders the panel, the strip with badges, a list page and the drop-down to PNG files in the
// test's working folder (news_panel*.png), for a person to look at; checks a few pixels.
TEST_F(VqNewsPanel, RendersToPng) {
  ASSERT_NE(StartDaemon(), 0);
  auto panel = MakePanel();
  // Type 11 with its unread news shown.
  Click(panel->TypeView(), QPoint(panel->TypeView()->Recs()[1].Left + 5, 20));
  QImage whole = panel->grab().toImage();
  ASSERT_EQ(whole.size(), QSize(832, 466));
  EXPECT_TRUE(whole.save("news_panel.png"));
  QImage strip = panel->TypeView()->grab().toImage();
  EXPECT_TRUE(strip.save("news_panel_strip.png"));
  // The badge of type 11 ("PNG_9A") is red somewhere right of its text.
  const auto& item = panel->TypeView()->Recs()[1];
  bool red = false;
  for (int x = item.Left; x < item.Left + item.Width; ++x)
    for (int y = 0; y < strip.height(); ++y) {
      QColor c = strip.pixelColor(x, y);
      red |= c.red() > 200 && c.green() < 100 && c.blue() < 100;
    }
  EXPECT_TRUE(red);
  EXPECT_TRUE(panel->DrawView()->grab().toImage().save("news_panel_list.png"));
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("造"));
  QApplication::sendEvent(panel->SearchEdit(), &press);
  WaitIdle(*panel);
  ASSERT_TRUE(panel->SearchFrm());
  // The daemon's history, through the history table.
  EXPECT_EQ(panel->SearchFrm()->Items(), std::vector<std::string>({"造价"}));
  EXPECT_EQ(panel->SearchFrm()->VqNewsDrawSearchtbl()->History().Count(), 1);
  EXPECT_TRUE(panel->SearchFrm()->grab().toImage().save("news_panel_dropdown.png"));
  // Resizing: the list follows the width, the strip keeps its items.
  panel->resize(1100, 600);
  QCoreApplication::processEvents();
  EXPECT_TRUE(panel->grab().toImage().save("news_panel_wide.png"));
  TVqNewsDrawView* list = panel->DrawView();
  EXPECT_GT(list->PaintBox()->width(), 1000);
  EXPECT_EQ(list->Recs().at(0).width, list->PaintBox()->width() - 20);
  EXPECT_EQ(list->Metrics.ColWidth1, list->PaintBox()->width() - 200 - 200 - 60);
}

}  // namespace
