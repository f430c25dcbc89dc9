// Replaces the global operator new of the test program; it only counts while a probe is on.
#include "testsupport/AllocationProbe.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool gProbing = false;
thread_local size_t gLargest = 0;
thread_local size_t gCount = 0;

void Note(size_t size) {
  if (gProbing) {
    ++gCount;
    if (size > gLargest) gLargest = size;
  }
}

void* Allocate(size_t size) {
  Note(size);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(size_t size, std::align_val_t alignment) {
  Note(size);
  auto align = static_cast<size_t>(alignment);
  size_t rounded = (size + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, rounded ? rounded : align)) return p;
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

// Every form is replaced, so memory always goes back to the allocator it came from (the
// standard library takes nothrow and aligned forms too, e.g. std::stable_sort's buffer).
// Not under the thread sanitizer: there the replacement would stand between Qt's
// uninstrumented thread pool and malloc/free, so the runtime could no longer tell that Qt
// itself hands the memory over; the probe's own tests are not part of that run.
#if !defined(__SANITIZE_THREAD__)
void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(size, align);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t& tag) noexcept {
  return operator new(size, align, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#endif  // !__SANITIZE_THREAD__
