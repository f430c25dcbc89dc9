// The news panel: the main window's news page. The form TfrmFrameVqnews is the view of the
// frame table TVqNewsFrame (VqNewsFrame.h), whose two sub-tables show themselves in its panels:
// the strip of the news types of this program's classify with unread badges (view
// TVqNewsTypeView) and the paged list of the selected type's news (view TVqNewsDrawView). The
// search box with its history drop-down (TVqNewsSearchFrm) belongs to the form. It is fed by the
// local news service through TVqNewsClient; every exchange runs on one worker thread, in order,
// and its result is applied on the GUI thread as a copy, so a silent service never freezes the
// window.
//
// Embedding (main window): a TVqNewsFrame in a document of the window's own, docked into the
// news page with DockToWindow; its MainHandle receives WM_NEWS_UNREAD. A form made on its own
// and bound with SetTable() makes such a frame and document itself.
#pragma once

#include <QFont>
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
#include "doc/app/BaseTable.h"
#include "doc/model/Data.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class TDoc;
class TViewSite;
class TVqNewsDrawSearchtbl;
class TVqNewsFrame;

// The window message the main window receives with the classify's unread count.
inline constexpr int32_t WM_NEWS_UNREAD = 0x8D4;
// What the panel says while the news service does not answer.
inline constexpr const char* kMsgNewsServiceUnreachable =
    "暂时无法连接新闻服务，新闻不能更新。请确认新闻服务VqNewsMgrSvr已经启动。";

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
// The font `family` (with the Chinese fallbacks of this system) at `size` points, or pixels.
QFont VqNewsFont(const char* family, int size, bool points = true);

// The row of news types: the view of the strip table TVqNewsTypetbl.
class TVqNewsTypeView : public QWidget, public ITableView {
  Q_OBJECT
public:
  explicit TVqNewsTypeView(QWidget* parent = nullptr);
  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return !isHidden(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override;

  // Shows the types of `classify` (not owned; nil: none), selects the first and reports it.
  void SetData(TVqNewsClassifyrec* classify);
  TVqNewsClassifyrec* Data() const { return FData; }
  // Selects the type with that ID when it differs from the stored one (`force`: always).
  void SetCurNewsTypeID(int32_t id, bool force = false);
  int32_t CurNewsTypeID() const { return FCurNewsTypeID; }
  // Redraws the item of `type` with the type's present unread count; false when no item shows
  // the type.
  bool RefreshTypeCount(TVqNewsTypeRec* type);

  const std::vector<TNewsTypeDrawRecRec>& Recs() const { return FRecs; }
  int CurrentIndex() const { return FCurrent; }
  TNewsStripMetrics Metrics;

signals:
  // The selected type (nil when none) for the news list.
  void TypeSelected(TVqNewsTypeRec* type);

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

// The paged news list of one type: the view of the list table TVqNewsDrawtbl.
class TVqNewsDrawView : public QWidget, public ITableView {
  Q_OBJECT
public:
  explicit TVqNewsDrawView(QWidget* parent = nullptr);
  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return !isHidden(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override;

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

// The search-history drop-down: a two-pixel frame around Panel1, where its history table
// (TVqNewsDrawSearchtbl, made without a document) is docked. The form is a view window of the
// table: a chosen item (WM_NEWS_SEARCHITEM) goes on to MainHandle and the drop-down closes. It
// never takes the focus from the search box.
class TVqNewsSearchFrm : public QWidget, public IDocView {
  Q_OBJECT
public:
  explicit TVqNewsSearchFrm(QWidget* parent = nullptr);
  ~TVqNewsSearchFrm() override;
  // WM_NEWS_SEARCHITEM from the table: sent on to MainHandle, then the form closes.
  void OnDocMessage(int32_t msg, intptr_t wParam, intptr_t lParam) override;

  TVqNewsDrawSearchtbl* VqNewsDrawSearchtbl() const { return FVqNewsDrawSearchtbl.get(); }
  // The texts of the history items shown.
  std::vector<std::string> Items() const;

  TViewSite* Panel1 = nullptr;
  TViewHandle MainHandle = 0;  // receiver of the chosen item

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  std::unique_ptr<TVqNewsDrawSearchtbl> FVqNewsDrawSearchtbl;
  TViewHandle FHandle = 0;
};

// The panel form: the view of TVqNewsFrame, which docks the strip's view into pnlNewsType and
// the list's into pnlClient (below pnlNews).
class TfrmFrameVqnews : public QWidget, public ITableView, public IDocView {
  Q_OBJECT
public:
  explicit TfrmFrameVqnews(TVqNewsPanelConfig config, QWidget* parent = nullptr);
  ~TfrmFrameVqnews() override;

  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return !isHidden(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override;
  bool IsForm() const override { return true; }
  // WM_NEWS_UNREAD from the strip: the classify's count goes to the main window.
  void OnDocMessage(int32_t msg, intptr_t wParam, intptr_t lParam) override;

  // Binds the form to its frame (not owned), whose sub-tables show in its panels; none: the
  // frame bound before, else a frame the form makes in a document of its own. Then fetches this
  // classify's types and shows them, reports the unread count and starts the one check for
  // newer news.
  void SetTable(TVqNewsFrame* Tbl = nullptr);
  // Records the text in the service's history and shows the matching news as "搜素结果".
  void StartSearchNews(const std::string& SearchText);

  // Receiver of WM_NEWS_UNREAD beside the frame's MainHandle (a form used on its own).
  TVqNewsUnreadHandler MainHandle;

  TVqNewsFrame* Table() const { return FTbl; }
  // The views of the frame's strip and list (none before SetTable).
  TVqNewsTypeView* TypeView() const;
  TVqNewsDrawView* DrawView() const;
  QLineEdit* SearchEdit() const { return FEdit; }
  QLabel* SearchImage() const { return FImage; }
  TVqNewsSearchFrm* SearchFrm() const { return FSearchFrm; }
  TVqNewsClassifyrec& Classify() { return *FClassify; }
  const TVqNewsEnvRec& Env() const { return FEnv; }
  QTimer& UpdateTimer() { return FTimer; }
  int32_t MaxNewsID() const { return FMaxNewsID; }
  // Exchanges queued or running (tests wait for 0).
  int Pending() const { return FPending; }

  TViewSite* pnlClient = nullptr;    // the list docks here, below pnlNews
  QWidget* pnlNews = nullptr;
  TViewSite* pnlNewsType = nullptr;  // the strip docks here
  QWidget* pnlSearch = nullptr;
  // Shown below the type strip while the news service cannot be reached.
  QLabel* ServiceState = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Runs `work` with a client of its own on the worker thread and `apply` with its result on
  // the GUI thread.
  template <class R>
  void Exchange(std::function<R(const TVqNewsClient&)> work, std::function<void(R&)> apply);
  void SendUnread();
  void OpenNews(TVqNewsRec* news);
  // Shows the history drop-down under the search box, the form as its receiver.
  void ShowVqNewsSearchList();
  void TimerFired();
  TVqNewsTypeRec* SearchType();
  // The strip shows the classify again: its first type is selected.
  void ShowClassify();

  TVqNewsPanelConfig FConfig;
  TVqNewsEnvRec FEnv;
  std::unique_ptr<TVqNewsClassifyrec> FClassify;
  int32_t FMaxNewsID = 0;
  int FPending = 0;
  QTimer FTimer;
  TVqNewsFrame* FTbl = nullptr;
  std::unique_ptr<TDoc> FOwnDoc;  // the document of a frame the form made itself
  TViewHandle FViewHandle = 0;    // the form as a view window of the strip and the list
  QLineEdit* FEdit = nullptr;
  QLabel* FImage = nullptr;
  QPointer<TVqNewsSearchFrm> FSearchFrm;
  QThreadPool FPool;  // last: finishes its exchanges before the rest goes
};

// The main window's news page: a widget (a table view site) the news frame docks into.
QWidget* CreateVqNewsPage(QWidget* parent);
// Makes a TVqNewsFrame in `doc`, which owns it, with `mainHandle` as its MainHandle, and docks it
// into `page` (made by CreateVqNewsPage): the panel form fills the page and is bound.
TVqNewsFrame* DockVqNewsFrame(TDoc& doc, QWidget* page, TViewHandle mainHandle);
// The panel form that is the frame's view; none without a frame or view.
TfrmFrameVqnews* VqNewsForm(const TVqNewsFrame* frame);
