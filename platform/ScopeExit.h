// Code that runs when a scope ends, so a state changed for a while is put back however the scope
// is left:
//
//   const bool was = FInMacro;
//   FInMacro = true;
//   auto restore = ScopeExit([&] { FInMacro = was; });     // always
//
//   auto rollback = ScopeFail([&] { RestoreHeader(saved); });  // only when an exception leaves
//
// The function runs in a destructor and must not raise (std::terminate otherwise); a rollback
// that can fail (reading a stream back, say) belongs in a catch block instead.
#pragma once

#include <exception>
#include <utility>

namespace platform {

template <class F, bool kOnFailureOnly>
class [[nodiscard]] TScopeExit {
public:
  explicit TScopeExit(F func) : FFunc(std::move(func)), FExceptions(std::uncaught_exceptions()) {}
  ~TScopeExit() {
    if (!kOnFailureOnly || std::uncaught_exceptions() > FExceptions) FFunc();
  }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

private:
  F FFunc;
  int FExceptions;
};

// Runs `func` when the scope ends, by any way.
template <class F>
[[nodiscard]] TScopeExit<F, false> ScopeExit(F func) {
  return TScopeExit<F, false>(std::move(func));
}

// Runs `func` only when the scope is left by an exception.
template <class F>
[[nodiscard]] TScopeExit<F, true> ScopeFail(F func) {
  return TScopeExit<F, true>(std::move(func));
}

}  // namespace platform
