// The design surface widget: the paint box of a designer window over a TDrawTable. It draws the
// table into an image through a canvas device, shows it with the outlines of cells being moved
// or sized and the rubber band of a new cell on top, forwards mouse and key events to the
// table, and hosts the in-place editor.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "print/tables/DrawTable.h"

class QLineEdit;
class QRubberBand;
class TCanvas;
class TCanvasDevice;

class TDrawTableView : public QWidget, public IDesignPaintBox {
  Q_OBJECT
public:
  // A view of `width` x `height` pixels bound to `table` (not owned): the table is laid out on
  // the view's device with a page of that size and drawn.
  TDrawTableView(TDrawTable& table, int width, int height, QWidget* parent = nullptr);
  ~TDrawTableView() override;

  int32_t Width() override { return FImage.width(); }
  int32_t Height() override { return FImage.height(); }
  IPrintDevice& Device() override;
  void Invalidate() override { update(); }
  void SetCursor(TDesignCursor cursor) override;
  void SetRubberBand(const TRect& rect) override;
  void SetOutline(const TRect& rect) override;
  void ShowEditor(const TRect& rect, std::string_view fontName, TFontStyles style, int32_t size,
                  std::string_view text) override;
  void HideEditor() override;
  std::string EditorText() override;

  QLineEdit* Editor() const noexcept { return FEditor; }
  // The surface as shown, outlines included.
  QImage Snapshot();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TDrawTable& FTable;
  QImage FImage;
  std::unique_ptr<TCanvas> FCanvas;
  ComPtr<TCanvasDevice> FDevice;
  QLineEdit* FEditor;
  QRubberBand* FBand;
  QRect FOutline;
};
