// TFramePanel: the Qt panel behind a frame's view and each panel cut from it. Children keep to
// a side as the platform's aligned controls do: top ones stack from the top in the order they
// were added, then bottom ones from the bottom, left ones, right ones, and client ones fill what
// is left. A splitter between a sized panel and the rest collapses or resizes that panel.
// InstallTablesUi (TablesUi.h) binds it as the view of every frame.
#pragma once

#include <QLayout>
#include <QList>
#include <QWidget>

#include "base/ui/AppFocusWatch.h"
#include "tables/groups/TableFrame.h"

// The layout of aligned children. A top or bottom child is as high as its maximum height, a
// left or right one as wide as its maximum width (the sizes a splitter sets); hidden children
// take no room; a child without alignment keeps its own geometry.
class TAlignLayout : public QLayout {
public:
  explicit TAlignLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
  ~TAlignLayout() override;

  void AddAligned(QWidget* widget, TPanelAlign align);
  TPanelAlign AlignOf(const QWidget* widget) const;

  void addItem(QLayoutItem* item) override { FItems.append({item, paClient}); }
  int count() const override { return static_cast<int>(FItems.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  QSize sizeHint() const override { return {100, 100}; }
  QSize minimumSize() const override { return {0, 0}; }
  void setGeometry(const QRect& rect) override;

private:
  struct TItem {
    QLayoutItem* Item;
    TPanelAlign Align;
  };
  QList<TItem> FItems;
};

class TFramePanel : public QWidget, public IFramePanel {
  Q_OBJECT
public:
  explicit TFramePanel(QWidget* parent = nullptr);
  // Table views inside belong to their tables: they are taken out before the panel goes.
  ~TFramePanel() override;

  // ITableView
  // A panel without parent would become a window of its own: it only keeps the wish then and
  // follows it when docked.
  void SetVisible(bool visible) override;
  // Whether the panel is not hidden itself (its parents may be).
  bool Visible() const override;
  void Invalidate() override { update(); }
  // Becomes a client-aligned child of the site's widget.
  void DockInto(ITableView* site) override;

  // IFramePanel
  IFramePanel* CreatePanel(TPanelAlign align, int32_t size) override;
  void CreateSplitter(IFramePanel* panel) override;
  void FreeChildren() override;
  void DisableAlign() override;
  void EnableAlign() override;

  TAlignLayout* AlignLayout() const { return FLayout; }

private:
  void FocusChanged(QWidget* old, QWidget* now);
  TAlignLayout* FLayout;
  bool FVisibleUndocked = true;

private:
  TAppFocusWatch FFocusWatch;  // last: cut before the members and bases go
};

// A frame's own view (the frame panel factory InstallTablesUi binds).
std::unique_ptr<IFramePanel> MakeFramePanel(ITableView* owner);
