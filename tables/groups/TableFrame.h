// Table frames: pages that hold tables of their own (sub-tables) and show them together in one
// view. TFrameBase is the container logic every frame shares: one current sub-table to which the
// document window's requests go and whose events come back out as the frame's, the operations
// that reach every sub-table, the placing of a sub-table's view into a control (ShowTableIn) and
// the script functions of every frame. It leaves open where the sub-tables live (GetSubTable,
// GetTableCount) and how the view is cut up (CreatePanels, ArrangeSubViews).
//
// TFrame is the general frame document (".FRM", type 4005) that scripts build from splits.
//
// The frame's view is a tree of IFramePanel controls that the window side makes (through the
// factory it binds, BFramePanelFactory); the core never touches a widget.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

#include "base/core/records/RecordFields.h"
#include "base/core/streams/ObjList.h"
#include "doc/app/BaseTable.h"
#include "platform/process/Bindings.h"
#include "tables/groups/SubTableHost.h"

// The page message sent to every sub-table when a frame's current sub-table changed; `obj` is
// the previous current sub-table (or none).
inline constexpr int32_t kMsgCurTableChanged = 1026;
// The window message that asks a document's windows for the popup menu of a table type: wParam
// the type, lParam the address of a TTablePopupMenu pointer the answer goes into.
inline constexpr int32_t kWmTablePopupMenu = 3138;

// The side of its host a panel keeps to; one byte in streams, the platform's alignment values.
enum TPanelAlign : uint8_t { paNone = 0, paTop = 1, paBottom = 2, paLeft = 3, paRight = 4, paClient = 5 };

// A panel of a frame's view as the core sees it: a control that hosts child panels, splitters
// and table views. The panels below a frame's own view belong to that view.
class IFramePanel : public ITableView {
public:
  // The table whose view the panel shows (not owned), and what runs when the focus enters the
  // panel or a control inside it.
  TBaseTable* Tag = nullptr;
  std::function<void(IFramePanel* sender)> OnEnter;

  // A new child panel without caption or bevel, aligned by `align`; `size` is its height when
  // the alignment is top or bottom, else its width. The panel belongs to the frame's view.
  virtual IFramePanel* CreatePanel(TPanelAlign align, int32_t size) = 0;
  // A splitter with a bevel beside `panel` (a child of this panel), with the panel's alignment,
  // docked between the panel and the rest of this panel; dragging it resizes `panel`.
  virtual void CreateSplitter(IFramePanel* panel) = 0;
  // Frees every child control, last first. Table views inside are left to their tables.
  virtual void FreeChildren() = 0;
  // Alignment of the children is suspended from DisableAlign to EnableAlign (which aligns).
  virtual void DisableAlign() = 0;
  virtual void EnableAlign() = 0;
};

// Makes the panel that is a frame's own view; the window side binds it at start-up. Without
// one a frame makes no view.
using TFramePanelFactory = std::function<std::unique_ptr<IFramePanel>(ITableView* owner)>;
struct BFramePanelFactory {
  using Type = TFramePanelFactory;
  static constexpr std::string_view Name = "FramePanelFactory";
  static Type Default() { return {}; }
};
std::unique_ptr<IFramePanel> NewFramePanel(ITableView* owner);

class TFrameBase : public TSubTableHost {
  LUMTREX_CLASS(TFrameBase, TBaseTable)
public:
  explicit TFrameBase(TDoc* doc);
  // Frees the frame's own view. A descendant that owns sub-tables calls FreeView in its own
  // destructor, while they still exist.
  ~TFrameBase() override;
  // The container alone cannot be created.
  static TObject* CreateInstance(TObject*) { return nullptr; }

  // -- The current sub-table -------------------------------------------------------------------
  TBaseTable* CurTable() const noexcept { return FCurTable; }
  // Makes `table` current (none: no current sub-table): the old one is left and unbound, 1026
  // goes to every sub-table, the new one is bound to the frame, entered, recalculated ("表格计
  // 算失败" when that raises) and repainted; always fires the frame's OnResetCell. Nothing
  // while tab changes are disabled.
  virtual void SetCurTable(TBaseTable* table);
  const std::string& CurTableName() const noexcept { return FCurTableName; }
  bool EnableTabChange() const noexcept { return FEnableTabChange; }
  void SetEnableTabChange(bool value) noexcept { FEnableTabChange = value; }

  // -- The view --------------------------------------------------------------------------------
  // Puts each sub-table's view into its place inside `view` (nothing for none).
  virtual void ArrangeSubViews(ITableView* view) = 0;
  // Cuts `view` into the panels the sub-tables are shown in (nothing for none).
  virtual void CreatePanels(ITableView* view) = 0;
  // Puts the table's view into `parent`, filling it, binds it as the table's view, shows it,
  // gives the table the popup menu the document's windows offer for its type (else its own),
  // runs its Initial and repaints it. Raises "致命错误, 立即退出程序" when Initial answers
  // false. Nothing when `parent` or `table` is none.
  void ShowTableIn(ITableView* parent, TBaseTable* table);
  // A new page of the class registered under `typeID`, with the frame's document as owner;
  // none when the ID is unknown or not a page class.
  std::unique_ptr<TDataPageBase> CreateTableOfType(int32_t typeID) const;

  // -- Passed to the current sub-table (with those of TSubTableHost) --------------------------
  // The current sub-table's own; false without one.
  bool SetStyle() override;
  // The frame's own handler first, then the current sub-table's.
  void OnEnter() override;
  void OnExit() override;

  // -- Applied to every sub-table, in list order -----------------------------------------------
  // The frame's own first, then each sub-table's while all answered true; the last answer.
  bool Initial() override;
  // The frame's own, then every sub-table's; true when all answered true.
  bool FisrtAppend() override;
  void SetParentDoc(TDoc* doc) override;
  void ReCalc() override;
  void SetCalculated(bool value) override;
  void CopyMemoBuffer(IMemoManagerBuffer* dest, IMemoManagerBuffer* source, bool newGuids) override;
  // Registers the view with the frame and with every sub-table.
  void AddFormView(TViewHandle handle) override;
  // Every sub-table first, then the frame.
  void AppIdle() override;
  // These three reach the sub-tables only; the frame's own list stays.
  void RemoveFormView(TViewHandle handle) override;
  void ClearFormView() override;
  void AppendFormView(const TData& source) override;
  // Every sub-table only.
  void SetViewTitle() override;
  void FormView() override;
  void UpToView() override;
  void DownFromView() override;
  void FreeViewEnvent() override;
  void SetData(TDataPacket* value) override;
  // Unbinds and forgets the current sub-table, frees every sub-table's view, then the own.
  void FreeView() override;
  // From another frame: each of its sub-tables styles this frame's sub-table of the same name
  // and type; then the page's own style.
  void AssignStyle(const TDataPageBase* source) override;

  // -- Own behaviour ---------------------------------------------------------------------------
  // Binds the view, then places the sub-tables' views into it.
  void SetView(ITableView* view) override;
  // A client-aligned panel whose entering fires OnViewEnter with the frame, cut by
  // CreatePanels; none without a panel factory.
  std::unique_ptr<ITableView> CreateView(ITableView* owner) override;
  // Entering the frame's view: OnViewEnter with the frame as sender.
  void ViewEnter();

  // SUBCOUNT, SUBNAME (index), the table's functions, "table@FUNC" for a sub-table, then each
  // sub-table in order.
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  // "table@NAME" reads a sub-table's variable; else the page's, then each sub-table's.
  bool ExpGetValue(const std::string& name, Variant& value) override;

  // The page header and fields, then the current sub-table's name.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPageBase* source) override;

protected:
  // The sub-table at `index` when it is a TBaseTable.
  TBaseTable* SubBaseTable(int32_t index);
  // Calls `body` for every sub-table, in list order.
  void ForEachSub(const std::function<void(TDataPageBase&)>& body);
  // Calls `body` for every sub-table that is a TBaseTable, in list order.
  void ForEachSubTable(const std::function<void(TBaseTable&)>& body);
  // Clears the handlers the frame bound on the current sub-table and forgets it (no OnExit,
  // no messages; the name stays). For sub-tables that are about to go away.
  void ForgetCurTable();
  // Reads the current sub-table's name after the page header.
  void LoadCurTableName(TStream& stream) { StreamReadStr(stream, FCurTableName); }

  std::string FCurTableName;

  TBaseTable* ForwardTable() const override { return FCurTable; }

private:
  TBaseTable* FCurTable = nullptr;
  bool FEnableTabChange = true;
  // Set while the frame's own recalculation marks it calculated: the sub-tables are then
  // recalculated by the frame, not marked.
  bool FInOwnReCalc = false;
};

// One split of a panel into a sized panel and a client panel beside it.
class TSplitParam : public TFieldRecord<TSplitParam> {
  LUMTREX_CLASS(TSplitParam, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("ParentID", &Self::FParentID);
    v.Elem("ID1", &Self::FID1);
    v.Elem("ID2", &Self::FID2);
    v.Elem("Align", &Self::FAlign);
    v.Elem("Size", &Self::FSize);
    v.Elem("Sizeable", &Self::FSizeable);
    v.Elem("Table1", &Self::FTable1);
    v.Elem("Table2", &Self::FTable2);
  }

  TPanelAlign Align() const noexcept { return static_cast<TPanelAlign>(FAlign); }

  int32_t FParentID = 0;  // the panel split; 0 = the frame's own view
  int32_t FID1 = 0;       // ID of the sized panel
  int32_t FID2 = 0;       // ID of the client panel
  uint8_t FAlign = paNone;  // TPanelAlign of the sized panel
  int32_t FSize = 0;      // its height (top, bottom) or width (other sides) in pixels
  bool FSizeable = false;  // a splitter beside the sized panel
  std::string FTable1;    // upper-cased TableName shown in the sized panel; empty: none
  std::string FTable2;    // the same for the client panel
  // The two panels CreatePanels made; view state, not stored.
  IFramePanel* FPanel1 = nullptr;
  IFramePanel* FPanel2 = nullptr;
};

// The general frame document (".FRM"): a list of sub-tables and a list of splits that cut its
// view into panels, each showing the sub-table named for it. Scripts build it with SPLITWIN,
// SETTABLE, ADDTABLE and REFRESH.
class TFrame : public TFrameBase {
  LUMTREX_CLASS(TFrame, TFrameBase)
public:
  // The table type and class ID of the frame.
  static constexpr int32_t kTableType = 4005;

  explicit TFrame(TDoc* doc);
  ~TFrame() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "通用表格框架"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  // The i-th sub-table; none outside 0 .. count - 1.
  TDataPageBase* GetSubTable(int index) override;
  int32_t GetTableCount() override;
  int32_t SplitCount() const noexcept { return static_cast<int32_t>(FPanels.Count()); }
  // The i-th split (0 .. SplitCount() - 1).
  TSplitParam* Split(int32_t index) const { return static_cast<TSplitParam*>(FPanels[static_cast<size_t>(index)]); }

  // A new page of the registered class whose type name is `typeName`, named `name`, hidden
  // unless `visible`, with `label` as display name and `printFile` when they are not empty.
  // Not yet added to the frame. None when the frame has a sub-table of that name (any case)
  // or no page class has that type name.
  virtual std::unique_ptr<TDataPageBase> AddSubTable(const std::string& name, const std::string& typeName,
                                                     const std::string& label, const std::string& printFile,
                                                     bool visible);
  // Makes current the table shown in the panel `sender` (its Tag).
  virtual void SelectSubTable(IFramePanel* sender);
  // Takes the table over (document, views) and marks the frame changed; false (and the table
  // freed) when the frame already has a sub-table of its name.
  bool AppendTable(std::unique_ptr<TDataPageBase> table);
  // Appends a split (names upper-cased) and marks the frame changed; true.
  bool AddSplit(int32_t parentID, int32_t id1, int32_t id2, int32_t size, TPanelAlign align, bool sizeable,
                const std::string& table1, const std::string& table2);
  // Names the table of the first split panel with that ID (its sized panel tested first);
  // false when no split has the ID.
  bool SetPanelTable(int32_t id, const std::string& name);
  // The panel made for the ID: the first split whose FID1 or FID2 it is; none when none.
  IFramePanel* FindPanel(int32_t id) const;
  // Cuts the view again and places the sub-tables, when there is a view.
  void RefreshPanels();

  // Builds the panels and splitters of the splits in `view` (an IFramePanel); a split whose
  // parent panel does not exist (yet) is reported ("Error Create Site Panel") and skipped.
  void CreatePanels(ITableView* view) override;
  // Shows each named sub-table in its panel; entering the panel makes it current.
  void ArrangeSubViews(ITableView* view) override;
  // Also forgets the panels, which went with the view.
  void FreeView() override;
  // Empties both lists.
  void ClearAll() override;

  // SPLITWIN, SETTABLE, ADDTABLE and REFRESH, then the functions of every frame.
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;

  // The frame's stream form (".FRM"): the page header, the current sub-table's name twice,
  // the sub-table records (type, size, the table's own stream) and the splits.
  void SaveToStream(TStream& stream) const override;
  // Reads a complete frame before anything changes: a bad record (a sub-table that reads more
  // or less than its stated size, an unregistered type without bytes) raises EReadError
  // "错误的文件类型" and leaves the frame as it was. Sub-tables of unregistered types are kept
  // as raw pages and written back unchanged; a second sub-table of a name is dropped.
  void LoadFromStream(TStream& stream) override;
  // From another TFrame: copies of its sub-tables and splits, then the frame's fields.
  void AssignFrom(const TDataPageBase* source) override;

private:
  // Reads one sub-table record into `into`; `names` holds the upper-cased names read so far.
  static void ReadSubTable(TStream& stream, TFrame& into, std::unordered_set<std::string>& names);
  // AppendTable for many tables at once: the names appended so far are looked up in `names`
  // instead of the list, so adding n tables stays linear.
  bool AppendNewName(std::unique_ptr<TDataPageBase> table, std::unordered_set<std::string>& names);
  void AdoptTable(std::unique_ptr<TDataPageBase> table);
  // Takes the page fields, sub-tables and splits of a frame just read.
  void TakeOver(TFrame& fresh);
  // Unbinds the current sub-table and the panels from the sub-tables, which are about to go.
  void DetachTables();
  // The panel's Tag and OnEnter for `table`.
  void BindPanel(IFramePanel* panel, TBaseTable* table);

  TObjList FTables;  // the sub-tables, owned
  TObjList FPanels;  // the TSplitParam items, owned, in the order added
};
