// TBaseTable, the data page that can be shown: a view it creates on demand and a window docks,
// a popup menu its own macro can extend, the edit commands the document window routes to the
// current table, print, drag and status hooks, a zoom rate and the table's script functions.
// Nearly every operation is a hook whose base does nothing; descendants give them meaning.
// Views and menus are toolkit-neutral here: a view is an ITableView the descendant makes, a
// menu a tree of TTableMenuItem that the window side turns into real menus.
// Beside it: TMenuActions (the popup actions a document window loads from its menu
// definitions) and TMonComponent (clears reference variables of components that go away).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/model/DataPage.h"
#include "macro/lang/Express.h"
#include "platform/process/Bindings.h"

class TBaseTable;
class TDataPacket;

// -- Views -------------------------------------------------------------------------------------

// A window control as the table sees it. The toolkit side implements it.
class ITableView {
public:
  virtual ~ITableView() = default;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;
  // Repaints the control.
  virtual void Invalidate() = 0;
  // Makes `site` the parent and fills it.
  virtual void DockInto(ITableView* site) = 0;
  // Forms lose their border when docked.
  virtual bool IsForm() const { return false; }
  virtual void RemoveBorder() {}
};

// -- Tool bars ---------------------------------------------------------------------------------

// A tool button as the table that made it sees it. It belongs to the control it was made on.
class ITableToolButton {
public:
  virtual ~ITableToolButton() = default;
  virtual int32_t Tag() const = 0;
  virtual void SetTag(int32_t tag) = 0;
  // A button of a group (GroupIndex above 0) stays down when clicked, and the others of its
  // group on the same control come up; with AllowAllUp a second click lets it up again.
  virtual bool Down() const = 0;
  virtual void SetDown(bool down) = 0;
  virtual void SetEnabled(bool enabled) = 0;
};
using TToolButtonClick = std::function<void(ITableToolButton& sender)>;
// The tool-button factory: a new button owned by `owner` (and placed on it when it is a tool
// bar) with its glyph (the name of a program bitmap, empty for none), caption, hint, click
// handler (may be empty), AllowAllUp and GroupIndex. None without an owner.
using TToolButtonFactory =
    std::function<ITableToolButton*(ITableView* owner, const std::string& glyph, const std::string& caption,
                                    const std::string& hint, TToolButtonClick onClick, bool allowAllUp,
                                    int32_t groupIndex)>;
// The window side binds the speed-button factory; without one no button is made.
struct BToolButtonFactory {
  using Type = TToolButtonFactory;
  static constexpr std::string_view Name = "ToolButtonFactory";
  static Type Default() { return {}; }
};
// The tool-bar class the tables make their tool bars of: a new empty, hidden tool bar the caller
// owns. Without one the tables have no tool bar.
struct BToolBarFactory {
  using Type = std::function<std::unique_ptr<ITableView>()>;
  static constexpr std::string_view Name = "ToolBarFactory";
  static Type Default() { return {}; }
};

// -- Menus -------------------------------------------------------------------------------------

// One popup-menu item; the window side shows a caption "-" as a separator.
class TTableMenuItem {
public:
  std::string Caption;
  int32_t Tag = 0;
  // The short-cut shown beside the caption ("Ctrl+X"), and the image of the menu's image list
  // (-1: none).
  std::string ShortCut;
  int32_t ImageIndex = -1;
  bool Visible = true;
  bool Enabled = true;
  bool Checked = false;
  std::function<void(TTableMenuItem*)> OnClick;

  TTableMenuItem* Parent() const noexcept { return FParent; }
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  TTableMenuItem* Item(int index) const { return FItems[static_cast<size_t>(index)].get(); }
  int IndexOf(const TTableMenuItem* item) const;
  TTableMenuItem* Add(std::unique_ptr<TTableMenuItem> item);
  TTableMenuItem* Insert(int index, std::unique_ptr<TTableMenuItem> item);
  // Frees a direct child item with its own items; false when it is not a child.
  bool Remove(const TTableMenuItem* item);
  // The item with the tag at any depth below this one, depth first in menu order.
  TTableMenuItem* FindByTag(int32_t tag);
  // Calls `body` for every item below this one, depth first.
  void ForEach(const std::function<void(TTableMenuItem&)>& body);
  // Fires OnClick as a user's click would.
  void Click() {
    if (OnClick) OnClick(this);
  }

private:
  TTableMenuItem* FParent = nullptr;
  std::vector<std::unique_ptr<TTableMenuItem>> FItems;
};

class TTablePopupMenu {
public:
  TTableMenuItem Items;  // the top level
  bool AutoHotkeys = true;
  std::function<void(TTablePopupMenu*)> OnPopup;
  // Fires OnPopup as the window side does before showing the menu.
  void Popup() {
    if (OnPopup) OnPopup(this);
  }
};

// -- Component monitor -------------------------------------------------------------------------

class TMonComponent;

// A component whose destruction monitors hear of.
class TMonitoredComponent {
public:
  virtual ~TMonitoredComponent();
  void FreeNotification(TMonComponent* monitor);
  void RemoveFreeNotification(TMonComponent* monitor);

private:
  std::vector<TMonComponent*> FMonitors;
};

class TMonComponent {
public:
  TMonComponent() = default;
  // Frees the list only, never a component.
  ~TMonComponent();
  TMonComponent(const TMonComponent&) = delete;
  TMonComponent& operator=(const TMonComponent&) = delete;

  // Lists the variable once and asks its component to tell the monitor when it goes away.
  void AddMonComponent(TMonitoredComponent*& component);
  // The component is going away: the first listed variable that refers to it becomes none.
  void Notification(TMonitoredComponent* component);
  std::function<void(TMonitoredComponent*)> OnComponentFree;

private:
  std::vector<TMonitoredComponent**> FMonComponentList;
};

// -- Menu actions ------------------------------------------------------------------------------

struct TMenuAction {
  int32_t ID = 0;
  std::string Caption;
  std::string Action;
  bool Visible = false;
  int32_t MType = 0;
  std::string TableName;
};

class TMenuActions {
public:
  std::vector<TMenuAction> Actions;

  void Clear() { Actions.clear(); }
  void Add(int32_t id, const std::string& caption, const std::string& action, bool visible,
           int32_t tp, const std::string& tblName);
  // "caption,type,action": no comma gives an invisible empty action; one comma caption and
  // action; the action keeps every comma after the second.
  void AddByDef(int32_t id, const std::string& def, const std::string& tblName);
  bool Find(int32_t id, std::string& caption, std::string& action, bool& visible, int32_t& tp) const;
  std::string GetAction(int32_t id) const;
  bool FindByNameID(const std::string& tblName, int32_t id, std::string& caption,
                    std::string& action, bool& visible, int32_t& tp) const;
  std::string GetActionByNameID(const std::string& tblName, int32_t id) const;

private:
  const TMenuAction* Lookup(const std::string* tblName, int32_t id) const;
};

// -- Documents as the table needs them ---------------------------------------------------------


// The window messages a table sends to ask the document window for one undo or redo step.
enum : int32_t { WM_TABLEUNDO = 3132, WM_TABLEREDO = 3133 };

// The object clipboard's count of records of its default format; the clipboard binds it
// (without one a table has nothing to paste).
struct BTableClipboardCount {
  using Type = std::function<int32_t()>;
  static constexpr std::string_view Name = "TableClipboardCount";
  static Type Default() { return {}; }
};

// The style hook TBaseTable::SetStyle calls; nothing is bound by default.
struct BTableStyleHook {
  using Type = std::function<bool(TBaseTable*)>;
  static constexpr std::string_view Name = "TableStyleHook";
  static Type Default() { return {}; }
};

// -- The table ---------------------------------------------------------------------------------

enum class THintStyle { hsDisable, hsDefault, hsRow, hsCol, hsRowCol };

class TBaseTable : public TDataPageBase {
  LUMTREX_CLASS(TBaseTable, TDataPageBase)
public:
  using TNotify = std::function<void(TBaseTable*)>;
  using TTextChangeEnvent = std::function<void(TBaseTable*, const std::string&)>;
  using TPostCellEnvent =
      std::function<void(TBaseTable*, int32_t row, int32_t col, const std::string&, const std::string&)>;
  using TSelectCellEnvent = std::function<void(TBaseTable*, int32_t row, int32_t col)>;
  using TPopMenuClickEnvent = std::function<void(TTableMenuItem*, bool& done)>;
  using TPopMenuClickEnventEx = std::function<void(TBaseTable*, TTableMenuItem*, bool& done)>;
  using TPopMenuPopupEnventEx = std::function<void(TBaseTable*, TTablePopupMenu*, bool& done)>;
  using TKeyEvent = std::function<void(TBaseTable*, uint16_t& key, uint32_t shift)>;

  explicit TBaseTable(TDoc* doc);
  ~TBaseTable() override;
  static TObject* CreateInstance(TObject* owner);

  // -- Virtual operations, in slot order ------------------------------------------------------
  virtual void UpdataSys();
  virtual bool EnUnChange();
  virtual void UnChange();
  virtual bool SetStyle();
  virtual void OnEnter();
  virtual void OnExit();
  virtual void OnPageChanged();
  virtual void FreeView();
  virtual void SetViewTitle();
  virtual void FormView();
  virtual void UpToView();
  virtual void DownFromView();
  virtual bool BtnEnabled(uint8_t btn);
  virtual void FreeViewEnvent();
  virtual void CopyClick();
  virtual void PasteClick();
  virtual void CutClick();
  virtual void DelSelectClick();
  virtual int32_t SelectAll();
  virtual int32_t UnSelectAll();
  virtual void Undo();
  virtual void ReDo();
  virtual bool Insert();
  virtual bool Delete();
  virtual bool AppendLine();
  virtual bool HaveSelected();
  virtual void PopMenuClick(TTableMenuItem* sender);
  virtual void MenuPopup(TTablePopupMenu* sender);
  virtual void BeforeMenuPopup(TTablePopupMenu* sender);
  virtual void CopyToClipboard();
  virtual void SearchClick();
  virtual void DoVerb(int32_t verb);
  virtual void EditCell(const std::string& txt);
  virtual void PostCell();
  virtual std::string GetStatusStr();
  virtual bool DoPrint();
  virtual bool DoPreView();
  virtual bool EnableDrag();
  virtual bool AcceptDrag(TObject* sou, int32_t x, int32_t y);
  virtual bool DragDrop(TObject* sou, int32_t x, int32_t y, uint32_t shift);
  virtual void DragOverView(TObject* sou, int32_t x, int32_t y);
  virtual void SetView(ITableView* view);
  virtual std::unique_ptr<ITableView> CreateView(ITableView* owner);
  virtual void SetPopupMenu(TTablePopupMenu* menu);
  virtual void MenuItemClick(TTableMenuItem* sender);
  virtual void PopupMenuPopup(TTablePopupMenu* sender);
  virtual std::unique_ptr<TTablePopupMenu> CreatePopMenu();
  virtual void SetHintStyle(THintStyle value);
  virtual void OnKeyDown(uint16_t& key, uint32_t shift);
  virtual void SetData(TDataPacket* value);
  virtual bool GetVisible();
  virtual void SetVisible(bool value);
  virtual bool GetCanUndo();
  virtual bool GetCanRedo();
  virtual bool GetCanPaste();
  virtual std::string GetUndoMessage();
  virtual std::string GetRedoMessage();
  // With an owner table the step (always of the whole page) is the owner's; else the page's.
  using TDataPageBase::AddUndo;
  void AddUndo(const std::string& hint, const TDataPacket* record) override;
  void RemoveUndo() override;
  virtual void DoResetCell();
  virtual ITableView* GetToolBarControl();
  // 25 to 300; other values are ignored.
  virtual void SetViewRate(int32_t value);
  // The stored rate when it lies in 25..300, else 100.
  virtual int32_t GetViewRate();
  virtual bool GetInView();
  ITableView* ToolBar() { return GetToolBarControl(); }
  // A tool button on `toolBar` made through the tool-button factory (BToolButtonFactory); none
  // without a factory or a tool bar.
  static ITableToolButton* AddToolButton(ITableView* toolBar, const std::string& glyph,
                                         const std::string& caption, const std::string& hint,
                                         TToolButtonClick onClick, bool allowAllUp, int32_t groupIndex);

  // The table's script functions, then the page's; true when handled.
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  void DoAfterReCalc() override;

  // -- Views and menus ------------------------------------------------------------------------
  // Creates the own view on first use and makes the own menu the one in use.
  ITableView* GetView(ITableView* owner);
  // Docks the view into `site`, shows it and runs Initial ("致命错误, 立即退出程序" when it
  // answers false); with `refresh` sets the title and repaints.
  void DockToWindow(ITableView* site, bool refresh);
  ITableView* View() const noexcept { return FView; }
  TTablePopupMenu* PopupMenu() const noexcept { return FPopupMenu; }
  // Creates the own menu on first use and lets the macro ("CreatePopMenu") extend it.
  TTablePopupMenu* MyMenu();
  void FreeMenu();
  TTableMenuItem* FindMenuItem(int32_t id);
  TTableMenuItem* AddMenuItem(TTablePopupMenu* menu, int32_t id, const std::string& caption,
                              bool visible);
  TTableMenuItem* AddSubMenuItem(TTableMenuItem* parent, int32_t id, const std::string& caption,
                                 bool visible);
  void SetAllMenuVisible(bool value);
  void SetAllMenuEnabled(bool value);
  void SetMenuItemVisible(int32_t id, bool value);
  void SetMenuItemEnabled(int32_t id, bool value);
  void SetMenuItemChecked(int32_t id, bool value);
  // Makes a component through `make`, stores it in `ref` and lets the monitor clear `ref` when
  // the component goes away; a failing `make` leaves `ref` at none and passes the failure on.
  void CreateMonComponent(const std::function<TMonitoredComponent*()>& make,
                          TMonitoredComponent*& ref);
  int32_t GetDefaultRowHeight() const;
  int32_t GetDefaultFontHeight() const;

  // -- Properties -----------------------------------------------------------------------------
  TDataPacket* Data() const noexcept { return FData; }
  TBaseTable* OwnerTable() const noexcept { return FOwnerTable; }
  void SetOwnerTable(TBaseTable* table) noexcept { FOwnerTable = table; }
  THintStyle HintStyle() const noexcept { return FHintStyle; }
  std::vector<std::string>& StatusNames() noexcept { return FStatusNames; }
  const std::string& StatusBarText() const noexcept { return FStatusBarText; }
  void SetStatusBarText(std::string_view text) { FStatusBarText = text; }
  TMonComponent& MonComponent() noexcept { return *FMonComponent; }
  std::set<uint8_t>& Btns() noexcept { return FBtns; }

  TNotify OnResetCell, OnEnableEdit, OnDisableEdit, OnBeforeDrag, OnPopMenuPopup, OnViewEnter,
      OnViewExit, OnAfterReCalc;
  TTextChangeEnvent OnTextChange;
  TPostCellEnvent OnAfterPostCell;
  TSelectCellEnvent OnSelectCell;
  TPopMenuClickEnvent OnBeforeMenuClick;
  TPopMenuClickEnventEx OnBeforeMenuClickEx;
  TPopMenuPopupEnventEx OnPopMenuPopupEx;
  TKeyEvent OnFormKeyDown;

protected:
  // Calls a function of the table's own macro when it is loaded, idle and defines it.
  bool CallMacroHook(std::string_view name, std::span<const Variant> args, Variant& result);
  void SendUndoRequest(int32_t msg);

  ITableView* FView = nullptr;
  std::unique_ptr<ITableView> FMyView;
  std::unique_ptr<TTablePopupMenu> FMyMenu;
  TTablePopupMenu* FPopupMenu = nullptr;
  std::string FStatusBarText;
  TDataPacket* FData = nullptr;
  TBaseTable* FOwnerTable = nullptr;
  THintStyle FHintStyle = THintStyle::hsDisable;
  std::set<uint8_t> FBtns;
  std::unique_ptr<TMonComponent> FMonComponent;
  std::vector<std::string> FStatusNames;

private:
  bool FMenuMade = false;
};
