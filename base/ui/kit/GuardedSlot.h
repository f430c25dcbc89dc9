// Program code that Qt calls back (a slot of a button, a menu command, a list's selection) runs
// guarded: an exception it throws is logged and shown in the error box right there, so it never
// unwinds through Qt's own frames. Qt's widget libraries are built without exception support, and
// an exception passing through them skips their clean-up (a mouse click's event copies leak, and
// Qt's state may be left half-changed). The application object's notify() stays the last net.
//
//   connect(button, &QPushButton::clicked, this, Guarded([this] { Run(); }));
//   connect(list, &QListWidget::currentRowChanged, this, Guarded(this, &TForm::RowChanged));
#pragma once

#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

// Logs an exception that escaped an event handler and shows its text in the error box (caption
// "错误"). A failure while reporting (or one that escapes the box itself) is logged only.
void ReportEscapedException(std::string_view what) noexcept;
// The same for the exception being handled (inside a catch block); "未知错误" for one that is no
// exception class.
void ReportCurrentException() noexcept;

// A callable that calls F with the arguments it is given and reports what F throws. Its call is
// only viable with the arguments F takes, so Qt connects it with the signal's leading arguments
// that F accepts, as it does F itself.
template <class F>
class TGuardedSlot {
public:
  explicit TGuardedSlot(F slot) : FSlot(std::move(slot)) {}

  template <class... A>
  auto operator()(A&&... args) -> decltype(std::invoke(std::declval<F&>(), std::forward<A>(args)...)) {
    using R = decltype(std::invoke(FSlot, std::forward<A>(args)...));
    try {
      return std::invoke(FSlot, std::forward<A>(args)...);
    } catch (...) {
      ReportCurrentException();
    }
    if constexpr (!std::is_void_v<R>) return R{};
  }

private:
  F FSlot;
};

template <class F>
TGuardedSlot<std::decay_t<F>> Guarded(F&& slot) {
  return TGuardedSlot<std::decay_t<F>>(std::forward<F>(slot));
}

// A member function of an object, guarded; the object is also the connection's context, so the
// connection ends with it.
template <class O, class T, class R, class... A>
auto Guarded(O* object, R (T::*method)(A...)) {
  static_assert(std::is_base_of_v<T, O>);
  return Guarded([object, method](A... args) -> R { return (object->*method)(std::forward<A>(args)...); });
}

// Runs an event handler's body guarded (mouse, keys, wheel, context menu): what it throws is
// reported here instead of unwinding through the widget's dispatch.
template <class F>
void GuardedCall(F&& body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (...) {
    ReportCurrentException();
  }
}
