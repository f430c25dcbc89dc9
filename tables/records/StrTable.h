// TStrTable: the record table of the first generation. It owns its records (one TStrRec or
// descendant per data row, in display order) and adds the record deletes with their hook, the
// move of a record within the list and their script functions "RECDELETE", "DELETESELECTED"
// and "MOVEREC" to the record-table logic of RecordTable.h.
#pragma once

#include <memory>

#include "tables/records/RecordTable.h"

class TStrTable : public TRecordTableT<false> {
  LUMTREX_CLASS(TStrTable, TGridTable)
public:
  explicit TStrTable(TDoc* doc);
  ~TStrTable() override;
  static TObject* CreateInstance(TObject* owner);

  // The owned record list.
  TDataList* recs() const override { return FRecs.get(); }

  // -- Operations the first generation adds -------------------------------------------------
  // Called before any record is freed by a delete; nothing here.
  virtual void BeforeDeleteRec(TStrRec* rec);
  // Deletes one record of the table (BeforeDeleteRec first); false, and nothing changed, for a
  // record that is not in the table.
  virtual bool DeleteRec(TStrRec* rec);

  // Moves a record within the list when both positions lie inside it; no renumbering.
  bool MoveRec(int32_t from, int32_t to);
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;

protected:
  void FreeingRecord(TStrRec* rec) override;

  std::unique_ptr<TNorDataList> FRecs;
};
