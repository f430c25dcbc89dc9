// The QApplication of GUI tests (they run with QT_QPA_PLATFORM=offscreen): made at the first
// call (the program's own kind, whose dispatch reports an exception escaping a handler in the
// error box), kept for the whole test program, with the CJK font aliases registered. Tests of
// widgets call EnsureQtApp() first (a fixture's SetUp, or the test's first line).
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <QString>
#include <QWidget>

#include "base/ui/AppLocale.h"
#include "base/ui/kit/CjkFonts.h"
#include "base/ui/SafeApplication.h"
#include "testsupport/HungLimit.h"
#include "testsupport/PngPath.h"

inline QApplication& EnsureQtApp() {
  static int argc = 1;
  static char name[] = "lumtrex-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* created = new TSafeApplication(argc, argv);
    RegisterCjkFontAliases();
    SetProgramLocale();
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

// Runs `action` on the next modal dialog that `pick` accepts (polling every 10 ms; `pick`
// answers the dialog to act on, or none to go on waiting). A modal dialog already open when
// this is called is passed over. It waits as long as only a hung program takes (kHungAfter),
// then says that `what` did not open.
inline void WhenModalPicked(std::function<QWidget*(QWidget* modal)> pick, std::function<void(QWidget*)> action,
                            const char* what) {
  auto* timer = new QTimer(qApp);
  auto* clock = new QElapsedTimer;
  clock->start();
  QPointer<QWidget> before = QApplication::activeModalWidget();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, pick, action, before, what] {
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* picked = modal && modal != before.data() ? pick(modal) : nullptr;
    if (!picked && clock->elapsed() < testing_support::kHungAfterMs) return;
    timer->stop();
    timer->deleteLater();
    delete clock;
    if (!picked) std::fprintf(stderr, "WhenModal: no %s opened within %d s\n", what, testing_support::kHungAfterMs / 1000);
    if (picked) action(picked);
  });
  timer->start(10);
}

// Runs `action` on the next modal dialog that opens (polling every 10 ms), so a test can drive a
// dialog shown with exec(): fill it in, check it, close it. A modal dialog already open when this
// is called is not the one meant. It waits as long as only a hung program takes: on a loaded
// machine a first file dialog can take seconds to build, and a dialog nobody answers would
// leave the test hanging.
inline void WhenModal(std::function<void(QWidget*)> action) {
  WhenModalPicked([](QWidget* modal) { return modal; }, std::move(action), "dialog");
}

// WhenModal for a dialog of class T: `action` gets the next modal dialog as a T, and the
// dialog is closed (as its close button does) when the action left it open, e.g. after a
// failed check, so the test goes on instead of hanging. Another dialog is reported and
// closed, and the test's checks of what the dialog should have done fail.
template <class T>
void WhenModalOf(std::function<void(T&)> action) {
  WhenModal([action](QWidget* modal) {
    QPointer<QWidget> open(modal);
    if (auto* dialog = dynamic_cast<T*>(modal)) action(*dialog);
    else std::fprintf(stderr, "WhenModalOf: another dialog opened (%s)\n", modal->metaObject()->className());
    if (open && open->isVisible()) open->close();
  });
}

// Runs `action` on the next modal dialog of class T that opens, passing over the dialogs of other
// classes that are open meanwhile (the dialog that opens it, say), waiting as WhenModal does.
template <class T>
void WhenModalOfClass(std::function<void(T&)> action) {
  WhenModalPicked([](QWidget* modal) -> QWidget* { return qobject_cast<T*>(modal); },
                  [action](QWidget* dialog) { action(*static_cast<T*>(dialog)); }, T::staticMetaObject.className());
}

// Answers a file dialog as a user would: the name typed into its name field, then accepted.
// QFileDialog::selectFile leaves the name field alone while that field has the keyboard focus (the
// window may already be active when the test gets to it, and the field then keeps the dialog's
// first name, or none: accepting it answers the folder), so the focus is taken off it first. A
// dialog that still turns the answer down is rejected, so that the test fails instead of hanging.
// Returns whether the dialog closed accepted.
inline bool AnswerFileDialog(QFileDialog& dialog, const QString& file) {
  if (QWidget* focused = dialog.focusWidget()) focused->clearFocus();
  dialog.selectFile(file);
  static_cast<QDialog&>(dialog).accept();  // public there, protected in QFileDialog
  if (!dialog.isVisible()) return true;
  std::fprintf(stderr, "AnswerFileDialog: \"%s\" was turned down (selected: \"%s\")\n", qPrintable(file),
               qPrintable(dialog.selectedFiles().value(0)));
  static_cast<QDialog&>(dialog).reject();
  return false;
}
