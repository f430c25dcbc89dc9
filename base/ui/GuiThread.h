// Runs code of the Qt side on the GUI thread: the UI services may be called from any thread,
// and a call made off the GUI thread is sent to it through the main-thread dispatcher.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <type_traits>

#include "base/core/services/MainThreadDispatcher.h"

// Runs `f` on the GUI thread (at once when called there or before the application exists) and
// gives back its result.
template <class F>
auto OnGuiThread(F f) -> decltype(f()) {
  if (!QCoreApplication::instance() || QThread::currentThread() == qApp->thread()) return f();
  if constexpr (std::is_void_v<decltype(f())>) {
    SendToMainThread(f);
  } else {
    decltype(f()) result{};
    SendToMainThread([&] { result = f(); });
    return result;
  }
}
