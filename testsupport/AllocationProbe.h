// Records the largest single heap request made by this thread while a probe is alive, and how
// many requests there were, so a test can show that a reader did not allocate what a bogus
// length asked for, or that a loop does not allocate at every step.
#pragma once

#include <cstddef>

class TAllocationProbe {
public:
  TAllocationProbe();
  ~TAllocationProbe();
  TAllocationProbe(const TAllocationProbe&) = delete;
  TAllocationProbe& operator=(const TAllocationProbe&) = delete;
  // The largest request seen so far, in bytes.
  size_t Largest() const;
  // The number of requests so far.
  size_t Count() const;
};
