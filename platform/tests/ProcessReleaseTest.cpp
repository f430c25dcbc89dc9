#include "platform/process/ProcessRelease.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace platform;

TEST(ProcessRelease, RunsOnceLastFirstSkippingOneThatRaisesAndTakingLateComers) {
  std::string order;
  AtProcessRelease([&] { order += "a"; });
  AtProcessRelease([&] { throw std::runtime_error("broken"); });
  AtProcessRelease([&] {
    order += "b";
    AtProcessRelease([&] { order += "c"; });  // made while others are let go
  });
  ReleaseProcessObjects();
  EXPECT_EQ(order, "bca");
  ReleaseProcessObjects();
  EXPECT_EQ(order, "bca");
}
