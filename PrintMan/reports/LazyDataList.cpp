/*
 * Grows an XML list on demand: a walk first looks for an item already under the list element and
 * calls AppendNext only when none is there. When AppendNext answers false, FEnded is set and it is
 * not called again. Scopes form a stack per thread through FOuter, so they must end in reverse
 * order of their making; ListUnder searches the innermost one only.
 */
#include "PrintMan/reports/LazyDataList.h"

#include <algorithm>

namespace printman {

TLazyDataList::~TLazyDataList() = default;

platform::XmlNode TLazyDataList::First() {
  for (;;) {
    if (platform::XmlNode first = FList.FirstChild()) return first;
    if (FEnded) return {};
    if (!AppendNext()) FEnded = true;
  }
}

platform::XmlNode TLazyDataList::Next(platform::XmlNode child) {
  for (;;) {
    if (platform::XmlNode next = child.NextSibling()) return next;
    if (FEnded) return {};
    if (!AppendNext()) FEnded = true;
  }
}

void TLazyDataList::Complete() {
  while (!FEnded)
    if (!AppendNext()) FEnded = true;
}

namespace {
thread_local TLazyDataScope* CurrentLazyDataScope = nullptr;
}  // namespace

TLazyDataScope::TLazyDataScope() : FOuter(CurrentLazyDataScope) { CurrentLazyDataScope = this; }

TLazyDataScope::~TLazyDataScope() { CurrentLazyDataScope = FOuter; }

TLazyDataScope* TLazyDataScope::Current() noexcept { return CurrentLazyDataScope; }

void TLazyDataScope::Add(const std::shared_ptr<TLazyDataList>& list) {
  // Lists already gone are dropped on each call, so a long run does not pile up dead entries.
  std::erase_if(FLists, [](const std::weak_ptr<TLazyDataList>& w) { return w.expired(); });
  FLists.push_back(list);
}

TLazyDataList* TLazyDataScope::ListUnder(platform::XmlNode root) {
  TLazyDataScope* scope = Current();
  if (!scope || !root) return nullptr;
  for (const std::weak_ptr<TLazyDataList>& w : scope->FLists)
    if (std::shared_ptr<TLazyDataList> list = w.lock(); list && list->List().Parent() == root) return list.get();
  return nullptr;
}

}  // namespace printman
