// One QGuiApplication for the whole test program (fonts and palettes need it).
#pragma once

#include <QGuiApplication>

inline void EnsureGuiApp() {
  static int argc = 1;
  static char name[] = "platform_gfx_tests";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
  (void)app;
}
