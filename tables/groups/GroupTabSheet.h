// TGroupTabSheet, the tabbed table group (".SGRP", FileID "TABGROUP", type 4008): one tab per
// child table in a page control; the table of the active tab is current. Its popup menu adds,
// deletes, renames, saves, loads, hides and shows child tables; descendants extend the menu
// by overriding CreatePopMenu (calling this one first) and PopMenuClick.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tables/groups/GroupBase.h"
#include "tables/groups/GroupViews.h"

// The command IDs (menu items' tags) of the tabbed group's popup menu.
enum TGroupTabSheetCommand : int32_t {
  cmdTabAddNewTable = 400001,
  cmdTabDeleteTable = 400002,
  cmdTabRenameTable = 400003,
  cmdTabSaveTable = 400004,
  cmdTabLoadTable = 400005,
  cmdTabSetStyle = 400006,
  cmdTabPrintDesign = 400007,
  cmdTabReserved1 = 400008,
  cmdTabReserved2 = 400009,
  cmdTabReserved3 = 400010,
  cmdTabSaveTemplate = 400019,
  cmdTabSeparator = 400030,
  cmdTabHideTable = 400031,
  cmdTabShowTable = 400032,
  cmdTabShowTableFirst = 400033,  // .. 400062: show hidden table 1 .. 30
};

class TGroupTabSheet : public TGroupBase {
  LUMTREX_CLASS(TGroupTabSheet, TGroupBase)
public:
  static constexpr int32_t kTableType = 4008;
  // The help context of the rename box.
  static constexpr int32_t kRenameHelpContext = 180;

  explicit TGroupTabSheet(TDoc* doc);
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "页式表格组"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  IGroupPageControl* PageControl() const noexcept { return FPageControl; }
  int32_t HeadPos() const noexcept { return FHeadPos; }
  // 0 top, 1 bottom, 2 left, 3 right; other values are stored but not applied.
  void SetHeadPos(int32_t value);
  int32_t TabStyle() const noexcept { return FTabStyle; }
  // 0 tabs, 1 buttons, 2 flat buttons; other values are stored but not applied.
  void SetTabStyle(int32_t value);
  // The entry-list position of the current child table's entry; 0 without one.
  int32_t CurPageNo() const;
  // The position of a tab page in the page control.
  int32_t GetTabSheetDisNum(int32_t page) const { return page; }

  // -- Commands the view and the menu run -----------------------------------------------------
  // The table of the active tab becomes current.
  void PageChange();
  // Hides the tab at `page` and its table (status bit 0); a hidden active tab hands over.
  void HideTab(int32_t page);
  // Shows hidden table k (line k of HideTables).
  void ShowHiddenTable(int32_t line);
  // Brings the child table of that TableName (exact) forward; false when none has it.
  bool SelectTableByName(const std::string& name);
  // A tab was dragged from the active position and dropped at a point of the page control.
  void TabDragDrop(int32_t x, int32_t y);

  // -- Overrides ------------------------------------------------------------------------------
  void FormGroupView() override;
  void LoadTableClick() override;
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
  // "删除表格" with the active tab.
  void DeleteActiveTable();
  // "表格更名" of the current child table.
  void RenameActiveTable();
  // The page holding `table`; -1 when none.
  int32_t PageOfTable(const TBaseTable* table) const;
  // Whether the menu is the group's own.
  bool IsOwnMenu(const TTablePopupMenu* menu) const { return menu && menu == FMyMenu.get(); }

  IGroupPageControl* FPageControl = nullptr;
  int32_t FHeadPos = 0;
  int32_t FTabStyle = 0;
};
