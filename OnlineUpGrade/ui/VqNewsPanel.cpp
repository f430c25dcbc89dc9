#include "OnlineUpGrade/ui/VqNewsPanel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "OnlineUpGrade/VqNewsMerge.h"
#include "OnlineUpGrade/ui/VqNewsDrawSearchtbl.h"
#include "OnlineUpGrade/ui/VqNewsFrame.h"
#include "base/core/services/LogServer.h"
#include "base/core/services/ProgramLauncher.h"
#include "base/core/services/UiServices.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "doc/model/Doc.h"
#include "tables/ui/GroupViews.h"
#include "tables/ui/ViewDocking.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/GuardedSlot.h"

static void InitVqNewsResources() { Q_INIT_RESOURCE(VqNews); }

namespace {

constexpr const char* kSection = "System\\VqNewsDlg";
const QColor kSelColor(64, 163, 240);
const QColor kRulerColor(235, 235, 235);
const QColor kItemColor(32, 32, 32);
const QColor kQtColor(136, 136, 136);
const QColor kViewsBackColor(32, 32, 32);
const QColor kBtnFace(240, 240, 240);

QRect ToQRect(const TNewsRect& r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)); }

TTextWidth Measure(const QFontMetrics& fm) {
  return [fm](std::string_view text) {
    return fm.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
  };
}

void LogNews(const std::string& action, const std::string& msg) {
  try {
    if (auto log = GetLogServer()) log->Warn("", action, msg);
  } catch (const std::exception&) {
  }
}

}  // namespace

TVqNewsPanelConfig ReadVqNewsPanelConfig() {
  TVqNewsPanelConfig config;
  config.UpdateMinutes = RegSysIni().ReadInteger(kSection, "VqNewsUpdateTime", 3);
  config.SoftClassifyID = RegSysIni().ReadInteger(kSection, "SOFTCLASSIFYID", 0);
  std::string work = SysDir().Work();
  if (!work.empty() && work.back() != '/') work += '/';
  config.EnvFileName = work + kVqNewsEnvFileName;
  return config;
}

QPixmap VqNewsPicture(const std::string& name) {
  InitVqNewsResources();
  return QPixmap(":/vqnews/" + Q(name) + ".png");
}

QFont VqNewsFont(const char* family, int size, bool points) {
  QFont font(QString::fromUtf8(family));
  font.setFamilies({QString::fromUtf8(family), "Microsoft YaHei", "WenQuanYi Zen Hei", "AR PL UMing CN"});
  if (points) font.setPointSize(size);
  else font.setPixelSize(size);
  return font;
}

// -- Type strip -----------------------------------------------------------------------------

TVqNewsTypeView::TVqNewsTypeView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAutoFillBackground(false);
  setFont(VqNewsFont("微软雅黑", 12));
}

void TVqNewsTypeView::SetData(TVqNewsClassifyrec* classify) {
  FData = classify;
  FRecs = BuildNewsTypeItems(classify, Metrics, height());
  FHover = -1;
  FCurrent = FRecs.empty() ? -1 : 0;
  update();
  emit TypeSelected(FCurrent < 0 ? nullptr : FRecs[FCurrent].VqNewsTypeRec);
}

void TVqNewsTypeView::Select(int index) {
  FCurrent = index;
  update();
  emit TypeSelected(FCurrent < 0 ? nullptr : FRecs[FCurrent].VqNewsTypeRec);
}

void TVqNewsTypeView::SetCurNewsTypeID(int32_t id, bool force) {
  if (id == FCurNewsTypeID && !force) return;
  FCurNewsTypeID = id;
  int found = -1;
  for (size_t i = 0; i < FRecs.size() && found < 0; ++i)
    if (FRecs[i].VqNewsTypeRec && FRecs[i].VqNewsTypeRec->NewsTypeID == id) found = static_cast<int>(i);
  Select(found);
}

bool TVqNewsTypeView::RefreshTypeCount(TVqNewsTypeRec* type) {
  bool shown = false;
  for (auto& item : FRecs)
    if (item.VqNewsTypeRec == type) {
      item.LastNewsNums = type->LastNewsNums;
      shown = true;
    }
  if (shown) update();
  return shown;
}

void TVqNewsTypeView::DockInto(ITableView* site) { DockWidgetInto(this, site); }

int TVqNewsTypeView::HitItem(QPoint p) const {
  for (size_t i = 0; i < FRecs.size(); ++i)
    if (FRecs[i].CellRect().Contains(p.x(), p.y())) return static_cast<int>(i);
  return -1;
}

void TVqNewsTypeView::resizeEvent(QResizeEvent*) {
  // Only the height enters the items; keep the selection.
  for (auto& item : FRecs) item.Height = height() - Metrics.Margin - Metrics.RulerWidth;
}

void TVqNewsTypeView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.fillRect(ToQRect(NewsRulerRect(Metrics, width(), height())), kRulerColor);
  for (int i : {FHover, FCurrent})
    if (i >= 0) p.fillRect(ToQRect(NewsRulerSegment(FRecs[i], Metrics, height())), kSelColor);
  QFont font = VqNewsFont("微软雅黑", 11);
  for (size_t i = 0; i < FRecs.size(); ++i) {
    const auto& item = FRecs[i];
    bool selected = static_cast<int>(i) == FCurrent;
    font.setBold(selected);
    p.setFont(font);
    QFontMetrics fm(font);
    QString text = Q(item.Text);
    int tw = fm.horizontalAdvance(text), th = fm.height();
    int x = item.Left + (item.Width - tw) / 2, y = item.Top + (item.Height - th) / 2;
    QRect r = ToQRect(item.CellRect());
    p.save();
    p.setClipRect(r);
    p.setPen(selected ? kSelColor : QColor(Qt::black));
    p.drawText(QRect(x, y, tw + 1, th), Qt::AlignLeft | Qt::AlignTop, text);
    p.restore();
    std::string badge = NewsBadgeName(item.LastNewsNums);
    if (!badge.empty()) p.drawPixmap(x + tw + 5, y - 5, VqNewsPicture(badge));
  }
}

void TVqNewsTypeView::mouseMoveEvent(QMouseEvent* e) {
  GuardedCall([&] {
    int hit = HitItem(e->position().toPoint());
    if (hit == FHover) return;
    FHover = hit;
    setCursor(hit >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  });
}

void TVqNewsTypeView::mouseReleaseEvent(QMouseEvent* e) {
  GuardedCall([&] {
    int hit = HitItem(e->position().toPoint());
    if (hit < 0) return;
    if (hit != FCurrent) Select(hit);
    if (FCurrent >= 0 && FRecs[FCurrent].VqNewsTypeRec) FCurNewsTypeID = FRecs[FCurrent].VqNewsTypeRec->NewsTypeID;
  });
}

// -- News list --------------------------------------------------------------------------------

// The list's drawing surface: hands its events to the list.
class TVqNewsPaintBox : public QWidget {
public:
  explicit TVqNewsPaintBox(TVqNewsDrawView* owner) : QWidget(nullptr), FOwner(owner) {
    setMouseTracking(true);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    FOwner->PaintItems(p);
  }
  void mouseMoveEvent(QMouseEvent* e) override { FOwner->MouseMove(e->position().toPoint()); }
  void mouseReleaseEvent(QMouseEvent* e) override { FOwner->MouseUp(e->position().toPoint()); }
  void resizeEvent(QResizeEvent*) override {}

private:
  TVqNewsDrawView* FOwner;
};

TVqNewsDrawView::TVqNewsDrawView(QWidget* parent) : QWidget(parent) {
  setFont(VqNewsFont("宋体", 12, false));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FTitle = new QLabel(this);
  FTitle->setFixedHeight(35);
  QFont titleFont = font();
  titleFont.setPointSize(11);
  titleFont.setBold(true);
  FTitle->setFont(titleFont);
  FTitle->setContentsMargins(5, 0, 0, 0);
  FScroll = new QScrollArea(this);
  FScroll->setFrameShape(QFrame::NoFrame);
  FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FScroll->setWidgetResizable(false);
  FScroll->setStyleSheet("QScrollArea { background: white; }");
  FPaintBox = new TVqNewsPaintBox(this);
  FPaintBox->setFont(font());
  FScroll->setWidget(FPaintBox);
  FScroll->viewport()->installEventFilter(this);
  FPagePanel = new QWidget(this);
  FPagePanel->setFixedHeight(35);
  FPagePanel->setAutoFillBackground(true);
  FPagePanel->setPalette(QPalette(Qt::white));
  auto* buttons = new QHBoxLayout(FPagePanel);
  buttons->setContentsMargins(0, 4, 0, 4);
  buttons->setSpacing(0);
  buttons->addStretch();
  auto makeButton = [&](const char* text, void (TVqNewsDrawView::*action)()) {
    auto* b = new QToolButton(FPagePanel);
    b->setText(QString::fromUtf8(text));
    b->setFixedSize(70, 27);
    b->setAutoRaise(false);
    connect(b, &QToolButton::clicked, this, Guarded(this, action));
    buttons->addWidget(b);
    return b;
  };
  FFirst = makeButton("首页", &TVqNewsDrawView::FirstPage);
  FPrior = makeButton("上一页", &TVqNewsDrawView::PriorPage);
  FNext = makeButton("下一页", &TVqNewsDrawView::NextPage);
  buttons->addStretch();
  layout->addWidget(FTitle);
  layout->addWidget(FScroll, 1);
  layout->addWidget(FPagePanel);
  Metrics.TitleLineHeight = QFontMetrics(titleFont).height() + 2;
  LayoutPaintBox();
  ShowPage(1);
}

void TVqNewsDrawView::DockInto(ITableView* site) { DockWidgetInto(this, site); }

int32_t TVqNewsDrawView::PageCount() const {
  return FType ? NewsPageCount(FType->NewsList.Count(), Metrics.DefPageNums) : 0;
}

void TVqNewsDrawView::SetData(TVqNewsTypeRec* type) {
  FType = type;
  FirstPage();
}

void TVqNewsDrawView::FirstPage() { ShowPage(1); }
void TVqNewsDrawView::PriorPage() { ShowPage(FPage - 1); }
void TVqNewsDrawView::NextPage() { ShowPage(FPage + 1); }
void TVqNewsDrawView::Refresh() { ShowPage(FPage); }

void TVqNewsDrawView::ShowPage(int32_t page) {
  FPage = std::max(page, 1);
  FHover = {};
  QFont measureFont = FPaintBox->font();
  measureFont.setPointSize(11);
  Metrics.PaintWidth = FPaintBox->width();
  FRecs = FormNewsPageRecs(FType, FPage, Metrics, Measure(QFontMetrics(measureFont)));
  FTitle->setText(Q(NewsListTitle(FType)));
  FTitle->setContentsMargins(Metrics.LeftMargin + 5, 0, 0, 0);
  LayoutPaintBox();
  FPaintBox->update();
  FNext->setEnabled(FPage < PageCount());
  FPrior->setEnabled(FPage > 1);
  FFirst->setEnabled(FPage > 1);
}

// A resize of the scroll box's view area widens the title column and rebuilds the page.
bool TVqNewsDrawView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FScroll->viewport() && event->type() == QEvent::Resize) Refresh();
  return QWidget::eventFilter(watched, event);
}

void TVqNewsDrawView::LayoutPaintBox() {
  const int client = FScroll->viewport()->height();
  const int needed = static_cast<int>(FRecs.size()) * (Metrics.NewsHeight + Metrics.MarginWid);
  FScroll->setVerticalScrollBarPolicy(needed < client ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  const int width = FScroll->viewport()->width();
  FPaintBox->resize(width, std::max(needed, client));
  FScroll->verticalScrollBar()->setValue(0);
  const int col1 = width - Metrics.ColWidth2 - Metrics.ColWidth3 - Metrics.LeftMargin;
  if (col1 != Metrics.ColWidth1 || Metrics.PaintWidth != width) {
    Metrics.ColWidth1 = col1;
    Metrics.PaintWidth = width;
    QFont measureFont = FPaintBox->font();
    measureFont.setPointSize(11);
    FRecs = FormNewsPageRecs(FType, FPage, Metrics, Measure(QFontMetrics(measureFont)));
  }
}

void TVqNewsDrawView::PaintItems(QPainter& p) {
  for (size_t i = 0; i < FRecs.size(); ++i) {
    const auto& rec = FRecs[i];
    for (size_t c = 0; c < rec.CellDrawRecs.size(); ++c)
      DrawCell(p, rec.CellDrawRecs[c], FHover.Item == static_cast<int>(i) && FHover.Cell == static_cast<int>(c));
    p.setPen(kBtnFace);
    p.drawLine(rec.Left, rec.Top + rec.Height, rec.Left + rec.width, rec.Top + rec.Height);
  }
}

void TVqNewsDrawView::DrawCell(QPainter& p, const TVqNewsCellDrawRec& cell, bool hover) {
  QRect r = ToQRect(cell.CellRect());
  if (cell.CellType == nctPicture) {
    if (cell.Right > cell.Left) p.drawPixmap(r, VqNewsPicture(hover ? "PNG_ViewSel" : "PNG_View"));
    return;
  }
  if (cell.Left >= cell.Right) return;
  QFont font = FPaintBox->font();
  const bool title = cell.CellType == nctTitle;
  font.setPointSize(title ? 11 : 10);
  font.setBold(title);
  font.setUnderline(title && hover);
  p.setFont(font);
  QFontMetrics fm(font);
  const int lh = fm.height() + 8;
  const int ch = cell.Bottom - cell.Top;
  const auto n = static_cast<int>(cell.CellStrs.size());
  int y = n >= 2 ? (ch + 1 - n * lh) / 2 : (ch - fm.height()) / 2 - 1;
  if (cell.CellType == nctDescribe) y = 2;  // descriptions start at the top of their cell
  y = std::max(y, 2);
  int d = lh / 4;
  if (title || cell.CellType == nctDescribe) {
    d = fm.horizontalAdvance(QString::fromUtf8("新闻"));
    if (!cell.IsView) {
      p.setPen(Qt::red);
      p.setBrush(Qt::red);
      p.drawEllipse(QRect(cell.Left, cell.Top + y + (fm.height() - 10) / 2, 10, 10));
      p.setBrush(Qt::NoBrush);
    }
  }
  QRect textRect = r.adjusted(d - 10, 0, 0, 0);
  p.setPen(title ? (cell.IsView ? QColor(Qt::black) : QColor(Qt::blue)) : kQtColor);
  std::vector<std::string> lines = NewsDrawnLines(cell.CellStrs, y, lh, ch);
  p.save();
  p.setClipRect(r);
  for (const std::string& line : lines) {
    QString text = Q(line);
    int tw = fm.horizontalAdvance(text);
    int x = cell.HorAlign == nhaCenter ? ((cell.Right - cell.Left) - tw) / 2
                                       : (cell.HorAlign == nhaRight ? (cell.Right - cell.Left) - tw - lh / 4 : 0);
    p.drawText(QPoint(textRect.left() + x, cell.Top + y + fm.ascent()), text);
    y += lh + 4;
  }
  p.restore();
}

void TVqNewsDrawView::MouseMove(QPoint pos) {
  TNewsHit hit = NewsCellAt(FRecs, pos.x(), pos.y());
  if (hit.Cell < 0) hit.Item = -1;
  if (hit.Item == FHover.Item && hit.Cell == FHover.Cell) return;
  FHover = hit;
  bool opens = hit.Cell >= 0 && NewsCellOpens(FRecs[hit.Item].CellDrawRecs[hit.Cell]);
  FPaintBox->setCursor(opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
  FPaintBox->update();
}

void TVqNewsDrawView::MouseUp(QPoint pos) {
  TNewsHit hit = NewsCellAt(FRecs, pos.x(), pos.y());
  if (hit.Cell < 0) return;
  TVqNewsDrawRec& rec = FRecs[hit.Item];
  if (!NewsCellOpens(rec.CellDrawRecs[hit.Cell]) || !rec.VqNewsRec) return;
  emit NewsClicked(rec.VqNewsRec);
}

// -- Search drop-down ---------------------------------------------------------------------------

TVqNewsSearchFrm::TVqNewsSearchFrm(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint),
      FVqNewsDrawSearchtbl(std::make_unique<TVqNewsDrawSearchtbl>()) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setFont(VqNewsFont("Tahoma", 11, false));
  Panel1 = new TViewSite(this);
  resize(222, 300);
  FHandle = RegisterView(this);
  FVqNewsDrawSearchtbl->DockToWindow(Panel1, true);
  FVqNewsDrawSearchtbl->AddFormView(FHandle);
}

TVqNewsSearchFrm::~TVqNewsSearchFrm() {
  UnregisterView(FHandle);
  FVqNewsDrawSearchtbl.reset();  // frees its view while Panel1 still holds it
}

void TVqNewsSearchFrm::OnDocMessage(int32_t msg, intptr_t, intptr_t lParam) {
  if (msg != WM_NEWS_SEARCHITEM) return;
  if (MainHandle) DeliverToView(MainHandle, WM_NEWS_SEARCHITEM, 0, lParam);
  hide();
}

std::vector<std::string> TVqNewsSearchFrm::Items() const {
  std::vector<std::string> names;
  for (const auto& item : FVqNewsDrawSearchtbl->Items()) names.push_back(item->ItemName);
  return names;
}

// Panel1 keeps 2 pixels from the left and top edges and 6 from the right and bottom ones.
void TVqNewsSearchFrm::resizeEvent(QResizeEvent*) { Panel1->setGeometry(2, 2, width() - 8, height() - 8); }

void TVqNewsSearchFrm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(Qt::blue);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.setPen(Qt::gray);
  p.drawRect(rect().adjusted(1, 1, -2, -2));
}

// -- Panel ------------------------------------------------------------------------------------

TfrmFrameVqnews::TfrmFrameVqnews(TVqNewsPanelConfig config, QWidget* parent)
    : QWidget(parent), FConfig(std::move(config)), FClassify(std::make_unique<TVqNewsClassifyrec>()) {
  InitVqNewsResources();
  FPool.setMaxThreadCount(1);  // exchanges run one after the other, in order
  setFont(VqNewsFont("宋体", 12, false));
  resize(832, 466);
  setAutoFillBackground(true);

  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  pnlClient = new TViewSite(this);
  form->addWidget(pnlClient);
  auto* client = new QVBoxLayout(pnlClient);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(0);
  pnlNews = new QWidget(pnlClient);
  pnlNews->setFixedHeight(57);
  pnlNews->setAutoFillBackground(true);
  pnlNews->setPalette(QPalette(Qt::white));
  auto* newsRow = new QHBoxLayout(pnlNews);
  newsRow->setContentsMargins(0, 0, 0, 0);
  newsRow->setSpacing(0);
  pnlNewsType = new TViewSite(pnlNews);
  pnlSearch = new QWidget(pnlNews);
  pnlSearch->setFixedWidth(280);
  FImage = new QLabel(pnlSearch);
  FImage->setGeometry(18, 19, 222, 25);
  FImage->setPixmap(VqNewsPicture("PNG_Search"));
  FImage->setMouseTracking(true);
  FImage->installEventFilter(this);
  FEdit = new QLineEdit(pnlSearch);
  FEdit->setGeometry(27, 22, 181, 21);
  FEdit->setFrame(false);
  FEdit->setFont(VqNewsFont("微软雅黑", 14, false));
  FEdit->setPlaceholderText(QString::fromUtf8("请输入条件"));
  FEdit->installEventFilter(this);
  newsRow->addWidget(pnlNewsType, 1);
  newsRow->addWidget(pnlSearch);
  client->addWidget(pnlNews);
  // Said while the news service does not answer; the list below stays as it was.
  ServiceState = new QLabel(QString::fromUtf8(kMsgNewsServiceUnreachable), pnlClient);
  ServiceState->setObjectName("ServiceState");
  ServiceState->setWordWrap(true);
  ServiceState->setContentsMargins(18, 8, 18, 8);
  ServiceState->setStyleSheet("QLabel { background: #FFF4D6; color: #7A4B00; }");
  ServiceState->hide();
  client->addWidget(ServiceState);
  FViewHandle = RegisterView(this);

  connect(FEdit, &QLineEdit::textEdited, this, Guarded(this, &TfrmFrameVqnews::ShowVqNewsSearchList));
  connect(FEdit, &QLineEdit::returnPressed, this, Guarded([this] {
    std::string text = FEdit->text().trimmed().toStdString();
    if (!text.empty()) StartSearchNews(text);
  }));

  LoadVqNewsEnv(FEnv, FConfig.EnvFileName);
  FClassify->ClassifyID = FConfig.SoftClassifyID;
  FTimer.setSingleShot(true);
  const int64_t interval = int64_t(FConfig.UpdateMinutes) * 60000;
  FTimer.setInterval(static_cast<int>(std::clamp<int64_t>(interval, 0, INT_MAX)));
  connect(&FTimer, &QTimer::timeout, this, Guarded(this, &TfrmFrameVqnews::TimerFired));
  Exchange<int32_t>([](const TVqNewsClient& c) { return c.GetMaxVqNewsID(); },
                    [this](int32_t& id) { FMaxNewsID = id; });
}

TfrmFrameVqnews::~TfrmFrameVqnews() {
  FPool.clear();
  FPool.waitForDone();
  if (!FConfig.EnvFileName.empty() && !SaveVqNewsEnv(FEnv, FConfig.EnvFileName))
    LogNews("VqNews.Env", "无法写入 " + FConfig.EnvFileName);
  delete FSearchFrm.data();
  UnregisterView(FViewHandle);
  // A frame of the form's own lets go of the form, then goes with its document (and frees the
  // strip's and the list's views while the panels still hold them). A frame of someone else's
  // frees this form itself, after the sub-views.
  if (FOwnDoc) {
    FTbl->SetView(nullptr);
    FTbl = nullptr;
    FOwnDoc.reset();
  }
}

void TfrmFrameVqnews::DockInto(ITableView* site) {
  DockWidgetInto(this, site);
  setWindowFlags(Qt::Widget);
}

void TfrmFrameVqnews::OnDocMessage(int32_t msg, intptr_t, intptr_t) {
  if (msg == WM_NEWS_UNREAD) SendUnread();
}

TVqNewsTypeView* TfrmFrameVqnews::TypeView() const {
  return FTbl ? dynamic_cast<TVqNewsTypeView*>(FTbl->VqNewsTypetbl()->View()) : nullptr;
}

TVqNewsDrawView* TfrmFrameVqnews::DrawView() const {
  return FTbl ? dynamic_cast<TVqNewsDrawView*>(FTbl->VqNewsDrawtbl()->View()) : nullptr;
}

template <class R>
void TfrmFrameVqnews::Exchange(std::function<R(const TVqNewsClient&)> work, std::function<void(R&)> apply) {
  ++FPending;
  TVqNewsPanelConfig config = FConfig;
  QPointer<TfrmFrameVqnews> self(this);
  FPool.start([self, config, work = std::move(work), apply = std::move(apply), target = this] {
    TVqNewsClient client(config.Host, config.Port, config.TimeOut);
    auto result = std::make_shared<R>(work(client));
    QMetaObject::invokeMethod(target, [target, result, apply] {
      --target->FPending;
      apply(*result);
    }, Qt::QueuedConnection);
  });
}

TVqNewsTypeRec* TfrmFrameVqnews::SearchType() {
  return FClassify->NewsTypeList.AddRecByNewsTypeID(kSearchNewsTypeID, kSearchNewsTypeName);
}

void TfrmFrameVqnews::ShowClassify() {
  if (FTbl) FTbl->VqNewsTypetbl()->SetData(FClassify.get());
}

void TfrmFrameVqnews::SetTable(TVqNewsFrame* Tbl) {
  if (!Tbl && !FTbl) {
    FOwnDoc = std::make_unique<TDoc>();
    auto* frame = static_cast<TVqNewsFrame*>(FOwnDoc->AddTable(std::make_unique<TVqNewsFrame>(FOwnDoc.get())));
    frame->SetView(this);  // arranges the sub-views and comes back here with the frame
    return;
  }
  if (Tbl) FTbl = Tbl;  // none: bound again to the same frame
  if (TVqNewsDrawView* list = DrawView()) {
    // Bound once however often the table is set again.
    disconnect(list, &TVqNewsDrawView::NewsClicked, this, nullptr);
    connect(list, &TVqNewsDrawView::NewsClicked, this, Guarded(this, &TfrmFrameVqnews::OpenNews));
    setTabOrder(FEdit, list->FirstButton());
  }
  // The strip's and the list's window messages come to the form.
  FTbl->VqNewsTypetbl()->AddFormView(FViewHandle);
  FTbl->VqNewsDrawtbl()->AddFormView(FViewHandle);
  SearchType();
  ShowClassify();
  auto request = std::shared_ptr<TDataPacket>(FClassify->Clone());
  Exchange<std::shared_ptr<TVqNewsClassifyrec>>(
      [request](const TVqNewsClient& c) {
        auto rec = std::make_shared<TVqNewsClassifyrec>();
        rec->AssignFrom(request.get());
        return c.GetVqNewsTypesInSoft(*rec, kVqNewsOptionNested) ? rec : nullptr;
      },
      [this](std::shared_ptr<TVqNewsClassifyrec>& answer) {
        ServiceState->setVisible(!answer);
        if (answer) {
          // Keep the search results (the service knows no type -1) while taking its types.
          auto keep = std::unique_ptr<TDataPacket>(SearchType()->Clone());
          FClassify->AssignFrom(answer.get());
          if (!FClassify->NewsTypeList.GetRecByNewsTypeID(kSearchNewsTypeID))
            SearchType()->AssignFrom(keep.get());
        }
        SearchType();
        ShowClassify();
        SendUnread();
        if (FConfig.UpdateMinutes > 0) FTimer.start();
      });
}

void TfrmFrameVqnews::SendUnread() {
  const int32_t unread = FClassify->LastNewsNums;
  if (FTbl && FTbl->MainHandle) DeliverToView(FTbl->MainHandle, WM_NEWS_UNREAD, 0, unread);
  if (MainHandle) MainHandle(unread);
}

void TfrmFrameVqnews::TimerFired() {
  FTimer.stop();
  std::string area = FEnv.AreaCode;
  int32_t start = FMaxNewsID;
  Exchange<std::shared_ptr<TVqNewsList>>(
      [area, start](const TVqNewsClient& c) {
        auto list = std::make_shared<TVqNewsList>();
        c.GetLastVqNewses(area, start, *list);
        return list;
      },
      [this](std::shared_ptr<TVqNewsList>& list) {
        if (list->Count() == 0) return;
        AppendLastVqNewsToClassify(*FClassify, *list);
        ShowClassify();
      });
}

void TfrmFrameVqnews::OpenNews(TVqNewsRec* news) {
  const std::string url = news->NewsUrl;
  if (!IsNewsWebAddress(url) || ShellOpenService()->ShellOpen(url, "", "") <= 32) {
    LogNews("打开新闻", "未打开的地址: " + url);
    MessageBoxService()->MessageBox("需正确安装浏览器才能使用", "提示", TMsgDlgButtons::mbOK,
                                    TMsgDlgType::mtInformation);
    return;
  }
  const int32_t id = news->NewsId;
  Exchange<bool>([id](const TVqNewsClient& c) { return c.AppendNewsViewNums(id); },
                 [this, id](bool& counted) {
                   if (!counted) return;
                   // The record may have gone (a new search) while the service answered.
                   for (int32_t t = 0; t < FClassify->NewsTypeList.Count(); ++t) {
                     TVqNewsTypeRec* type = FClassify->NewsTypeList.Item(t);
                     for (int32_t i = 0; type && i < type->NewsList.Count(); ++i) {
                       TVqNewsRec* rec = type->NewsList.Item(i);
                       if (!rec || rec->NewsId != id) continue;
                       const bool wasUnread = !rec->IsView;
                       ++rec->ViewNums;
                       rec->IsView = true;
                       if (wasUnread && FTbl) {
                         if (type->NewsTypeID != kSearchNewsTypeID) --FClassify->LastNewsNums;
                         FTbl->VqNewsDrawtbl()->NewsRead(type);
                       }
                     }
                   }
                   if (TVqNewsDrawView* list = DrawView()) list->Refresh();
                 });
}

void TfrmFrameVqnews::StartSearchNews(const std::string& SearchText) {
  std::string text = QString::fromStdString(SearchText).trimmed().toStdString();
  if (text.empty()) return;
  struct TAnswer {
    bool Ok = false;
    int32_t Unviewed = 0;
    std::shared_ptr<TVqNewsList> List = std::make_shared<TVqNewsList>();
  };
  std::string area = FEnv.AreaCode;
  int32_t classify = FClassify->ClassifyID;
  Exchange<TAnswer>(
      [text, area, classify](const TVqNewsClient& c) {
        TAnswer answer;
        c.UpdateSearchItem(text);
        answer.Unviewed = -1;
        c.SearchVqNewses(area, classify, text, *answer.List, answer.Unviewed);
        answer.Ok = answer.Unviewed >= 0;  // the service always answers the count
        return answer;
      },
      [this](TAnswer& answer) {
        if (FSearchFrm) FSearchFrm->hide();
        if (!answer.Ok) return;  // the previous results and counts stay
        TVqNewsTypeRec* type = SearchType();
        type->NewsList.AssignFrom(answer.List.get());
        type->NewsNums = type->NewsList.Count();
        type->LastNewsNums = answer.Unviewed;
        TVqNewsTypeView* strip = TypeView();
        if (strip) strip->RefreshTypeCount(type);
        SendUnread();
        if (strip) strip->SetCurNewsTypeID(kSearchNewsTypeID, true);
      });
}

void TfrmFrameVqnews::ShowVqNewsSearchList() {
  // Made on first use; choosing a history item only closes it.
  if (!FSearchFrm) FSearchFrm = new TVqNewsSearchFrm(nullptr);
  if (FSearchFrm->isVisible()) return;
  FSearchFrm->move(FImage->mapToGlobal(QPoint(0, FImage->height())));
  FSearchFrm->MainHandle = FViewHandle;
  // The history last fetched until the service answers (it stays when the service fails).
  FSearchFrm->VqNewsDrawSearchtbl()->FormVqNewsSearchDrawRecs(nullptr);
  FSearchFrm->show();
  FEdit->setFocus();
  Exchange<std::shared_ptr<TVqNewsSearchList>>(
      [](const TVqNewsClient& c) {
        auto list = std::make_shared<TVqNewsSearchList>();
        return c.GetSearchItems(*list) ? list : nullptr;
      },
      [this](std::shared_ptr<TVqNewsSearchList>& list) {
        if (list && FSearchFrm) FSearchFrm->VqNewsDrawSearchtbl()->FormVqNewsSearchDrawRecs(list.get());
      });
}

bool TfrmFrameVqnews::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FImage) {
    // Only mouse events are QMouseEvents: the cast is made once the type says so.
    auto mouseX = [event] { return static_cast<QMouseEvent*>(event)->position().x(); };
    switch (event->type()) {
      case QEvent::MouseMove:
        FImage->setPixmap(VqNewsPicture(mouseX() > 190 ? "PNG_SearchSel" : "PNG_Search"));
        break;
      case QEvent::Leave:
        FImage->setPixmap(VqNewsPicture("PNG_Search"));
        break;
      case QEvent::MouseButtonRelease:
        if (mouseX() > 190) {
          std::string text = FEdit->text().trimmed().toStdString();
          if (!text.empty()) StartSearchNews(text);
        }
        break;
      default:
        break;
    }
  } else if (watched == FEdit) {
    if (event->type() == QEvent::FocusOut && FSearchFrm) FSearchFrm->hide();
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        FSearchFrm && FSearchFrm->isVisible()) {
      FSearchFrm->hide();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
