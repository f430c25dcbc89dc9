/*
 * Hands each thread one reused canvas over a one-pixel image, selecting the given font on every
 * call.
 */
#include "platform/gfx/MeasureCanvas.h"

#include <QGuiApplication>
#include <QImage>
#include <memory>

namespace {

// Canvas is declared after Image so that it is destroyed first, while its image still exists.
struct TThreadCanvas {
  QImage Image;
  std::unique_ptr<TCanvas> Canvas;
};

}  // namespace

TCanvas* MeasureCanvas(const TFont& font) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  static thread_local TThreadCanvas own;
  if (!own.Canvas) {
    own.Image = QImage(1, 1, QImage::Format_RGB32);
    own.Canvas = std::make_unique<TCanvas>(own.Image);
  }
  own.Canvas->SetFont(font);
  return own.Canvas.get();
}
