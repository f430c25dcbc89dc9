#include "base/ui/dialogs/InNameDlg.h"
#include "base/ui/dialogs/WarningBoxes.h"

#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include "base/ui/kit/QtText.h"

namespace {


}  // namespace

TInNameDlgExt::TInNameDlgExt(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("输入表格名称"));
  Label1 = new QLabel(QStringLiteral("名称"), this);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  CBox1 = new QComboBox(this);
  CBox1->setEditable(true);
  CBox1->setCompleter(nullptr);  // no automatic completion
  CBox1->setMinimumWidth(220);
  Label1->setBuddy(CBox1);
  OkButton = new QPushButton(QStringLiteral("确认"), this);
  CancelButton = new QPushButton(QStringLiteral("放弃"), this);
  HelpButton = new QPushButton(QStringLiteral("帮助"), this);
  OkButton->setDefault(true);
  auto* grid = new QGridLayout(this);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(CBox1, 0, 1);
  grid->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  buttons->addWidget(HelpButton);
  grid->addLayout(buttons, 1, 0, 1, 2);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  BindHelpButton(HelpButton, [this] { return int32_t(HelpContext); });
  setTabOrder(CBox1, OkButton);
  setTabOrder(OkButton, CancelButton);
  setTabOrder(CancelButton, HelpButton);
}

std::string InputTableName(const std::string& caption, const std::string& prompt,
                           const std::string& def, const std::vector<std::string>* items,
                           int helpContext) {
  TInNameDlgExt dlg;
  dlg.HelpContext = helpContext;
  if (!caption.empty()) dlg.setWindowTitle(Q(caption));
  if (!prompt.empty()) dlg.Label1->setText(Q(prompt));
  if (items)
    for (const std::string& item : *items) dlg.CBox1->addItem(Q(item));
  dlg.CBox1->setEditText(Q(def));
  if (dlg.exec() != QDialog::Accepted) return {};
  return dlg.CBox1->currentText().toStdString();
}
