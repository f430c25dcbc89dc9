#include "base/ui/controls/BusyIndicator.h"

#include <QApplication>

namespace {

constexpr const char* kBusyProperty = "lumtrexBusyIndicator";
// Set on an indicator while a box hides it; HideBusyIndicator clears it.
constexpr const char* kHiddenByBoxProperty = "lumtrexHiddenByBox";

}  // namespace

void MarkBusyIndicator(QWidget& widget) { widget.setProperty(kBusyProperty, true); }

void HideBusyIndicator(QWidget& widget) {
  widget.setProperty(kHiddenByBoxProperty, false);
  widget.hide();
}

TBusyIndicatorsHidden::TBusyIndicatorsHidden() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->property(kBusyProperty).toBool() && widget->isVisible()) {
      widget->hide();
      widget->setProperty(kHiddenByBoxProperty, true);
      FHidden.emplace_back(widget);
    }
}

TBusyIndicatorsHidden::~TBusyIndicatorsHidden() {
  for (const QPointer<QWidget>& widget : FHidden)
    if (widget && widget->property(kHiddenByBoxProperty).toBool()) {
      widget->setProperty(kHiddenByBoxProperty, false);
      widget->show();
    }
}
