/*
 * Draws a list of files in which a row can show an image, a caption, whole or split into columns,
 * and a hint with file data from its record. The delegate passes each row back to DrawItem. Every
 * paint measures first: GetBoxWidth rebuilds FColWidths, which DrawColumns then reads, and a
 * queued SetBoxWidth fits the widget to the result. Mouse events keep FMousePos and FHotIndex,
 * which decide the cursor and the highlighted row. CaptionLeft must agree with the offsets used in
 * DrawItem, or hit tests miss the text.
 */
#include "tables/ui/HistFileBox.h"
#include "base/ui/kit/CjkFonts.h"
#include "base/ui/kit/GuardedSlot.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Holds the address of a row's record, apart from the caption that Qt keeps under its own role.
constexpr int kRecordRole = Qt::UserRole + 1;

// Hands the drawing of every item to the list.
class THistFileDelegate : public QStyledItemDelegate {
public:
  explicit THistFileDelegate(THistFileBox* box) : QStyledItemDelegate(box), FBox(box) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    // A row both selected and under the mouse is drawn as selected, so hot is false for it.
    const bool hot = !selected && index.row() == FBox->HotIndex();
    FBox->DrawItem(*painter, index.row(), option.rect, selected || hot, hot);
    if (option.state & QStyle::State_HasFocus) {
      QPen pen(Qt::black, 1, Qt::DotLine);
      painter->setPen(pen);
      painter->setBrush(Qt::NoBrush);
      // A one pixel outline covers one pixel more than the rectangle's width and height, so it is
      // shrunk to stay inside the row.
      painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), FBox->ItemHeight};
  }

private:
  THistFileBox* FBox;
};

int TextHeight(const QFontMetrics& metrics) { return metrics.height(); }

// y is the top of the text, not its baseline. The rectangle is as wide as the text plus one spare
// pixel.
void TextOut(QPainter& painter, int x, int y, const QString& text) {
  const QFontMetrics metrics(painter.font());
  painter.drawText(QRect(x, y, metrics.horizontalAdvance(text) + 1, metrics.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

}  // namespace

THistFileBox::THistFileBox(QWidget* parent) : QListWidget(parent) {
  setFont(DialogFont());
  setItemDelegate(new THistFileDelegate(this));
  // Without tracking, moves arrive only while a button is down and the hot row wouldn't follow the
  // mouse.
  setMouseTracking(true);
  // Qt may measure one row and use its size for all, which fits since sizeHint gives each row the
  // same ItemHeight.
  setUniformItemSizes(true);
}

THistFileBox::~THistFileBox() = default;

void THistFileBox::AddItemEx(const QString& caption, TFileItem item) {
  auto* row = new QListWidgetItem(caption);
  // A null item gives a row with a caption only; Record then returns null for it and drawing
  // leaves out the hint and file data.
  if (item) {
    FRecords.emplace_back(item);
    row->setData(kRecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
  }
  addItem(row);
}

void THistFileBox::Clear() {
  // The rows go before the records, so no row is left holding the address of a dropped one.
  clear();
  FRecords.clear();
  FHotIndex = -1;
}

// Null both for an index outside the list and for a row without a record; callers don't tell the
// two apart.
TFileItem THistFileBox::Record(int index) const {
  const QListWidgetItem* row = item(index);
  if (!row) return nullptr;
  return reinterpret_cast<TFileItem>(row->data(kRecordRole).value<quintptr>());
}

QStringList THistFileBox::SplitCaption(const QString& caption) const {
  if (SplitColWord.isEmpty()) return {caption};
  // With "|" as separator, "a|b" becomes "a|b|" and splits into a, b and an empty end, which is
  // removed. An empty caption gives one empty piece, so there is always at least one.
  QStringList pieces = (caption + SplitColWord).split(SplitColWord);
  pieces.removeLast();  // the text after the appended separator
  return pieces;
}

int THistFileBox::GetBoxWidth() {
  const QFontMetrics metrics(font());
  int result = 0;
  // Each column is as wide as its widest piece plus 6. Rows with pieces of 40 and 30, then 50 and
  // 10, give columns of 56 and 36 and a result of 92. Rows may have different numbers of pieces.
  if (SplitCol) {
    FColWidths.clear();
    for (int i = 0; i < count(); ++i) {
      const QStringList pieces = SplitCaption(item(i)->text());
      for (int j = 0; j < pieces.size(); ++j) {
        const int w = metrics.horizontalAdvance(pieces[j]) + 6;
        if (j < static_cast<int>(FColWidths.size())) FColWidths[j] = std::max(FColWidths[j], w);
        else FColWidths.push_back(w);
      }
    }
    for (int w : FColWidths) result += w;
  } else {
    for (int i = 0; i < count(); ++i)
      result = std::max(result, metrics.horizontalAdvance(item(i)->text()));
  }
  return result > 0 ? result : width();
}

void THistFileBox::SetBoxWidth(int wid) {
  // A paint queues this call for split columns too, but only AutoWidth lets the width change.
  if (!AutoWidth) return;
  int w = wid + style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, this) +
          style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  // The upper limit is applied last and so wins over the lower one. A maximum of 0 or Qt's default
  // counts as no limit.
  w = std::max(w, minimumWidth());
  if (maximumWidth() != 0 && maximumWidth() < QWIDGETSIZE_MAX) w = std::min(w, maximumWidth());
  // Resizing leads to another paint and so to another call; stopping at an equal width ends that
  // cycle.
  if (w != width()) resize(w, height());
}

int THistFileBox::CaptionLeft(const QRect& rect) const {
  int x = rect.left() + 4;
  // The first image's width counts for every row: with 16 pixels the caption starts at 4 + 16 + 6
  // = 26.
  if (!ImageList.empty()) x += ImageList.front().width() + 6;
  return x;
}

int THistFileBox::CaptionTop(int index, const QRect& rect) const {
  const int textHeight = TextHeight(QFontMetrics(font()));
  // Above a hint, the caption ends two pixels over the middle. In a row of 40 with text of 14 it
  // starts at 4; without a hint it is centred and starts at 13.
  if (Record(index) && ViewHintText) return rect.top() + rect.height() / 2 - textHeight - 2;
  return rect.top() + (rect.height() - textHeight) / 2;
}

QFont THistFileBox::HintFont() const {
  QFont hint = font();
  hint.setBold(false);
  hint.setPointSize(HintTextSize);
  return hint;
}

void THistFileBox::DrawItemBack(QPainter& painter, const QRect& rect, bool hot) {
  // Fills the whole row first, because the gradient is clipped to the rounded shape and would
  // leave old pixels in the corners.
  painter.fillRect(rect, palette().color(QPalette::Base));
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(rect), FCornerSize / 2.0, FCornerSize / 2.0);
  QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
  gradient.setColorAt(0, ToQColor(hot ? FHotStartColor : FSelectStartColor));
  gradient.setColorAt(1, ToQColor(hot ? FHotEndColor : FSelectEndColor));
  painter.save();
  painter.setClipPath(rounded);
  painter.fillRect(rect, gradient);
  // Drops the clip, so the border isn't cut by it.
  painter.restore();
  painter.setPen(ToQColor(hot ? FHotBorderColor : FSelectBorderColor));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(rect).adjusted(0, 0, -1, -1), FCornerSize / 2.0, FCornerSize / 2.0);
}

void THistFileBox::DrawItem(QPainter& painter, int index, const QRect& rect, bool hotOrSelected,
                            bool hot) {
  if (index < 0 || index >= count()) return;
  // Has to be set before DrawItemBack, which halves it for the radius: 1.5 for a height of 25, 2.5
  // from 26 on.
  FCornerSize = ItemHeight < 26 ? 3 : 5;
  painter.save();
  const TFileItem record = Record(index);
  const QString caption = item(index)->text();
  if (hotOrSelected) {
    DrawItemBack(painter, rect, hot);
  } else {
    painter.fillRect(rect, palette().color(QPalette::Base));
    if (FUseSplitLine) {
      painter.setPen(ToQColor(FSplitColor));
      painter.drawLine(rect.left(), rect.bottom(), rect.right() - 1, rect.bottom());
    }
  }
  int x = rect.left() + 4;
  if (!ImageList.empty()) {
    // A row without a record takes the first image. An index outside the list draws none, but x
    // still moves on, so captions stay aligned.
    const int image = record ? record->ImageIndex : 0;
    if (image >= 0 && image < static_cast<int>(ImageList.size())) {
      const QPixmap& pixmap = ImageList[image];
      painter.drawPixmap(x, rect.top() + (rect.height() - pixmap.height()) / 2, pixmap);
    }
    x += ImageList.front().width() + 6;
  }
  QFont captionFont = font();
  if (hotOrSelected && UseHotCaption) captionFont.setUnderline(true);
  painter.setFont(captionFont);
  painter.setPen(palette().color(QPalette::Text));
  if (SplitCol) DrawColumns(painter, caption, QRect(QPoint(x, rect.top()), rect.bottomRight()));
  else TextOut(painter, x, CaptionTop(index, rect), caption);
  if (record && ViewHintText) {
    const int half = rect.height() / 2;
    painter.setFont(HintFont());
    painter.setPen(ToQColor(HintTextColor));
    const QRect hintRect(QPoint(x, rect.top() + half), rect.bottomRight());
    const QString hint = QString::fromStdString(record->HintText);
    const QFontMetrics metrics(painter.font());
    // The hint has the lower half of the row. If it fits there when wrapped it is drawn in full,
    // otherwise as one line cut with an ellipsis. In a row of 40, two lines of 14 need 28 and
    // exceed the 20 available.
    if (metrics.boundingRect(hintRect, Qt::TextWordWrap, hint).height() <= hintRect.height())
      painter.drawText(hintRect, Qt::TextWordWrap, hint);
    else
      painter.drawText(hintRect, Qt::TextSingleLine,
                       metrics.elidedText(hint, Qt::ElideRight, hintRect.width()));
    // Drawn with the hint font still set, and only for rows that show a hint.
    if (DrawExtText) DrawFileData(painter, *record, rect);
  }
  painter.restore();
}

// Each piece at the start of its column; a piece without a column width keeps the last end.
void THistFileBox::DrawColumns(QPainter& painter, const QString& caption, const QRect& rect) {
  int a = rect.left(), b = rect.right() + 1;
  const int y = rect.top() + (rect.height() - TextHeight(QFontMetrics(painter.font()))) / 2;
  const QStringList pieces = SplitCaption(caption);
  for (int j = 0; j < pieces.size(); ++j) {
    // a is the start of a column and b its end. From a left edge of 26 with widths 56 and 36, the
    // first piece starts at 26 and ends at 82, its line is at 80, and the next piece starts at 84.
    if (j < static_cast<int>(FColWidths.size())) b = a + FColWidths[j];
    TextOut(painter, a, y, pieces[j]);
    if (UseVSplitLine) {
      painter.save();
      painter.setPen(ToQColor(FSplitColor));
      painter.drawLine(b - 2, rect.top(), b - 2, rect.bottom() + 1);
      painter.restore();
    }
    a = b + 2;
  }
}

void THistFileBox::DrawFileData(QPainter& painter, const PFileItem& item, const QRect& rect) {
  // Both values are needed; if either is empty, neither line is drawn.
  if (item.ModifyTime.empty() || item.FileSize.empty()) return;
  const QFontMetrics metrics(painter.font());
  const QString dateLabel = QStringLiteral("修改日期：");
  const int h = TextHeight(metrics), w = metrics.horizontalAdvance(dateLabel);
  // The block starts 240 pixels from the right edge, whatever the caption's length. The two lines
  // sit just above and below the middle, and both values start after the width of the date label.
  const int half = rect.height() / 2, x = rect.right() + 1 - 240;
  painter.setPen(ToQColor(HintTextColor));
  TextOut(painter, x, rect.top() + half - h - 2, dateLabel);
  TextOut(painter, x, rect.top() + half, QStringLiteral("文件大小："));
  painter.setPen(Qt::black);
  TextOut(painter, x + w, rect.top() + half - h - 2, QString::fromStdString(item.ModifyTime));
  TextOut(painter, x + w, rect.top() + half, QString::fromStdString(item.FileSize));
}

bool THistFileBox::MousePositionCaption() const {
  // Works from FMousePos, so mouseMoveEvent has to store the position before asking.
  const QModelIndex index = indexAt(FMousePos);
  if (!index.isValid()) return false;
  const QRect rect = visualRect(index);
  const int left = CaptionLeft(rect);
  const int textWidth = QFontMetrics(font()).horizontalAdvance(item(index.row())->text());
  const int top = CaptionTop(index.row(), rect);
  const bool aboveHint = Record(index.row()) && ViewHintText;
  const int bottom = aboveHint ? top + rect.height() / 2 : rect.bottom() + 1;
  return FMousePos.x() >= left && FMousePos.x() < left + textWidth && FMousePos.y() >= top &&
         FMousePos.y() < bottom;
}

void THistFileBox::SetHot(int index) {
  if (index == FHotIndex) return;
  const int old = FHotIndex;
  // Stored before the repaint, which runs at once and has the delegate read HotIndex.
  FHotIndex = index;
  // The selected item keeps its look; the others are drawn again at once.
  for (int row : {old, index})
    if (row >= 0 && row != currentRow())
      viewport()->repaint(visualRect(model()->index(row, 0)));
}

void THistFileBox::mouseMoveEvent(QMouseEvent* event) {
  GuardedCall([&] {
    QListWidget::mouseMoveEvent(event);
    FMousePos = event->position().toPoint();
    const QModelIndex index = indexAt(FMousePos);
    if (UseHotCursor || UseHotCaption) {
      // With UseHotCursor the hand shows over the whole row; with UseHotCaption alone, only over
      // the caption's text.
      const bool hand = index.isValid() && (UseHotCursor || MousePositionCaption());
      viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    SetHot(index.isValid() ? index.row() : -1);
  });
}

void THistFileBox::leaveEvent(QEvent* event) {
  QListWidget::leaveEvent(event);
  // A point outside every row, so a later hit test doesn't use the last position inside.
  FMousePos = QPoint(-1, -1);
  SetHot(-1);
}

void THistFileBox::resizeEvent(QResizeEvent* event) {
  QListWidget::resizeEvent(event);
  // The file data is placed from the right edge, so a new width moves it in every row and a
  // partial redraw would leave traces.
  viewport()->update();
}

// Measures (rebuilding the column widths), paints, then fits the width to the content. An
// empty list keeps its width, so repeated paints never widen it.
void THistFileBox::paintEvent(QPaintEvent* event) {
  const int content = GetBoxWidth();
  QListWidget::paintEvent(event);
  // Queued, because resizing must not happen in the middle of a paint. With this as the context,
  // Qt drops the call if the list is destroyed first.
  if ((SplitCol || AutoWidth) && count() > 0)
    QMetaObject::invokeMethod(this, [this, content] { SetBoxWidth(content); }, Qt::QueuedConnection);
}
