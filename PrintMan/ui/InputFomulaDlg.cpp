/*
 * Lets the user build a formula from a keypad, a list of names and plain typing, all of which
 * insert at the caret of one memo. The memo holds the working text and FAnsExp the answer, which
 * changes only in Load and when OK is clicked. EditFomula runs the whole cycle: Load, exec, then
 * AnsExp if the dialog was accepted.
 */
#include "PrintMan/ui/InputFomulaDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "base/ui/kit/CjkFonts.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {

// The characters of the keys by tag.
constexpr const char* kKeyText[18] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                      ".", "+", "-", "*", "/", "(", ")", " "};
// The keypad as laid out, row by row: tags.
constexpr int kPad[4][5] = {{7, 8, 9, 11, 15}, {4, 5, 6, 12, 16}, {1, 2, 3, 13, -1}, {0, 17, 10, 14, -1}};

}  // namespace

TInputFomulaDlg::TInputFomulaDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("公式输入"));
  setFont(DialogFont());
  Memo1 = new QPlainTextEdit(this);
  Memo1->setGeometry(8, 8, 384, 60);
  Memo1->setTabChangesFocus(true);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) {
      const int tag = kPad[r][c];
      // A tag of -1 leaves its place empty. The two gaps in the fifth column, at x = 8 + 4 * 40 =
      // 168 and y = 136 and 166, are where BackBtn and ClearBtn go.
      if (tag < 0) continue;
      auto* b = new QPushButton(tag == 17 ? QStringLiteral("空格") : QString::fromLatin1(kKeyText[tag]), this);
      b->setGeometry(8 + c * 40, 76 + r * 30, 36, 26);
      // Without focus the button leaves the caret and the selection in the memo as they are.
      b->setFocusPolicy(Qt::NoFocus);
      b->setAutoDefault(false);
      connect(b, &QPushButton::clicked, this, Guarded([this, tag] { KeyClick(tag); }));
      Keys[tag] = b;
    }
  BackBtn = new QPushButton(QStringLiteral("退格"), this);
  BackBtn->setGeometry(168, 136, 36, 26);
  ClearBtn = new QPushButton(QStringLiteral("清除"), this);
  ClearBtn->setGeometry(168, 166, 36, 26);
  for (QPushButton* b : {BackBtn, ClearBtn}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
  }
  ListBox1 = new QListWidget(this);
  ListBox1->setGeometry(212, 76, 180, 116);
  ListBox1->setToolTip(QStringLiteral("双击选择变量"));
  OkBtn = new QPushButton(QStringLiteral("确认"), this);
  OkBtn->setGeometry(236, 200, 75, 25);
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("放弃"), this);
  CancelBtn->setGeometry(317, 200, 75, 25);
  setFixedSize(400, 233);

  connect(BackBtn, &QPushButton::clicked, this, Guarded([this] {
    // The memo handles this as its own Backspace key, so a selection is deleted whole and
    // otherwise the character before the caret.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(Memo1, &press);
    Memo1->setFocus();
  }));
  connect(ClearBtn, &QPushButton::clicked, this, Guarded([this] {
    Memo1->clear();
    Memo1->setFocus();
  }));
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, Guarded([this] {
    const QList<QListWidgetItem*> chosen = ListBox1->selectedItems();
    if (chosen.isEmpty()) return;
    Memo1->insertPlainText(chosen.first()->text());
    Memo1->setFocus();
  }));
  connect(OkBtn, &QPushButton::clicked, this, Guarded([this] {
    // Taken before accept, so AnsExp is ready once exec returns.
    FAnsExp = Express();
    accept();
  }));
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TInputFomulaDlg::KeyClick(int tag) {
  if (tag < 0 || tag >= 18) return;
  Memo1->insertPlainText(QString::fromLatin1(kKeyText[tag]));
  Memo1->setFocus();
}

std::string TInputFomulaDlg::Express() const { return Memo1->toPlainText().toStdString(); }

void TInputFomulaDlg::SetExpress(const std::string& text) {
  Memo1->setPlainText(QString::fromStdString(text));
  // With all the text selected, the next key or name inserted replaces the old formula instead of
  // adding to it.
  Memo1->selectAll();
  // A hidden dialog gets its focus from showEvent instead.
  if (isVisible()) Memo1->setFocus();
}

void TInputFomulaDlg::Load(const std::string& exp, const std::vector<std::string>& Items) {
  ListBox1->clear();
  for (const std::string& name : Items) ListBox1->addItem(QString::fromStdString(name));
  SetExpress(exp);
  FAnsExp = exp;
}

void TInputFomulaDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Memo1->setFocus(Qt::ActiveWindowFocusReason);
}

bool EditFomula(std::string& formula, const std::vector<std::string>& names) {
  TInputFomulaDlg dlg;
  dlg.Load(formula, names);
  if (dlg.exec() != QDialog::Accepted) return false;
  formula = dlg.AnsExp();
  return true;
}
