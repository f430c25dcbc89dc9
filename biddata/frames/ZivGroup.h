// TZivGroup: the tender page group (table type 25110): a tabbed table group holding several
// tables of a bid document under one tab (measure items, other items, contractor materials).
// Messages to tabbed groups reach it through its sub-type 4008. Its popup menu is the group's
// own, with every item hidden unless the developer setting is on.
#pragma once

#include <string_view>

#include "tables/groups/GroupTabSheet.h"

class TZivGroup : public TGroupTabSheet {
  LUMTREX_CLASS(TZivGroup, TGroupTabSheet)
public:
  explicit TZivGroup(TDoc* doc);
  static TObject* CreateInstance(TObject* owner);

  // The group's own handling, then every item of its own menu hidden unless "DEVELOPE" of
  // section "SYSTEM" is set.
  void MenuPopup(TTablePopupMenu* sender) override;
};
