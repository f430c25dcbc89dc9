#include "OnlineUpGrade/ui/VqNewsDrawSearchtbl.h"

#include <QPainter>

#include "OnlineUpGrade/ui/VqNewsFrame.h"
#include "doc/model/Doc.h"
#include "platform/gfx/QtColor.h"

TVqNewsDrawSearchtbl::TVqNewsDrawSearchtbl(TDoc* doc) : TVqNewsPaintTable(doc) {
  Filter = "搜素条目[*.SEARCH]|*.SEARCH";
  DefaultExt = ".SEARCH";
  Head.FileID = "SEARCH";
  Head.Version = 101;
  Head.Name = "新闻搜素条目";
  TableName = "VqNewsDrawSearchtbl";
  SetTableType(kTblVqNewsDrawSearch);
}

TVqNewsDrawSearchtbl::~TVqNewsDrawSearchtbl() { FreeView(); }

TObject* TVqNewsDrawSearchtbl::CreateInstance(TObject* owner) {
  return new TVqNewsDrawSearchtbl(ObjectAs<TDoc>(owner));
}

void TVqNewsDrawSearchtbl::FormVqNewsSearchDrawRecs(const TVqNewsSearchList* fetched) {
  FItems.clear();
  FHoverRec = nullptr;
  if (fetched && fetched != &FHistory) FHistory.AssignFrom(fetched);
  const int32_t width = PaintWidth();
  FItems.reserve(static_cast<size_t>(FHistory.Count()));
  for (int32_t i = 0; i < FHistory.Count(); ++i) {
    TVqNewsSearchRec* rec = FHistory.Item(i);
    if (!rec) continue;
    auto item = std::make_unique<TVqNewsSearchDrawRec>();
    item->Top = static_cast<int32_t>(FItems.size()) * ItemHeight;
    item->Width = width;
    item->Height = ItemHeight;
    item->ItemName = rec->ItemName;
    item->FontColor = clBlack;
    item->BrushColor = BackColor;
    item->RelRec = rec;
    FItems.push_back(std::move(item));
  }
  FormView();
}

void TVqNewsDrawSearchtbl::MouseMove(int x, int y) {
  const int32_t width = FItems.empty() ? 0 : FItems.front()->Width;
  const int index = NewsSearchItemAt(static_cast<int32_t>(FItems.size()), ItemHeight, width, x, y);
  TVqNewsSearchDrawRec* hit = index < 0 ? nullptr : FItems[static_cast<size_t>(index)].get();
  if (hit == FHoverRec) return;
  if (FHoverRec) SetLook(FHoverRec, clBlack, BackColor);
  FHoverRec = hit;
  if (FHoverRec) SetLook(FHoverRec, clHighlightText, MovItemColor);
}

void TVqNewsDrawSearchtbl::MouseLeave() {
  if (FHoverRec) SetLook(FHoverRec, clBlack, BackColor);
  FHoverRec = nullptr;
}

void TVqNewsDrawSearchtbl::MouseUp(int, int) {
  if (FHoverRec) SendMessageToForm(WM_NEWS_SEARCHITEM, 0, reinterpret_cast<intptr_t>(FHoverRec->RelRec));
}

void TVqNewsDrawSearchtbl::ViewResized() {
  const int32_t width = PaintWidth();
  for (auto& item : FItems) item->Width = width;
}

void TVqNewsDrawSearchtbl::Paint(QPainter& painter) {
  BeginPaint(painter, BackColor);
  QFontMetrics metrics(painter.font());
  const QColor line = ToQColor(clBtnFace);
  for (const auto& item : FItems) {
    const QRect cell(item->Left, item->Top, item->Width, item->Height);
    painter.save();
    painter.setClipRect(cell);
    painter.fillRect(cell, ToQColor(item->BrushColor));
    painter.setPen(ToQColor(item->FontColor));
    const int y = item->Top + (item->Height - metrics.height()) / 2;
    painter.drawText(item->Left + 10, y + metrics.ascent(), QString::fromStdString(item->ItemName));
    painter.restore();
    const int bottom = item->Top + item->Height - 1;
    painter.setPen(line);
    painter.drawLine(item->Left + 2, bottom, item->Left + item->Width - 2, bottom);
  }
}
