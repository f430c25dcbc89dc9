#include "base/core/records/RowArena.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace row_arena {
namespace {

// Chunks of 64 KiB, aligned to their size so that a piece finds its chunk, are cut from
// batches of 32 taken from the heap as one aligned block (aligned blocks of their own would
// leave a hole of up to a chunk beside each; the heap reuses the hole before a batch).
constexpr size_t kChunkBytes = size_t{64} << 10;
constexpr size_t kChunksPerBatch = 32;

// A count of what is still out: while a thread fills a chunk or batch its count holds kFilling
// less what was given back; when the thread moves on it takes off kFilling less what it made,
// so that the count is then what is still out, and the last one given back frees it.
constexpr int64_t kFilling = int64_t{1} << 40;

struct TBatch {
  std::atomic<int64_t> Count{kFilling};
  void* Memory = nullptr;
};

struct alignas(kPieceAlign) TChunk {
  std::atomic<int64_t> Count{kFilling};
  TBatch* Batch = nullptr;
};

// Batches given back whole are kept for the next ones, up to what the heap keeps free
// (MemoryPolicy.h): the heap would hand a freed batch out for anything but another batch, whose
// alignment asks for more than its size, and grow instead. A load whose memory relief unloads
// documents fills their memory with its next rows so.
constexpr size_t kKeptBatches = (size_t{256} << 20) / (kChunksPerBatch * kChunkBytes);

class TFreeBatches {
public:
  TFreeBatches() { FFree.reserve(kKeptBatches); }
  void* Take() noexcept {
    std::lock_guard lock(FLock);
    if (FFree.empty()) return nullptr;
    void* memory = FFree.back();
    FFree.pop_back();
    return memory;
  }
  bool Keep(void* memory) noexcept {
    std::lock_guard lock(FLock);
    if (FFree.size() >= kKeptBatches) return false;
    FFree.push_back(memory);  // within the capacity reserved
    return true;
  }

private:
  std::mutex FLock;
  std::vector<void*> FFree;
};

// Never destroyed: threads give pieces back until the process ends.
TFreeBatches& FreeBatches() {
  static TFreeBatches* batches = new TFreeBatches;
  return *batches;
}

void ReleaseBatch(TBatch* batch, int64_t by) noexcept {
  if (batch->Count.fetch_sub(by, std::memory_order_acq_rel) == by) {
    if (!FreeBatches().Keep(batch->Memory)) std::free(batch->Memory);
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

void* NewBatchMemory() {
  if (void* kept = FreeBatches().Take()) return kept;
  void* memory = std::aligned_alloc(kChunkBytes, kChunksPerBatch * kChunkBytes);
  if (!memory) throw std::bad_alloc();
  return memory;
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
    // them (on a virtual machine a fault costs several microseconds). Where the system cannot
    // (before Linux 5.14) they come as they are touched.
    ::madvise(memory, kChunkBytes, MADV_POPULATE_WRITE);
    FChunk = new (memory) TChunk;
    FChunk->Batch = FBatch;
    ++FChunks;
    FUsed = sizeof(TChunk);
    FPieces = 0;
  }
  void NextBatch() {
    void* memory = NewBatchMemory();
    auto* batch = new (std::nothrow) TBatch;
    if (!batch) {
      std::free(memory);
      throw std::bad_alloc();
    }
    LeaveBatch();
    batch->Memory = memory;
    FBatch = batch;
    FFirst = static_cast<char*>(memory);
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

void Give(void* piece) noexcept {
  const auto at = reinterpret_cast<uintptr_t>(piece);
  ReleaseChunk(reinterpret_cast<TChunk*>(at & ~(uintptr_t{kChunkBytes} - 1)), 1);
}

}  // namespace row_arena
