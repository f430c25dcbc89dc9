// TDoc, an ordered set of data pages. This file holds what the pages rely on (the document's
// own stream form is its subclasses' until the document format joins it): the page list
// (pages may be loaded on demand), the document's read-only state, its change flag, its memo
// managers, and the delivery of page messages to pages chosen by class ID, by table name or to
// all, with the calculation list that orders recalculation by level.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/doc/PageList.h"

class TDoc : public TData {
  LUMTREX_CLASS(TDoc, TData)
public:
  TDoc();
  ~TDoc() override;

  // -- Pages ----------------------------------------------------------------------------------
  // Appends the page: its table name is upper-cased and the document becomes its parent.
  TDataPageBase* AddPage(std::unique_ptr<TDataPageBase> page);
  TManageObjList& Pages() noexcept { return FPages; }
  int PageCount() { return FPages.Count(); }
  TDataPageBase* Page(int index) { return FPages.Item(index); }
  // Pages kept beside the list (owned); messages reach them after the listed pages.
  std::vector<std::unique_ptr<TDataPageBase>>& AltPages() noexcept { return FAltPages; }

  // -- State ----------------------------------------------------------------------------------
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool value) noexcept { FReadOnly = value; }
  // Status bit 0 of the document (the document query message answers it).
  uint32_t DocStatus() const noexcept { return FDocStatus; }
  void SetDocStatus(uint32_t value) noexcept { FDocStatus = value; }
  bool Changed() const noexcept { return FChanged; }
  virtual void SetChanged(bool changed) { FChanged = changed; }
  IMemoManager* GetMemoManager() const noexcept { return FMemoManager; }
  IMemoManager* GetAttribManager() const noexcept { return FAttribManager; }
  IMemoManager* GetModifyManager() const noexcept { return FModifyManager; }

  // -- Messages -------------------------------------------------------------------------------
  // To every page (and its sub-tables) matching `tagType`, the sender left out; answers the last
  // result, -1 when none.
  int32_t SendMsgTo(TDataPageBase* sender, int32_t tagType, TDocMessage& message);
  // To every page but the sender, with its direct sub-tables.
  int32_t SendMsgToAll(TDataPageBase* sender, TDocMessage& message);
  // To every page whose table name equals `tableName` exactly, the sender included.
  int32_t SendMsgToName(TDataPageBase* sender, std::string_view tableName, TDocMessage& message);
  // Code 5 answers the document query (p1 := 1 when status bit 0 is set) and 5; any other code
  // answers 0.
  virtual int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message);
  // The pages of level 0 or more below `level`, by ascending level, equal levels in document
  // order; answers the count.
  int32_t GetCalcList(std::vector<TDataPageBase*>& list, int32_t level);

protected:
  // Every page, then every alternate page, in order (missing pages loaded first).
  template <class F>
  void ForEachPage(F&& body);

  TManageObjList FPages;
  std::vector<std::unique_ptr<TDataPageBase>> FAltPages;
  bool FReadOnly = false;
  bool FChanged = false;
  uint32_t FDocStatus = 0;
  IMemoManager* FMemoManager = nullptr;
  IMemoManager* FAttribManager = nullptr;
  IMemoManager* FModifyManager = nullptr;
};
