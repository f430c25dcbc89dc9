/*
 * Builds the find window and, on top of it, the replace window, and turns their button clicks into
 * signals. The base constructor lays out a grid, the options and a column of buttons; the derived
 * one then adds a row to that grid and slips its buttons into that column. Each search or replace
 * button follows the search text and is enabled only while that text is not empty.
 */
#include "print/ui/RichFindDialogs.h"
#include "base/ui/kit/GuardedSlot.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("查找"));
  setModal(false);
  auto* outer = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  FGrid = new QGridLayout;
  auto* label = new QLabel(QStringLiteral("查找内容(&N):"), this);
  edFind = new QLineEdit(this);
  label->setBuddy(edFind);
  FGrid->addWidget(label, 0, 0);
  FGrid->addWidget(edFind, 0, 1);
  left->addLayout(FGrid);

  auto* options = new QHBoxLayout;
  auto* checks = new QVBoxLayout;
  cbWholeWord = new QCheckBox(QStringLiteral("全字匹配(&W)"), this);
  cbMatchCase = new QCheckBox(QStringLiteral("区分大小写(&C)"), this);
  checks->addWidget(cbWholeWord);
  checks->addWidget(cbMatchCase);
  checks->addStretch();
  options->addLayout(checks);
  auto* direction = new QGroupBox(QStringLiteral("方向"), this);
  auto* dirLayout = new QHBoxLayout(direction);
  // Both buttons have the group box as parent, so Qt lets only one be checked; SetDown relies on
  // this when it checks one and leaves the other alone.
  rbUp = new QRadioButton(QStringLiteral("向上(&U)"), direction);
  rbDown = new QRadioButton(QStringLiteral("向下(&D)"), direction);
  rbDown->setChecked(true);
  dirLayout->addWidget(rbUp);
  dirLayout->addWidget(rbDown);
  options->addWidget(direction);
  left->addLayout(options);
  outer->addLayout(left, 1);

  FButtons = new QVBoxLayout;
  btnFindNext = new QPushButton(QStringLiteral("查找下一个(&F)"), this);
  btnFindNext->setDefault(true);
  // The field starts empty and textChanged has not fired, so the disabled state is set by hand;
  // SetFindText later enables the button through the same signal as typing does.
  btnFindNext->setEnabled(false);
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  FButtons->addWidget(btnFindNext);
  FButtons->addWidget(btnCancel);
  FButtons->addStretch();
  outer->addLayout(FButtons);

  connect(edFind, &QLineEdit::textChanged, this,
          Guarded([this](const QString& text) { btnFindNext->setEnabled(!text.isEmpty()); }));
  connect(btnFindNext, &QPushButton::clicked, this, Guarded(this, &TFindDialog::Find));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFindDialog::FindText() const { return edFind->text(); }
void TFindDialog::SetFindText(const QString& text) { edFind->setText(text); }
bool TFindDialog::Down() const { return rbDown->isChecked(); }
void TFindDialog::SetDown(bool down) { (down ? rbDown : rbUp)->setChecked(true); }
bool TFindDialog::WholeWord() const { return cbWholeWord->isChecked(); }
bool TFindDialog::MatchCase() const { return cbMatchCase->isChecked(); }

// Cancel and Esc come here through reject(). Closed goes out after the base call, when the dialog
// is hidden and its result is set.
void TFindDialog::done(int result) {
  QDialog::done(result);
  emit Closed();
}

// A refused close leaves the window open, so it sends nothing.
void TFindDialog::closeEvent(QCloseEvent* event) {
  QDialog::closeEvent(event);
  if (event->isAccepted()) emit Closed();
}

TReplaceDialog::TReplaceDialog(QWidget* parent) : TFindDialog(parent) {
  setWindowTitle(QStringLiteral("替换"));
  auto* label = new QLabel(QStringLiteral("替换为(&P):"), this);
  edReplace = new QLineEdit(this);
  label->setBuddy(edReplace);
  Grid()->addWidget(label, 1, 0);
  Grid()->addWidget(edReplace, 1, 1);
  btnReplace = new QPushButton(QStringLiteral("替换(&R)"), this);
  btnReplaceAll = new QPushButton(QStringLiteral("全部替换(&A)"), this);
  btnReplace->setEnabled(false);
  btnReplaceAll->setEnabled(false);
  // Index 1 is just below the find button; the column becomes find, replace, replace all, cancel,
  // stretch.
  Buttons()->insertWidget(1, btnReplace);
  Buttons()->insertWidget(2, btnReplaceAll);
  // The replacement field is created after the options and buttons, so Tab would otherwise pass
  // through those first.
  setTabOrder(edFind, edReplace);
  connect(edFind, &QLineEdit::textChanged, this, Guarded([this](const QString& text) {
    btnReplace->setEnabled(!text.isEmpty());
    btnReplaceAll->setEnabled(!text.isEmpty());
  }));
  connect(btnReplace, &QPushButton::clicked, this, Guarded(this, &TReplaceDialog::Replace));
  connect(btnReplaceAll, &QPushButton::clicked, this, Guarded(this, &TReplaceDialog::ReplaceAll));
}

QString TReplaceDialog::ReplaceText() const { return edReplace->text(); }
void TReplaceDialog::SetReplaceText(const QString& text) { edReplace->setText(text); }
