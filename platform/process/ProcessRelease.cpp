#include "platform/process/ProcessRelease.h"

#include <mutex>
#include <utility>
#include <vector>

namespace platform {
namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::vector<std::function<void()>>& Releases() {
  static std::vector<std::function<void()>> releases;
  return releases;
}

}  // namespace

void AtProcessRelease(std::function<void()> release) {
  std::lock_guard<std::mutex> guard(Lock());
  Releases().push_back(std::move(release));
}

void ReleaseProcessObjects() noexcept {
  for (;;) {
    std::function<void()> release;
    {
      std::lock_guard<std::mutex> guard(Lock());
      if (Releases().empty()) return;
      release = std::move(Releases().back());
      Releases().pop_back();
    }
    try {
      release();  // outside the lock: a release may make or register another object
    } catch (...) {
    }
  }
}

}  // namespace platform
