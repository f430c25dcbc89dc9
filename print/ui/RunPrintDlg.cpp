#include "print/ui/RunPrintDlg.h"
#include "base/ui/kit/CjkFonts.h"
#include "base/ui/kit/ScreenPlace.h"
#include "base/ui/kit/GuardedSlot.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TRunPrintDlg::TRunPrintDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("打印");
  setFont(DialogFont());
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  FLabel = new QLabel(this);
  FLabel->setMinimumWidth(260);
  FLabel->setAlignment(Qt::AlignCenter);
  FStop = new QPushButton("中断", this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FLabel);
  layout->addWidget(FStop, 0, Qt::AlignHCenter);
  connect(FStop, &QPushButton::clicked, this, Guarded([this] {
    FStopped = true;
    setResult(QDialog::Rejected);
    hide();
  }));
  adjustSize();
  PlaceCentred(*this, QRect());
}

void TRunPrintDlg::SetPageNum(int n) {
  FLabel->setText(QString::fromStdString(PrintProgressText(n, FPageCount)));
  FLabel->repaint();
}

void TRunPrintDlg::SetName(std::string_view name) {
  setWindowTitle(QString::fromStdString(PrintProgressCaption(name)));
}
