// Process-wide objects that write when they are let go (the object clipboard commits its
// temporary archive, say) must go before static destruction tears down the libraries they
// write through. Each registers its release here when it is made; every main function calls
// ReleaseProcessObjects() before it returns, which runs them once, last registered first.
#pragma once

#include <functional>

namespace platform {

void AtProcessRelease(std::function<void()> release);
// Runs and forgets every registered release; one that raises is skipped (the rest still run).
void ReleaseProcessObjects() noexcept;

}  // namespace platform
