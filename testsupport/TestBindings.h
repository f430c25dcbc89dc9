// Tests and the binding set. Every test program runs each test suite and each test in a
// binding set of its own (made when it starts, gone when it ends; testsupport's main installs
// the listener), so whatever a test binds ends with it. A test binds its fakes with BindNew;
// a TScopedBindings (platform/process/Bindings.h) gives a shorter scope inside a test.
#pragma once

#include <memory>
#include <utility>

#include "platform/process/Bindings.h"

// A new T, made from `args` and bound to slot S in the current binding set; returned for the
// test to fill and check.
template <class S, class T, class... Args>
std::shared_ptr<T> BindNew(Args&&... args) {
  auto object = std::make_shared<T>(std::forward<Args>(args)...);
  Bindings().Bind<S>(object);
  return object;
}
