// The record-table logic both generations of record tables share: a grid table whose data rows
// are row records (TStrRec and descendants) kept in a data list in display order. TStrTable
// (StrTable.h) keeps its own list; TStrTableN (StrTableN.h) shows a list it may take from
// outside. They are separate classes on TGridTable, each an instance of this template; the
// few places where the generations differ test kSecond.
//
// Rows: the title rows come first, then each record in list order takes ShowRows rows. Row to
// record and back go through a TRowIndex (prefix sums over the shown rows), so lookups never
// walk the list; a record that is not in the list has row -1.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/core/records/DataList.h"
#include "platform/ScopeExit.h"
#include "tables/grid/GridTable.h"
#include "tables/records/RowIndex.h"
#include "tables/records/StrRec.h"

// Messages between two synchronised record tables.
enum TRecTableMessage : int32_t {
  RTM_SYNROWREC = 1057,  // p1 row; answer: p2 first row of obj (below 0: none), p3 1 when obj's own rows
  RTM_SYNRECROW = 1058,  // obj record; answer: p1 its row
  RTM_REFORMSID = 1062   // renumber the record IDs 1..n
};

// Undo step captions.
inline constexpr const char* kUndoAddData = "添加数据";
inline constexpr const char* kUndoDeleteData = "删除数据";
inline constexpr const char* kUndoPaste = "粘贴";

template <bool kSecond>
class TRecordTableT : public TGridTable {
public:
  using TRecList = std::vector<std::unique_ptr<TStrRec>>;

  explicit TRecordTableT(TDoc* doc);
  ~TRecordTableT() override;

  // -- Operations added by record tables, in their order ------------------------------------
  // An empty record of the table's record class; the caller owns it.
  virtual std::unique_ptr<TStrRec> NewRecord();
  // A record handed over by a paste; dropped here.
  virtual void AppendNewRec(std::unique_ptr<TStrRec> rec);
  // Double click on a record; false here.
  virtual bool DblClick(TStrRec* rec, int col);
  // Appends an empty data line (undo step "添加数据"); true.
  virtual bool AppendNewLine();
  // Grid row of a record: the synchronised table's answer when it has one, else the row of
  // its first row; 0 or less when it is hidden, -1 when it is not in the list.
  virtual int32_t GetRecRow(const TStrRec* rec);
  // ID := position + 1 for every record.
  virtual void ReFormSID();
  // row := position + 1 for every record.
  virtual void ReSetLineNum();
  // The record shown on a grid row; none on title rows and past the last record.
  virtual TStrRec* GetRowRec(int row);
  // Marks each pasted record selected and hands it to AppendNewRec, in order.
  virtual void AppendRecList(TStrRec* rec, TRecList& list);
  // Deletes the selected records (no undo step of its own); whether any was deleted.
  virtual bool DeleteSelected();
  // The record list in display order.
  virtual TDataList* recs() const = 0;
  // Moves the grid to a record's row plus rowOffset and to column ID col.
  virtual void GotoRec(const TStrRec* rec, int rowOffset, int col);
  // The kind code of a record; "NONE" for none.
  virtual std::string GetRecTypeStr(const TStrRec* rec);
  // Asks the synchronised table for the record of a row; false when it cannot answer.
  virtual bool SynRowRec(int row, TStrRec*& rec);
  // Asks the synchronised table for the row of a record; -1 when it cannot answer.
  virtual int32_t SynRecRow(const TStrRec* rec);
  virtual void DoSynRowRec(TDocMessage& message);
  virtual void DoSynRecRow(TDocMessage& message);

  // -- Grid table and page overrides ----------------------------------------------------------
  bool SetCurPos(int row, int col) override;
  void FormView() override;
  bool EnableEdit(int row, int col) override;
  bool UpdataCell(int row, int col, const std::string& text) override;
  std::string GetOrgData(int row, int col) override;
  std::string GetDisplayData(int row, int col) override;
  bool GetDisplayColorEx(int row, int col, TColor& font, TColor& back) override;
  bool DoubleClick(int row, int col) override;
  TDataPacket* GetDataPacket(int row, int col) override;
  TDataPacket* GetAmendRec(int row, int col, int& MemoCol) override;
  int GetRowCount() override;
  bool EnableSelected(int row, int col) override;
  void SetSelected(int row, int col) override;
  bool IsSelected(int row, int col) override;
  using TGridTable::GetSelect;
  // The selected records in list order.
  void GetSelect(std::vector<TStrRec*>& list);
  int32_t UnSelectAll() override;
  bool HaveSelected() override;
  void ClearAll() override;
  // The inherited setter, then the row lookups start afresh.
  void SetData(TDataPacket* value) override;
  void CopyMemoBuffer(IMemoManagerBuffer* dest, IMemoManagerBuffer* source, bool newIds) override;
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  bool Insert() override;
  bool Delete() override;
  void DelSelectClick() override;
  void CopyClick() override;
  void PasteClick() override;
  void CutClick() override;
  void CopyToClipboard() override;
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;

  // Grid part, then the records. Reading reads into temporaries: a short or malformed stream
  // raises and leaves the table as it was.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  // Grid part, then "recs" with one element per record named by its class and position.
  void XMLEnCode(platform::XmlNode node) const override;
  void XMLDecode(platform::XmlNode node) override;
  void AssignFrom(const TDataPageBase* source) override;

  // -- Record operations ----------------------------------------------------------------------
  // The first record with that ID; none when absent.
  TStrRec* FindRecBySID(int32_t id);
  // The record at list position i; none outside the list.
  TStrRec* RecByIndex(int32_t i) const;
  // The list position of a record; -1 when it is not in the list.
  int32_t RecIndex(const TStrRec* rec);
  int32_t RecCount() const { return recs()->Count(); }
  // Hide (Show) on the record and on its sub-records (the following deeper records).
  bool HideRec(TStrRec* rec);
  bool ShowRec(TStrRec* rec);
  // The selected records in list order, or the current record alone; rebuilt on each call.
  const std::vector<TStrRec*>& OptionList();
  bool InMacro() const noexcept { return FInMacro; }
  // The record of the current row (none without one).
  TStrRec* CurRec = nullptr;

  // The rows changed (records added, removed, moved, hidden or shown by a caller that went
  // past the table's own operations): the row index is rebuilt on the next lookup.
  void RowsChanged() noexcept;
  // Counts the RowsChanged calls, so caches over the list see that it changed.
  uint64_t RowsVersion() const noexcept { return FRowsVersion; }

protected:
  // A record is about to be freed by a delete.
  virtual void FreeingRecord(TStrRec* rec);
  // Hide (or Show) on the sub-records of the record at list position `at`: the following
  // records deeper than it.
  void HideOrShowFrom(int32_t at, bool hide);
  // Removes and frees the record at list position i (FreeingRecord first).
  void DeleteAt(int32_t i);
  // Removes and frees the records from..to-1 in one pass (FreeingRecord first on each).
  void DeleteRange(int32_t from, int32_t to);
  // Appends a record to the list (taking it over) and returns its position.
  int32_t AddRec(std::unique_ptr<TStrRec> rec);
  void InsertRec(int32_t index, std::unique_ptr<TStrRec> rec);
  // The list the table reads and writes.
  TDataList& List() const { return *recs(); }
  // Reads the records of the stream form into `into` (the list's class for the second
  // generation, NewRecord for the first).
  void ReadRecords(TStream& stream, TRecList& into, int32_t& maxId);
  // Takes `fresh` as the table's records.
  void ReplaceRecords(TRecList& fresh, int32_t maxId);
  // Reads what a derived table stores after the records; called right after them, while the
  // first generation still holds the records read aside, so a failure leaves it as it was.
  virtual void LoadAfterRecords(TStream& stream);
  // Runs a script function with InMacro set.
  template <class F>
  bool InMacroCall(F&& body) {
    const bool was = FInMacro;
    FInMacro = true;
    auto restore = platform::ScopeExit([this, was] { FInMacro = was; });
    return body();
  }
  // Focuses the grid when there is one.
  void FocusGridIfAny();

  bool FInMacro = false;
  bool FInSynRecRow = false;
  // Second generation: ReSetLineNum leaves the records' row alone.
  bool FDisAutoLineNum = false;
  std::vector<TStrRec*> FOptionList;
  TRowIndex FIndex;
  uint64_t FRowsVersion = 0;
  // First record per ID, built on demand for the synchronised tables' lookups.
  std::unordered_map<int32_t, TStrRec*> FIdIndex;
  bool FIdIndexValid = false;
};

extern template class TRecordTableT<false>;
extern template class TRecordTableT<true>;
