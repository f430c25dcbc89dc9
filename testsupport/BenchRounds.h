// What benchmarks that run two sides in turns, round after round, share: the processor time of
// the running thread (a shared machine's other work does not count in it) and the median round
// (a round slowed down by a busy machine counts no more than any other).
#pragma once

#include <time.h>

#include <algorithm>
#include <vector>

namespace testing_support {

inline double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// 0 for no rounds.
inline double MedianOf(std::vector<double> rounds) {
  if (rounds.empty()) return 0;
  std::sort(rounds.begin(), rounds.end());
  const size_t n = rounds.size();
  return n % 2 ? rounds[n / 2] : (rounds[n / 2 - 1] + rounds[n / 2]) / 2;
}

}  // namespace testing_support
