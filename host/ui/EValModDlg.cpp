#include "host/ui/EValModDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include "base/core/settings/SysIni.h"
#include "base/ui/dialogs/WarningBoxes.h"
#include "base/core/text/TextHelpers.h"
#include "base/core/text/ValueText.h"
#include "macro/lang/Macro.h"
#include "host/ui/DebugImages.h"
#include "host/ui/MacroDebugTools.h"
#include "base/ui/kit/GuardedSlot.h"
#include "base/ui/kit/ScreenPlace.h"

namespace {

QIcon ButtonImage(QColor colour, const QString& glyph) { return GlyphIcon(colour, glyph, 24, true); }

QToolButton* MakeButton(QToolBar* bar, const QString& caption, const QIcon& icon) {
  auto* b = new QToolButton(bar);
  b->setText(caption);
  b->setIcon(icon);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setFixedSize(50, 40);
  bar->addWidget(b);
  return b;
}

std::string Text(const QComboBox* box) { return box->currentText().toStdString(); }

}  // namespace

TEValModDlg::TEValModDlg(TMacro* macro, QWidget* parent) : QDialog(parent), FMacro(macro) {
  setWindowTitle(QStringLiteral("表达式求值/变量修改"));
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(12);
  setFont(font);
  auto* bar = new QToolBar(this);
  bar->setGeometry(0, 0, 376, 44);
  EvalBtn = MakeButton(bar, QStringLiteral("求值"), ButtonImage(QColor(30, 110, 190), QStringLiteral("=")));
  ModifyBtn = MakeButton(bar, QStringLiteral("修改"), ButtonImage(QColor(200, 120, 0), QStringLiteral("M")));
  HelpBtn = MakeButton(bar, QStringLiteral("帮助"), ButtonImage(QColor(120, 120, 120), QStringLiteral("?")));
  BindHelpButton(HelpBtn, 0);
  EvalBtn->setEnabled(false);
  ModifyBtn->setEnabled(false);
  auto* expLabel = new QLabel(QStringLiteral("表达式"), this);
  expLabel->move(8, 48);
  Exp = new QComboBox(this);
  Exp->setEditable(true);
  Exp->setCompleter(nullptr);
  Exp->setInsertPolicy(QComboBox::NoInsert);
  Exp->move(8, 64);
  auto* resLabel = new QLabel(QStringLiteral("结果"), this);
  resLabel->move(8, 90);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setReadOnly(false);
  Memo1->move(8, 106);
  FNewValLabel = new QLabel(QStringLiteral("新值"), this);
  NewVal = new QComboBox(this);
  NewVal->setEditable(true);
  NewVal->setCompleter(nullptr);
  NewVal->setInsertPolicy(QComboBox::NoInsert);

  std::vector<std::string> history = SplitLines(RegSysIni().ReadString(kHistorySection, kHistoryValue, ""));
  for (const std::string& h : history) Exp->addItem(QString::fromStdString(h));
  Exp->setCurrentText(QString());
  Exp->lineEdit()->installEventFilter(this);

  connect(Exp, &QComboBox::currentTextChanged, this, Guarded([this] { RefreshButtons(); }));
  connect(NewVal, &QComboBox::currentTextChanged, this, Guarded([this] { RefreshButtons(); }));
  connect(EvalBtn, &QToolButton::clicked, this, Guarded([this] { EvalBtnClick(); }));
  connect(ModifyBtn, &QToolButton::clicked, this, Guarded([this] { ModifyBtnClick(); }));

  resize(376, 233);
  PlaceCentred(*this, QRect());
}

TEValModDlg::~TEValModDlg() {
  std::vector<std::string> items;
  for (int i = 0; i < Exp->count(); ++i) items.push_back(Exp->itemText(i).toStdString());
  try {
    RegSysIni().WriteString(kHistorySection, kHistoryValue, value_text::JoinLines(items));
  } catch (const std::exception&) {
    // The history is a convenience: a settings store that cannot be written loses it.
  }
}

void TEValModDlg::resizeEvent(QResizeEvent* event) {
  const int w = event->size().width(), h = event->size().height();
  Exp->resize(w - 15, Exp->sizeHint().height());
  Memo1->resize(w - 15, std::max(20, h - 158));
  FNewValLabel->move(8, h - 40);
  NewVal->setGeometry(8, h - 24, w - 15, NewVal->sizeHint().height());
  QDialog::resizeEvent(event);
}

bool TEValModDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Exp->lineEdit() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (EvalBtn->isEnabled()) EvalBtnClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TEValModDlg::RefreshButtons() {
  TEvalButtons b = EvalButtonStates(Text(Exp), Text(NewVal));
  EvalBtn->setEnabled(b.Evaluate);
  ModifyBtn->setEnabled(b.Modify);
}

void TEValModDlg::ShowResult(const std::string& text) {
  Memo1->clear();
  Memo1->appendPlainText(QString::fromStdString(text));
}

void TEValModDlg::AddHistory(const std::string& expression) {
  std::vector<std::string> items;
  for (int i = 0; i < Exp->count(); ++i) items.push_back(Exp->itemText(i).toStdString());
  PushHistory(items, expression);
  const QSignalBlocker block(Exp);
  Exp->clear();
  for (const std::string& i : items) Exp->addItem(QString::fromStdString(i));
  Exp->setCurrentText(QString::fromStdString(expression));
}

void TEValModDlg::EvalBtnClick() {
  if (!FMacro) return;
  const std::string expression = Text(Exp);
  ShowResult(EvaluateForDialog(*FMacro, expression));
  AddHistory(expression);
}

void TEValModDlg::ModifyBtnClick() {
  if (!FMacro) return;
  ShowResult(ModifyForDialog(*FMacro, Text(Exp), Text(NewVal)));
}

void ShowEValModDlg(TMacro* macro) {
  TEValModDlg dlg(macro, QApplication::activeWindow());
  dlg.exec();
}
