// Follows the application's focus changes for as long as the owning object's own class lives.
// A connection made with the widget as its context is cut only in ~QObject, after ~QWidget has
// moved the focus away and signalled an object that is no longer of the owner's class. Held as
// the owner's last member, this watch is cut when the owner's destructor has run, before that.
#pragma once

#include <QApplication>
#include <utility>

class TAppFocusWatch {
public:
  TAppFocusWatch() = default;
  TAppFocusWatch(const TAppFocusWatch&) = delete;
  TAppFocusWatch& operator=(const TAppFocusWatch&) = delete;
  ~TAppFocusWatch() { Stop(); }

  // Calls `slot(old, now)` on each focus change while `context` lives; replaces an earlier watch.
  template <class Context, class Slot>
  void Start(const Context* context, Slot&& slot) {
    Stop();
    FConnection = QObject::connect(qApp, &QApplication::focusChanged, context, std::forward<Slot>(slot));
  }
  void Stop() {
    if (FConnection) QObject::disconnect(FConnection);
    FConnection = {};
  }

private:
  QMetaObject::Connection FConnection;
};
