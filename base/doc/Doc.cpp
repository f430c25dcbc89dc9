/*
 * Delivers messages to a document's pages and picks the pages to calculate, in order. The send
 * methods share one walk, ForEachPage, which visits the listed pages and then the alternate ones;
 * they differ in the test that decides whether a page takes part. Their result starts at -1 and
 * each delivery that counts overwrites it, so the caller sees the last answer only.
 */
#include "base/doc/Doc.h"

#include <algorithm>

#include "base/core/text/TextHelpers.h"

TDoc::TDoc() = default;
TDoc::~TDoc() = default;

TDataPageBase* TDoc::AddPage(std::unique_ptr<TDataPageBase> page) {
  TDataPageBase* raw = page.get();
  raw->SetTableName(UpperCaseAscii(raw->TableName));
  raw->SetParentDoc(this);
  FPages.Add(std::move(page));
  return raw;
}

template <class F>
void TDoc::ForEachPage(F&& body) {
  // The count is taken once, so a page that a handler appends to the list is not visited in this
  // walk.
  const int count = FPages.Count();
  for (int i = 0; i < count; ++i)
    if (TDataPageBase* page = FPages.Item(i)) body(page);
  for (const auto& page : FAltPages) body(page.get());
}

int32_t TDoc::SendMsgTo(TDataPageBase* sender, int32_t tagType, TDocMessage& m) {
  int32_t result = -1;
  ForEachPage([&](TDataPageBase* page) {
    if (page->MatchesType(tagType) && page != sender) result = page->DispatchMsg(sender, m);
    // Sub-tables are reached even when the page itself does not match or is the sender, and their
    // result replaces the page's own.
    if (page->GetTableCount() > 0) result = page->SendMsgToChild(sender, tagType, m);
  });
  return result;
}

int32_t TDoc::SendMsgToAll(TDataPageBase* sender, TDocMessage& m) {
  int32_t result = -1;
  ForEachPage([&](TDataPageBase* page) {
    if (page == sender) return;
    // On behalf of the sender: the page and its direct sub-tables.
    result = page->DispatchMsg(sender, m);
    const int32_t count = page->GetTableCount();
    // Answers of the sub-tables are dropped here; only the page's own one is kept.
    for (int32_t i = 0; i < count; ++i)
      if (TDataPageBase* sub = page->GetSubTable(i)) sub->DispatchMsg(sender, m);
  });
  return result;
}

int32_t TDoc::SendMsgToName(TDataPageBase* sender, std::string_view tableName, TDocMessage& m) {
  int32_t result = -1;
  ForEachPage([&](TDataPageBase* page) {
    if (page->TableName != tableName) return;
    result = page->DispatchMsg(sender, m);
    const int32_t count = page->GetTableCount();
    for (int32_t i = 0; i < count; ++i)
      if (TDataPageBase* sub = page->GetSubTable(i)) sub->DispatchMsg(sender, m);
  });
  return result;
}

int32_t TDoc::DispatchMsg(TDataPageBase*, TDocMessage& m) {
  if (m.msg != DM_DOCQUERY) return 0;
  m.p1 = (FDocStatus & 1) ? 1 : 0;
  return DM_DOCQUERY;
}

int32_t TDoc::GetCalcList(std::vector<TDataPageBase*>& list, int32_t level) {
  list.clear();
  const int count = FPages.Count();
  for (int i = 0; i < count; ++i) {
    TDataPageBase* page = FPages.Item(i);
    if (!page) continue;
    const int32_t own = page->CalcLevel();
    if (own < 0 || own >= level) continue;
    // Inserting before the first higher level keeps equal levels in document order: levels 2, 0, 2
    // give first 2, then 0 2, then 0 2 2 with the later page last.
    auto at = std::find_if(list.begin(), list.end(),
                           [own](TDataPageBase* p) { return p->CalcLevel() > own; });
    list.insert(at, page);
  }
  return static_cast<int32_t>(list.size());
}
