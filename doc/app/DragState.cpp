#include "doc/app/DragState.h"

TObject* DragSource = nullptr;
std::vector<int32_t> DragRows;
TDataPageBase* DragTable = nullptr;
int32_t DragTableType = 0;
