#include "base/ui/controls/HintExtend.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

THintExtend::THintExtend(QObject* owner) : QObject(owner) {}

void THintExtend::SetControl(QWidget* control) {
  if (FControl == control) return;
  if (FControl) FControl->removeEventFilter(this);
  HideHint();
  FControl = control;
  if (FControl) FControl->installEventFilter(this);
}

void THintExtend::HideHint() {
  if (FShownID != 0) QToolTip::hideText();
  FShownID = 0;
}

bool THintExtend::eventFilter(QObject* watched, QEvent* event) {
  if (watched != FControl || !OnHintCheck) return false;
  switch (event->type()) {
    case QEvent::MouseMove: {
      if (FShownID == 0) return false;
      const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
      std::string ignored;
      int id = FShownID;
      OnHintCheck(FControl, p.x(), p.y(), ignored, id);
      if (id != FShownID) HideHint();
      return false;
    }
    case QEvent::Leave:
      HideHint();
      return false;
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(event);
      std::string text;
      int id = 0;
      OnHintCheck(FControl, help->pos().x(), help->pos().y(), text, id);
      if (id == 0 || text.empty()) {
        HideHint();
      } else {
        QToolTip::showText(help->globalPos(), QString::fromStdString(text), FControl);
        FShownID = id;
      }
      return true;
    }
    default:
      return false;
  }
}
