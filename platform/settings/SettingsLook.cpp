/*
 * Hands each outermost scope a fresh number, held per thread until its destructor resets it.
 */
#include "platform/settings/SettingsLook.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<uint64_t> lastScope{0};
thread_local uint64_t currentScope = 0;
}  // namespace

SettingsLookOnce::SettingsLookOnce() noexcept : FOuter(currentScope == 0) {
  // Adding 1 makes the first number 1, since 0 means no scope.
  if (FOuter) currentScope = lastScope.fetch_add(1, std::memory_order_relaxed) + 1;
}

SettingsLookOnce::~SettingsLookOnce() {
  if (FOuter) currentScope = 0;
}

uint64_t SettingsLookOnce::Current() noexcept { return currentScope; }

}  // namespace platform
