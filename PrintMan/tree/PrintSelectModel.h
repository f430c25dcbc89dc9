// The batch print dialog without its window: the dialog's document with the document list,
// the selection tree and the whole view, the default selection of the bid project (selection
// file or the project's container stream), the user's named definitions ("UserPrintDef.def")
// and the quick selections (".Defx" files), and the rules by which the dialog's buttons are
// enabled. The window (PrintMan/ui) holds one and calls it; tests and benchmarks use it alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PrintMan/tree/PrintRptsTbl.h"
#include "PrintMan/tree/PrintTreeTbl.h"

class TAllDoc;
class TDoc;
class TDataList;

namespace printman {

// Record names of the default selection table.
inline constexpr const char* kSelAllRecName = "工程选中_全部";
inline constexpr const char* kSelItemsRecName = "工程选中_各分项";
// The entry of the user-definition list that stands for the table's default record.
inline constexpr const char* kDefaultDefCaption = "(缺省)";
// Where the default selection lives inside a project's container.
inline constexpr const char* kDefaultSelStream = "\005DefaultReportDefsTblFile";
inline constexpr const char* kUserPrintDefFile = "UserPrintDef.def";
inline constexpr const char* kUserPrintDefName = "UserPrintDef";
inline constexpr const char* kUserPrintDefClassify = "20";
inline constexpr const char* kQuickSelExt = ".Defx";
inline constexpr int32_t kPrivateOwner = 2;

inline constexpr const char* kMsgTickReports = "请勾选需要输出的报表！";
inline constexpr const char* kMsgNothingToSave = "你还没有勾选需要保存的报表！";
inline constexpr const char* kMsgClearQuickSel = "取消全部已选报表(&D)";

// The selection file of a bid file: one per full path (a digest of it) in the user's data
// folder, so that projects whose bid files share a name keep their own selection.
std::string SelectionFileFor(const std::string& bidFullPath);
// A quick-selection file name: ".Defx" replaces any extension the name has.
std::string QuickSelectionFileName(const std::string& name);

// -- Button rules ----------------------------------------------------------------------------
struct TPageButtons {
  bool First = false, Prev = false, Next = false, Last = false;
  friend bool operator==(const TPageButtons&, const TPageButtons&) = default;
};
// Page buttons for page `page` of `pageCount`, the table being on sub-page `subPage` of
// `subPages` sub-pages of that page.
TPageButtons PageButtonsFor(int32_t page, int32_t pageCount, int32_t subPage, int32_t subPages);

struct TTabButtons {
  bool UserDef = false;     // CBUserDef, with "保存选项" and "应用选项"
  bool DelUserDef = false;  // "删除选项"
  bool SynSel = false;      // "同步勾选"
  bool Undo = false;        // "还原顺序"
  bool MoveUp = false, MoveDown = false;  // the whole view's move buttons
  friend bool operator==(const TTabButtons&, const TTabButtons&) = default;
};
struct TTabState {
  bool WholeViewTab = false;
  bool HasDocRow = false;     // the document list has a current row
  int32_t DocRowID = 0;       // its DocID
  int32_t DefIndex = 0;       // selected entry of the user-definition list (0 = "(缺省)")
  bool DragSort = false;      // the whole view was reordered by dragging
  bool CanMoveUp = false, CanMoveDown = false;
  // The whole view's current row, or the row after it when that one is no report row.
  bool SynRowIsReport = false;
  int32_t SynRowTblType = 0;
};
TTabButtons TabButtonsFor(const TTabState& state);

struct TToolButtons {
  bool Design = false;   // "设计", "适应宽度"
  bool Current = false;  // "打印当前", "导出当前报表到Excel", "导出当前报表到PDF"
};
TToolButtons ToolButtonsFor(bool hasTable, bool userDefTable);

// -- Reports of another project level ---------------------------------------------------------
// What the preview says when a report is clicked while the document list's current document
// has not the table the report reads (a project's report while a unit project is current, a
// unit project's report while the project is), in place of a blank page: the report, its
// level and which document to choose first; empty when the document has the table. The levels
// are the export's: project reports for the project, summaries of a single project for the
// single projects, the others for the unit projects.
std::string OtherLevelHint(const TPrintTreeTblRec& report, const TPrintRptsTblRec& doc, const TPrintRptsTbl& docs);

// -- The model -------------------------------------------------------------------------------
class TPrintSelectModel {
public:
  TPrintSelectModel();
  ~TPrintSelectModel();
  TPrintSelectModel(const TPrintSelectModel&) = delete;
  TPrintSelectModel& operator=(const TPrintSelectModel&) = delete;

  // The document, the whole view and the default selection table as they stand: a saved
  // order still waiting for the whole view is put in first.
  TDoc& UnionDoc() {
    FormSavedWholeView();
    return *FUnionDoc;
  }
  TPrintRptsTbl& DocList() noexcept { return *FPrintRptsTbl; }
  TPrintTreeTbl& Tree() noexcept { return *FPrintTreeTbl; }
  TPrintTreeTbl& WholeView() {
    FormSavedWholeView();
    return *FPrintTreeTblZt;
  }
  TPrintRptsTbl& DefRpts();
  TPrintRptsTbl& UserRpts() noexcept { return *FUserRptsTbl; }

  // Set up for the document: the project set, the group list and selection tree of its first
  // document, the document rows, then the default selection; the document's row becomes
  // current.
  void SetDefs(TDoc* doc, IReportGroupList* groups);
  TDoc* CurrentDoc() const noexcept { return FCurrentDoc; }
  TDoc* FirstDoc() const noexcept { return FDoc; }
  TAllDoc* AllDoc() const noexcept { return FAllDoc; }

  // The default selection: loaded at set-up (from the selection file when set and present,
  // else from the project's container), reloaded after the reports changed (message 2102).
  void LoadDefaultSelection();
  void ReloadDefaultSelection();
  // Why the selection file could not be read when the default selection was loaded (empty: it
  // was, or there is none). The dialog starts without its ticks; closing puts the damaged file
  // aside ("<file>.损坏") before the selection of this time replaces it.
  const std::string& SelectionFault() const noexcept { return FSelectionFault; }
  // The record of that name (appended when missing) takes copies of the rows.
  TPrintRptsTblRec& StoreRecord(const std::string& name, const TDataList& rows);
  // The document list and both trees into the default selection table.
  void StoreSelection();
  // Tab switch: the whole view rebuilt when needed, or the selection stored.
  void PageChange(bool wholeViewTab);
  bool WholeViewTab() const noexcept { return FWholeViewTab; }
  // The whole view rebuilt from the selection tree, the document rows and the saved order.
  void RebuildWholeView();
  // The selection rebuilt from the selection tree with the saved order re-sorted ("还原顺序").
  void RestoreOrder();

  // Closing: stores the selection and writes it (selection file or container stream, the
  // latter only when changed and writable) and the user definitions when changed. Returns the
  // failures in the system's words (empty: none); the dialog closes anyway.
  std::vector<std::string> SaveOnClose();

  // -- User definitions ---------------------------------------------------------------------
  void LoadUserDefs();
  // "(缺省)" then every definition's name.
  std::vector<std::string> UserDefNames() const;
  // The definition in use for the combo box text; never none.
  TPrintRptsTblRec* GetCurrentDefRec(const std::string& comboText, bool wholeSet);
  void ApplyUserDef(const std::string& comboText);
  // Creates or replaces the definition with copies of the selection-tree rows; true when new.
  bool SaveUserDef(const std::string& name);
  bool DeleteUserDef(const std::string& name);
  bool UserDefsChanged() const;

  // -- Quick selections ---------------------------------------------------------------------
  std::string QuickSelectionFolder();
  // The files found, in name order (FFindFiles).
  const std::vector<std::string>& FindQuickSelections();
  void ClearTicks();
  // False when the file cannot be read (nothing changes).
  bool ApplyQuickSelection(const std::string& file);
  // Ticked rows of the selection tree as copies.
  std::vector<TPrintTreeTblRec*> TickedRows();
  // Writes the ticked rows under the name; returns the file written. Raises with the reason
  // when the file cannot be written.
  std::string SaveQuickSelection(const std::string& name);

  // Header/footer settings of the default definition.
  std::vector<std::string> YmYjs;
  // Selection file; empty: the project's container.
  std::string SelFileName;

private:
  void LoadFromContainer();
  bool WriteToContainer(std::string& error);
  bool WriteUserDefs(std::string& error);
  void ApplyDefaultSelection();
  // A selection saved while the bid file was loaded before names its documents by the GUIDs
  // they had then: each saved document row is matched to the open document at its place in the
  // project tree, and the selection's GUIDs become the open documents'.
  void RebindSavedDocuments();
  // Applying the default selection only notes that the whole view is to start as the saved
  // order ("工程选中_各分项"); the rows are copied when the whole view is first read, and not
  // at all when a rebuild replaces them first (opening the dialog rebuilds it at once).
  void FormSavedWholeView();
  // The whole view rebuilt with the saved order ("工程选中_各分项"), from its compact form while
  // its rows wait to be read.
  void FormAllPrintsInSavedOrder();

  std::unique_ptr<TDoc> FUnionDoc;
  TPrintRptsTbl* FPrintRptsTbl = nullptr;
  TPrintTreeTbl* FPrintTreeTbl = nullptr;
  TPrintTreeTbl* FPrintTreeTblZt = nullptr;
  std::unique_ptr<TPrintRptsTbl> FDefRptsTbl;
  std::unique_ptr<TPrintRptsTbl> FUserRptsTbl;
  std::unique_ptr<TPrintRptsTblRec> FDefaultRec;
  std::vector<std::string> FFindFiles;
  TDoc* FCurrentDoc = nullptr;
  TDoc* FDoc = nullptr;
  TAllDoc* FAllDoc = nullptr;
  bool FWholeViewTab = false;
  bool FSavedViewPending = false;
  uint64_t FSavedViewFormCount = 0;  // the whole view's FormCount when the saved order was noted
  std::string FLoadedStreamBytes;  // the container stream as read (written back only when changed)
  std::string FSelectionFault;     // see SelectionFault
};

}  // namespace printman
