#include "base/ui/dialogs/SaveAsMbDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "base/ui/kit/CjkFonts.h"
#include "base/ui/dialogs/WarningBoxes.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {

// The text without the blanks and control characters around it.
QString TrimBlanksAndControls(const QString& text) {
  qsizetype first = 0, last = text.size();
  while (first < last && text[first].unicode() <= 0x20) ++first;
  while (last > first && text[last - 1].unicode() <= 0x20) --last;
  return text.mid(first, last - first);
}

}  // namespace

TSaveAsMbDlg::TSaveAsMbDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("保存为模板"));
  setFont(DialogFont());
  Label1 = new QLabel(QStringLiteral("模板名称"), this);
  Label2 = new QLabel(QStringLiteral("模板说明"), this);
  EdName = new QLineEdit(this);
  EdName->setMinimumWidth(260);
  MemoSM = new QTextEdit(this);
  MemoSM->setAcceptRichText(false);
  MemoSM->setTabChangesFocus(true);  // Tab moves on, as in the other edits of the dialog
  MemoSM->setMinimumHeight(90);
  Label1->setBuddy(EdName);
  Label2->setBuddy(MemoSM);
  Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  OKBtn = new QPushButton(QStringLiteral("确认"), this);
  CancelBtn = new QPushButton(QStringLiteral("放弃"), this);
  HelpBtn = new QPushButton(QStringLiteral("&帮助"), this);
  OKBtn->setDefault(true);
  HelpBtn->setEnabled(static_cast<bool>(HelpHandler()));
  auto* grid = new QGridLayout(this);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(EdName, 0, 1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(MemoSM, 1, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(1, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(HelpBtn);
  grid->addLayout(buttons, 2, 0, 1, 2);
  connect(OKBtn, &QPushButton::clicked, this, Guarded(this, &TSaveAsMbDlg::OkClick));
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this, Guarded([] {
    if (THelpHandler help = HelpHandler()) help(kHelpContext);
  }));
  setTabOrder(EdName, MemoSM);
  setTabOrder(MemoSM, OKBtn);
  setTabOrder(OKBtn, CancelBtn);
  setTabOrder(CancelBtn, HelpBtn);
  EdName->setFocus();
}

void TSaveAsMbDlg::OkClick() {
  const QString name = TrimBlanksAndControls(EdName->text());
  if (name.isEmpty()) {
    EdName->setFocus();
    return;
  }
  MBFileName = name.toStdString();
  MBSM = MemoSM->toPlainText().toStdString();
  accept();
}

bool QueryTemplateName(std::string& name, std::string& description) {
  TSaveAsMbDlg dialog(QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return false;
  name = dialog.MBFileName;
  description = dialog.MBSM;
  return true;
}
