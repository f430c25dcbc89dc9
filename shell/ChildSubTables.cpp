#include "shell/ChildSubTables_p.h"

#include "tables/groups/GroupBase.h"
#include "tables/groups/TableFrame.h"

TBaseTable* CurSubTableOf(TBaseTable* table) {
  if (auto* frame = ObjectAs<TFrameBase>(table)) return frame->CurTable();
  if (auto* group = ObjectAs<TTrunTable>(table)) return group->CurTable();
  return nullptr;
}

bool IsTableFrame(TBaseTable* table) { return ObjectAs<TFrameBase>(table) != nullptr; }
