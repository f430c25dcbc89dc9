// TPrintTreeTbl ("打印管理树"), the report tree of the batch print dialog. The dialog makes two:
// the selection tree ("PrintTreeTbl", type 21006) lists the report catalogue of the system and
// of the user grouped by top-level folder, one group shown at a time, with a check box per
// report; the whole-view tree ("PrintTreeTbl_ZT", type 21020) lists for every checked document
// the reports that will be output for it, in output order. Besides the lists the tree counts
// the selection, applies saved selections, keeps the user's own report groups and writes the
// folder order files ("PrintReportsDef.xml"). Rows are TPrintTreeTblRec.
//
// Notifications to the dialog are posted as window messages to the table's views (queued
// calls; P1 is PrintType): 2068 current row changed / after message 2030, 2048 current row
// changed / check toggled, 2049 (P1 0, P2 1) a drop reordered a selection row's reports.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "PrintMan/reports/ReportItems.h"
#include "base/core/records/DataList.h"
#include "tables/records/AdvStrTbl.h"

class TDataList;
class TNorDataList;
class IPrintManager;
class TAllDoc;
template <class T>
class ComPtr;

// Messages of the report trees: document messages between the trees and the print-report
// table, window messages posted to the dialog.
enum TPrintTreeMessage : int32_t {
  PTM_FORMLIST = 2030,      // text "PrintTreeTbl": enable rows; "PrintTreeTbl_zt": rebuild the view
  PTM_SELCHANGED = 2031,    // to type 21012: P1 selected count, P2 check state, obj the row
  PTM_CURCHANGED = 2048,    // posted: current row changed or a check toggled
  PTM_DRAGSORTED = 2049,    // posted: a drop reordered a selection row's reports
  PTM_CURCHANGED2 = 2068,   // posted: current row changed, after 2030
  PTM_SETPRINTDEF = 2093,   // text: the current row's definition name
};

// Commands of the selection tree's popup menu.
enum TPrintTreeCommand : int32_t {
  PTC_APPENDPTB = 1701,     // append print-table files (builds them; adds no row)
  PTC_DELETE = 1702,
  PTC_ADDTOGROUPMENU = 1705,
  PTC_NEWCATEGORY = 1707,
  PTC_ADDCHECKEDMENU = 1708,
  PTC_ADDTOGROUP = 1799,
  PTC_ADDCHECKED = 1800,
};

inline constexpr const char* kPrintTreeName = "PrintTreeTbl";
inline constexpr const char* kWholeViewTreeName = "PrintTreeTbl_ZT";
inline constexpr int32_t kPrintRptsTblType = 21012;

// The group list box of the dialog as the tree fills it: items with their rows, the selected
// index and the heights the tree asks for.
class IReportGroupList {
public:
  virtual ~IReportGroupList() = default;
  virtual void Clear() = 0;
  virtual void AddItem(const std::string& caption, TPrintTreeTblRec* row) = 0;
  virtual int32_t Count() const = 0;
  virtual int32_t ItemIndex() const = 0;
  virtual void SetItemIndex(int32_t index) = 0;
  virtual int32_t ItemHeight() const = 0;
  virtual void SetHeights(int32_t minHeight, int32_t maxHeight) = 0;
};

// The group of the selection tree shown, kept for the whole process (0 at start).
int32_t SelectedReportGroup();
void SetSelectedReportGroup(int32_t index);

class TPrintTreeTbl : public TAdvStrtbl {
  LUMTREX_CLASS(TPrintTreeTbl, TAdvStrtbl)
public:
  static constexpr int32_t kTableType = 21006;
  static constexpr int32_t kWholeViewType = 21020;
  // Levels run 0..14; folder order files are written for levels 0..9.
  static constexpr int32_t kMaxLevels = 15;
  static constexpr int32_t kOrderLevels = 10;

  explicit TPrintTreeTbl(TDoc* doc);
  ~TPrintTreeTbl() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "打印管理树"; }

  // -- Selection tree -------------------------------------------------------------------------
  // Rebuilds the rows from the catalogue (system, then user) and fills the group list.
  void FormReportList(TDoc* doc, IReportGroupList* listBox);
  // The folder lists of the catalogue that the last FormReportList could not read.
  const std::vector<TUnreadableReportList>& UnreadableReportLists() const noexcept { return FUnreadableLists; }
  // Recounts the checked reports: folder and group rows take their counts; answers the number
  // of checked reports inside groups.
  int32_t GetSelectCnt();
  // Enabled: true for total reports, else whether the document has the row's table.
  void SetRecEnabledStatus(TDoc* refDoc);
  // Saved selections: a quick selection (every row unchecked first), saved check states and
  // definition names, and whether the check states differ from a saved selection.
  void ApplyFastSelectDef(const TDataList& list);
  void InitPrintDefsBy(const TDataList& defRecs);
  void ApplyUserDef(const TDataList& defRecs);
  bool GetHaveChanged(const TDataList& preDefRecs);
  TPrintTreeTblRec* FindRecByMcFun(std::string_view rptName, std::string_view funName);
  TPrintTreeTblRec* FindRecByFileName(const TPrintTreeTblRec& souRec);
  // Writes every folder's order file (only folders whose order or entries changed since the
  // catalogue was read, and that exist and can be written; failures are logged).
  void SaveReportListAndOrder();
  // Writes the user's groups into the private report folder: the print manager's, or
  // PrivateReportFolderOf's when no manager is registered (without either nothing is written;
  // logged).
  void SaveUserGrpToXml();
  // The private report folder when no print manager is registered; whoever makes the table
  // gives it (the selection model, from the stores).
  std::function<std::string()> PrivateReportFolderOf;
  bool EnableMoveUp();
  bool EnableMoveDown();
  // Whether the document has a table of that name (its "TableNames" attribute caches the
  // names, each followed by ","; made on first use). False without a document.
  static bool DocHasTable(TDoc* doc, std::string_view tableName);

  // -- Whole view (output order) --------------------------------------------------------------
  // Rebuilds the whole view from the catalogue rows, the document rows (TPrintRptsTblRec) and
  // a previous order.
  void FormAllPrints(const TDataList* printRecs, const TDataList* docRecs, const TDataList* preDefRecs);
  // The same with the previous order in compact form.
  void FormAllPrints(const TDataList* printRecs, const TDataList* docRecs, const TSavedOrder& previous);
  // Counts the FormAllPrints calls, so a holder of rows meant for the whole view sees that it
  // was rebuilt since.
  uint64_t FormCount() const noexcept { return FFormCount; }
  // Appends the total block of one document.
  void AddTotalRpts(TDoc* refDoc, const TDataList* printRecs, bool addHzNode);
  // Copies of the checked catalogue rows whose PrintTblType has every bit of prType.
  std::vector<std::unique_ptr<TPrintTreeTblRec>> GetPrintSelectList(const TDataList* printRecs, int32_t prType);
  // Appends a copy of every source row whose table the document has.
  void AddSelPrintTblToGCEx(TDoc* refDoc, int32_t startLevel,
                            const std::vector<std::unique_ptr<TPrintTreeTblRec>>& souList);
  TPrintTreeTblRec* GetRecByGUID(std::string_view docGuid, std::string_view rptName, std::string_view funName);
  // Every row whose DocGUID is a document's GUID text gets that document.
  void InitZtViewDocOfRecs(TAllDoc* allDoc);
  // Copies the check states of one unit project's reports to the checked document rows given.
  void SynDwgcSelPrints(std::string_view refDocGuid, const TDataList& destDocs);
  TPrintTreeTblRec* FindParentRec(TStrRec* rec, int32_t deep);
  void MoveCurUp();
  void MoveCurDown();
  void MoveCurUp1();
  void MoveCurDown1();
  // Moves the row onto the target (with synchronisation across unit projects when on).
  bool DragDropSynGroup(TStrRec* souRec, TStrRec* destRec);
  // Moves a row with its sub-rows onto the target: a deeper row becomes the target's first
  // child, otherwise it takes the target's place. False when either is not in the list or both
  // are the same.
  bool MoveRecTo(TStrRec* rec, TStrRec* target);

  // -- Overrides ------------------------------------------------------------------------------
  std::unique_ptr<TStrRec> NewRecord() override;
  TDataList* recs() const override;
  void SetData(TDataPacket* value) override;
  void SetViewTitle() override;
  void ReCalcTable() override;
  std::string GetDisplayData(int row, int col) override;
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  void OnDrawCell(TCanvas& Canvas, int Col, int Row, const TRect& Rect, TGridDrawState State) override;
  bool SetCurPos(int row, int col) override;
  bool EnableSelected(int row, int col) override;
  void MouseClick(int row, int col, TShiftState shift) override;
  void OnMouseLeftDown(TMouseButton Button, TShiftState Shift, int X, int Y, bool& Handle) override;
  void OnMouseMove(TShiftState Shift, int X, int Y) override;
  void OnMouseWheelDown(TShiftState Shift, TPoint MousePos, bool& Handled) override;
  void OnMouseWheelUp(TShiftState Shift, TPoint MousePos, bool& Handled) override;
  void OnAfterPaint() override;
  std::string OnGetHintsStr(int Row, int Col) override;
  void AfterTogCheckBoxStatus(TStrRec* rec) override;
  void MenuPopup(TTablePopupMenu* sender) override;
  void PopMenuClick(TTableMenuItem* sender) override;
  bool AppendLine() override;
  bool Delete() override;
  bool UpdataCell(int row, int col, const std::string& text) override;
  // Drags: a selection row of all documents, a report of a user group in the selection
  // tree, any row of the whole view; drops only from the tree's own grid onto another row
  // with the same parent.
  bool EnableDrag() override;
  bool AcceptDrag(TObject* sou, int32_t x, int32_t y) override;
  bool DragDrop(TObject* sou, int32_t x, int32_t y, uint32_t shift) override;
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  bool EnDrawCheckBox(const TStrRec* rec) override;

  // -- Properties -----------------------------------------------------------------------------
  ComPtr<IPrintManager> PrintManager() const;
  bool SynGroupDragDrop = false;
  const TDataList* RefFxDefs = nullptr;  // previous output order (not owned)
  const TDataList* PrintRecs = nullptr;  // catalogue rows (not owned)
  int32_t PrintType = 0;
  bool DragSort = false;
  std::vector<std::string> UserGroups;
  std::vector<TUnreadableReportList> FUnreadableLists;
  bool UserRptChanged = false;
  bool IsCurTable = false;
  bool NeedReSort = false;
  TDoc* CurrentDoc = nullptr;
  TPrintTreeTblRec* HistPosRec = nullptr;
  std::string PrintSect;
  int32_t EndRow() const noexcept { return FEndRow; }
  const std::shared_ptr<TReportTreeContext>& TreeContext() const noexcept { return FContext; }
  // Whether this tree is the selection tree (table name "PrintTreeTbl", any case).
  bool IsSelectionTree() const;
  TPrintTreeTblRec* TreeRec(int32_t i) const;

private:
  struct TPrintManagerRef;
  // Posts a dialog message with P1 = PrintType.
  void PostToDialog(int32_t msg, intptr_t p2 = 0, intptr_t p1Override = -1);
  // Sends 2031 to every print-report table of the document.
  void SendSelChanged(intptr_t p1, intptr_t p2, TObject* obj);
  void Renumber();
  void Redraw();
  // Row colours and the image index of a catalogue row.
  static int32_t CatalogueImage(const TPrintTreeTblRec& rec);
  // The rows by name and function and by file name, made once for a pass over saved records.
  class TRowIndex;
  // 1707, 1799 / 1800, 1702.
  void NewCategory();
  void AddToGroup(const std::string& groupName, bool checkedOfSelectedGroup);
  void DeleteUserRow();
  // The whole view built from the catalogue rows and the document rows, in catalogue order.
  void BuildAllPrints(const TDataList* printRecs, const TDataList* docRecs);
  // Applies a previous order to the built whole view (one pass over a linked list):
  // savedRow(i) for i below count answers the saved row i as a TSavedOrder::TRow, or none for
  // an entry that is no report-tree row.
  template <class TSavedRowAt>
  void ApplyPreviousOrder(size_t count, TSavedRowAt savedRow);
  // Row numbers and selection counts after a build.
  void FinishAllPrints();
  // The area of a tree cell that a click does not select: indentation, image and check box.
  int32_t TreeHitWidth(const TPrintTreeTblRec* rec) const;

  std::unique_ptr<TPrintManagerRef> FPrintManager;
  std::shared_ptr<TReportTreeContext> FContext;
  // The report rows of a selection row while one is the table's Data.
  std::unique_ptr<TDataList> FRowsView;
  int32_t FEndRow = 0;
  uint64_t FFormCount = 0;
  int32_t FLastNotifiedRow = -1;
  bool FMouseInTreeArea = false;
};
