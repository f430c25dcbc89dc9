#include "platform/process/MemoryPolicy.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace platform {

namespace {

constexpr uintptr_t kHugePageSize = uintptr_t{2} << 20;

// The end of the heap range already advised (0: KeepWorkingSets has not run).
std::atomic<uintptr_t> gAdvisedHeapEnd{0};
// The heap's end when KeepWorkingSets ran.
std::atomic<uintptr_t> gKeptHeapEnd{0};

uintptr_t HeapEnd() noexcept { return reinterpret_cast<uintptr_t>(::sbrk(0)); }

}  // namespace

void KeepWorkingSets() noexcept {
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapBlockLimit));
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeHeap));
  ::mallopt(M_ARENA_MAX, 1);
  ::mallopt(M_TOP_PAD, static_cast<int>(kHeapGrowthStep));
  uintptr_t expected = 0;
  gKeptHeapEnd.compare_exchange_strong(expected, HeapEnd());
  expected = 0;
  gAdvisedHeapEnd.compare_exchange_strong(expected, (HeapEnd() + kHugePageSize - 1) & ~(kHugePageSize - 1));
}

void AdviseHugeHeapPages() noexcept {
  const uintptr_t from = gAdvisedHeapEnd.load(std::memory_order_relaxed);
  if (from == 0) return;
  const uintptr_t end = HeapEnd() & ~(kHugePageSize - 1);
  if (end < gKeptHeapEnd.load(std::memory_order_relaxed) + kHugePagesFrom) return;
  if (end <= from) {
    // A heap given back in part is advised again from its new end as it grows.
    if (end < from && end != 0) gAdvisedHeapEnd.store(end, std::memory_order_relaxed);
    return;
  }
  gAdvisedHeapEnd.store(end, std::memory_order_relaxed);
  // Measured on a fresh process loading 517 MB of bid XML: 11.0 s of CPU with the advice, 16.6 s
  // without (peak the same); where the heap kept from earlier work is reused it makes no
  // difference. Where the system has no huge pages the advice fails and the heap stays as it is.
  ::madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
}

void ReturnFreeHeapAbove(size_t keep) noexcept {
  if (::mallinfo2().fordblks <= keep) return;
  ::malloc_trim(keep);
}

}  // namespace platform
