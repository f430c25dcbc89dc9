// TStrTableN: the record table of the second generation. It shows the records of a data list
// that it may take from outside (a bid table shows a list its document owns); until one is
// set, or after it is set to none, it shows an inner list of its own. New records are of the
// list's record class. The table holds an outside list through a shared handle, so the list
// lives as long as either the table or its owner holds it: destroying either first is safe.
#pragma once

#include <memory>

#include "tables/records/RecordTable.h"

class TStrTableN : public TRecordTableT<true> {
  LUMTREX_CLASS(TStrTableN, TGridTable)
public:
  explicit TStrTableN(TDoc* doc);
  ~TStrTableN() override;
  static TObject* CreateInstance(TObject* owner);

  // The list shown: the outside list when set, else the inner one.
  TDataList* recs() const override { return FRecs ? FRecs.get() : FInnerRecs.get(); }
  // Shows `list` without copying its records (none: back to the inner list); empties the row
  // caches and renumbers the lines. Raises Exception "记录类型错误: <class>" when the list's
  // record class is set and is no row record, or it holds an item that is none; the table
  // then shows what it showed before.
  void SetRecs(std::shared_ptr<TDataList> list);
  // The outside list, none while the inner list is shown.
  const std::shared_ptr<TDataList>& SharedRecs() const noexcept { return FRecs; }
  // The inner list (owned by the table).
  TNorDataList* InnerRecs() const noexcept { return FInnerRecs.get(); }

  // True: ReSetLineNum leaves the records' row alone.
  bool DisAutoLineNum() const noexcept { return FDisAutoLineNum; }
  void SetDisAutoLineNum(bool value) noexcept { FDisAutoLineNum = value; }

  // From a second-generation table: the inner list takes the source list's record class when
  // it is the one shown, then the list copies the source's.
  void AssignFrom(const TDataPageBase* source) override;

protected:
  std::shared_ptr<TDataList> FRecs;
  std::unique_ptr<TNorDataList> FInnerRecs;
};
