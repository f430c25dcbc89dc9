// The print-report selection table "打印报表管理" (table type 21012): a hidden tree table with
// check boxes whose rows (TPrintRptsTblRec) stand for the documents of a project set or for named
// report selections, each with its own report rows and Name=Value settings. The batch print
// uses it as its document list, as the store of named selections ("工程选中_全部",
// "工程选中_各分项", the user's own; saved as ".PrintRptsTbl" and in the project) and as the
// unit-project list of "同步选择单位工程打印表格".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PrintMan/reports/ReportItems.h"
#include "tables/records/AdvStrTbl.h"

class TAllDoc;
class TCustomMemoryStream;

inline constexpr int32_t kTblPrintRptsTbl = 21012;
// The report tree and the whole-set report tree of the batch print.
inline constexpr int32_t kTblPrintTreeTbl = 21006;
inline constexpr int32_t kTblPrintTreeTblZt = 21020;
// Messages between the selection table and the report trees.
inline constexpr int32_t kMsgShowReports = 2030;
inline constexpr int32_t kMsgReportTicked = 2031;
// DocID of a row that combines the reports of all ticked document rows.
inline constexpr int32_t kCombinedDocID = -2;

// While one lives on a thread, the child rows of a TPrintRptsTblRec read from a memory stream
// wait as their bytes and their saved order (TSavedOrder) and are read into rows on first use
// (LoadPendingRows): opening the batch print needs only the order of a saved selection's tens of
// thousands of rows, and then replaces them. Rows read from `source` keep a share of it
// instead of a copy of their bytes (it must not change any more); others copy theirs. The
// innermost scope counts.
class TPrintRptsRowsOnDemand {
public:
  explicit TPrintRptsRowsOnDemand(std::shared_ptr<const TCustomMemoryStream> source = nullptr) noexcept;
  ~TPrintRptsRowsOnDemand();
  TPrintRptsRowsOnDemand(const TPrintRptsRowsOnDemand&) = delete;
  TPrintRptsRowsOnDemand& operator=(const TPrintRptsRowsOnDemand&) = delete;

private:
  friend class TPrintRptsTblRec;
  TPrintRptsRowsOnDemand* FOuter;
  std::shared_ptr<const TCustomMemoryStream> FSource;
};

// One document or named selection with its report rows and settings. Stream form after the tree
// row's (version 301): DocName, int32 DocID, RptRecs (int32 count, each report row), DocGUID,
// byte DragSort, Attribs (int32 line count, each line; read from streams above version 300).
// Child rows (the tree row's own) are TPrintTreeTblRec.
class TPrintRptsTblRec : public TAdvStrRec {
  LUMTREX_CLASS(TPrintRptsTblRec, TAdvStrRec)
public:
  TPrintRptsTblRec();
  ~TPrintRptsTblRec() override;

  void SaveToStream(TStream& stream) const override;
  // Takes what it read only when the whole row was read; otherwise the row stays as it was.
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPacket* source) override;
  void Clear() override;
  // The tree row's XML, then "DocName", "DocID", "RptRecs" (one element per report row, left
  // out when there is none), "DocGUID", "DragSort", "Attribs" (the lines as code page 936
  // base64).
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;

  // Column 0 shows and takes DocName; nothing is editable.
  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override;
  void SetValue(int32_t col, const std::string& text) override;
  bool EnableEdit(int32_t col) override;
  // A new child row is a report row.
  std::unique_ptr<TStrRec> NewChild() const override;
  // Rows still waiting are read first.
  int32_t ShowRows() const override;

  // Child rows read while a TPrintRptsRowsOnDemand lived wait until this is called (childs is
  // empty until then): reads them into childs. Nothing when none wait. Writing, copying and
  // showing the record call it themselves; code that walks childs calls it first.
  void LoadPendingRows();
  // The saved order of the child rows still waiting; none when none wait.
  const TSavedOrder* PendingOrder() const noexcept;
  // Makes `rows` the child rows, owned by this record; rows still waiting are dropped.
  void ReplaceRows(TChildList rows);

  // The setting of that name (empty when absent).
  std::string ReadAttrib(const std::string& name) const;
  void WriteAttrib(const std::string& name, const std::string& value);
  // The settings as text, one Name=Value line each.
  std::string Attribs_S() const;
  void SetAttribs_S(const std::string& text);
  // Sets Doc of the row and of every report row.
  void SetDoc(TDoc* doc);
  // The last report row with that name and print definition (letter case ignored) and, unless
  // empty, that DocGUID; none when there is none.
  TPrintTreeTblRec* FindRecByMcFun(const std::string& RptName, const std::string& FunName,
                                   const std::string& DocGUID) const;
  // The last report row with that DocGUID and level.
  TPrintTreeTblRec* FindGcRecByDocGUID(const std::string& DocGUID, int32_t deep) const;
  // The index of the last report row of the sub-tree of PrntRec (the last index when it runs to
  // the end).
  int32_t FindRecEndPos(const TPrintTreeTblRec* PrntRec) const;
  void SetRecsUsedTag(bool UsedTag);
  // Deletes every report row whose UsedTag equals the value.
  void DeleteRecsByUsedTag(bool UsedTag);

  int32_t RptCount() const { return static_cast<int32_t>(RptRecs.size()); }
  TPrintTreeTblRec* Rpt(int32_t i) const { return RptRecs[static_cast<size_t>(i)].get(); }

  std::string DocName;
  int32_t DocID = 0;
  std::vector<std::unique_ptr<TPrintTreeTblRec>> RptRecs;
  std::string DocGUID;
  bool DragSort = false;
  TDoc* Doc = nullptr;  // not owned
  std::vector<std::string> Attribs;

protected:
  void SwapContent(TDataPacket& fresh) noexcept override;
  // Within a TPrintRptsRowsOnDemand and from a memory stream: the rows are read once for
  // their saved order and kept as their bytes.
  void LoadChildren(TStream& stream, int32_t count, TChildList& children) override;

private:
  struct TPendingRows;
  // LoadPendingRows for the writers that see the record as const: the rows it reads are the
  // record's own content, only in another form.
  void LoadPendingRowsOf() const { const_cast<TPrintRptsTblRec*>(this)->LoadPendingRows(); }

  std::unique_ptr<TPendingRows> FPending;
};

class TPrintRptsTbl : public TAdvStrtbl {
  LUMTREX_CLASS(TPrintRptsTbl, TAdvStrtbl)
public:
  explicit TPrintRptsTbl(TDoc* doc = nullptr);
  ~TPrintRptsTbl() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "打印报表管理"; }

  std::unique_ptr<TStrRec> NewRecord() override;
  void SetViewTitle() override;
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  // After the move: a combined row gets its report list rebuilt; a new current row is announced
  // to the report tree (message 2030, "PrintTreeTbl", its document).
  bool SetCurPos(int row, int col) override;
  // The ticked row's sub-tree takes its tick; the rows go to the whole-set report tree (message
  // 2030, "PrintTreeTbl_Zt").
  void AfterTogCheckBoxStatus(TStrRec* rec) override;
  // A click that toggled a check box keeps the grid on the current row when that row is on
  // screen (between the top row and the last row drawn).
  void MouseClick(int row, int col, TShiftState shift) override;
  // Remembers the last row drawn.
  void OnDrawCell(TCanvas& Canvas, int Col, int Row, const TRect& Rect, TGridDrawState State) override;
  // One wheel notch scrolls the focused grid by one line.
  void OnMouseWheelDown(TShiftState Shift, TPoint MousePos, bool& Handled) override;
  void OnMouseWheelUp(TShiftState Shift, TPoint MousePos, bool& Handled) override;
  // The mouse over the grid gives it the focus.
  void OnMouseMove(TShiftState Shift, int X, int Y) override;
  // Drops come only from this table's own grid, onto a row below the title that is not the
  // current row (DropOn).
  bool AcceptDrag(TObject* sou, int32_t x, int32_t y) override;
  bool DragDrop(TObject* sou, int32_t x, int32_t y, uint32_t shift) override;
  // The table offers no menu commands: every item is hidden.
  void MenuPopup(TTablePopupMenu* sender) override;
  // 1: answers with the table; 2031: ticks the current row (and every row above it for a
  // ticked summary report); others as the base table.
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;

  // One row per document of RefAllDoc, in order.
  void FormDataListEx();
  // Unticked copies of the rows of ARefDocs but the one of SouDocGUID, each ticked as its row
  // in ARefSels.
  void FormDataListEx1(const std::string& SouDocGUID, const TPrintRptsTbl& ARefDocs, const TPrintRptsTbl& ARefSels);
  // ARefSels becomes a copy of every row.
  void UpdateRefList(TPrintRptsTbl& ARefSels) const;
  void ClickAllSelect(bool Sel);
  void ClickReflectSel();
  // Nothing for an empty text; otherwise ticks exactly the rows whose DocGUID occurs in the
  // text and tells the whole-set report tree.
  void SetFastSelectRecs(const std::string& DocGuids);
  TPrintRptsTblRec* FindByName(const std::string& DocName) const;
  TPrintRptsTblRec* FindRecByDocGUID(const std::string& DocGUID) const;
  // Every row that has a row of its DocGUID in RefRptsTbl takes that row's tick.
  void InitPrintDefsByEx(const TPrintRptsTbl& RefRptsTbl);
  // True when a row has no row of its DocGUID in RefRptsTbl or another tick.
  bool GetHaveChanged(const TPrintRptsTbl& RefRptsTbl) const;
  // The row of that name (appended when missing) gets copies of DefPrntRecs as its child rows.
  void UpdateDefItemByNameEx(const std::string& UserDefName, const std::vector<TPrintTreeTblRec*>& DefPrntRecs);
  // Deletes the row of that name; true when found.
  bool DelPrintDefByName(const std::string& DocName);
  // The column as wide as the grid less 2 pixels and the scroll bar.
  void SynFieldWidth();
  // The column follows the grid's size.
  void OnGridResize() override { SynFieldWidth(); }
  // Does nothing.
  void SetReportDefs(TPrintRptsTblRec* ARptsRec, std::vector<std::string>& PrintTbls, int32_t StartLevel,
                     std::vector<std::string>& PrintDefs);
  // Moves the current row, or the grid's selected rows, onto the row `target` (undo step
  // "拖动"): directly before it, or after it when it is shallower than the moved row; every row
  // keeps its level and takes its sub-tree along. False when nothing moved.
  bool DropOn(TStrRec* target);
  // Rebuilds the report list of a combined row from the ticked document rows.
  void RebuildCombinedRow(TPrintRptsTblRec& combined);

  TPrintRptsTblRec* Row(int32_t i) const { return ObjectAs<TPrintRptsTblRec>(RecByIndex(i)); }

  TPrintRptsTblRec* DefaultRptsRec() const noexcept { return FDefaultRptsRec; }
  void SetDefaultRptsRec(TPrintRptsTblRec* rec) noexcept { FDefaultRptsRec = rec; }
  TDoc* RefDoc() const noexcept { return FRefDoc; }
  void SetRefDoc(TDoc* doc) noexcept { FRefDoc = doc; }
  TAllDoc* RefAllDoc() const noexcept { return FRefAllDoc; }
  void SetRefAllDoc(TAllDoc* docs) noexcept { FRefAllDoc = docs; }

private:
  // The row under a grid point that a drop may land on; none when it may not.
  TStrRec* DropTarget(TObject* sou, int32_t x, int32_t y);
  void ScrollBy(int lines, bool& Handled);
  void NotifyWholeSet();
  void AnnounceCurrent();

  TPrintRptsTblRec* FDefaultRptsRec = nullptr;
  TPrintRptsTblRec* FHistPosRec = nullptr;
  int32_t FEndRow = 0;
  TPrintRptsTblRec* FTempRptsRec = nullptr;
  TDoc* FRefDoc = nullptr;
  TAllDoc* FRefAllDoc = nullptr;
  bool FMouseInCheckBox = false;
};
