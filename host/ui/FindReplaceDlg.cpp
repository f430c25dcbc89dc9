#include "host/ui/FindReplaceDlg.h"
#include "base/ui/kit/GuardedSlot.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFindReplaceDlg::TFindReplaceDlg(bool replace, QWidget* parent) : QDialog(parent) {
  setWindowTitle(replace ? QStringLiteral("替换") : QStringLiteral("查找"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("查找内容:"), this), 0, 0);
  FindText = new QLineEdit(this);
  grid->addWidget(FindText, 0, 1);
  if (replace) {
    grid->addWidget(new QLabel(QStringLiteral("替换为:"), this), 1, 0);
    ReplaceText = new QLineEdit(this);
    grid->addWidget(ReplaceText, 1, 1);
  }
  FMatchCase = new QCheckBox(QStringLiteral("区分大小写"), this);
  FWholeWord = new QCheckBox(QStringLiteral("全字匹配"), this);
  grid->addWidget(FWholeWord, 2, 0, 1, 2);
  grid->addWidget(FMatchCase, 3, 0, 1, 2);
  if (!replace) {
    auto* dir = new QGroupBox(QStringLiteral("方向"), this);
    auto* dirLayout = new QHBoxLayout(dir);
    FUp = new QRadioButton(QStringLiteral("向上"), dir);
    FDown = new QRadioButton(QStringLiteral("向下"), dir);
    FDown->setChecked(true);
    dirLayout->addWidget(FUp);
    dirLayout->addWidget(FDown);
    grid->addWidget(dir, 4, 0, 1, 2);
  }
  auto* buttons = new QVBoxLayout;
  if (replace) {
    auto* one = new QPushButton(QStringLiteral("替换"), this);
    auto* all = new QPushButton(QStringLiteral("全部替换"), this);
    one->setDefault(true);
    connect(one, &QPushButton::clicked, this, Guarded([this] { if (OnReplace) OnReplace(false); }));
    connect(all, &QPushButton::clicked, this, Guarded([this] { if (OnReplace) OnReplace(true); }));
    buttons->addWidget(one);
    buttons->addWidget(all);
  } else {
    auto* next = new QPushButton(QStringLiteral("查找下一个"), this);
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, Guarded([this] { if (OnFind) OnFind(); }));
    buttons->addWidget(next);
  }
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
  buttons->addWidget(cancel);
  buttons->addStretch();
  grid->addLayout(buttons, 0, 2, 5, 1);
}

TFindReplaceDlg::TOptions TFindReplaceDlg::Options() const {
  TOptions o;
  o.Text = FindText->text();
  if (ReplaceText) o.ReplaceWith = ReplaceText->text();
  o.Backwards = FUp && FUp->isChecked();
  o.MatchCase = FMatchCase->isChecked();
  o.WholeWord = FWholeWord->isChecked();
  return o;
}

void TFindReplaceDlg::SetBackwards(bool backwards) {
  if (!FUp) return;
  FUp->setChecked(backwards);
  FDown->setChecked(!backwards);
}
