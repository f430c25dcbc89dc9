#include "base/ui/dialogs/InPassWordDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/ui/kit/CjkFonts.h"

TInPassWordDlg::TInPassWordDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("输入口令"));
  setFont(DialogFont());
  Label1 = new QLabel(QStringLiteral("口令:"), this);
  Password = new QLineEdit(this);
  Password->setEchoMode(QLineEdit::Password);
  // "*" for every character, as the desktop the system was made for shows passwords.
  Password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  Password->setMinimumWidth(200);
  Label1->setBuddy(Password);
  OKBtn = new QPushButton(QStringLiteral("确认"), this);
  CancelBtn = new QPushButton(QStringLiteral("放弃"), this);
  OKBtn->setDefault(true);
  auto* grid = new QGridLayout(this);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(Password, 0, 1);
  grid->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  grid->addLayout(buttons, 1, 0, 1, 2);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  setTabOrder(Password, OKBtn);
  setTabOrder(OKBtn, CancelBtn);
  Password->setFocus();
  // Taller content (a larger font) may grow the dialog, never only its width.
  layout()->setSizeConstraint(QLayout::SetMinimumSize);
}

bool RunInPassWordDlg(const std::string& caption, const std::string& prompt, std::string& value) {
  TInPassWordDlg dialog(QApplication::activeWindow());
  if (!caption.empty()) dialog.setWindowTitle(QString::fromStdString(caption));
  if (!prompt.empty()) dialog.Label1->setText(QString::fromStdString(prompt));
  if (dialog.exec() != QDialog::Accepted) return false;
  value = dialog.Password->text().toStdString();
  return true;
}
