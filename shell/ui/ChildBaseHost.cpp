#include "shell/ui/ChildBaseHost.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/ui/SeleGCMBDlg.h"
#include "tables/ui/AdvDrawGrid.h"
#include "tables/ui/GroupViews.h"
#include "base/ui/kit/GuardedSlot.h"

TMDIChildBaseHost::TMDIChildBaseHost(QWidget* parent) : QWidget(parent) {
  Timer2 = new QTimer(this);
  Timer2->setInterval(kAutoSaveInterval);
  ViewSiteWidget = new TViewSite(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ViewSiteWidget);
  connect(Timer2, &QTimer::timeout, this, Guarded([this] {
    if (FCore) FCore->AutoSaveTimer();
  }));
  // The window's shortcut handling sees the keys pressed in any of its controls first.
  qApp->installEventFilter(this);
}

TMDIChildBaseHost::~TMDIChildBaseHost() {
  qApp->removeEventFilter(this);
  Timer2->stop();
  FCore.reset();
}

// A key pressed in a control of this window goes to the core's shortcut handling (Escape clears
// the current table's selection) and then on to the control as usual.
bool TMDIChildBaseHost::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && FCore && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    // A key a control leaves unhandled goes on to its parents as the same event: handled once.
    const bool passedOn = event == FLastKey && FLastReceiver && widget != FLastReceiver && widget->isAncestorOf(FLastReceiver);
    FLastKey = event;
    FLastReceiver = widget;
    if (!passedOn && key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && isAncestorOf(widget))
      FCore->IsShortCut(27, false);  // the Escape key's code
  }
  return QWidget::eventFilter(watched, event);
}

void TMDIChildBaseHost::SetCore(std::unique_ptr<TMDIChildBaseForm> core) {
  FCore = std::move(core);
  if (!FCore) return;
  FCore->SetWindow(this);
  FCore->TemplateChooser = [](const std::string& ext) { return TSeleGCMBDlg::SelectTemplate(ext); };
  FCore->AfterConstruction();
}

void TMDIChildBaseHost::SetCaption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
}

std::string TMDIChildBaseHost::Caption() const { return windowTitle().toStdString(); }

void TMDIChildBaseHost::SetAutoSaveTimer(bool enabled, int32_t intervalMs) {
  Timer2->setInterval(intervalMs);
  if (enabled)
    Timer2->start();
  else
    Timer2->stop();
}

ITableView* TMDIChildBaseHost::ViewSite() { return ViewSiteWidget; }

void TMDIChildBaseHost::CloseWindow() { close(); }

void TMDIChildBaseHost::NotifyMainWindow(int32_t msg) { emit MainWindowNotice(msg); }

void TMDIChildBaseHost::closeEvent(QCloseEvent* event) {
  if (FCore && !FCore->QueryFormClose()) {
    event->ignore();
    return;
  }
  event->accept();
}

namespace {

// Runs a clipboard operation on a line or text edit; false for other widgets.
bool EditOp(QWidget* widget, TEditOp op, bool needSelection) {
  auto run = [op](auto* edit) {
    switch (op) {
      case TEditOp::Copy: edit->copy(); break;
      case TEditOp::Cut: edit->cut(); break;
      case TEditOp::Paste: edit->paste(); break;
    }
  };
  if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    if (needSelection && op != TEditOp::Paste && !line->hasSelectedText()) return true;
    run(line);
    return true;
  }
  if (auto* text = qobject_cast<QTextEdit*>(widget)) {
    if (needSelection && op != TEditOp::Paste && !text->textCursor().hasSelection()) return true;
    run(text);
    return true;
  }
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
    if (needSelection && op != TEditOp::Paste && !plain->textCursor().hasSelection()) return true;
    run(plain);
    return true;
  }
  return false;
}

}  // namespace

TFocusKind TMDIChildBaseHost::FocusKind() const {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return TFocusKind::None;
  if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus)) {
    // The in-place editor of a grid counts as the grid.
    for (QWidget* w = focus->parentWidget(); w; w = w->parentWidget())
      if (dynamic_cast<TDrawGrid*>(w)) return TFocusKind::Grid;
    return TFocusKind::EditBox;
  }
  if (dynamic_cast<TDrawGrid*>(focus)) return TFocusKind::Grid;
  return TFocusKind::Other;
}

void TMDIChildBaseHost::EditBoxOp(TEditOp op) { EditOp(QApplication::focusWidget(), op, false); }

void TMDIChildBaseHost::GridEditorOp(TEditOp op) {
  QWidget* focus = QApplication::focusWidget();
  if (focus && !dynamic_cast<TDrawGrid*>(focus)) EditOp(focus, op, true);
}

bool TMDIChildBaseHost::ExecuteAction(QAction* action) {
  if (!FCore || !action) return false;
  TChildAction named(action->objectName().toStdString());
  bool handled = false;
  FCore->HandleActionExecute(named, handled);
  return handled;
}

bool TMDIChildBaseHost::UpdateAction(QAction* action) {
  if (!FCore || !action) return false;
  TChildAction named(action->objectName().toStdString());
  named.Enabled = action->isEnabled();
  named.Checked = action->isChecked();
  bool handled = false;
  FCore->HandleActionUpdate(named, handled);
  if (!handled) return false;
  action->setEnabled(named.Enabled);
  if (action->isCheckable()) action->setChecked(named.Checked);
  return true;
}
