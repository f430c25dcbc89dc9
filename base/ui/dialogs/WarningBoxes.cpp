#include "base/ui/dialogs/WarningBoxes.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>

#include "base/ui/kit/CjkFonts.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {

QString PlainLines(QString text) {
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QLabel* MessageLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(PlainLines(text), parent);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->adjustSize();
  return label;
}

}  // namespace

THelpHandler HelpHandler() { return Bindings().Get<BHelpHandler>(); }

void BindHelpButton(QAbstractButton* button, std::function<int32_t()> helpContext) {
  button->setEnabled(static_cast<bool>(HelpHandler()));
  QObject::connect(button, &QAbstractButton::clicked, button, Guarded([helpContext = std::move(helpContext)] {
    if (THelpHandler help = HelpHandler()) help(helpContext());
  }));
}

// -- TShowMsgDlg -----------------------------------------------------------------------------

TShowMsgDlg::TShowMsgDlg(const QString& text, int32_t helpContext, QWidget* parent)
    : QDialog(parent), FHelpContext(helpContext) {
  setWindowTitle(QStringLiteral("警告"));
  setFont(DialogFont());
  setFixedSize(321, 103);
  Label1 = MessageLabel(text, this);
  Label1->move(16, 20);
  OKBtn = new QPushButton(QStringLiteral("确认"), this);
  OKBtn->setGeometry(80, 66, 75, 25);
  OKBtn->setDefault(true);
  HelpBtn = new QPushButton(QStringLiteral("帮助"), this);
  HelpBtn->setGeometry(166, 66, 75, 25);
  HelpBtn->setEnabled(static_cast<bool>(HelpHandler()));
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(HelpBtn, &QPushButton::clicked, this, Guarded([this] {
    if (THelpHandler help = HelpHandler()) help(FHelpContext);
  }));
}

void TShowMsgDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Label1->adjustSize();
  int extra = std::max(0, Label1->height() - 16);
  if (Label1->width() > width() - 30 || extra > 0) {
    setFixedSize(std::max(321, Label1->width() + 30), 103 + extra);
    OKBtn->move(width() / 2 - 85, height() - 37);
    HelpBtn->move(width() / 2 + 5, height() - 37);
  }
  Label1->move((width() - Label1->width()) / 2, Label1->y());
  OKBtn->setFocus();
}

// -- TShowMsgExDlg ---------------------------------------------------------------------------

TShowMsgExDlg::TShowMsgExDlg(const QString& text, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("警告"));
  setFont(DialogFont());
  setFixedSize(386, 111);
  Label1 = MessageLabel(text, this);
  Label1->move(32, 20);
  OKBtn = new QPushButton(QStringLiteral("确认"), this);
  OKBtn->setGeometry(164, 52, 65, 24);
  OKBtn->setDefault(true);
  ShowNext = new QCheckBox(QStringLiteral("下次不显示该对话框"), this);
  ShowNext->setGeometry(16, 88, 145, 17);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TShowMsgExDlg::FormActivate() {
  Label1->adjustSize();
  const int okBottom = height() - OKBtn->y();       // kept at the bottom
  const int tickBottom = height() - ShowNext->y();
  int outerWidth = width() + kFrameWidth;
  if (Label1->width() > outerWidth - 30) {
    outerWidth = Label1->width() + 30;
    Label1->move((outerWidth - kFrameWidth - Label1->width()) / 2, Label1->y());
  }
  const int outerHeight = Label1->height() + 133;
  setFixedSize(outerWidth - kFrameWidth, outerHeight - kFrameHeight);
  OKBtn->move((width() - OKBtn->width()) / 2, height() - okBottom);
  ShowNext->move(ShowNext->x(), height() - tickBottom);
}

void TShowMsgExDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
  OKBtn->setFocus();
}

bool ShowMsgEx(const QString& text, QWidget* parent) {
  TShowMsgExDlg dialog(text, parent);
  dialog.exec();
  return !dialog.ShowNext->isChecked();
}

void ShowWarningMsg(const QString& text, int32_t helpContext, QWidget* parent) {
  TShowMsgDlg dialog(text, helpContext, parent);
  dialog.exec();
}
