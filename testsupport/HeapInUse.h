// The bytes the process's heap has handed out and not yet taken back, for tests that measure what
// an object costs: the difference of two readings is what was made in between. The C library's
// figures (every heap of the process, blocks and blocks mapped on their own); under the address
// or thread sanitizer, whose allocator replaces the C library's and leaves its figures at 0, that
// allocator's own count of the bytes asked for.
#pragma once

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMTREX_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LUMTREX_SANITIZER_HEAP 1
#endif
#endif

#ifdef LUMTREX_SANITIZER_HEAP
// The sanitizer runtime's statistics (its allocator_interface.h, which GCC does not ship).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace testing_support {

inline size_t HeapInUse() {
#ifdef LUMTREX_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = ::mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

}  // namespace testing_support
