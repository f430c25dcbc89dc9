// The Qt window of the bid document: level buttons over the project tree on the left, a
// splitter, and on the right the tab control with one tab per visible table of the current
// document. The rules live in TZivFilerChildFrm; this window draws them.
#pragma once

#include <vector>

#include "shell/ZivFilerChildFrm.h"
#include "shell/ui/ChildBaseHost.h"

class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;
class QSplitter;

class TZivFilerChildHost : public TMDIChildBaseHost, public IZivFilerWindow {
  Q_OBJECT
public:
  explicit TZivFilerChildHost(QWidget* parent = nullptr);
  ~TZivFilerChildHost() override;

  TZivFilerChildFrm* Frm() const noexcept { return static_cast<TZivFilerChildFrm*>(Core()); }

  // IZivFilerWindow
  void ShowDocTree(const std::vector<TDocTreeNode>& nodes) override;
  void SelectTreeDoc(TDoc* doc) override;
  int32_t TabCount() const override;
  ITableView* TabSite(int32_t index) override;
  void SetTab(int32_t index, const std::string& caption, bool visible, TBaseTable* table) override;
  TBaseTable* TabTable(int32_t index) const override;
  bool TabVisible(int32_t index) const override;
  void SetTabVisible(int32_t index, bool visible) override;
  int32_t ActiveTab() const override;
  void SetActiveTab(int32_t index) override;

  // Expands the nodes above `level` and collapses the others (the level buttons; 10: all).
  void ShowTreeToLevel(int level);
  // The documents of the tree in display order with their depth (for tests and the caption).
  std::vector<std::pair<TDoc*, int>> TreeDocs() const;

  QSplitter* Splitter1;
  QTreeWidget* TreeView1;
  QTabWidget* PageControl1;
  QToolButton* LevelButtons[4];

private:
  void TreeNodeChanged(QTreeWidgetItem* item);
  bool FInTabChange = false;
};
