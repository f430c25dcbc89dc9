#include "shell/ui/SmallForms.h"

#include <QBuffer>
#include <QCheckBox>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <filesystem>

#include "base/core/settings/SysDir.h"
#include "base/core/text/TextHelpers.h"
#include "doc/app/MainFormIntf.h"
#include "base/ui/kit/GuardedSlot.h"
#include "base/ui/kit/ScreenPlace.h"

std::string BuildVersionText() {
  return "V" + std::to_string(LUMTREX_VERSION_MAJOR) + "." + std::to_string(LUMTREX_VERSION_MINOR) + "." +
         std::to_string(LUMTREX_VERSION_PATCH) + " Build " + std::to_string(LUMTREX_VERSION_TWEAK);
}

QPixmap PictureOf(const std::string& bytes) {
  QPixmap picture;
  if (!bytes.empty()) picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
  return picture;
}

QIcon ProgramIcon(const std::string& bytes) {
  QIcon icon;
  if (bytes.empty()) return icon;
  QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  do {
    const QImage image = reader.read();
    if (image.isNull()) break;
    icon.addPixmap(QPixmap::fromImage(image));
  } while (reader.jumpToNextImage());
  return icon;
}

namespace {
// The mean colour of `image` inside `area` (clipped to the image); white when nothing is left.
QColor AverageColour(const QImage& image, const QRect& area) {
  const QRect r = area.intersected(image.rect());
  if (r.isEmpty()) return Qt::white;
  double red = 0, green = 0, blue = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      red += qRed(p);
      green += qGreen(p);
      blue += qBlue(p);
    }
  const double n = double(r.width()) * r.height();
  return QColor(int(red / n), int(green / n), int(blue / n));
}
}  // namespace

// The box is the OEM picture ("fmAbout.bmp", else "fm.bmp") with the version at its lower
// right; without a readable picture, the product name over the version.
TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("关于我们"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  const TStartupValues& values = StartupValues();
  QPixmap picture = PictureOf(values.AboutPicture);
  if (picture.isNull()) picture = PictureOf(values.Picture);
  Picture = new QLabel(this);
  Picture->setObjectName("Picture");
  ProductName = new QLabel(QString::fromUtf8(kAppTitle), this);
  Version = new QLabel(QString::fromStdString(BuildVersionText()), this);
  Version->setObjectName("Version");
  QFont font(QStringLiteral("宋体"));
  font.setPointSize(9);
  Version->setFont(font);
  Version->setStyleSheet("color: blue;");
  Version->adjustSize();
  if (!picture.isNull()) {
    ProductName->hide();
    Picture->setPixmap(picture);
    Picture->setGeometry(0, 0, picture.width(), picture.height());
    setFixedSize(picture.size());
    Version->move(width() - Version->width() - 10, height() - Version->height() - 10);
    // The version stands on the picture: white over a dark one, dark blue over a light one.
    const QColor ground = AverageColour(picture.toImage(), Version->geometry());
    Version->setStyleSheet(ground.lightnessF() < 0.5 ? "color: white;" : "color: #000080;");
  } else {
    Picture->hide();
    QFont big = ProductName->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    ProductName->setFont(big);
    ProductName->adjustSize();
    setFixedSize(std::max(ProductName->width(), Version->width()) + 40, ProductName->height() + Version->height() + 50);
    ProductName->move(20, 20);
    Version->move(width() - Version->width() - 10, height() - Version->height() - 10);
  }
  Version->raise();
}

// A click on the picture or the Enter key closes the box.
void TAboutBox::mousePressEvent(QMouseEvent*) { accept(); }

void TAboutBox::keyPressEvent(QKeyEvent* event) {
  GuardedCall([&] {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return accept();
    QDialog::keyPressEvent(event);
  });
}

TOnLineSvrFrm::TOnLineSvrFrm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("在线服务信息"));
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  Browser = new QTextBrowser(this);
  Browser->setOpenExternalLinks(true);
  const std::string page = SysDir().System() + kOnlineChatPage;
  if (std::filesystem::exists(page)) {
    Browser->setSource(QUrl::fromLocalFile(QString::fromStdString(page)));
  } else {
    // A page that did not ship would leave a blank window: say so instead.
    Browser->setPlainText(QString::fromUtf8(kMsgNoOnlineChatPage));
  }
  layout->addWidget(Browser);
  layout->setContentsMargins(0, 0, 0, 0);
  // 263 x 532 at the right of the screen, 150 pixels from the top.
  resize(263, 532);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    PlaceOnScreen(*this, QPoint(screen->geometry().width() - width() - 25, 150));
}

TTips::TTips(TTipState& state, QWidget* parent) : QDialog(parent), FState(state) {
  setObjectName("TDailyTip");
  setWindowTitle(QString::fromUtf8("每日提示"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  resize(337, 231);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QString::fromUtf8("你知道吗..."), this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);
  TipText = new QLabel(this);
  TipText->setObjectName("TipLabel");
  TipText->setTextFormat(Qt::PlainText);
  TipText->setStyleSheet("background: white; border: 1px solid black; padding: 8px;");
  TipText->setWordWrap(true);
  TipText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  layout->addWidget(TipText, 1);
  auto* row = new QHBoxLayout;
  ShowOnStart = new QCheckBox(QString::fromUtf8("下一次显示本提示(&S)"), this);
  ShowOnStart->setChecked(state.ShowOnStart);
  row->addWidget(ShowOnStart);
  row->addStretch();
  auto* next = new QPushButton(QString::fromUtf8("下一条(&N)"), this);
  auto* close = new QPushButton(QString::fromUtf8("关闭"), this);
  next->setDefault(true);
  next->setFocus();
  row->addWidget(next);
  row->addWidget(close);
  layout->addLayout(row);
  connect(next, &QPushButton::clicked, this, Guarded(this, &TTips::NextTip));
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(ShowOnStart, &QCheckBox::toggled, this, Guarded([this](bool on) { FState.ShowOnStart = on; }));
  ShowCurrent();
}

void TTips::ShowCurrent() {
  const int n = FState.Current;
  TipText->setText(n >= 0 && n < static_cast<int>(FState.Tips.size())
                       ? QString::fromStdString(FState.Tips[static_cast<size_t>(n)])
                       : QString());
}

void TTips::NextTip() {
  ++FState.Current;
  if (FState.Current >= static_cast<int>(FState.Tips.size())) FState.Current = 0;
  ShowCurrent();
}

void ShowAboutBox(QWidget* parent) {
  TAboutBox box(parent);
  box.exec();
}

void ShowOnlineServer(QWidget* parent) {
  // Made on the first request and kept (with its owner) for the next ones; never modal.
  TOnLineSvrFrm* form = parent ? OnlineServerForm(parent) : nullptr;
  if (!form) form = new TOnLineSvrFrm(parent);
  form->show();
  form->raise();
  form->activateWindow();
}

TOnLineSvrFrm* OnlineServerForm(QWidget* parent) {
  for (auto* form : parent->findChildren<TOnLineSvrFrm*>(Qt::FindDirectChildrenOnly)) return form;
  return nullptr;
}

void ShowTip(TTipState& state, QWidget* parent) {
  // Without a tip there is nothing to show: no empty box before the main window.
  if (!state.ShowOnStart || state.Tips.empty()) return;
  TTips tips(state, parent);
  tips.exec();
}

TQuestBoxHeights QuestBoxHeights(int lines, int lineHeight) {
  const int text = (lineHeight + 5) * lines + 5;
  return {text, std::max(100, text)};
}

int QuestBoxButtonWidth(const std::vector<int>& captionWidths) {
  int width = 75;
  for (int w : captionWidths) width = std::max(width, w);
  return width;
}

TQuestBoxFrm::TQuestBoxFrm(const std::string& caption, const std::string& text,
                           const std::vector<std::string>& buttons, int defaultButton, QWidget* parent)
    : QDialog(parent), FInfoS(SplitLines(text)) {
  setWindowTitle(QString::fromStdString(caption));
  setStyleSheet("TQuestBoxFrm { background: white; }");
  const int lineHeight = fontMetrics().height();
  const TQuestBoxHeights heights = QuestBoxHeights(static_cast<int>(FInfoS.size()), lineHeight);
  std::vector<int> widths;
  for (int i = 0; i < 3; ++i) {
    Buttons[i] = new QPushButton(this);
    if (i < static_cast<int>(buttons.size())) {
      Buttons[i]->setText(QString::fromStdString(buttons[static_cast<size_t>(i)]));
      widths.push_back(Buttons[i]->fontMetrics().horizontalAdvance(Buttons[i]->text()) + 16);
    } else {
      Buttons[i]->hide();
    }
    connect(Buttons[i], &QPushButton::clicked, this, Guarded([this, i] {
      FSelBtnIndx = i + 1;
      accept();
    }));
  }
  const int w = QuestBoxButtonWidth(widths);
  const int width = std::max(400, 120 + 3 * w);
  setFixedSize(width, heights.Box + 5 + 50);
  const int step = (width - 120) / 3;
  // Button 3 at the left, button 1 at the right.
  for (int i = 0; i < 3; ++i) Buttons[i]->setGeometry(100 + (2 - i) * step, heights.Box + 15, w, 28);
  // Tab order follows the buttons from left to right.
  setTabOrder(Buttons[2], Buttons[1]);
  setTabOrder(Buttons[1], Buttons[0]);
  QPushButton* focus = Buttons[0];
  if (defaultButton == 2 && buttons.size() >= 2) focus = Buttons[1];
  if (defaultButton == 3 && buttons.size() >= 3) focus = Buttons[2];
  focus->setDefault(true);
  focus->setFocus();
}

void TQuestBoxFrm::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  const int lineHeight = fontMetrics().height();
  const TQuestBoxHeights heights = QuestBoxHeights(static_cast<int>(FInfoS.size()), lineHeight);
  int y = (heights.Box - heights.Text) / 2 + 5;
  painter.setPen(Qt::black);
  for (const std::string& line : FInfoS) {
    painter.drawText(QRect(100, y, width() - 110, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(line));
    y += lineHeight + 5;
  }
}

int ShowQuestBox(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons,
                 int defaultButton, QWidget* parent) {
  TQuestBoxFrm box(caption, text, buttons, defaultButton, parent);
  box.exec();
  return box.SelBtnIndx();
}
