// The Qt view of a bill-of-quantities item table: the outer panel "tpanel" with the
// level-button panel "ToolPanel" (flat buttons "部" "清" "定" "材") above the grid "FGrid".
// InstallBidDataUi (BidDataUi.h) binds it as the view every item table creates.
#pragma once

#include <QWidget>

#include "biddata/tables/QdXmmxb.h"
#include "biddata/ui/BidFrameForms.h"
#include "tables/ui/ViewDocking.h"

class QToolButton;

// A panel without bevel of that name and background (0x00BBGGRR).
TBidViewPanel* NewBidPanel(QWidget* parent, const char* name, TColor color);

class TQdXmmxbView : public QWidget, public IQdXmmxbView {
public:
  TQdXmmxbView(QWidget* parent, TQdXmmxb& table);
  // Tells the table its view is gone.
  ~TQdXmmxbView() override;

  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return !isHidden(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override { DockWidgetInto(this, site); }

  ITableView* ToolPanel() override { return FToolPnl; }
  IGridView* Grid() override { return FGrid; }
  void AdoptGrid(std::unique_ptr<IGridView> grid) override;
  void ReleaseTable() override { FTable = nullptr; }

  // The level button with that tag (1 to 4); none for another tag.
  QToolButton* LevelButton(int tag) const;

private:
  TQdXmmxb* FTable;
  TBidViewPanel* FToolPnl;
  IGridView* FGrid = nullptr;
};

// The item table's view in its owner's widget (the factory InstallBidDataUi binds).
std::unique_ptr<IQdXmmxbView> MakeQdXmmxbView(ITableView* owner, TQdXmmxb& table);
