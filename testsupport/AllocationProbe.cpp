// Replaces the global operator new of the test program; it only counts while a probe is on.
#include "testsupport/AllocationProbe.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool gProbing = false;
thread_local size_t gLargest = 0;
thread_local size_t gCount = 0;

void* TryAllocate(size_t size) noexcept {
  if (gProbing) {
    ++gCount;
    if (size > gLargest) gLargest = size;
  }
  return std::malloc(size ? size : 1);
}

void* Allocate(size_t size) {
  if (void* p = TryAllocate(size)) return p;
  throw std::bad_alloc();
}
}  // namespace

TAllocationProbe::TAllocationProbe() {
  gProbing = true;
  gLargest = 0;
  gCount = 0;
}
TAllocationProbe::~TAllocationProbe() { gProbing = false; }
size_t TAllocationProbe::Largest() const { return gLargest; }
size_t TAllocationProbe::Count() const { return gCount; }

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
// The nothrow forms too (the standard library's temporary buffers use them), so every block
// this file frees was allocated here.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
