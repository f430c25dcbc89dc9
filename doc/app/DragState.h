// The shared state of a row drag between tables: the control the drag started from, the rows
// it carries, the table and that table's type. The table that starts a drag fills it; the
// table under the drop reads it. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

class TObject;
class TDataPageBase;

// The control a row drag started from; none before the first drag.
extern TObject* DragSource;
// The row numbers the drag carries.
extern std::vector<int32_t> DragRows;
// The table the drag started from, and its TableType (0 before the first drag).
extern TDataPageBase* DragTable;
extern int32_t DragTableType;
