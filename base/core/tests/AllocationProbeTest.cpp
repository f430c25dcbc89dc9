// The allocation probe of the tests sees every form of operator new, and each form's memory
// goes back through the matching delete (the sanitizer build checks that pairing).
#include "testsupport/AllocationProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

// Each form called directly (a new-expression whose result is unused may be left out).
TEST(AllocationProbe, CountsPlainNothrowAndAlignedRequests) {
  TAllocationProbe probe;
  size_t before = probe.Count();
  void* plain = ::operator new(16);
  void* nothrow = ::operator new[](100, std::nothrow);
  void* aligned = ::operator new(256, std::align_val_t(64));
  void* both = ::operator new(8, std::align_val_t(32), std::nothrow);
  EXPECT_EQ(probe.Count() - before, 4u);
  EXPECT_GE(probe.Largest(), 256u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(both) % 32, 0u);
  ::operator delete(plain);
  ::operator delete[](nothrow, std::nothrow);
  ::operator delete(aligned, std::align_val_t(64));
  ::operator delete(both, std::align_val_t(32), std::nothrow);
}

TEST(AllocationProbe, StableSortBufferComesAndGoesThroughOneAllocator) {
  std::vector<int> values(1000);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int>((i * 7919) % 1000);
  TAllocationProbe probe;
  std::stable_sort(values.begin(), values.end());
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  EXPECT_GE(probe.Count(), 1u);
}
