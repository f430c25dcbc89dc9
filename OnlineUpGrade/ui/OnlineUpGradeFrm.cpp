#include "OnlineUpGrade/ui/OnlineUpGradeFrm.h"

#include <unistd.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QNetworkInformation>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "base/core/services/ProgramLauncher.h"
#include "base/core/services/UiServices.h"
#include "platform/files/AppPaths.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/ScreenPlace.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {


const QColor kFormColour(0xE6, 0xF0, 0xFB);
constexpr const char* kNotesFile = "升级说明.chm";
constexpr const char* kBoxCaption = "提示";

// The message panel: a blue gradient with a border.
class TMsgPanel : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0xF4, 0xF9, 0xFF));
    gradient.setColorAt(1, QColor(0xB9, 0xD3, 0xF2));
    painter.fillRect(rect(), gradient);
    painter.setPen(QColor(0x7F, 0x9D, 0xB9));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

std::string Printf(const char* format, double value, const char* unit) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return std::string(buffer) + unit;
}

// Queues each call to the form on the GUI thread; calls after the form is gone are dropped.
class TFormSink : public IUpgradeSink {
public:
  explicit TFormSink(TOnlineUpGradeFrm* form) : FForm(form) {}
  void Detach() {
    std::lock_guard<std::mutex> lock(FLock);
    FForm = nullptr;
  }
  void UpgradeFileList(std::shared_ptr<const TDownLoadFileList> list, int32_t mode) override {
    Queue([list, mode](TOnlineUpGradeFrm* f) { f->WMUpgradeFileList(list, mode); });
  }
  void UpgradeStatus(int32_t wParam, std::optional<std::string> text, int32_t lParam) override {
    Queue([=](TOnlineUpGradeFrm* f) { f->WMUpgradeStatus(wParam, text, lParam); });
  }
  void UpgradeDownState(int32_t state) override {
    Queue([state](TOnlineUpGradeFrm* f) { f->WMUpgradeDownState(state); });
  }

private:
  void Queue(std::function<void(TOnlineUpGradeFrm*)> call) {
    std::lock_guard<std::mutex> lock(FLock);
    if (!FForm) return;
    TOnlineUpGradeFrm* form = FForm;
    QMetaObject::invokeMethod(form, [form, call] { call(form); }, Qt::QueuedConnection);
  }
  std::mutex FLock;
  TOnlineUpGradeFrm* FForm;
};

}  // namespace

std::string FormatFileSize(int64_t bytes) {
  if (bytes > 1073741824) return Printf("%.2f", bytes / 1073741824.0, "GB");
  if (bytes > 1048576) return Printf("%.2f", bytes / 1048576.0, "MB");
  if (bytes >= 1024) return Printf("%.1f", bytes / 1024.0, "KB");
  if (bytes >= 1) return "1 KB";
  return {};
}

int32_t DownloadPercent(int64_t maximum, int64_t position) {
  if (position >= maximum) return 100;
  if (position <= 0) return 0;
  return static_cast<int32_t>((position * 100 + maximum / 2) / maximum);
}

std::vector<std::string> UpdaterArguments(const TUpgradeHandOff& handOff, int64_t processId) {
  std::string caption = handOff.MainCaption ? handOff.MainCaption() : std::string();
  std::string oem = handOff.OemVersion.empty() ? platform::ModuleBaseName(handOff.ProgramPath)
                                               : handOff.OemVersion;
  return {handOff.ProgramPath,
          (caption.empty() ? std::string(" ") : caption) + " ",
          (handOff.UserKey.empty() ? std::string(" ") : handOff.UserKey) + " ",
          oem,
          handOff.ProgramVersion,
          " ",
          "120",
          std::to_string(processId),
          std::to_string(handOff.MainWindowId ? handOff.MainWindowId() : 0)};
}

// -- Progress column --------------------------------------------------------------------------

class TOnlineUpGradeFrm::TProgressDelegate : public QStyledItemDelegate {
public:
  explicit TProgressDelegate(TOnlineUpGradeFrm* form) : QStyledItemDelegate(form), FForm(form) {}

  // Rows tall enough for a framed bar with the text inside.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    return {size.width(), std::max(size.height(), option.fontMetrics.height() + 10)};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (index.column() != 3 || index.row() >= FForm->FDownFileList->Count()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    const TDownLoadFileRec* rec = FForm->FDownFileList->Item(index.row());
    painter->save();
    painter->fillRect(option.rect, option.palette.base());
    QRect frame = option.rect.adjusted(2, 2, -3, -3);
    if (rec && !rec->ErrorMsg.empty()) {
      // DrawDownloadError: red frame, the text in one line, cut with an ellipsis.
      painter->setPen(Qt::red);
      painter->drawRect(frame);
      QRect inner = frame.adjusted(2, 0, -2, 0);
      QString text = option.fontMetrics.elidedText(Q(rec->ErrorMsg), Qt::ElideRight, inner.width());
      painter->drawText(inner, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    } else if (rec) {
      // DrawDownloadProgress: green frame, the done share in sky blue, the percentage over it.
      int32_t percent = DownloadPercent(rec->FileSize, rec->ReceiveSize);
      painter->setPen(QColor(0, 128, 0));
      painter->drawRect(frame);
      QRect inner = frame.adjusted(2, 2, -1, -1);
      QRect done = inner;
      done.setWidth(inner.width() * percent / 100);
      painter->fillRect(done, QColor(0x87, 0xCE, 0xEB));
      painter->setPen(option.palette.color(QPalette::Text));
      painter->drawText(inner, Qt::AlignCenter, QString::asprintf("%d%%", percent));
    }
    painter->restore();
  }

private:
  TOnlineUpGradeFrm* FForm;
};

// -- TOnlineUpGradeFrm ------------------------------------------------------------------------

TOnlineUpGradeFrm::TOnlineUpGradeFrm(QWidget* parent)
    : QDialog(parent), FDownFileList(std::make_unique<TDownLoadFileList>()) {
  setObjectName("OnlineUpGradeFrm");
  setWindowTitle(Q("在线更新"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(560, 360);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kFormColour);
  setPalette(pal);
  setAutoFillBackground(true);
  QFont font(QStringLiteral("Microsoft YaHei"));
  font.setPointSize(9);
  setFont(font);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  MsgPanel = new TMsgPanel(this);
  MsgPanel->setObjectName("MsgPanel");
  QFont bold = font;
  bold.setBold(true);
  MsgPanel->setFont(bold);
  Image1 = new QLabel(MsgPanel);
  Image1->setObjectName("Image1");
  Image1->setGeometry(17, 10, 32, 32);
  Image1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
  Label1 = new QLabel(MsgPanel);
  Label1->setObjectName("Label1");
  Label1->setFont(bold);
  Label1->setGeometry(55, 19, 480, 20);
  MsgText = new QLabel(MsgPanel);
  MsgText->setObjectName("MsgText");
  MsgText->setFont(bold);
  MsgText->setAlignment(Qt::AlignCenter);
  MsgText->setWordWrap(true);
  auto* panelLayout = new QVBoxLayout(MsgPanel);
  panelLayout->setContentsMargins(55, 10, 20, 10);
  panelLayout->addWidget(MsgText);
  layout->addWidget(MsgPanel, 1);

  pnl1 = new QWidget(this);
  pnl1->setObjectName("pnl1");
  auto* listLayout = new QVBoxLayout(pnl1);
  listLayout->setContentsMargins(0, 0, 0, 0);
  lv1 = new QTreeWidget(pnl1);
  lv1->setObjectName("lv1");
  lv1->setRootIsDecorated(false);
  lv1->setUniformRowHeights(true);
  lv1->setColumnCount(4);
  lv1->setHeaderLabels({Q("软件及库标识"), Q("升级到"), Q("文件大小"), Q("下载进度")});
  lv1->setColumnWidth(0, 130);
  lv1->setColumnWidth(1, 100);
  lv1->setColumnWidth(2, 100);
  lv1->setColumnWidth(3, 200);
  lv1->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  lv1->headerItem()->setTextAlignment(3, Qt::AlignCenter);
  lv1->setItemDelegate(new TProgressDelegate(this));
  listLayout->addWidget(lv1);
  layout->addWidget(pnl1, 1);

  pnl3 = new QWidget(this);
  pnl3->setObjectName("pnl3");
  pnl3->setFixedHeight(56);
  lbl1 = new QLabel(Q("温馨提示："), pnl3);
  lbl1->setObjectName("lbl1");
  lbl1->setFont(bold);
  lbl1->setStyleSheet("color: red;");
  lbl1->move(10, 10);
  lbl1->adjustSize();
  lbl2 = new QLabel(Q("点击【立即升级】时应用程序会自动关闭\n请注意保存您当前正在处理的工程文件"), pnl3);
  lbl2->setObjectName("lbl2");
  lbl2->move(lbl1->x() + lbl1->width() + 5, 10);
  lbl2->adjustSize();
  btnOpenUpgradeMemo = new QPushButton(Q("升级说明"), pnl3);
  btnOpenUpgradeMemo->setObjectName("btnOpenUpgradeMemo");
  btnOpenUpgradeMemo->setToolTip(Q("点击查看本次升级的说明内容"));
  btnOpenUpgradeMemo->setGeometry(460, 14, 85, 27);
  layout->addWidget(pnl3);

  pnl4 = new QWidget(this);
  pnl4->setObjectName("pnl4");
  pnl4->setFixedHeight(41);
  auto* buttons = new QHBoxLayout(pnl4);
  buttons->setContentsMargins(10, 5, 15, 7);
  buttons->addStretch(1);
  btnUpgrade = new QPushButton(Q("立即升级"), pnl4);
  btnUpgrade->setObjectName("btnUpgrade");
  btnCancel = new QPushButton(Q("退出"), pnl4);
  btnCancel->setObjectName("btnCancel");
  buttons->addWidget(btnUpgrade);
  buttons->addWidget(btnCancel);
  layout->addWidget(pnl4);

  tmr = new QTimer(this);
  tmr->setInterval(3000);
  connect(tmr, &QTimer::timeout, this, Guarded(this, &TOnlineUpGradeFrm::TimerTick));
  connect(btnUpgrade, &QPushButton::clicked, this, Guarded(this, &TOnlineUpGradeFrm::btnUpgradeClick));
  connect(btnOpenUpgradeMemo, &QPushButton::clicked, this, Guarded(this, &TOnlineUpGradeFrm::btnOpenUpgradeMemoClick));
  connect(btnCancel, &QPushButton::clicked, this, Guarded(this, &TOnlineUpGradeFrm::btnCancelClick));

  FConnected = [] {
    if (!QNetworkInformation::instance()) QNetworkInformation::loadDefaultBackend();
    QNetworkInformation* info = QNetworkInformation::instance();
    return !info || info->reachability() == QNetworkInformation::Reachability::Online ||
           info->reachability() == QNetworkInformation::Reachability::Unknown;
  };
  Label1->clear();
  SetCheckStatus(0);
}

TOnlineUpGradeFrm::~TOnlineUpGradeFrm() {
  if (FSink) static_cast<TFormSink*>(FSink.get())->Detach();
}

std::shared_ptr<IUpgradeSink> TOnlineUpGradeFrm::Sink() {
  if (!FSink) FSink = std::make_shared<TFormSink>(this);
  return FSink;
}

void TOnlineUpGradeFrm::SetServiceConfigured(bool configured) {
  FServiceConfigured = configured;
  SetCheckStatus(0);
}

void TOnlineUpGradeFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (FServiceConfigured) tmr->start();
}

void TOnlineUpGradeFrm::closeEvent(QCloseEvent* event) {
  tmr->stop();
  tmrTag = 0;
  QDialog::closeEvent(event);
}

void TOnlineUpGradeFrm::ShowOnlineUpgradeForm() {
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    PlaceOnScreen(*this, QPoint(area.right() - width() - 10, area.top() + (area.height() - height()) / 4));
  }
  exec();
}

std::string TOnlineUpGradeFrm::GetModuleCaption(const std::string& softClassify) const {
  if (FModuleShowList)
    for (const std::string& line : FModuleShowList()) {
      size_t eq = line.find('=');
      if (eq != std::string::npos && line.compare(0, eq, softClassify) == 0) return line.substr(eq + 1);
    }
  return softClassify;
}

void TOnlineUpGradeFrm::AddDownloadItem(const TDownLoadFileRec& rec) {
  auto* item = new QTreeWidgetItem(lv1);
  item->setText(0, Q(GetModuleCaption(rec.SoftClassify)));
  item->setText(1, Q(rec.FileName));
  item->setText(2, Q(FormatFileSize(rec.FileSize)));
  item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
}

void TOnlineUpGradeFrm::FillDownloadList() {
  lv1->clear();
  for (int32_t i = 0; i < FDownFileList->Count(); ++i)
    if (const TDownLoadFileRec* rec = FDownFileList->Item(i)) AddDownloadItem(*rec);
}

void TOnlineUpGradeFrm::WMUpgradeFileList(std::shared_ptr<const TDownLoadFileList> list,
                                          int32_t mode) {
  if (!list) return;
  try {
    FDownFileList->Clear();
    FDownFileList->AssignFrom(list.get());
    if (mode == 0 || lv1->topLevelItemCount() == 0) FillDownloadList();
    lv1->viewport()->update();
  } catch (const std::exception&) {
  }
}

void TOnlineUpGradeFrm::WMUpgradeStatus(int32_t wParam, std::optional<std::string> text,
                                        int32_t lParam) {
  if (lParam == -3) {
    SetCheckStatus(wParam);
  } else if (wParam == -2) {
    SetCheckStatus(0, text);
  } else if (wParam == -1 && text && !text->empty()) {
    SetCheckStatus(4, text);
  }
}

void TOnlineUpGradeFrm::WMUpgradeDownState(int32_t state) {
  tmr->stop();
  if (state == 1) {
    btnUpgrade->setEnabled(true);
    btnOpenUpgradeMemo->setEnabled(true);
    btnOpenUpgradeMemoTag = 1;
    QFont bold = btnOpenUpgradeMemo->font();
    bold.setBold(true);
    btnOpenUpgradeMemo->setFont(bold);
    SetCheckStatus(4, std::string("新版本下载完成，您现在可以升级了！"));
    if (isVisible()) {
      raise();
      activateWindow();
    } else {
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        PlaceOnScreen(*this, QPoint(area.right() - width() - 5, area.bottom() - height() - 5));
      }
      setWindowFlag(Qt::WindowStaysOnTopHint, true);
      show();
    }
  } else if (state == 2) {
    btnOpenUpgradeMemo->setEnabled(true);
  } else {
    SetCheckStatus(4, std::string("正在下载升级包……"));
    btnUpgrade->setEnabled(false);
  }
}

void TOnlineUpGradeFrm::SetPanelTextColour(const QColor& colour) {
  for (QLabel* label : {MsgText, Label1}) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
  }
}

void TOnlineUpGradeFrm::FullLayout(const std::string& panelText) {
  pnl1->hide();
  pnl3->hide();
  MsgPanel->setMinimumHeight(0);
  MsgPanel->setMaximumHeight(QWIDGETSIZE_MAX);
  Label1->clear();
  Label1->hide();
  MsgText->setText(Q(panelText));
  MsgText->show();
}

void TOnlineUpGradeFrm::ListLayout() {
  MsgPanel->setFixedHeight(55);
  MsgText->clear();
  MsgText->hide();
  Label1->show();
  pnl1->show();
  pnl3->show();
}

void TOnlineUpGradeFrm::SetCheckStatus(int32_t state, std::optional<std::string> text) {
  if (!FServiceConfigured) {
    FullLayout(kMsgNoUpgradeService);
    // Nothing can have been downloaded: there is nothing to upgrade with.
    btnUpgrade->setEnabled(false);
    tmr->stop();
    FCheckStatus = 0;
    return;
  }
  switch (state) {
    case 0:
      if (text) {
        Label1->setText(Q(*text));
        if (pnl1->isHidden()) MsgText->setText(Q("请稍候……"));
      } else {
        FullLayout("正在连接服务器……");
      }
      SetPanelTextColour(palette().color(QPalette::WindowText));
      tmrTag = 0;
      break;
    case 1:
      FullLayout("连接网络失败，请稍候再试！");
      break;
    case 2:
      FullLayout("您的版本为最新版本，不需要更新！");
      break;
    case 4:
      ListLayout();
      if (text && Label1->text() != Q(*text)) Label1->setText(Q(*text));
      lv1->viewport()->update();
      break;
    case 5:
      FullLayout("×取升级列表失败，可能是网络问题，请稍候重试！");
      tmr->setInterval(1000);
      tmrTag = 1;
      tmr->start();
      break;
    default:
      return;
  }
  FCheckStatus = state;
}

void TOnlineUpGradeFrm::TimerTick() {
  if (tmrTag == 0) {
    if (FConnected && FConnected())
      tmr->stop();
    else
      SetCheckStatus(1);
  } else {
    FPanelRed = !FPanelRed;
    SetPanelTextColour(FPanelRed ? QColor(Qt::red) : palette().color(QPalette::WindowText));
  }
}

void TOnlineUpGradeFrm::btnOpenUpgradeMemoClick() {
  std::string notes = FHandOff.UpgradeFolder + kNotesFile;
  std::error_code ec;
  if (btnOpenUpgradeMemoTag == 1 && std::filesystem::is_regular_file(notes, ec) &&
      ShellOpenService()->ShellOpen(notes, "", "") > 32)
    return;
  if (!FHandOff.SupportUrl.empty()) ShellOpenService()->ShellOpen(FHandOff.SupportUrl, "", "");
}

void TOnlineUpGradeFrm::btnUpgradeClick() {
  // The updater is looked for before anything is closed: without it the project stays open.
  std::error_code ec;
  if (FHandOff.UpdaterPath.empty() || !std::filesystem::is_regular_file(FHandOff.UpdaterPath, ec) ||
      ::access(FHandOff.UpdaterPath.c_str(), X_OK) != 0) {
    MessageBoxService()->MessageBox("升级组件【" + FHandOff.UpdaterPath + "】不存在！", kBoxCaption,
                                    TMsgDlgButtons::mbOK, TMsgDlgType::mtWarning);
    return;
  }
  if (FHandOff.CloseDocuments) {
    bool closed = FHandOff.CloseDocuments();
    QCoreApplication::processEvents();
    if (!closed) {
      MessageBoxService()->MessageBox("当前工程未关闭，请先关闭当前工程再重新执行升级！",
                                      kBoxCaption, TMsgDlgButtons::mbOK, TMsgDlgType::mtWarning);
      return;
    }
  }
  QStringList args;
  for (const std::string& arg : UpdaterArguments(FHandOff, ::getpid())) args << Q(arg);
  if (!QProcess::startDetached(Q(FHandOff.UpdaterPath), args)) {
    // The start failed after all: the project comes back as it was before the attempt.
    if (FHandOff.ReopenDocuments) FHandOff.ReopenDocuments();
    MessageBoxService()->MessageBox("升级组件【" + FHandOff.UpdaterPath + "】不存在！", kBoxCaption,
                                    TMsgDlgButtons::mbOK, TMsgDlgType::mtWarning);
    return;
  }
  close();
}
