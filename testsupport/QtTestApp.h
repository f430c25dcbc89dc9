// The QApplication of GUI tests (they run with QT_QPA_PLATFORM=offscreen): made at the first
// call, kept for the whole test program, with the CJK font aliases registered. Tests of
// widgets call EnsureQtApp() first (a fixture's SetUp, or the test's first line).
#pragma once

#include <QApplication>
#include <QImage>
#include <QString>
#include <QWidget>

#include "base/ui/CjkFonts.h"

inline QApplication& EnsureQtApp() {
  static int argc = 1;
  static char name[] = "lumtrex-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* created = new QApplication(argc, argv);
    InstallCjkFontAliases();
    return created;
  }();
  return *app;
}

// Renders `widget` (shown or not) into a PNG at `path` for a look with an image viewer;
// returns whether the file was written.
inline bool RenderToPng(QWidget& widget, const QString& path) {
  QImage image(widget.size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  widget.render(&image);
  return image.save(path, "PNG");
}
