#include "base/ui/controls/ColorButton.h"
#include "base/ui/kit/GuardedSlot.h"

#include <QApplication>
#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>
#include <algorithm>

namespace {

constexpr int kAutoTag = 41;
constexpr int kOtherTag = 42;
constexpr int kUpdateIntervalMs = 250;

QColor GlyphInk() { return QColor(0, 0, 0); }

// The glyphs of the main button, 16 × 16, drawn here rather than loaded from bitmaps.
QPixmap DrawGlyph(TGlyphType type) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(GlyphInk(), 1.2));
  switch (type) {
    case TGlyphType::gtText: {
      QFont font(QStringLiteral("DejaVu Sans"));
      font.setPixelSize(11);
      font.setBold(true);
      p.setFont(font);
      p.drawText(QRect(0, 0, 16, 12), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("A"));
      break;
    }
    case TGlyphType::gtBackGround: {  // a tilted paint bucket
      QPainterPath bucket;
      bucket.moveTo(3, 6);
      bucket.lineTo(8, 1);
      bucket.lineTo(13, 6);
      bucket.lineTo(8, 11);
      bucket.closeSubpath();
      p.drawPath(bucket);
      p.drawLine(QPointF(13, 6), QPointF(14, 10));
      break;
    }
    case TGlyphType::gtLines:  // a framed grid
      p.drawRect(QRectF(2.5, 1.5, 11, 9));
      p.drawLine(QPointF(2.5, 6), QPointF(13.5, 6));
      p.drawLine(QPointF(8, 1.5), QPointF(8, 10.5));
      break;
  }
  return pixmap;
}

QPixmap DrawDropDownArrow() {
  QPixmap pixmap(5, 5);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::NoPen);
  p.setBrush(GlyphInk());
  p.drawPolygon(QPolygon({QPoint(0, 1), QPoint(5, 1), QPoint(2, 4)}));
  return pixmap;
}

}  // namespace

const std::array<TColor, 40> TColorButton::kPalette = {
    RGBColor(0x00, 0x00, 0x00), RGBColor(0x99, 0x33, 0x00), RGBColor(0x33, 0x33, 0x00),
    RGBColor(0x00, 0x33, 0x00), RGBColor(0x00, 0x33, 0x66), RGBColor(0x00, 0x00, 0x80),
    RGBColor(0x33, 0x33, 0x99), RGBColor(0x33, 0x33, 0x33),
    RGBColor(0x80, 0x00, 0x00), RGBColor(0xFF, 0x66, 0x00), RGBColor(0x80, 0x80, 0x00),
    RGBColor(0x00, 0x80, 0x00), RGBColor(0x00, 0x80, 0x80), RGBColor(0x00, 0x00, 0xFF),
    RGBColor(0x66, 0x66, 0x99), RGBColor(0x80, 0x80, 0x80),
    RGBColor(0xFF, 0x00, 0x00), RGBColor(0xFF, 0x99, 0x00), RGBColor(0x99, 0xCC, 0x00),
    RGBColor(0x33, 0x99, 0x66), RGBColor(0x33, 0xCC, 0xCC), RGBColor(0x33, 0x66, 0xFF),
    RGBColor(0x80, 0x00, 0x80), RGBColor(0x99, 0x99, 0x99),
    RGBColor(0xFF, 0x00, 0xFF), RGBColor(0xFF, 0xCC, 0x00), RGBColor(0xFF, 0xFF, 0x00),
    RGBColor(0x00, 0xFF, 0x00), RGBColor(0x00, 0xFF, 0xFF), RGBColor(0x00, 0xCC, 0xFF),
    RGBColor(0x99, 0x33, 0x66), RGBColor(0xC0, 0xC0, 0xC0),
    RGBColor(0xFF, 0x99, 0xCC), RGBColor(0xFF, 0xCC, 0x99), RGBColor(0xFF, 0xFF, 0x99),
    RGBColor(0xCC, 0xFF, 0xCC), RGBColor(0xCC, 0xFF, 0xFF), RGBColor(0x99, 0xCC, 0xFF),
    RGBColor(0xCC, 0x99, 0xFF), RGBColor(0xFF, 0xFF, 0xFF),
};

// -- TSubColorButton -------------------------------------------------------------------------

TSubColorButton::TSubColorButton(QWidget* parent) : QToolButton(parent) {}

void TSubColorButton::SetColor(TColor color) {
  FColor = color;
  update();
}

void TSubColorButton::SetPairedHot(bool hot) {
  if (FPairedHot == hot) return;
  FPairedHot = hot;
  update();
}

void TSubColorButton::enterEvent(QEnterEvent* event) {
  QToolButton::enterEvent(event);
  emit MouseEntered();
}

void TSubColorButton::leaveEvent(QEvent* event) {
  QToolButton::leaveEvent(event);
  emit MouseLeft();
}

// The ordinary face, then the colour mark in the rectangle r (moved in by one pixel at the
// right and bottom when flat or up, at the left and top when pressed and not flat).
void TSubColorButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  if (FPairedHot && isEnabled()) option.state |= QStyle::State_MouseOver | QStyle::State_Raised;
  painter.drawComplexControl(QStyle::CC_ToolButton, option);
  if (!ShowsColor) return;

  const bool flat = autoRaise();
  const bool down = isDown() || isChecked();
  QRect r = rect();  // r.right() + 1 and r.bottom() + 1 are the platform's right and bottom
  int left = r.left(), top = r.top(), right = r.right() + 1, bottom = r.bottom() + 1;
  if (flat || !down) {
    right -= 1;
    bottom -= 1;
  } else {
    left += 1;
    top += 1;
  }
  const int h = bottom - top;
  const QColor disabledLine = ToQColor(clInactiveCaption);
  const QColor face = palette().color(QPalette::Button);
  const QColor fill = ToQColor(FColor, palette().color(QPalette::Base));
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (!icon().isNull()) {
    int x = (width() + 1) / 2 - 8, y = (height() + 1) / 2 + 4;
    if (down) ++x, ++y;
    QColor bar = isEnabled() ? fill : disabledLine;
    painter.setPen(bar);
    painter.setBrush(bar);
    painter.drawRect(x, y, 16 - 1, 4 - 1);
  } else if (!text().isEmpty()) {
    const int inset = h / 7;
    painter.setPen(isEnabled() ? QColor(Qt::gray) : disabledLine);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(left + inset, top + inset, right - left - 2 * inset - 1,
                     bottom - top - 2 * inset - 1);
    const int k = h / 6 + 3;
    painter.setPen(isEnabled() ? QColor(Qt::gray) : disabledLine);
    painter.setBrush(isEnabled() ? fill : face);
    painter.drawRect(QRect(QPoint(left + k + 1, top + k), QPoint(bottom - k + 3 - 1, bottom - k + 2 - 1)));
  } else {
    const int k = h / 6 + 1;
    painter.setPen(isEnabled() ? QColor(Qt::gray) : disabledLine);
    painter.setBrush(isEnabled() ? fill : face);
    painter.drawRect(QRect(QPoint(left + k, top + k), QPoint(right - k + 1 - 1, bottom - k + 1 - 1)));
  }
}

// -- The drop-down window --------------------------------------------------------------------

class TColorDropDown : public QWidget {
public:
  explicit TColorDropDown(TColorButton* owner)
      : QWidget(owner, Qt::Popup), FOwner(owner) {
    setAutoFillBackground(true);
    setMouseTracking(true);
  }
  bool TornOff() const { return FTornOff; }
  QRect DragBar;

  // Back to a drop-down without caption bar.
  void Dock() {
    if (!FTornOff) return;
    FTornOff = false;
    setWindowFlags(Qt::Popup);
  }
  // Becomes a tool window with a caption bar; laid out without the drag bar.
  void TearOff() {
    const QPoint at = pos();
    FTornOff = true;
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    FOwner->LayoutDropDown(false);
    move(at);
    show();
    FOwner->FArrowButton->setChecked(false);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    if (FTornOff || DragBar.isEmpty()) return;
    QPainter painter(this);
    painter.fillRect(DragBar, ToQColor(FOverBar ? clActiveCaption : clInactiveCaption));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (!FTornOff && event->button() == Qt::LeftButton && DragBar.contains(event->pos())) {
      FDragging = true;
      FDragStart = event->globalPosition().toPoint();
      FStartPos = pos();
      return;
    }
    QWidget::mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const bool over = !FTornOff && DragBar.adjusted(-2, -2, 2, 2).contains(event->pos());
    if (over != FOverBar) {
      FOverBar = over;
      update(DragBar);
    }
    if (!FDragging) return;
    const QPoint delta = event->globalPosition().toPoint() - FDragStart;
    if (!FTornOff && delta.manhattanLength() < QApplication::startDragDistance()) return;
    if (!FTornOff) TearOff();
    move(FStartPos + delta);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    FDragging = false;
    QWidget::mouseReleaseEvent(event);
  }
  void leaveEvent(QEvent*) override {
    FOverBar = false;
    update(DragBar);
  }
  void hideEvent(QHideEvent*) override {
    // A tear-off hides the popup on the way to becoming a window: that is no close.
    if (FDragging) return;
    FOwner->DropDownHidden();
  }

private:
  TColorButton* FOwner;
  bool FTornOff = false;
  bool FOverBar = false;
  bool FDragging = false;
  QPoint FDragStart;
  QPoint FStartPos;
};

// -- TColorButton ----------------------------------------------------------------------------

TColorButton::TColorButton(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  FMainButton = new TSubColorButton(this);
  FMainButton->SetColor(clDefault);
  FMainButton->setIcon(GlyphIcon(TGlyphType::gtText));
  FMainButton->setIconSize(QSize(16, 16));
  FMainButton->setAutoRaise(true);
  FArrowButton = new TSubColorButton(this);
  FArrowButton->setCheckable(true);
  FArrowButton->setIcon(QIcon(DrawDropDownArrow()));
  FArrowButton->setIconSize(QSize(5, 5));
  FArrowButton->setAutoRaise(true);
  FArrowButton->setFocusPolicy(Qt::NoFocus);
  connect(FMainButton, &QToolButton::clicked, this, Guarded([this] {
    if (OnClick) OnClick(this);
    emit clicked();
  }));
  // Opens on the press, as a drop-down does; the release then belongs to the drop-down.
  connect(FArrowButton, &QToolButton::pressed, this, Guarded([this] {
    OpenDropDown();
    FArrowButton->setDown(false);
  }));

  // Both halves light up together.
  connect(FMainButton, &TSubColorButton::MouseEntered, this, Guarded([this] { FArrowButton->SetPairedHot(true); }));
  connect(FArrowButton, &TSubColorButton::MouseEntered, this, Guarded([this] { FMainButton->SetPairedHot(true); }));
  connect(FMainButton, &TSubColorButton::MouseLeft, this, Guarded([this] {
    if (!(FDropDown->isVisible() && !FDropDown->TornOff()) && !FArrowButton->isChecked())
      FArrowButton->SetPairedHot(false);
  }));
  connect(FArrowButton, &TSubColorButton::MouseLeft, this, Guarded([this] {
    if (!FArrowButton->isChecked()) FMainButton->SetPairedHot(false);
  }));

  FDropDown = new TColorDropDown(this);
  FDropDown->setWindowTitle(QStringLiteral("Text Color Window"));
  FAutoButton = new TSubColorButton(FDropDown);
  FAutoButton->setText(QStringLiteral("默认颜色"));
  FAutoButton->Tag = kAutoTag;
  FAutoButton->SetColor(clDefault);
  FAutoButton->setCheckable(true);
  FAutoButton->setChecked(true);
  for (int i = 0; i < 40; ++i) {
    auto* swatch = new TSubColorButton(FDropDown);
    swatch->Tag = i;
    swatch->SetColor(kPalette[i]);
    swatch->setCheckable(true);
    FSwatches[i] = swatch;
  }
  FOtherButton = new TSubColorButton(FDropDown);
  FOtherButton->setText(QStringLiteral("其它颜色..."));
  FOtherButton->Tag = kOtherTag;
  FOtherButton->ShowsColor = false;
  for (TSubColorButton* button : FDropDown->findChildren<TSubColorButton*>()) {
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(button, &QToolButton::clicked, this, Guarded([this, button] { ChooseButton(button); }));
  }

  FUpdateTimer = new QTimer(this);
  FUpdateTimer->setInterval(kUpdateIntervalMs);
  connect(FUpdateTimer, &QTimer::timeout, this, Guarded([this] {
    if (OnUpdate) OnUpdate(this);
  }));

  resize(32, 22);
  SetWordStyle(true);
  AdjustSize();
}

TColorButton::~TColorButton() {
  if (FDropDown->isVisible()) FDropDown->hide();
}

QWidget* TColorButton::DropDown() const { return FDropDown; }
QRect TColorButton::DragBarRect() const { return FDropDown->DragBar; }
bool TColorButton::TornOff() const { return FDropDown->TornOff(); }

QIcon TColorButton::GlyphIcon(TGlyphType type) const { return QIcon(DrawGlyph(type)); }

void TColorButton::SetLayoutValue(TLayoutValue index, int value) {
  if (FLayout[index] == value) return;
  FLayout[index] = std::max(value, kWordStyle[index]);
  FWordStyle = false;
  if (FDropDown->isVisible()) LayoutDropDown(!FDropDown->TornOff());
}

void TColorButton::SetWordStyle(bool on) {
  if (FWordStyle == on) return;
  FWordStyle = on;
  if (!on) return;
  SetFlat(true);
  SetDropDownFlat(true);
  FLayout = kWordStyle;
  FDropDownWidth = 9;
  FDropDownMove = true;
  AdjustSize();
  LayoutDropDown(!FDropDown->TornOff());
}

QString TColorButton::CaptionAutoColor() const { return FAutoButton->text(); }
void TColorButton::SetCaptionAutoColor(const QString& caption) { FAutoButton->setText(caption); }
QString TColorButton::CaptionOtherColor() const { return FOtherButton->text(); }
void TColorButton::SetCaptionOtherColor(const QString& caption) { FOtherButton->setText(caption); }
QString TColorButton::DropDownCaption() const { return FDropDown->windowTitle(); }
void TColorButton::SetDropDownCaption(const QString& caption) { FDropDown->setWindowTitle(caption); }

void TColorButton::SetDropDownWidth(int width) {
  FDropDownWidth = width;
  AdjustSize();
}

void TColorButton::SetDropDownMove(bool move) {
  FDropDownMove = move;
  if (FDropDown->TornOff()) FDropDown->hide();
}

void TColorButton::SetDropDownFlat(bool flat) {
  FDropDownFlat = flat;
  for (TSubColorButton* button : FDropDown->findChildren<TSubColorButton*>())
    button->setAutoRaise(flat);
}

void TColorButton::SetFlat(bool flat) {
  FFlat = flat;
  FMainButton->setAutoRaise(flat);
  FArrowButton->setAutoRaise(flat);
}

void TColorButton::SetGlyphType(TGlyphType type) {
  FGlyphType = type;
  FMainButton->setIcon(GlyphIcon(type));
}

void TColorButton::SetSelectedColor(TColor color) {
  if (color == FSelectedColor) return;
  FMainButton->SetColor(color);
  FSelectedColor = color;
  if (FAutoButton->Color() == color) {
    FAutoButton->setChecked(true);
    for (TSubColorButton* swatch : FSwatches) swatch->setChecked(false);
  } else {
    FAutoButton->setChecked(false);
    bool found = false;
    for (TSubColorButton* swatch : FSwatches) {
      if (found) break;
      found = swatch->Color() == color;
      swatch->setChecked(found);
    }
  }
  if (OnColorSelected) OnColorSelected(this, color);
  emit ColorSelected(color);
}

void TColorButton::ChooseButton(TSubColorButton* button) {
  if (!FDropDown->TornOff()) FDropDown->hide();
  if (button == FOtherButton) {
    for (const QString& line : CustomColors) {
      const int eq = line.indexOf(u'=');
      const int slot = eq > 0 ? line.at(eq - 1).toUpper().unicode() - 'A' : -1;
      bool ok = false;
      const TColor value = static_cast<TColor>(line.mid(eq + 1).toUInt(&ok, 16));
      if (ok && slot >= 0 && slot < QColorDialog::customCount())
        QColorDialog::setCustomColor(slot, ToQColor(value));
    }
    QColorDialog dialog(ToQColor(FSelectedColor, Qt::black), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() == QDialog::Accepted) SetSelectedColor(FromQColor(dialog.selectedColor()));
    return;
  }
  button->setChecked(true);
  SetSelectedColor(button == FAutoButton ? clDefault : button->Color());
}

QSize TColorButton::DropDownClientSize(bool withDragBar) const {
  const int width = 2 * HoriMargin() + 8 * ColorSize() + 7 * ColorSpace();
  int height = TopMargin() + BottomMargin() + DragBarHeight() + DragBarSpace() + ColorSpaceTop() +
               ColorSpaceBottom() + 5 * ColorSize() + 4 * ColorSpace() + 2 * ButtonHeight();
  if (!withDragBar) height -= DragBarHeight();
  return {width, height};
}

void TColorButton::LayoutDropDown(bool withDragBar) {
  const QSize client = DropDownClientSize(withDragBar);
  FDropDown->setFixedSize(client);
  const int half = (HoriMargin() + 1) / 2;
  FDropDown->DragBar = withDragBar ? QRect(QPoint(half, TopMargin()),
                                           QPoint(client.width() - half - 1,
                                                  TopMargin() + DragBarHeight() - 1))
                                   : QRect();
  const int autoTop = TopMargin() + DragBarHeight() + DragBarSpace() - (withDragBar ? 0 : DragBarHeight());
  FAutoButton->setGeometry(HoriMargin(), autoTop, client.width() - 2 * HoriMargin(), ButtonHeight());
  const int autoBottom = autoTop + ButtonHeight();
  for (int i = 0; i < 40; ++i)
    FSwatches[i]->setGeometry((i % 8) * (ColorSize() + ColorSpace()) + HoriMargin(),
                              autoBottom + ColorSpaceTop() + (i / 8) * (ColorSpace() + ColorSize()),
                              ColorSize(), ColorSize());
  FOtherButton->setGeometry(HoriMargin(), FSwatches[39]->y() + ColorSize() + ColorSpaceBottom(),
                            FAutoButton->width(), ButtonHeight());
  FDropDown->update();
}

QPoint TColorButton::DropDownPosition(const QRect& controlOnScreen, const QSize& dropDownSize,
                                      const QRect& screen) {
  int left = controlOnScreen.left();
  if (left + dropDownSize.width() > screen.right() + 1)
    left = screen.right() + 1 - dropDownSize.width();
  int top = controlOnScreen.bottom() + 1;
  if (top + dropDownSize.height() > screen.bottom() + 1)
    top = controlOnScreen.top() - dropDownSize.height();
  return {left, top};
}

void TColorButton::OpenDropDown() {
  FDropDown->hide();
  FDropDown->Dock();
  FDropDown->setFont(font());
  LayoutDropDown(FDropDownMove);
  FArrowButton->setChecked(true);
  const QRect control(mapToGlobal(FMainButton->pos()), size());
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  FDropDown->move(DropDownPosition(control, FDropDown->size(), screen->geometry()));
  FDropDown->show();
}

void TColorButton::DropDownHidden() {
  FArrowButton->setChecked(false);
  FArrowButton->SetPairedHot(false);
  FMainButton->SetPairedHot(false);
}

void TColorButton::AdjustSize() {
  FDropDownWidth = std::max(FDropDownWidth, 9);
  setMinimumSize(FDropDownWidth + 23, 22);
  if (width() < FDropDownWidth + 23 || height() < 22)
    resize(std::max(width(), FDropDownWidth + 23), std::max(height(), 22));
  FMainButton->setGeometry(0, 0, width() - FDropDownWidth, height());
  FArrowButton->setGeometry(FMainButton->width(), 0, FDropDownWidth, height());
}

void TColorButton::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AdjustSize();
}

void TColorButton::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) FDropDown->setFont(font());
  if (event->type() == QEvent::EnabledChange) FDropDown->setEnabled(isEnabled());
}

void TColorButton::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FUpdateTimer->start();
}

void TColorButton::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  FUpdateTimer->stop();
}
