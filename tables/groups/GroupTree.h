// TGroupTree, the tree table group (".TGRP", FileID "TREEGROUP", type 4009): the child tables
// as a tree whose levels are the entries' Deep, beside the area where the current child's view
// shows; the table of the selected node is current. Its popup menu inserts, adds, deletes,
// renames, saves, loads, hides and shows child tables; the node under the mouse at the last
// mouse release is the target of its commands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tables/groups/GroupBase.h"
#include "tables/groups/GroupTreeNodes.h"
#include "tables/groups/GroupViews.h"

// The command IDs (menu items' tags) of the tree group's popup menu.
enum TGroupTreeCommand : int32_t {
  cmdTreeInsertTable = 400101,
  cmdTreeAddTable = 400102,
  cmdTreeAddChildTable = 400103,
  cmdTreeDeleteTable = 400104,
  cmdTreeRenameTable = 400105,
  cmdTreeSaveTable = 400106,
  cmdTreeLoadTable = 400107,
  cmdTreeSetStyle = 400108,
  cmdTreePrintDesign = 400109,
  cmdTreeReserved1 = 400110,
  cmdTreeReserved2 = 400111,
  cmdTreeReserved3 = 400112,
  cmdTreeSaveTemplate = 400119,
  cmdTreeSeparator = 400130,
  cmdTreeHideTable = 400131,
  cmdTreeShowTable = 400132,
  cmdTreeShowTableFirst = 400133,  // .. 400162: show hidden table 1 .. 30
};

inline constexpr const char* kGroupDeleteSubtreeQuestion = "本表格有子表格,是否删除?";

class TGroupTree : public TGroupBase {
  LUMTREX_CLASS(TGroupTree, TGroupBase)
public:
  static constexpr int32_t kTableType = 4009;
  static constexpr int32_t kDefaultTreeWidth = 150;
  static constexpr int32_t kMinTreeWidth = 50;
  static constexpr int32_t kMaxTreeWidth = 300;

  explicit TGroupTree(TDoc* doc);
  ~TGroupTree() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "树式表格组"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  IGroupTreeView* TreeView() const noexcept { return FTreeView; }
  TGroupTreeNodes& Nodes() noexcept { return FNodes; }
  TGroupTreeNode* MousNode() const noexcept { return FMousNode; }
  void SetMousNode(TGroupTreeNode* node) { FMousNode = FNodes.Contains(node) ? node : nullptr; }
  int32_t TreeWidth() const noexcept { return FTreeWidth; }
  // Clamps to 50 .. 300 and resizes the tree.
  void SetTreeWidth(int32_t value);

  // -- Commands the view and the menu run -----------------------------------------------------
  // Rebuilds the tree from the entries, selecting the node of `requested` (none: the first).
  void RebuildTree(const TGroupTableRec* requested);
  // Selects the node (none: nothing) and makes its table current.
  void SelectNode(TGroupTreeNode* node);
  // Entries follow the tree: levels from the nodes, list order from the tree order.
  void SyncEntries();
  // "删除表格" and "隐藏表格" of a node.
  void DeleteNode(TGroupTreeNode* node);
  void HideNode(TGroupTreeNode* node);
  // Whether a dragged node may be dropped on `target`: never on itself or its own subtree.
  bool AcceptNodeDrop(const TGroupTreeNode* dragged, const TGroupTreeNode* target) const;
  void NodeDragDrop(TGroupTreeNode* dragged, TGroupTreeNode* target);
  // HIDETABLEEXS / SHOWTABLEEXS: the comma-separated names up to the first empty one.
  bool HideShowTables(const std::string& nameList, const std::string& selectName, bool hide);

  // -- Overrides ------------------------------------------------------------------------------
  void SetCurTable(TBaseTable* table) override;
  void FormGroupView() override;
  std::unique_ptr<ITableView> CreateView(ITableView* owner) override;
  std::unique_ptr<TTablePopupMenu> CreatePopMenu() override;
  void MenuPopup(TTablePopupMenu* sender) override;
  void BeforeMenuPopup(TTablePopupMenu* sender) override;
  void PopMenuClick(TTableMenuItem* sender) override;
  void FreeView() override;
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  void SaveToStream(TStream& stream) const override;
  void AssignFrom(const TDataPageBase* source) override;

protected:
  std::function<void()> LoadViewPart(TStream& stream) override;
  // Adds a new table through the type dialog and places its node by `place`.
  void AddNodeTable(int32_t command);
  void ShowTreeChanges();
  bool IsOwnMenu(const TTablePopupMenu* menu) const { return menu && menu == FMyMenu.get(); }

  IGroupTreeView* FTreeView = nullptr;
  TGroupTreeNodes FNodes;
  TGroupTreeNode* FMousNode = nullptr;
  int32_t FTreeWidth = kDefaultTreeWidth;
  int32_t FRemI2 = 0;
  bool FInHideShow = false;
};
