// The news panel: the main window's news page. A strip of the news types of this program's
// classify with unread badges (TVqNewsTypetbl), the paged list of the selected type's news
// (TVqNewsDrawtbl), and a search box with a history drop-down (TVqNewsSearchFrm). It is fed by
// the local news service through TVqNewsClient; every exchange runs on one worker thread, in
// order, and its result is applied on the GUI thread as a copy, so a silent service never
// freezes the window.
//
// Embedding (main window): `InstallVqNewsPanel(newsPage, [](int32_t unread) { ... })` docks
// the panel into the page and reports the classify's unread count whenever it changes.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OnlineUpGrade/VqNewsClient.h"
#include "OnlineUpGrade/VqNewsEnv.h"
#include "OnlineUpGrade/VqNewsMerge.h"
#include "OnlineUpGrade/ui/VqNewsLayout.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;

// The window message the main window receives with the classify's unread count.
inline constexpr int32_t WM_NEWS_UNREAD = 0x8D4;

// Receiver of WM_NEWS_UNREAD: the classify's LastNewsNums.
using TVqNewsUnreadHandler = std::function<void(int32_t LastNewsNums)>;

// Where the panel finds its service and settings.
struct TVqNewsPanelConfig {
  std::string Host = "127.0.0.1";
  int32_t Port = kVqNewsServicePort;
  int32_t TimeOut = 10000;       // ms per exchange
  int32_t SoftClassifyID = 0;    // "SOFTCLASSIFYID"
  int32_t UpdateMinutes = 3;     // "VqNewsUpdateTime"; 0 or below: never check
  std::string EnvFileName;       // work folder + "VqNews.Env"
};
// The settings of section "System\VqNewsDlg" and the work folder's "VqNews.Env".
TVqNewsPanelConfig ReadVqNewsPanelConfig();

// A picture of the panel's resources by name ("PNG_1", "PNG_View", ...).
QPixmap VqNewsPicture(const std::string& name);

// The row of news types.
class TVqNewsTypetbl : public QWidget {
  Q_OBJECT
public:
  static constexpr int32_t TableType = 21616;
  explicit TVqNewsTypetbl(QWidget* parent = nullptr);

  // Shows the types of `classify` (not owned; nil: none), selects the first and reports it.
  void SetData(TVqNewsClassifyrec* classify);
  TVqNewsClassifyrec* Data() const { return FData; }
  // Selects the type with that ID when it differs from the stored one (`force`: always).
  void SetCurNewsTypeID(int32_t id, bool force = false);
  int32_t CurNewsTypeID() const { return FCurNewsTypeID; }
  // One item of `type` was read: its unread count goes down by one and its badge follows.
  void RefreshVqNewsTypeStatus(TVqNewsTypeRec* type);
  // Redraws the item of `type` with the type's present unread count.
  void RefreshTypeCount(TVqNewsTypeRec* type);

  const std::vector<TNewsTypeDrawRecRec>& Recs() const { return FRecs; }
  int CurrentIndex() const { return FCurrent; }
  TNewsStripMetrics Metrics;

signals:
  // The selected type (nil when none) for the news list.
  void TypeSelected(TVqNewsTypeRec* type);
  // An unread count changed.
  void UnreadChanged();

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  void Select(int index);
  int HitItem(QPoint p) const;

  TVqNewsClassifyrec* FData = nullptr;
  std::vector<TNewsTypeDrawRecRec> FRecs;
  int FCurrent = -1, FHover = -1;
  int32_t FCurNewsTypeID = 0;
};

// The paged news list of one type.
class TVqNewsDrawtbl : public QWidget {
  Q_OBJECT
public:
  static constexpr int32_t TableType = 21617;
  explicit TVqNewsDrawtbl(QWidget* parent = nullptr);

  void SetData(TVqNewsTypeRec* type);
  TVqNewsTypeRec* Data() const { return FType; }
  void FirstPage();
  void PriorPage();
  void NextPage();
  int32_t CurPage() const { return FPage; }
  int32_t PageCount() const;
  // Rebuilds the shown page (after a record of it changed).
  void Refresh();

  const std::vector<TVqNewsDrawRec>& Recs() const { return FRecs; }
  QWidget* PaintBox() const { return FPaintBox; }
  QToolButton* FirstButton() const { return FFirst; }
  QToolButton* PriorButton() const { return FPrior; }
  QToolButton* NextButton() const { return FNext; }
  TNewsListMetrics Metrics;

signals:
  // A title or read-more picture was clicked.
  void NewsClicked(TVqNewsRec* news);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  friend class TVqNewsPaintBox;
  void ShowPage(int32_t page);
  void LayoutPaintBox();
  void PaintItems(QPainter& p);
  void DrawCell(QPainter& p, const TVqNewsCellDrawRec& cell, bool hover);
  void MouseMove(QPoint pos);
  void MouseUp(QPoint pos);

  TVqNewsTypeRec* FType = nullptr;
  int32_t FPage = 1;
  std::vector<TVqNewsDrawRec> FRecs;
  TNewsHit FHover;
  QLabel* FTitle = nullptr;
  QScrollArea* FScroll = nullptr;
  QWidget* FPaintBox = nullptr;
  QWidget* FPagePanel = nullptr;
  QToolButton *FFirst = nullptr, *FPrior = nullptr, *FNext = nullptr;
};

// The search-history drop-down; it never takes the focus from the search box.
class TVqNewsSearchFrm : public QWidget {
  Q_OBJECT
public:
  static constexpr int32_t TableType = 21620;  // its history table
  explicit TVqNewsSearchFrm(QWidget* parent = nullptr);
  // Shows the history (copied).
  void SetHistory(const TVqNewsSearchList& history);
  const std::vector<std::string>& Items() const { return FItems; }
  int HoverIndex() const { return FHover; }

signals:
  // A history item was chosen; the drop-down closes.
  void ItemChosen(QString text);

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  int HitItem(QPoint p) const;
  std::vector<std::string> FItems;
  int FHover = -1;
};

// The panel.
// A picture of the panel's resources by name ("PNG_9A", "PNG_View", ...).
QPixmap VqNewsPicture(const std::string& name);

class TfrmFrameVqnews : public QWidget {
  Q_OBJECT
public:
  explicit TfrmFrameVqnews(TVqNewsPanelConfig config, QWidget* parent = nullptr);
  ~TfrmFrameVqnews() override;

  // Fetches this classify's types and shows them; reports the unread count to MainHandle and
  // starts the one check for newer news.
  void SetTable();
  // Records the text in the service's history and shows the matching news as "搜素结果".
  void StartSearchNews(const std::string& SearchText);

  TVqNewsUnreadHandler MainHandle;  // receiver of WM_NEWS_UNREAD

  TVqNewsTypetbl* VqNewsTypetbl() const { return FTypeTbl; }
  TVqNewsDrawtbl* VqNewsDrawtbl() const { return FDrawTbl; }
  QLineEdit* SearchEdit() const { return FEdit; }
  QLabel* SearchImage() const { return FImage; }
  TVqNewsSearchFrm* SearchFrm() const { return FSearchFrm; }
  TVqNewsClassifyrec& Classify() { return *FClassify; }
  const TVqNewsEnvRec& Env() const { return FEnv; }
  QTimer& UpdateTimer() { return FTimer; }
  int32_t MaxNewsID() const { return FMaxNewsID; }
  // Exchanges queued or running (tests wait for 0).
  int Pending() const { return FPending; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Runs `work` with a client of its own on the worker thread and `apply` with its result on
  // the GUI thread.
  template <class R>
  void Exchange(std::function<R(const TVqNewsClient&)> work, std::function<void(R&)> apply);
  void SendUnread();
  void OpenNews(TVqNewsRec* news);
  void ShowSearchList();
  void TimerFired();
  TVqNewsTypeRec* SearchType();

  TVqNewsPanelConfig FConfig;
  TVqNewsEnvRec FEnv;
  std::unique_ptr<TVqNewsClassifyrec> FClassify;
  int32_t FMaxNewsID = 0;
  int FPending = 0;
  QTimer FTimer;
  TVqNewsTypetbl* FTypeTbl = nullptr;
  TVqNewsDrawtbl* FDrawTbl = nullptr;
  QLineEdit* FEdit = nullptr;
  QLabel* FImage = nullptr;
  QPointer<TVqNewsSearchFrm> FSearchFrm;
  QThreadPool FPool;  // last: finishes its exchanges before the rest goes
};

// Creates the panel with the settings of ReadVqNewsPanelConfig, docks it to fill `newsPage`
// (owned by the page) and binds it; `onUnread` receives the unread count.
TfrmFrameVqnews* InstallVqNewsPanel(QWidget* newsPage, TVqNewsUnreadHandler onUnread);
