// The search-history table TVqNewsDrawSearchtbl (21620) of the news search drop-down: one item
// per search text the news service keeps, drawn by hand. It is made without a document. A
// click on an item sends WM_NEWS_SEARCHITEM with the item's history record to the table's view
// windows (the drop-down form).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OnlineUpGrade/VqNewsRecords.h"
#include "OnlineUpGrade/ui/VqNewsPaintTable.h"

// The window message of a chosen history item: wParam 0, lParam the TVqNewsSearchRec.
inline constexpr int32_t WM_NEWS_SEARCHITEM = 0x8D2;

// One item of the history list. Stream and XML carry Left, Top, Width, Height, ItemName and
// SortXh.
class TVqNewsSearchDrawRec : public TFieldRecord<TVqNewsSearchDrawRec, TVqNewsItemDrawRec> {
  LUMTREX_CLASS(TVqNewsSearchDrawRec, TVqNewsItemDrawRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("ItemName", &Self::ItemName);
    v.Attr("SortXh", &Self::SortXh);
  }

  std::string ItemName;  // the search text
  int32_t SortXh = 0;    // order number (left 0 by the table)
  TVqNewsSearchRec* RelRec = nullptr;  // the history record shown (not owned)
};

class TVqNewsDrawSearchtbl : public TVqNewsPaintTable {
  LUMTREX_CLASS(TVqNewsDrawSearchtbl, TVqNewsPaintTable)
public:
  explicit TVqNewsDrawSearchtbl(TDoc* doc = nullptr);
  ~TVqNewsDrawSearchtbl() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "新闻搜素条目"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  // Rebuilds the items from the history: `fetched` is what command 9 answered, which the
  // table keeps; none (the exchange failed or is still under way) keeps the history last
  // fetched.
  void FormVqNewsSearchDrawRecs(const TVqNewsSearchList* fetched);
  const TVqNewsSearchList& History() const noexcept { return FHistory; }

  // The item under the pointer takes the hover look; a release sends the hover item's record
  // to the view windows.
  void MouseMove(int x, int y) override;
  void MouseUp(int x, int y) override;
  void MouseLeave() override;

  const std::vector<std::unique_ptr<TVqNewsSearchDrawRec>>& Items() const noexcept { return FItems; }
  TVqNewsSearchDrawRec* HoverRec() const noexcept { return FHoverRec; }

  TColor BackColor = clWhite;
  TColor MovItemColor = RGB(64, 163, 240);

protected:
  void Paint(QPainter& painter) override;
  void ViewResized() override;

private:
  TVqNewsSearchList FHistory;
  std::vector<std::unique_ptr<TVqNewsSearchDrawRec>> FItems;
  TVqNewsSearchDrawRec* FHoverRec = nullptr;
};
