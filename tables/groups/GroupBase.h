// The table groups' common part. TTrunTable makes one child table current and passes the
// page operations and events of the document window to it. TGroupBase keeps the group's
// entries (TGroupTableRec: a child table's name and tree level), finds the child tables by
// name in the owner document, adds and deletes them, and answers the commands and script
// functions both group views share. A group does not own its child tables: they are ordinary
// pages of the owner document, marked with status bit 1 (IsDisVisible) so the document
// window does not show them as pages of their own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/core/records/DataList.h"
#include "base/core/records/RecordFields.h"
#include "base/core/streams/ObjList.h"
#include "doc/app/BaseTable.h"
#include "tables/groups/SubTableHost.h"

class TDoc;

// Messages of the table groups.
enum TGroupMessage : int32_t {
  GM_ISGROUP = 6,           // document message: p1 := 1 when the page is a group
  GM_HIDETABLE = 1071,      // sp1 the child table's name
  GM_SHOWTABLE = 1072,
  GM_SELECTTABLE = 1073,
  WM_GROUPCHILDCHANGED = 2066,  // to the group's views; LParam the new current table or 0
  WM_TABLEDELETED = 3127,       // to the document's views; LParam the deleted table (identity)
  WM_TABLEENTERED = 3136,       // LParam the table
  WM_TABLELEFT = 3137,          // LParam the table
  WM_TABLEMENUQUERY = 3138,     // WParam the table type, LParam the address of a menu pointer
};

// The texts of the groups.
inline constexpr const char* kGroupFatalInitial = "致命错误, 立即退出程序";
inline constexpr const char* kGroupCalcFailed = "表格计算失败";
inline constexpr const char* kGroupOwnerDocLocked = "有子表格时组不能改变OwnerDoc";
inline constexpr const char* kGroupAddFailed = "表格添加失败,请重新选择";
inline constexpr const char* kGroupLoadTableError = "调入表格错: ";
inline constexpr const char* kGroupLoadTableUndo = "调入表格数据";
inline constexpr const char* kGroupDeleteQuestion = "删除后表格不能恢复,是否继续?";

// One entry of a group: the child table's name (stored upper-case) and its tree level.
class TGroupTableRec : public TFieldRecord<TGroupTableRec> {
  LUMTREX_CLASS(TGroupTableRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("TableName", &Self::FTableName);
    v.Elem("Deep", &Self::FDeep);
  }

  const std::string& TableName() const noexcept { return FTableName; }
  // Stores the name upper-cased.
  void SetTableName(std::string_view name);
  int32_t Deep() const noexcept { return FDeep; }
  void SetDeep(int32_t deep) noexcept { FDeep = deep; }

  std::string FTableName;
  int32_t FDeep = 0;
};

// The current child table and the forwarding to it.
class TTrunTable : public TSubTableHost {
  LUMTREX_CLASS(TTrunTable, TBaseTable)
public:
  explicit TTrunTable(TDoc* doc);
  static TObject* CreateInstance(TObject* owner);

  // The current child table, or none.
  TBaseTable* CurTable();
  const std::string& CurTableName() const noexcept { return FCurTableName; }
  bool EnableTabChange() const noexcept { return FEnableTabChange; }
  void SetEnableTabChange(bool value) noexcept { FEnableTabChange = value; }

  // -- Operations introduced, in slot order ---------------------------------------------------
  // SetCurTableEx with Quiet false.
  virtual void SetCurTable(TBaseTable* table);
  // Makes `table` current: the old one is left (unless quiet) and unhooked, the new one is
  // hooked to the group's events, entered, recalculated and shown (unless quiet); the group's
  // views hear 2066 in any case. Nothing while tab changes are disabled.
  virtual void SetCurTableEx(TBaseTable* table, bool quiet);
  // The current child's OnViewEnter, relayed to the group's (the other events: TSubTableHost).
  virtual void SubViewEnter(TBaseTable* sender);

  // -- Passed to the current child table (with those of TSubTableHost) ------------------------
  // The child's own; without one the page's own.
  bool SetStyle() override;
  // The child is entered, and the document's windows hear 3136 with it.
  void OnEnter() override;
  void OnExit() override;
  void BeforeMenuPopup(TTablePopupMenu* sender) override;
  void BeforeUndoRedo() override;
  void AfterUndoRedo() override;
  void AppIdle() override;
  void SetViewTitle() override;
  void FormView() override;
  void UpToView() override;
  void DownFromView() override;
  void ReCalc() override;
  void SetCalculated(bool value) override;
  using TBaseTable::AddUndo;
  void AddUndo(const std::string& hint, const TDataPacket* record) override;
  void RemoveUndo() override;
  int32_t GetCalcLevel() const override;
  void SetCalcLevel(int32_t value) override;

  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPageBase* source) override;

protected:
  // Whether a table once made current is still alive; groups check their document.
  virtual bool ChildAlive(const TBaseTable* table) const;
  // The current child table when it is still alive (forgotten otherwise).
  TBaseTable* Child() const;
  TBaseTable* ForwardTable() const override { return Child(); }

  mutable TBaseTable* FCurTable = nullptr;
  bool FEnableTabChange = true;
  std::string FCurTableName;

private:
  void BindChild(TBaseTable* table);
  static void UnbindChild(TBaseTable* table);
};

// The entries, commands and script functions of both group views.
class TGroupBase : public TTrunTable {
  LUMTREX_CLASS(TGroupBase, TTrunTable)
public:
  // The sub-items of "显示表格" that are used, and the references kept.
  static constexpr int kHideMenuItemsUsed = 30;
  static constexpr int kHideMenuItemsKept = 32;

  // SysHintStyle from the "System" value "TableHint" of the settings of the document's set
  // (TableSettingsOf); a value outside the styles reads as none.
  explicit TGroupBase(TDoc* doc);
  ~TGroupBase() override;
  static TObject* CreateInstance(TObject* owner);

  // -- Operations introduced, in slot order ---------------------------------------------------
  // Adds an entry for `table` (name upper-cased, level `deep`) and marks the table as a child
  // (status bit 1). With an owner document the table must be that document's page of its name
  // or not yet in it: the document then takes it over (it must have been made with new). None
  // (nothing changed; the caller keeps a table it owned) when the document holds another page
  // of that name or an entry for the table exists already; without an owner document, when an
  // entry has that name.
  virtual TGroupTableRec* AddTable(TBaseTable* table, int32_t deep);
  // Removes a child table from the group and frees it as a page of the owner document; false
  // when no entry has its name.
  virtual bool DeleteTable(TBaseTable* table);
  // Builds the tabs or the tree.
  virtual void FormGroupView() = 0;
  virtual void RefreshGroupView();
  // A new table of the registered class whose type name is `typeName`, not added anywhere;
  // none when no class has that name. Not visible: status bit 0 set.
  virtual std::unique_ptr<TBaseTable> CreateChildTable(const std::string& name, const std::string& typeName,
                                                       const std::string& label, const std::string& printFile,
                                                       bool visible);
  // The child table at a child index (entries whose table exists, in list order); none outside.
  virtual TBaseTable* GetChildTable(int32_t index);
  virtual TBaseTable* GetTableByIndex(int32_t index);
  // The owner document's page named by the entry, when it is a table; none without document.
  virtual TBaseTable* GetRecTable(const TGroupTableRec* entry);
  // "调入表格": reads a file into the current child table.
  virtual void LoadTableClick();

  // -- Entries --------------------------------------------------------------------------------
  int32_t ChildTableCnt() const { return TableCount(); }
  int32_t ChildTableValidCnt() { return ValidTableCount(); }
  // Entries, missing tables included.
  int32_t TableCount() const { return static_cast<int32_t>(FTableList.Count()); }
  // Entries whose table exists in the owner document; 0 without one.
  int32_t ValidTableCount();
  TGroupTableRec* Entry(int32_t position) const;
  std::string ChildTableName(int32_t index);
  // The first entry whose stored name equals the upper-cased name.
  TGroupTableRec* FindTableRec(const std::string& name) const;
  TBaseTable* ChildTableByName(const std::string& name);
  std::string ChildTableLabel(const std::string& name);
  // Moves the entry to `newIndex` when it is in the list.
  void MoveTableRec(TGroupTableRec* entry, int32_t newIndex);
  // Moves the entry at list position `from` to `to`.
  void MoveTableRecAt(int32_t from, int32_t to);
  // The position of the entry in the list; -1 when absent.
  int32_t IndexOfEntry(const TGroupTableRec* entry) const;
  // Takes the entry out of the list and frees it.
  void RemoveEntry(TGroupTableRec* entry);
  // The child tables, each with its entry, in child-index order (one pass over the document;
  // with `loadedOnly` over the pages in memory, loading none).
  std::vector<std::pair<TGroupTableRec*, TBaseTable*>> ValidChildren(bool loadedOnly = false);

  // -- Views and commands ---------------------------------------------------------------------
  // Shows a child table inside `parent`: its view, its menu (the document window's answer to
  // 3138, else its own), the group's hint style; runs its Initial.
  void PlaceChildView(TBaseTable* table, ITableView* parent);
  // Fires OnViewEnter with the group as sender.
  void ViewEnter();
  // "增加新表格...": asks for a type and name, makes the table and adds it; the entry or none.
  TGroupTableRec* AddNewTable();
  // "保存表格" and "保存表格模板" of the current child table.
  void SaveTableClick();
  void SaveTemplateClick();
  // Refills HideTables and the sub-items of "显示表格" under `showItem` (fewer than 30 lines
  // get a visible item each; the rest of the items hide).
  void FillHideTables(TTableMenuItem* showItem);

  TDoc* OwnerDoc() const noexcept { return FOwnerDoc; }
  // Raises Exception "有子表格时组不能改变OwnerDoc" when entries exist and another owner is set.
  void SetOwnerDoc(TDoc* doc);
  // One line per hidden child table: its child index (decimal) and the table.
  const std::vector<std::pair<std::string, TBaseTable*>>& HideTables() const noexcept { return FHideTables; }
  int32_t RemI() const noexcept { return FRemI; }
  THintStyle SysHintStyle = THintStyle::hsDisable;

  // -- Overrides ------------------------------------------------------------------------------
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPageBase* source) override;
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  void SetParentDoc(TDoc* doc) override;
  void SetView(ITableView* view) override;
  void FreeView() override;
  void FreeViewEnvent() override;
  // The group's functions (ADDTABLE, DELTABLE, REFRESH, CHILDTABLE...), the table's, then the
  // current child table's.
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;

protected:
  // Reads the view's own fields that follow the group part and answers how to take them over
  // (none: nothing to take); called before anything read is taken over.
  virtual std::function<void()> LoadViewPart(TStream& stream);
  bool ChildAlive(const TBaseTable* table) const override;
  // The child table of the entry by name, looked up in `doc`.
  static TBaseTable* TableOf(TDoc* doc, const TGroupTableRec* entry);
  // Shows a message box with one OK button.
  static void ShowGroupMessage(const std::string& text);
  void ClearHideMenuItems() { FTblHideMenuItems.fill(nullptr); }

  const TClassInfo* FTableRecClass = &TGroupTableRec::StaticClass();
  TObjList FTableList;
  std::vector<std::pair<std::string, TBaseTable*>> FHideTables;
  int32_t FRemI = 0;
  TDoc* FOwnerDoc = nullptr;
  std::array<TTableMenuItem*, kHideMenuItemsKept> FTblHideMenuItems{};
};
