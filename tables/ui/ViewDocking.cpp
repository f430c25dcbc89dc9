#include "tables/ui/ViewDocking.h"

#include <QLayout>
#include <QVBoxLayout>

void DockWidgetInto(QWidget* widget, ITableView* site) {
  if (!widget) return;
  auto* parent = dynamic_cast<QWidget*>(site);
  if (!parent) {
    widget->setParent(nullptr);
    return;
  }
  QLayout* layout = parent->layout();
  if (!layout) {
    layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  widget->setParent(parent);
  layout->addWidget(widget);
}
