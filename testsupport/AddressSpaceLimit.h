// For tests that show a reader reserves nothing of what a bogus length claims, also where the
// reservation is a realloc the allocation probe does not see: in a child of a death test, the
// address space is limited to a little above what the process holds, so a reservation of the
// claimed size fails instead of passing unnoticed.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace testing_support {

// Limits the calling process's address space to `extraBytes` above what it holds now. False
// when the limit could not be set.
inline bool LimitAddressSpaceAbovePresent(uint64_t extraBytes) {
  long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  if (pages <= 0) return false;
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + extraBytes;
  const rlimit space{limit, limit};
  return ::setrlimit(RLIMIT_AS, &space) == 0;
}

}  // namespace testing_support
