// How long a test waits for what the code under test must do (a worker's cycle, a peer's answer,
// a child program's end, a window shown) before it takes that code for hung: far above what any
// machine takes, a sanitizer build on a fully loaded one included, and below the test command's
// time-out of a test (300 s), so that the failure still says what was awaited. A wait for
// something that must not happen keeps a short time of its own: a loaded machine only makes it
// look less.
#pragma once

#include <chrono>
#include <thread>

namespace testing_support {

inline constexpr std::chrono::seconds kHungAfter{240};
inline constexpr int kHungAfterMs = 240000;

// Asks `done` every `step` until it holds or kHungAfter has passed; its last answer.
template <class F>
bool WaitUntil(F&& done, std::chrono::milliseconds step = std::chrono::milliseconds(10)) {
  const auto end = std::chrono::steady_clock::now() + kHungAfter;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::sleep_for(step);
  }
  return true;
}

}  // namespace testing_support
