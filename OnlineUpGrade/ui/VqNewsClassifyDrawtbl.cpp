#include "OnlineUpGrade/ui/VqNewsClassifyDrawtbl.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "OnlineUpGrade/VqNewsMerge.h"
#include "OnlineUpGrade/ui/VqNewsPanel.h"

namespace {
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }
}  // namespace

TVqNewsClassifyDrawtbl::TVqNewsClassifyDrawtbl(QWidget* parent) : QWidget(parent) {
  setObjectName("VqNewsClassifyDrawtbl");
  setMouseTracking(true);
  setContentsMargins(0, 0, 10, 10);
  QFont f(QStringLiteral("Microsoft YaHei"));
  f.setPointSize(12);
  setFont(f);
}

std::string TVqNewsClassifyDrawtbl::TableTypeName() { return "新闻分类"; }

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
  FHover = -1;
  FCurrent = -1;
  FItems = BuildNewsClassifyItems(FVqNewsClassifys, ItemHeight, contentsRect().width());
  update();
}

QPixmap TVqNewsClassifyDrawtbl::Picture(const TNewsClassifyDrawRec& item) const {
  QPixmap picture;
  const TVqNewsClassifyrec* c = item.RelVqNewsClassifyrec;
  // Bad bytes only lose the picture.
  if (c && !c->PictureStr.empty())
    picture.loadFromData(reinterpret_cast<const uchar*>(c->PictureStr.data()),
                         static_cast<uint>(c->PictureStr.size()), "PNG");
  return picture;
}

int TVqNewsClassifyDrawtbl::IndexOfClassify(int32_t id) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].RelVqNewsClassifyrec && FItems[i].RelVqNewsClassifyrec->ClassifyID == id)
      return static_cast<int>(i);
  return -1;
}

void TVqNewsClassifyDrawtbl::Select(int index) {
  FCurrent = index;
  update();
  emit ClassifySelected(index >= 0 ? FItems[static_cast<size_t>(index)].RelVqNewsClassifyrec : nullptr);
}

void TVqNewsClassifyDrawtbl::InitCurRec() { Select(FItems.empty() ? -1 : 0); }

void TVqNewsClassifyDrawtbl::ReLocateCurClassifyID() {
  int index = IndexOfClassify(FCurClassifyID);
  if (index >= 0) Select(index);
  else InitCurRec();
}

void TVqNewsClassifyDrawtbl::SetCurClassifyID(int32_t id) {
  if (id == FCurClassifyID) return;
  FCurClassifyID = id;
  Select(IndexOfClassify(id));
}

void TVqNewsClassifyDrawtbl::AppendLastVqNews(const TVqNewsList& news) {
  for (int32_t i = 0; i < FVqNewsClassifys.Count(); ++i)
    if (TVqNewsClassifyrec* c = FVqNewsClassifys.Item(i)) AppendLastVqNewsToClassify(*c, news);
  if (news.Count() == 0) return;
  FormVqNewsClassifyDrawRecs();
  Select(IndexOfClassify(FCurClassifyID));
}

void TVqNewsClassifyDrawtbl::ClassifyNewsRead(TVqNewsClassifyrec* classify) {
  if (!classify) return;
  classify->LastNewsNums -= 1;
  for (TNewsClassifyDrawRec& item : FItems)
    if (item.RelVqNewsClassifyrec == classify) {
      item.LastNewsNums = classify->LastNewsNums;
      update(QRect(item.Left, item.Top, item.Width, item.Height));
    }
}

int TVqNewsClassifyDrawtbl::HitItem(QPoint p) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].CellRect().Contains(p.x(), p.y())) return static_cast<int>(i);
  return -1;
}

void TVqNewsClassifyDrawtbl::mouseMoveEvent(QMouseEvent* event) {
  int hit = HitItem(event->position().toPoint());
  if (hit != FHover) {
    FHover = hit;
    update();
  }
}

void TVqNewsClassifyDrawtbl::leaveEvent(QEvent*) {
  if (FHover >= 0) {
    FHover = -1;
    update();
  }
}

void TVqNewsClassifyDrawtbl::mouseReleaseEvent(QMouseEvent* event) {
  int hit = HitItem(event->position().toPoint());
  if (hit < 0 || hit != FHover || hit == FCurrent) return;
  FCurClassifyID = FItems[static_cast<size_t>(hit)].RelVqNewsClassifyrec->ClassifyID;
  Select(hit);
}

void TVqNewsClassifyDrawtbl::resizeEvent(QResizeEvent*) {
  int width = contentsRect().width();
  for (TNewsClassifyDrawRec& item : FItems) item.Width = width;
}

void TVqNewsClassifyDrawtbl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), BackColor);
  QFontMetrics metrics(font());
  for (size_t i = 0; i < FItems.size(); ++i) {
    const TNewsClassifyDrawRec& item = FItems[i];
    bool current = static_cast<int>(i) == FCurrent;
    QColor back = current ? SelItemColor : static_cast<int>(i) == FHover ? MovItemColor : BackColor;
    painter.fillRect(QRect(item.Left, item.Top, item.Width, item.Height), back);
    QPixmap picture = Picture(item);
    QString text = Q(item.Text);
    TNewsClassifyItemPlaces at = NewsClassifyItemPlaces(item, picture.width(), picture.height(),
                                                        metrics.horizontalAdvance(text), metrics.height());
    if (picture.height() > 0) painter.drawPixmap(at.PictureX, at.PictureY, picture);
    painter.setPen(current ? palette().color(QPalette::HighlightedText) : QColor(Qt::black));
    painter.drawText(at.TextX, at.TextY + metrics.ascent(), text);
    std::string badge = NewsBadgeName(item.LastNewsNums);
    if (!badge.empty()) painter.drawPixmap(at.BadgeX, at.BadgeY, VqNewsPicture(badge));
  }
}
