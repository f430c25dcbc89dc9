// A view in memory for the bid frame tests: whether it shows and where it was docked. The
// fake forms derive from it with their own form interface.
#pragma once

#include "doc/app/BaseTable.h"

template <class TBase = ITableView>
class TFakeView : public TBase {
public:
  void SetVisible(bool visible) override { Shown = visible; }
  bool Visible() const override { return Shown; }
  void Invalidate() override {}
  void DockInto(ITableView* site) override { Site = site; }
  bool Shown = true;
  ITableView* Site = nullptr;
};
