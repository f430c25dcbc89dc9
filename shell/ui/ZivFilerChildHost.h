// The Qt window of the bid document: level buttons over the project tree on the left, a
// splitter, and on the right the tab control with one tab per visible table of the current
// document. The rules live in TZivFilerChildFrm; this window draws them.
#pragma once

#include <vector>

#include "shell/ZivFilerChildFrm.h"
#include "shell/ui/ChildBaseHost.h"

class QMenu;
class QAction;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;
class TSplitterEx;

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

  // Developer mode (registry "SYSTEM"/"DEVELOPE"): the tree and tab menus open.
  static bool DevelopMode();
  // Fills and enables the project-tree menu for the node under the mouse (none: no node);
  // false when the menu does not open (outside developer mode).
  bool PopupMenuGcTreePopup(QTreeWidgetItem* node);
  // Fills and enables the tab menu; false when it does not open (outside developer mode while
  // a tab is visible).
  bool PopupMenuTabPopup();
  // The picture index each tree node shows now.
  int32_t TreeNodeImage(const QTreeWidgetItem* item) const;

  QMenu* PopupMenuGcTree;
  QAction* RenameItem;     // "重命名(&R)"
  QAction* DeleteGcItem;   // "删除工程(&D)"
  QAction* GcSaveItem;     // "保存工程..."
  QAction* GcLoadItem;     // "调入工程..."
  QAction* GcSaveMBItem;   // "保存为模板..."
  QAction* PropertyItem;   // "属性..."
  QMenu* PopupMenuTab;
  QAction* AddTableItem;   // "增加新表格..."
  QAction* DelTableItem;   // "删除当前表格"
  QAction* TblSaveItem;    // "保存表格..."
  QAction* TblLoadItem;    // "调入表格..."
  QAction* TblSaveMBItem;  // "保存表格模板..."
  QAction* TblRenameItem;  // "表格更名"
  QAction* HideTblItem;    // "隐藏表格"
  QMenu* ShowTblMenu;      // "显示表格"
  QAction* HideTbl[8];     // "表1" to "表8"
  QAction* TblStyleItem;   // "设置表格风格..."
  QWidget* Panel1;           // the tree with its level buttons
  TSplitterEx* SplitterEx1;  // its button hides or shows Panel1
  QTreeWidget* TreeView1;
  QTabWidget* PageControl1;
  QToolButton* LevelButtons[4];

private:
  void TreeNodeChanged(QTreeWidgetItem* item);
  void BuildMenus();
  void SaveDocTemplate();
  void RefreshTreeImages();
  QTreeWidgetItem* FMousNode = nullptr;
  bool FInTabChange = false;
};
