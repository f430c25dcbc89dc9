#include "tables/ui/PickListBox.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>
#include <cmath>

#include "tables/ui/HistFileBox.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {

// The day TDateTime counts from.
const QDate kDateBase(1899, 12, 30);

TRect RectOf(const QWidget* w) {
  if (!w) return {};
  const QRect g = w->geometry();
  return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void Place(QWidget* w, const TRect& r) {
  if (w) w->setGeometry(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
}

// Fires `leave` once the focus goes to a widget outside `w` while `w` is shown.
QMetaObject::Connection WatchFocus(QWidget* w, std::function<void()> leave) {
  return QObject::connect(qApp, &QApplication::focusChanged, w, Guarded([w, leave = std::move(leave)](QWidget*, QWidget* now) {
    if (w->isVisible() && now && now != w && !w->isAncestorOf(now)) leave();
  }));
}

// Enter picks the current entry and Esc closes the window, as in a drop-down list.
class TPickKeys : public QObject {
public:
  TPickKeys(QObject* owner, std::function<void()> pick, std::function<void()> close)
      : QObject(owner), FPick(std::move(pick)), FClose(std::move(close)) {}

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      FPick();
      return true;
    }
    if (key == Qt::Key_Escape) {
      FClose();
      return true;
    }
    return false;
  }

private:
  std::function<void()> FPick, FClose;
};

}  // namespace

QPixmap PickButtonGlyph(const std::string& name) {
  QPixmap glyph(9, 9);
  glyph.fill(Qt::transparent);
  QPainter p(&glyph);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  if (name == "DETAILBTN") {
    for (int i = 0; i < 3; ++i) p.drawRect(i * 3, 6, 2, 2);
  } else {
    const QPoint arrow[] = {{1, 3}, {8, 3}, {4, 7}};
    p.drawPolygon(arrow, 3);
  }
  return glyph;
}

// -- The button ---------------------------------------------------------------------------------------

TGridPickButton::TGridPickButton(QWidget* parent) : FButton(new QToolButton(parent)) {
  FButton->hide();
  FButton->setFocusPolicy(Qt::NoFocus);
  FButton->setAutoRaise(false);
  FButton->setCursor(Qt::ArrowCursor);
  FButton->setIconSize({9, 9});
  QObject::connect(FButton, &QToolButton::clicked, FButton, Guarded([this] {
    if (OnClick) OnClick();
  }));
}

TGridPickButton::~TGridPickButton() { delete FButton.data(); }

void TGridPickButton::SetBounds(const TRect& r) { Place(FButton, r); }
QToolButton* TGridPickButton::Button() const { return FButton; }
TRect TGridPickButton::Bounds() const { return RectOf(FButton); }
void TGridPickButton::SetVisible(bool value) {
  if (FButton) FButton->setVisible(value);
}
bool TGridPickButton::Visible() const { return FButton && FButton->isVisible(); }
void TGridPickButton::SetGlyph(const std::string& name) {
  if (FButton) FButton->setIcon(QIcon(PickButtonGlyph(name)));
}

// -- The list -----------------------------------------------------------------------------------------

TGridPickList::TGridPickList(QWidget* parent) : FBox(new THistFileBox(parent)) {
  FBox->hide();
  FBox->setFrameShape(QFrame::Box);
  FBox->setFocusPolicy(Qt::StrongFocus);
  FBox->ViewHintText = false;
  QObject::connect(FBox, &QListWidget::itemClicked, FBox, Guarded([this] {
    if (OnPick) OnPick();
  }));
  FBox->installEventFilter(new TPickKeys(
      FBox, [this] { if (OnPick && ItemIndex() >= 0) OnPick(); }, [this] { if (OnLeave) OnLeave(); }));
  FFocusWatch = WatchFocus(FBox, [this] {
    if (OnLeave) OnLeave();
  });
}

TGridPickList::~TGridPickList() {
  QObject::disconnect(FFocusWatch);
  if (FBox) FBox->hide();
  delete FBox.data();
}

void TGridPickList::SetBounds(const TRect& r) { Place(FBox, r); }
THistFileBox* TGridPickList::Box() const { return FBox; }
TRect TGridPickList::Bounds() const { return RectOf(FBox); }
void TGridPickList::SetVisible(bool value) {
  if (!FBox) return;
  FBox->setVisible(value);
  if (value) FBox->raise();
}
bool TGridPickList::Visible() const { return FBox && FBox->isVisible(); }
void TGridPickList::SetFocus() {
  if (FBox) FBox->setFocus(Qt::PopupFocusReason);
}
void TGridPickList::SetFont(const std::string& name, int size) {
  if (!FBox) return;
  QFont font(QString::fromStdString(name));
  font.setPointSize(size);
  FBox->setFont(font);
}
void TGridPickList::SetItemHeight(int value) {
  if (FBox) FBox->ItemHeight = value;
}
int TGridPickList::ItemHeight() const { return FBox ? FBox->ItemHeight : 0; }
void TGridPickList::SetItems(const std::vector<std::string>& items) {
  if (!FBox) return;
  FBox->Clear();
  for (const std::string& item : items) FBox->AddItemEx(QString::fromStdString(item), nullptr);
}
int TGridPickList::Count() const { return FBox ? FBox->count() : 0; }
std::string TGridPickList::Item(int index) const {
  if (!FBox || index < 0 || index >= FBox->count()) return {};
  return FBox->item(index)->text().toStdString();
}
int TGridPickList::TextWidth(const std::string& text) const {
  return FBox ? FBox->fontMetrics().horizontalAdvance(QString::fromStdString(text)) : 0;
}
int TGridPickList::ItemIndex() const { return FBox ? FBox->currentRow() : -1; }
void TGridPickList::SetItemIndex(int value) {
  if (!FBox) return;
  FBox->setCurrentRow(value);
  if (value < 0) FBox->clearSelection();
}

// -- The calendar -------------------------------------------------------------------------------------

TGridPickCalendar::TGridPickCalendar(QWidget* parent) : FCalendar(new QCalendarWidget(parent)) {
  FCalendar->hide();
  FCalendar->setGridVisible(true);
  FCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  FCalendar->setAutoFillBackground(true);
  QObject::connect(FCalendar, &QCalendarWidget::clicked, FCalendar, Guarded([this] {
    if (OnPick) OnPick();
  }));
  QObject::connect(FCalendar, &QCalendarWidget::activated, FCalendar, Guarded([this] {
    if (OnPick) OnPick();
  }));
  FFocusWatch = WatchFocus(FCalendar, [this] {
    if (OnLeave) OnLeave();
  });
}

TGridPickCalendar::~TGridPickCalendar() {
  QObject::disconnect(FFocusWatch);
  if (FCalendar) FCalendar->hide();
  delete FCalendar.data();
}

void TGridPickCalendar::SetBounds(const TRect& r) { Place(FCalendar, r); }
QCalendarWidget* TGridPickCalendar::Calendar() const { return FCalendar; }
TRect TGridPickCalendar::Bounds() const { return RectOf(FCalendar); }
void TGridPickCalendar::SetVisible(bool value) {
  if (!FCalendar) return;
  FCalendar->setVisible(value);
  if (value) FCalendar->raise();
}
bool TGridPickCalendar::Visible() const { return FCalendar && FCalendar->isVisible(); }
void TGridPickCalendar::SetFocus() {
  if (FCalendar) FCalendar->setFocus(Qt::PopupFocusReason);
}
double TGridPickCalendar::Date() const {
  return FCalendar ? static_cast<double>(kDateBase.daysTo(FCalendar->selectedDate())) : 0.0;
}
void TGridPickCalendar::SetDate(double value) {
  if (FCalendar) FCalendar->setSelectedDate(kDateBase.addDays(static_cast<qint64>(std::floor(value))));
}
TSize TGridPickCalendar::ContentSize() const {
  if (!FCalendar) return {};
  const QSize s = FCalendar->sizeHint();
  return {s.width(), s.height()};
}
