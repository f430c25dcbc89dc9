// Docking a view's widget into the widget of a site (a window, a tab page, a panel).
#pragma once

#include <QWidget>

#include "doc/app/BaseTable.h"

// Makes `widget` a child of the site's widget, filling it through the site's layout (a plain
// one is made when the site has none); a site that is no widget, or none, unparents `widget`.
void DockWidgetInto(QWidget* widget, ITableView* site);
