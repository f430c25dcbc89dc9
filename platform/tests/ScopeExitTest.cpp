// Code run at the end of a scope: always, or only when an exception leaves it.
#include "platform/ScopeExit.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// What ran, for a scope left normally and by an exception.
struct Outcome {
  int Exits = 0;
  int Failures = 0;
};

void Leave(Outcome& o, bool raise) {
  auto exit = platform::ScopeExit([&o] { ++o.Exits; });
  auto fail = platform::ScopeFail([&o] { ++o.Failures; });
  if (raise) throw std::runtime_error("left");
}

TEST(ScopeExit, RunsAlwaysAndScopeFailOnlyOnAnException) {
  Outcome normal;
  Leave(normal, false);
  EXPECT_EQ(normal.Exits, 1);
  EXPECT_EQ(normal.Failures, 0);

  Outcome raised;
  EXPECT_THROW(Leave(raised, true), std::runtime_error);
  EXPECT_EQ(raised.Exits, 1);
  EXPECT_EQ(raised.Failures, 1);
}

// A scope inside a catch handler already has an exception in flight; only a new one counts.
TEST(ScopeExit, ScopeFailInsideAHandlerIgnoresTheExceptionBeingHandled) {
  Outcome inside;
  try {
    throw std::runtime_error("outer");
  } catch (const std::exception&) {
    Leave(inside, false);
    EXPECT_EQ(inside.Failures, 0);
    EXPECT_THROW(Leave(inside, true), std::runtime_error);
  }
  EXPECT_EQ(inside.Exits, 2);
  EXPECT_EQ(inside.Failures, 1);
}

}  // namespace
