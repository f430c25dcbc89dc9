/*
 * Connects a designer table to Qt. The constructor stacks a canvas and a device on an in-memory
 * image, gives the device to the table and lets it draw there; painting then copies the image and
 * adds the column highlight and the outline on top. Mouse events and the Enter key of the editor
 * go to the table, which holds this view as its paint box for cursor, rubber band, outline and
 * editor requests.
 */
#include "print/ui/DrawTableView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include "platform/gfx/Canvas.h"
#include "print/devices/PrintDevice.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {

constexpr int kEnterKey = 13;

// QRect counts its bottom right corner as inside, so 10 to 20 becomes 11 pixels wide. normalized()
// swaps corners given in reverse.
QRect ToQRect(const TRect& r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)).normalized(); }
// Both directions must lack extent, so a rectangle of zero width but real height is still shown.
bool IsEmpty(const TRect& r) { return r.Right <= r.Left && r.Bottom <= r.Top; }

TDesignButton ButtonOf(Qt::MouseButton b) {
  // Buttons other than right and middle count as left.
  return b == Qt::RightButton ? dbRight : b == Qt::MiddleButton ? dbMiddle : dbLeft;
}

// buttons() holds what is still pressed, so dsLeft is absent when the left button's own release is
// reported.
uint32_t ShiftOf(const QMouseEvent& e) {
  uint32_t s = 0;
  if (e.modifiers() & Qt::ShiftModifier) s |= dsShift;
  if (e.modifiers() & Qt::ControlModifier) s |= dsCtrl;
  if (e.buttons() & Qt::LeftButton) s |= dsLeft;
  return s;
}

}  // namespace

TDrawTableView::TDrawTableView(TDrawTable& table, int width, int height, QWidget* parent)
    : QWidget(parent),
      FTable(table),
      FImage(width, height, QImage::Format_RGB32),
      FEditor(new QLineEdit(this)),
      FBand(new QRubberBand(QRubberBand::Rectangle, this)) {
  FImage.fill(Qt::white);
  // The canvas draws on FImage and the device on the canvas. The members are declared in that
  // order, so they are torn down in reverse.
  FCanvas = std::make_unique<TCanvas>(FImage);
  FDevice = ComPtr<TCanvasDevice>(new TCanvasDevice(FCanvas.get(), width, height));
  setFixedSize(width, height);
  // Without tracking, Qt reports moves only while a button is down, and the table would not hear
  // of plain hovering.
  setMouseTracking(true);
  FEditor->hide();
  FEditor->installEventFilter(this);
  FBand->hide();
  // Height comes before width here, unlike in the device constructor.
  FTable.SetCanvas(FDevice.Get(), height, width);
  FTable.SetPaintbox(this);
  FTable.Draw();
}

TDrawTableView::~TDrawTableView() {
  // Another view may have become the paint box since; its registration must stay.
  if (FTable.Paintbox() == this) FTable.SetPaintbox(nullptr);
}

IPrintDevice& TDrawTableView::Device() { return *FDevice.Get(); }

void TDrawTableView::SetCursor(TDesignCursor cursor) {
  // The enum value is the index, so the shapes must keep the order of TDesignCursor.
  static constexpr Qt::CursorShape kShapes[] = {Qt::ArrowCursor,  Qt::CrossCursor,   Qt::SizeHorCursor,
                                                Qt::SizeVerCursor, Qt::SizeFDiagCursor, Qt::SizeAllCursor};
  setCursor(kShapes[cursor]);
}

void TDrawTableView::SetRubberBand(const TRect& rect) {
  if (IsEmpty(rect)) {
    FBand->hide();
    return;
  }
  FBand->setGeometry(ToQRect(rect));
  FBand->show();
}

void TDrawTableView::SetOutline(const TRect& rect) {
  // A null rectangle is what paintEvent takes to mean that there is no outline.
  FOutline = IsEmpty(rect) ? QRect() : ToQRect(rect);
  update();
}

void TDrawTableView::ShowEditor(const TRect& rect, std::string_view fontName, TFontStyles style, int32_t size,
                                std::string_view text) {
  QFont font(QString::fromUtf8(fontName.data(), static_cast<int>(fontName.size())));
  // Qt accepts only positive point sizes; otherwise the default size stays.
  if (size > 0) font.setPointSize(size);
  font.setBold(style & fsBold);
  font.setItalic(style & fsItalic);
  FEditor->setFont(font);
  FEditor->setGeometry(ToQRect(rect));
  FEditor->setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
  FEditor->show();
  FEditor->setFocus();
  FEditor->selectAll();
}

void TDrawTableView::HideEditor() { FEditor->hide(); }

std::string TDrawTableView::EditorText() { return FEditor->text().toStdString(); }

// grab() runs paintEvent and also renders visible children, such as the open editor.
QImage TDrawTableView::Snapshot() { return grab().toImage(); }

void TDrawTableView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The image goes first. Highlight and outline are never drawn into it, so changing them takes a
  // repaint, not a new table drawing.
  p.drawImage(0, 0, FImage);
  // The highlighted column, from below the head to the page end.
  if (const TDataField* f = FTable.CurField) {
    const int titleHi = FTable.TitleHi();
    const int x = FTable.PageLeft() + f->Left + 1, y = FTable.PageTop() + titleHi + 1;
    p.setPen(QPen(Qt::darkBlue, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // With page left 0, Left 100 and Width 60, the corners lie at x 101 and 159; the pen falls one
    // pixel past the right one, at 160.
    p.drawRect(QRect(QPoint(x, y), QPoint(x + f->Width - 2, y + FTable.PageHeight() - titleHi - 2)));
  }
  if (!FOutline.isNull()) {
    QPen pen(Qt::black, 1, Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // drawRect strokes one pixel beyond the right and bottom, so shrinking by one keeps the line
    // within FOutline.
    p.drawRect(FOutline.adjusted(0, 0, -1, -1));
  }
}

void TDrawTableView::mousePressEvent(QMouseEvent* e) {
  GuardedCall([&] {
    const QPoint pt = e->position().toPoint();
    FTable.onMouseDown(ButtonOf(e->button()), ShiftOf(*e), pt.x(), pt.y());
  });
}

void TDrawTableView::mouseMoveEvent(QMouseEvent* e) {
  GuardedCall([&] {
    const QPoint pt = e->position().toPoint();
    FTable.onMouseMove(ShiftOf(*e), pt.x(), pt.y());
  });
}

void TDrawTableView::mouseReleaseEvent(QMouseEvent* e) {
  GuardedCall([&] {
    const QPoint pt = e->position().toPoint();
    FTable.onMouseUp(ButtonOf(e->button()), ShiftOf(*e), pt.x(), pt.y());
  });
}

void TDrawTableView::mouseDoubleClickEvent(QMouseEvent*) { FTable.onDblClick(); }

bool TDrawTableView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FEditor && event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) FTable.onKeyUp(kEnterKey);
  } else if (watched == FEditor && event->type() == QEvent::MouseMove) {
    setCursor(FEditor->cursor());
  }
  // The base filter returns false, so the editor still handles the events watched here.
  return QWidget::eventFilter(watched, event);
}
