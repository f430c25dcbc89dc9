// The Qt side of the table engine, bound in one step of a GUI program's start-up.
#pragma once

#include "platform/process/Bindings.h"

// Binds the table views (grids, frame panels, tabbed and tree groups), the tables' tool bar and
// speed buttons, the theme, and the remark, find, table-type and name dialogs.
void InstallTablesUi(TBindings& bindings);
