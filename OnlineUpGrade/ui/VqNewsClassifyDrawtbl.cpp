#include "OnlineUpGrade/ui/VqNewsClassifyDrawtbl.h"

#include <QPainter>

#include "OnlineUpGrade/VqNewsMerge.h"
#include "OnlineUpGrade/ui/VqNewsFrame.h"
#include "OnlineUpGrade/ui/VqNewsPanel.h"
#include "doc/model/Doc.h"
#include "platform/gfx/QtColor.h"

void TVqNewsClassifyDrawRec::AssignFrom(const TDataPacket* source) {
  TFieldRecord::AssignFrom(source);
  if (const auto* from = ObjectAs<TVqNewsClassifyDrawRec>(source); from && from != this)
    PngPicture = from->PngPicture;
}

TVqNewsClassifyDrawtbl::TVqNewsClassifyDrawtbl(TDoc* doc) : TVqNewsPaintTable(doc) {
  Filter = "新闻分类[*.NEWSCLASSIFY]|*.NEWSCLASSIFY";
  DefaultExt = ".NEWSCLASSIFY";
  Head.FileID = "NEWSCLASSIFY";
  Head.Version = 101;
  Head.Name = "新闻分类";
  TableName = "VQNEWSCLASSIFYRAWTBL";
  SetTableType(kTblVqNewsClassifyDraw);
}

TVqNewsClassifyDrawtbl::~TVqNewsClassifyDrawtbl() { FreeView(); }

TObject* TVqNewsClassifyDrawtbl::CreateInstance(TObject* owner) {
  return new TVqNewsClassifyDrawtbl(ObjectAs<TDoc>(owner));
}

int32_t TVqNewsClassifyDrawtbl::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg != kMsgVqNewsRead) return TVqNewsPaintTable::DispatchMsg(sender, message);
  auto* classify = ObjectAs<TVqNewsClassifyrec>(message.obj);
  if (!classify) return 0;
  --classify->LastNewsNums;
  for (auto& item : FItems)
    if (item->RelVqNewsClassifyrec == classify) {
      item->LastNewsNums = classify->LastNewsNums;
      RedrawItem(item.get());
    }
  return 0;
}

bool TVqNewsClassifyDrawtbl::GetVqNewsClassifys(const TVqNewsClient& client, std::string_view AreaCode) {
  TVqNewsClassifyList list;
  int32_t result = client.GetVqNewsClassifys(AreaCode, list, kVqNewsOptionNested);
  if (result == 0 && list.Count() == 0) return false;
  FVqNewsClassifys.AssignFrom(&list);
  FormVqNewsClassifyDrawRecs();
  ReLocateCurClassifyID();
  return true;
}

void TVqNewsClassifyDrawtbl::FormVqNewsClassifyDrawRecs() {
  FHoverRec = nullptr;
  FCurRec = nullptr;
  FItems.clear();
  const int32_t width = PaintWidth();
  FItems.reserve(static_cast<size_t>(FVqNewsClassifys.Count()));
  for (int32_t i = 0; i < FVqNewsClassifys.Count(); ++i) {
    TVqNewsClassifyrec* classify = FVqNewsClassifys.Item(i);
    if (!classify) continue;
    auto item = std::make_unique<TVqNewsClassifyDrawRec>();
    item->Top = static_cast<int32_t>(FItems.size()) * ItemHeight;
    item->Width = width;
    item->Height = ItemHeight;
    item->Text = classify->ClassifyName + "(" + std::to_string(classify->NewsNums) + ")";
    item->LastNewsNums = classify->LastNewsNums;
    item->FontColor = clBlack;
    item->BrushColor = BackColor;
    item->RelVqNewsClassifyrec = classify;
    // Bad bytes only lose the picture.
    if (!classify->PictureStr.empty())
      item->PngPicture.loadFromData(reinterpret_cast<const uchar*>(classify->PictureStr.data()),
                                    static_cast<int>(classify->PictureStr.size()), "PNG");
    FItems.push_back(std::move(item));
  }
  FormView();
}

TVqNewsClassifyDrawRec* TVqNewsClassifyDrawtbl::FindItem(int32_t classifyID) const {
  for (const auto& item : FItems)
    if (item->RelVqNewsClassifyrec && item->RelVqNewsClassifyrec->ClassifyID == classifyID) return item.get();
  return nullptr;
}

void TVqNewsClassifyDrawtbl::Select(TVqNewsClassifyDrawRec* rec) {
  if (FCurRec) SetLook(FCurRec, clBlack, BackColor);
  FCurRec = rec;
  if (FCurRec) SetLook(FCurRec, clHighlightText, SelItemColor);
  TDocMessage message;
  message.msg = kMsgVqNewsShowClassify;
  message.obj = FCurRec ? FCurRec->RelVqNewsClassifyrec : nullptr;
  SendMsgTo(kTblVqNewsType, message);
}

void TVqNewsClassifyDrawtbl::InitCurRec() { Select(FItems.empty() ? nullptr : FItems.front().get()); }

void TVqNewsClassifyDrawtbl::ReLocateCurClassifyID() {
  if (TVqNewsClassifyDrawRec* rec = FindItem(FCurClassifyID)) Select(rec);
  else InitCurRec();
}

void TVqNewsClassifyDrawtbl::SetCurClassifyID(int32_t id) {
  if (id == FCurClassifyID) return;
  FCurClassifyID = id;
  Select(FindItem(id));
}

void TVqNewsClassifyDrawtbl::AppendLastVqNews(const TVqNewsList& news) {
  for (int32_t i = 0; i < FVqNewsClassifys.Count(); ++i)
    if (TVqNewsClassifyrec* c = FVqNewsClassifys.Item(i)) AppendLastVqNewsToClassify(*c, news);
  if (news.Count() == 0) return;
  FormVqNewsClassifyDrawRecs();
  Select(FindItem(FCurClassifyID));
}

void TVqNewsClassifyDrawtbl::MouseMove(int x, int y) {
  const int32_t width = FItems.empty() ? 0 : FItems.front()->Width;
  const int index = NewsSearchItemAt(static_cast<int32_t>(FItems.size()), ItemHeight, width, x, y);
  TVqNewsClassifyDrawRec* hit = index < 0 ? nullptr : FItems[static_cast<size_t>(index)].get();
  if (hit == FHoverRec) return;
  // The current item keeps its selected look.
  if (FHoverRec && FHoverRec != FCurRec) SetLook(FHoverRec, clBlack, BackColor);
  FHoverRec = hit;
  if (FHoverRec && FHoverRec != FCurRec) SetLook(FHoverRec, clHighlightText, MovItemColor);
}

void TVqNewsClassifyDrawtbl::MouseLeave() {
  if (FHoverRec && FHoverRec != FCurRec) SetLook(FHoverRec, clBlack, BackColor);
  FHoverRec = nullptr;
}

void TVqNewsClassifyDrawtbl::MouseUp(int, int) {
  if (!FHoverRec || FHoverRec == FCurRec) return;
  TVqNewsClassifyDrawRec* rec = FHoverRec;
  Select(rec);
  if (rec->RelVqNewsClassifyrec) FCurClassifyID = rec->RelVqNewsClassifyrec->ClassifyID;
}

void TVqNewsClassifyDrawtbl::ViewResized() {
  const int32_t width = PaintWidth();
  for (auto& item : FItems) item->Width = width;
}

void TVqNewsClassifyDrawtbl::Paint(QPainter& painter) {
  BeginPaint(painter, BackColor);
  QFontMetrics metrics(painter.font());
  for (const auto& item : FItems) {
    painter.fillRect(QRect(item->Left, item->Top, item->Width, item->Height), ToQColor(item->BrushColor));
    const QString text = QString::fromStdString(item->Text);
    const QImage& picture = item->PngPicture;
    TNewsClassifyItemPlaces at = NewsClassifyItemPlaces(item->CellRect(), picture.width(), picture.height(),
                                                        metrics.horizontalAdvance(text), metrics.height());
    if (picture.height() > 0) painter.drawImage(at.PictureX, at.PictureY, picture);
    painter.setPen(ToQColor(item->FontColor));
    painter.drawText(at.TextX, at.TextY + metrics.ascent(), text);
    const std::string badge = NewsBadgeName(item->LastNewsNums);
    if (!badge.empty()) painter.drawPixmap(at.BadgeX, at.BadgeY, VqNewsPicture(badge));
  }
}
