#include "platform/MemoryPolicy.h"

#include <malloc.h>

namespace platform {

void KeepWorkingSets() noexcept {
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapBlockLimit));
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeHeap));
  ::mallopt(M_ARENA_MAX, 1);
}

}  // namespace platform
