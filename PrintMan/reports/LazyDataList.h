// A data list of report print data whose items are made one at a time as the layout walks
// them, so that a large report's data is never whole in memory: the document holds the list
// element with the items made and not yet walked; the layout asks for the next item where it
// would take the next sibling and removes each item once it has walked it.
//
// A source makes such lists only while a TLazyDataScope lives on its thread (the batch run's
// report making, which keeps no data after the layout). The layout walks a list item by item
// only where its template reaches the list once, as a child list, and nothing else of it
// (TUserDefReportBase::CreatePages); everywhere else the list is made whole first
// (Complete) and the data is the whole document the source would have made.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/xml/XmlDom.h"

namespace printman {

// The error of a layout over data whose items an earlier layout walked and let go.
inline constexpr std::string_view kLazyDataWalked = "打印数据已按项目释放，不能再次排版";

class TLazyDataList {
public:
  virtual ~TLazyDataList();
  // The list element; its children are the items made and not yet removed.
  platform::XmlNode List() const noexcept { return FList; }
  // The first item, made when none is made yet; none for an empty list.
  platform::XmlNode First();
  // The item after `child` (an item of the list), made and appended when none follows yet;
  // none after the last. What making an item raises passes to the caller.
  platform::XmlNode Next(platform::XmlNode child);
  // Removes an item the walk is done with.
  void Release(platform::XmlNode child) {
    FList.RemoveChild(child);
    FReleased = true;
  }
  // Whether an item was removed: the list is then no longer the whole list.
  bool Released() const noexcept { return FReleased; }
  // Makes and appends every item still to come: the list is then the whole list.
  void Complete();
  // Whether every item has been made.
  bool Ended() const noexcept { return FEnded; }

protected:
  void SetList(platform::XmlNode list) { FList = list; }
  // Appends the next item under List(); false when there is none.
  virtual bool AppendNext() = 0;

private:
  platform::XmlNode FList;
  bool FEnded = false;
  bool FReleased = false;
};

// While one lives, the print data sources made on its thread may answer lazy lists; each list
// made is known to the scope, so that the layout finds the list of its data.
class TLazyDataScope {
public:
  TLazyDataScope();
  ~TLazyDataScope();
  TLazyDataScope(const TLazyDataScope&) = delete;
  TLazyDataScope& operator=(const TLazyDataScope&) = delete;
  // The innermost scope of this thread; none outside every scope.
  static TLazyDataScope* Current() noexcept;
  // Notes a list made under the scope.
  void Add(const std::shared_ptr<TLazyDataList>& list);
  // The live lazy list whose element is a child of `root`, made under the current scope;
  // none when there is none.
  static TLazyDataList* ListUnder(platform::XmlNode root);

private:
  std::vector<std::weak_ptr<TLazyDataList>> FLists;
  TLazyDataScope* FOuter;
};

}  // namespace printman
