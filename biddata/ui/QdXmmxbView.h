// The Qt view of a bill-of-quantities item table: the outer panel "tpanel" with the
// level-button panel "ToolPanel" (flat buttons "部" "清" "定" "材") above the grid "FGrid".
// InstallQdXmmxbViews makes it the view every item table creates.
#pragma once

#include <QWidget>

#include "biddata/QdXmmxb.h"

class QToolButton;

// A plain panel as a table view: no bevel, a solid background, its children laid out by the
// owner. Docking makes the site its parent and fills the site.
class TBidPanel : public QWidget, public ITableView {
public:
  TBidPanel(QWidget* parent, const QString& name, TColor color);
  void SetVisible(bool visible) override { setVisible(visible); }
  // The panel's own visibility flag (not whether its window is on screen).
  bool Visible() const override { return !isHidden(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override;
};

// Puts `widget` into the site's widget, filling it (a vertical layout without margins is made
// when the site has none).
void DockWidgetInto(QWidget* widget, ITableView* site);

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
  TBidPanel* FToolPnl;
  IGridView* FGrid = nullptr;
};

// Makes TQdXmmxbView the view of every item table (SetQdXmmxbViewFactory).
void InstallQdXmmxbViews();
