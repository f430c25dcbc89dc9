#include "base/ui/dialogs/RunMsgDlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "base/core/services/MainThreadDispatcher.h"
#include "base/ui/kit/CjkFonts.h"
#include "base/ui/kit/GuardedSlot.h"

TRunMsgDlg::TRunMsgDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("正在运行"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setFont(DialogFont());
  setFixedSize(347, 106);
  Label1 = new QLabel(QStringLiteral("已经完成"), this);
  Label1->setGeometry(16, 16, 317, 16);
  Gauge1 = new QProgressBar(this);
  Gauge1->setGeometry(16, 36, 317, 21);
  Gauge1->setRange(0, 100);
  Gauge1->setValue(0);
  CancelBtn = new QPushButton(QStringLiteral("中断"), this);
  CancelBtn->setGeometry(140, 72, 70, 24);
  connect(CancelBtn, &QPushButton::clicked, this, Guarded([this] {
    setResult(QDialog::Rejected);
    hide();
  }));
}

void TRunMsgDlg::SetProgress(int32_t position) { Gauge1->setValue(position); }

void TRunMsgDlg::SetMax(int32_t maximum) { Gauge1->setMaximum(maximum); }

void TRunMsgDlg::SetName(const QString& caption) { setWindowTitle(caption); }

void TRunMsgDlg::SetMsg(const QString& text) {
  Label1->setText(text);
  Label1->repaint();
  ProcessPendingEvents();
}
