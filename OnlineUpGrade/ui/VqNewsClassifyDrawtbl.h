// The news classify table TVqNewsClassifyDrawtbl (21618): a vertical list of news classifies
// (categories), each drawn by hand with its picture, its name and news count and an unread
// badge. Selecting a classify hands it to the type strip (document message 2298 to
// 21616); 2299 with a classify record counts one of its news as read. The news panel shows one
// fixed classify and does not make this table; other news windows choose their classify here.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OnlineUpGrade/VqNewsClient.h"
#include "OnlineUpGrade/ui/VqNewsPaintTable.h"

// One item of the classify list. Stream and XML carry Left, Top, Width, Height, Text and
// LastNewsNums; a copy also takes the picture.
class TVqNewsClassifyDrawRec : public TFieldRecord<TVqNewsClassifyDrawRec, TVqNewsItemDrawRec> {
  LUMTREX_CLASS(TVqNewsClassifyDrawRec, TVqNewsItemDrawRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("Text", &Self::Text);
    v.Attr("LastNewsNums", &Self::LastNewsNums);
  }
  void AssignFrom(const TDataPacket* source) override;

  std::string Text;          // ClassifyName + "(" + NewsNums + ")"
  int32_t LastNewsNums = 0;  // unread count shown in the badge
  TVqNewsClassifyrec* RelVqNewsClassifyrec = nullptr;  // the classify shown (not owned)
  QImage PngPicture;         // the classify's picture; null without one
};

class TVqNewsClassifyDrawtbl : public TVqNewsPaintTable {
  LUMTREX_CLASS(TVqNewsClassifyDrawtbl, TVqNewsPaintTable)
public:
  explicit TVqNewsClassifyDrawtbl(TDoc* doc);
  ~TVqNewsClassifyDrawtbl() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "新闻分类"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  // 2299 (a classify as the object): its unread count goes down by one and its item, when it
  // has one, follows (answers 0); every other code goes to the page's handler.
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;

  // Command 1 with `AreaCode` and the nested option into the classifies; then the items are
  // rebuilt and the classify of CurClassifyID selected. False when the service failed (the
  // classifies stay as they were).
  bool GetVqNewsClassifys(const TVqNewsClient& client, std::string_view AreaCode);
  // The classifies shown (owned).
  TVqNewsClassifyList& VqNewsClassifys() { return FVqNewsClassifys; }
  // Rebuilds the items from the classifies: stacked ItemHeight apart, as wide as the view.
  void FormVqNewsClassifyDrawRecs();
  // Selects the first item (none when there is none).
  void InitCurRec();
  // Selects the item of CurClassifyID, else the first.
  void ReLocateCurClassifyID();
  int32_t CurClassifyID() const noexcept { return FCurClassifyID; }
  // When `id` differs: stores it and selects its item (none when no classify has it).
  void SetCurClassifyID(int32_t id);
  // Merges newer news into every classify; when `news` is not empty, rebuilds the items,
  // selects the item of CurClassifyID and repaints.
  void AppendLastVqNews(const TVqNewsList& news);

  // The item under the pointer takes the hover look (the current item keeps its own); a
  // release over another item than the current one selects it.
  void MouseMove(int x, int y) override;
  void MouseUp(int x, int y) override;
  void MouseLeave() override;

  const std::vector<std::unique_ptr<TVqNewsClassifyDrawRec>>& Items() const noexcept { return FItems; }
  TVqNewsClassifyDrawRec* CurRec() const noexcept { return FCurRec; }
  TVqNewsClassifyDrawRec* HoverRec() const noexcept { return FHoverRec; }

  TColor BackColor = RGB(241, 241, 241);
  TColor SelItemColor = RGB(64, 163, 240);
  TColor MovItemColor = RGB(221, 221, 221);

protected:
  void Paint(QPainter& painter) override;
  void ViewResized() override;

private:
  // The current item becomes `rec` (none: none); its classify goes to the strip (2298).
  void Select(TVqNewsClassifyDrawRec* rec);
  TVqNewsClassifyDrawRec* FindItem(int32_t classifyID) const;

  TVqNewsClassifyList FVqNewsClassifys;
  std::vector<std::unique_ptr<TVqNewsClassifyDrawRec>> FItems;
  TVqNewsClassifyDrawRec* FCurRec = nullptr;
  TVqNewsClassifyDrawRec* FHoverRec = nullptr;
  int32_t FCurClassifyID = -1;
};
