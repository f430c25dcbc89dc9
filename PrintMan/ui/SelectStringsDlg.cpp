/*
 * Lets the user pick one line from a list and hands back its text. SelectString fills a dialog on
 * the stack and runs it modally. The list's selection drives the OK button through ListBox1Click,
 * so accepting needs a selected line.
 */
#include "PrintMan/ui/SelectStringsDlg.h"

#include <QListWidget>
#include <QPushButton>

#include "base/ui/kit/CjkFonts.h"
#include "base/ui/kit/GuardedSlot.h"

TSelectStringsDlg::TSelectStringsDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("选择字段"));
  setFont(DialogFont());
  ListBox1 = new QListWidget(this);
  ListBox1->setGeometry(8, 8, 266, 233);
  BitBtn1 = new QPushButton(QStringLiteral("确认"), this);
  BitBtn1->setGeometry(118, 250, 75, 25);
  BitBtn1->setDefault(true);
  // Nothing is selected at the start; the first itemSelectionChanged with a line selected turns
  // the button on.
  BitBtn1->setEnabled(false);
  BitBtn2 = new QPushButton(QStringLiteral("放弃"), this);
  BitBtn2->setGeometry(199, 250, 75, 25);
  // Enter never cancels: with no line selected it does nothing.
  BitBtn2->setAutoDefault(false);
  // Fits the fixed geometry with a margin of 8: the list ends at 8 + 266 = 274, the buttons at 250
  // + 25 = 275.
  setFixedSize(282, 283);
  connect(ListBox1, &QListWidget::itemSelectionChanged, this, Guarded([this] { ListBox1Click(); }));
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, Guarded([this] {
    // Same condition as the button, so a double click can't accept without a selection.
    if (BitBtn1->isEnabled()) accept();
  }));
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TSelectStringsDlg::ListBox1Click() { BitBtn1->setEnabled(!ListBox1->selectedItems().isEmpty()); }

void TSelectStringsDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ListBox1->setFocus(Qt::ActiveWindowFocusReason);
}

// An empty `list` can only be cancelled. An empty result may also mean that the chosen line is
// itself empty.
std::string SelectString(const std::string& caption, const std::vector<std::string>& list) {
  TSelectStringsDlg dlg;
  if (!caption.empty()) dlg.setWindowTitle(QString::fromStdString(caption));
  for (const std::string& line : list) dlg.ListBox1->addItem(QString::fromStdString(line));
  // The first line is current but not selected, as the list shows it when it gets the focus.
  if (!list.empty()) dlg.ListBox1->setCurrentRow(0, QItemSelectionModel::NoUpdate);
  if (dlg.exec() != QDialog::Accepted) return {};
  const QList<QListWidgetItem*> chosen = dlg.ListBox1->selectedItems();
  return chosen.isEmpty() ? std::string() : chosen.first()->text().toStdString();
}
