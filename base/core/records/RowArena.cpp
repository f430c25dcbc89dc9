#include "base/core/records/RowArena.h"

#include <malloc.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

namespace row_arena {
namespace {

// Chunks of 64 KiB, aligned to their size so that a piece finds its chunk, are cut from
// batches of 32: taken from the heap as one aligned block (aligned blocks of their own would
// leave a hole of up to a chunk beside each; the heap reuses the hole before a batch), or, while
// huge pages are asked for, each one huge page mapped for the arena (see TBatchSpace).
constexpr size_t kChunkBytes = size_t{64} << 10;
constexpr size_t kChunksPerBatch = 32;
constexpr size_t kBatchBytes = kChunksPerBatch * kChunkBytes;
// The arena maps memory for its batches this much at a time (untouched memory costs nothing).
constexpr size_t kSpaceBytes = size_t{64} << 20;

// A count of what is still out: while a thread fills a chunk or batch its count holds kFilling
// less what was given back; when the thread moves on it takes off kFilling less what it made,
// so that the count is then what is still out, and the last one given back frees it.
constexpr int64_t kFilling = int64_t{1} << 40;

// A batch's memory: from the heap, or mapped for the arena.
struct TBatchMemory {
  void* Memory = nullptr;
  bool Mapped = false;
};

struct TBatch {
  std::atomic<int64_t> Count{kFilling};
  TBatchMemory Memory;
};

struct alignas(kPieceAlign) TChunk {
  std::atomic<int64_t> Count{kFilling};
  TBatch* Batch = nullptr;
};

// Batches given back whole are kept for the next ones, up to what the heap keeps free
// (MemoryPolicy.h): the heap would hand a freed batch out for anything but another batch, whose
// alignment asks for more than its size, and grow instead. A load whose memory relief unloads
// documents fills their memory with its next rows so. Beyond that, a batch from the heap goes
// back to it, a mapped one to the system.
constexpr size_t kKeptBatches = (size_t{256} << 20) / kBatchBytes;

// Mapped batches: mappings of kSpaceBytes aligned to a batch and marked for huge pages where the
// system gives them on request, cut into batches in turn. A batch is then one huge page: its
// rows and texts fill it piece after piece, so only the batch being filled is partly used, and
// the first touch of fresh memory (a fault for every 4 KiB page otherwise, several microseconds
// each on a virtual machine, most of what rows cost beside reading their XML) comes once for
// 2 MiB.
std::atomic<size_t> gMapped{0};
std::atomic<bool> gHugeBatches{false};

class TBatchSpace {
public:
  void* Take() {
    std::lock_guard lock(FLock);
    if (FNext == FEnd) Map();
    void* memory = FNext;
    FNext += kBatchBytes;
    gMapped.fetch_add(kBatchBytes, std::memory_order_relaxed);
    return memory;
  }

private:
  void Map() {
    // One batch more than needed, so that a batch-aligned run of kSpaceBytes lies inside; what
    // lies outside it goes back at once.
    void* raw = ::mmap(nullptr, kSpaceBytes + kBatchBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto from = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t first = (from + kBatchBytes - 1) & ~(uintptr_t{kBatchBytes} - 1);
    if (first > from) ::munmap(raw, first - from);
    ::munmap(reinterpret_cast<void*>(first + kSpaceBytes), from + kBatchBytes - first);
    // Where the system has no huge pages the advice fails and the pages come one by one.
    ::madvise(reinterpret_cast<void*>(first), kSpaceBytes, MADV_HUGEPAGE);
    FNext = reinterpret_cast<char*>(first);
    FEnd = FNext + kSpaceBytes;
  }
  std::mutex FLock;
  char* FNext = nullptr;
  char* FEnd = nullptr;
};

// Never destroyed, like the batches kept.
TBatchSpace& BatchSpace() {
  static TBatchSpace* space = new TBatchSpace;
  return *space;
}

void GiveBatchMemory(TBatchMemory memory) noexcept {
  if (!memory.Mapped) {
    std::free(memory.Memory);
    return;
  }
  ::munmap(memory.Memory, kBatchBytes);
  gMapped.fetch_sub(kBatchBytes, std::memory_order_relaxed);
}

class TFreeBatches {
public:
  TFreeBatches() { FFree.reserve(kKeptBatches); }
  std::optional<TBatchMemory> Take() noexcept {
    std::lock_guard lock(FLock);
    if (FFree.empty()) return std::nullopt;
    const TBatchMemory memory = FFree.back();
    FFree.pop_back();
    return memory;
  }
  size_t Count() noexcept {
    std::lock_guard lock(FLock);
    return FFree.size();
  }
  bool Keep(TBatchMemory memory) noexcept {
    std::lock_guard lock(FLock);
    if (FFree.size() >= kKeptBatches) return false;
    FFree.push_back(memory);  // within the capacity reserved
    return true;
  }

private:
  std::mutex FLock;
  std::vector<TBatchMemory> FFree;
};

// Never destroyed: threads give pieces back until the process ends.
TFreeBatches& FreeBatches() {
  static TFreeBatches* batches = new TFreeBatches;
  return *batches;
}

void ReleaseBatch(TBatch* batch, int64_t by) noexcept {
  if (batch->Count.fetch_sub(by, std::memory_order_acq_rel) == by) {
    if (!FreeBatches().Keep(batch->Memory)) GiveBatchMemory(batch->Memory);
    delete batch;
  }
}

void ReleaseChunk(TChunk* chunk, int64_t by) noexcept {
  if (chunk->Count.fetch_sub(by, std::memory_order_acq_rel) == by) {
    TBatch* batch = chunk->Batch;
    chunk->~TChunk();
    ReleaseBatch(batch, 1);
  }
}

// What the heap holds free below its top, in bytes.
size_t HeapFreeBytes() noexcept {
  const struct mallinfo2 m = ::mallinfo2();
  return m.fordblks > m.keepcost ? m.fordblks - m.keepcost : 0;
}

TBatchMemory NewBatchMemory() {
  if (std::optional<TBatchMemory> kept = FreeBatches().Take()) return *kept;
  // Memory the heap has free (freed, not at its top) serves before fresh memory is mapped.
  if (gHugeBatches.load(std::memory_order_relaxed) && HeapFreeBytes() < kBatchBytes + kChunkBytes)
    return {BatchSpace().Take(), true};
  void* memory = std::aligned_alloc(kChunkBytes, kBatchBytes);
  if (!memory) throw std::bad_alloc();
  return {memory, false};
}

// The calling thread's batch and chunk, and how far they are filled.
class TFilling {
public:
  ~TFilling() {
    LeaveChunk();
    LeaveBatch();
  }
  void* Take(size_t bytes) {
    bytes = (bytes + kPieceAlign - 1) & ~(kPieceAlign - 1);
    if (!FChunk || FUsed + bytes > kChunkBytes) NextChunk();
    void* piece = reinterpret_cast<char*>(FChunk) + FUsed;
    FUsed += bytes;
    ++FPieces;
    return piece;
  }

private:
  void NextChunk() {
    if (!FBatch || FChunks == kChunksPerBatch) NextBatch();
    LeaveChunk();
    char* memory = FFirst + FChunks * kChunkBytes;
    // The chunk's pages are faulted in with one call, not one fault each as the pieces reach
    // them (on a virtual machine a fault costs several microseconds); a mapped batch's huge
    // page came with its first chunk. Where the system cannot (before Linux 5.14) they come as
    // they are touched.
    if (FChunks == 0 || !FBatch->Memory.Mapped) ::madvise(memory, kChunkBytes, MADV_POPULATE_WRITE);
    FChunk = new (memory) TChunk;
    FChunk->Batch = FBatch;
    ++FChunks;
    FUsed = sizeof(TChunk);
    FPieces = 0;
  }
  void NextBatch() {
    const TBatchMemory memory = NewBatchMemory();
    auto* batch = new (std::nothrow) TBatch;
    if (!batch) {
      if (!FreeBatches().Keep(memory)) GiveBatchMemory(memory);
      throw std::bad_alloc();
    }
    LeaveBatch();
    batch->Memory = memory;
    FBatch = batch;
    FFirst = static_cast<char*>(memory.Memory);
    FChunks = 0;
  }
  void LeaveChunk() noexcept {
    if (FChunk) ReleaseChunk(FChunk, kFilling - FPieces);
    FChunk = nullptr;
  }
  void LeaveBatch() noexcept {
    if (FBatch) ReleaseBatch(FBatch, kFilling - static_cast<int64_t>(FChunks));
    FBatch = nullptr;
  }
  TBatch* FBatch = nullptr;
  char* FFirst = nullptr;  // the batch's first chunk
  size_t FChunks = 0;      // chunks of the batch made
  TChunk* FChunk = nullptr;
  size_t FUsed = 0;
  int64_t FPieces = 0;  // pieces of the chunk made
};

thread_local TFilling tFilling;

}  // namespace

void* Take(size_t bytes) { return tFilling.Take(bytes); }

size_t MappedBytes() noexcept { return gMapped.load(std::memory_order_relaxed); }

size_t KeptBytes() noexcept { return FreeBatches().Count() * kBatchBytes; }

void SetHugeBatches(bool on) noexcept { gHugeBatches.store(on, std::memory_order_relaxed); }

void Give(void* piece) noexcept {
  const auto at = reinterpret_cast<uintptr_t>(piece);
  ReleaseChunk(reinterpret_cast<TChunk*>(at & ~(uintptr_t{kChunkBytes} - 1)), 1);
}

}  // namespace row_arena
