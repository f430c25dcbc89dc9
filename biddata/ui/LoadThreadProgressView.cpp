#include "biddata/ui/LoadThreadProgressView.h"

#include <QPainter>
#include <QPointer>

#include "base/ui/controls/BusyIndicator.h"
#include "biddata/load/BidCheck.h"
#include "doc/app/MainFormIntf.h"
#include "base/ui/kit/GuardedSlot.h"
#include "base/ui/kit/ScreenPlace.h"

namespace {

constexpr int kFormSize = 60;
constexpr int kAnimationMs = 100;
constexpr int kSteps = 12;

QPointer<TZivProgressViewForm> gForm;

}  // namespace

TZivProgressViewForm::TZivProgressViewForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FLabel1(new QLabel(QStringLiteral("0"), this)) {
  setObjectName(QStringLiteral("ZivProgressViewForm"));
  setAttribute(Qt::WA_TranslucentBackground);  // the form's colour key: only the mark shows
  setFixedSize(kFormSize, kFormSize);
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(12);
  setFont(font);

  FLabel1->setObjectName(QStringLiteral("Label1"));
  FLabel1->setGeometry(10, 21, 41, 18);
  FLabel1->setAlignment(Qt::AlignCenter);
  QFont labelFont(QStringLiteral("Verdana"));
  labelFont.setPixelSize(14);
  FLabel1->setFont(labelFont);
  QPalette p = FLabel1->palette();
  p.setColor(QPalette::WindowText, QColor(0, 128, 128));  // teal
  FLabel1->setPalette(p);
  FLabel1->setVisible(false);

  FAnimation.setInterval(kAnimationMs);
  connect(&FAnimation, &QTimer::timeout, this, Guarded([this] {
    ImgIndex = (ImgIndex + 1) % kSteps;
    update();
  }));
  FAnimation.start();
  FHandle = RegisterView(this);
  // Message boxes opened while it turns (a load's refusal) hide it.
  MarkBusyIndicator(*this);
}

TZivProgressViewForm::~TZivProgressViewForm() { UnregisterView(FHandle); }

void TZivProgressViewForm::OnDocMessage(int32_t msg, intptr_t, intptr_t) {
  if (msg == DOWM_SETIMGPROGRASS) return;  // accepted, nothing to do
}

// A ring of dots, the brightest at the current step.
void TZivProgressViewForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(width() / 2.0, height() / 2.0);
  for (int i = 0; i < kSteps; ++i) {
    int age = (ImgIndex - i + kSteps) % kSteps;
    QColor c(0, 128, 128);
    c.setAlpha(255 - age * 255 / kSteps);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c);
    painter.save();
    painter.rotate(360.0 * i / kSteps);
    painter.drawEllipse(QPointF(0, -22), 4, 4);
    painter.restore();
  }
}

void ShowZivProgressViewForm(bool show, int32_t number) {
  TMainFormIntf* mainForm = MainFormIntf();
  auto* owner = mainForm ? static_cast<QWidget*>(mainForm->SysMainForm()) : nullptr;
  if (!owner) return;
  if (!gForm) gForm = new TZivProgressViewForm(owner);
  TZivProgressViewForm* form = gForm;
  if (show) {
    PlaceCentred(*form, owner->frameGeometry());
    form->show();
    form->raise();
  } else {
    HideBusyIndicator(*form);
  }
  form->Label1()->setText(QString::number(number));
  form->Label1()->repaint();
}

TZivProgressViewForm* ZivProgressViewForm() { return gForm; }

bool ShowZivProgressView(bool Show, int32_t Number, int32_t) {
  if (auto func = Bindings().Get<BZivProgressView>()) func(Show, Number);
  return true;
}
