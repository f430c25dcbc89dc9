// The row arena: pieces made on one thread and given back on another, the memory of chunks whose
// last piece went serving the next pieces, texts of every length kept apart.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/core/records/FieldStr.h"
#include "base/core/records/RowArena.h"
#include "platform/process/MemoryPolicy.h"

namespace {

// What the main thread's heap has handed out, in blocks and in mappings of their own; and how
// large it has grown.
size_t HandedOut() {
  const struct mallinfo2 m = ::mallinfo2();
  return m.uordblks + m.hblkhd;
}
size_t HeapSize() {
  const struct mallinfo2 m = ::mallinfo2();
  return m.arena + m.hblkhd;
}

// An object of the arena, as a bid row is.
struct TPiece : row_arena::TArenaObject {
  explicit TPiece(int n) : Number(n) { std::memset(Filler, n & 0xFF, sizeof Filler); }
  int Number;
  char Filler[300];
};

constexpr int kPieces = 150000;  // about 50 MB with their texts

// kPieces pieces and texts, as a load makes rows and their field texts.
void MakePieces(std::vector<std::unique_ptr<TPiece>>& pieces, std::vector<TFieldStr>& texts) {
  pieces.reserve(kPieces);
  texts.reserve(kPieces);
  for (int i = 0; i < kPieces; ++i) {
    pieces.push_back(std::make_unique<TPiece>(i));
    texts.emplace_back("第" + std::to_string(i) + "项 挖一般土方");
  }
}

// Pieces and texts read back as MakePieces made them.
void ExpectMade(const std::vector<std::unique_ptr<TPiece>>& pieces, const std::vector<TFieldStr>& texts) {
  ASSERT_EQ(pieces.size(), static_cast<size_t>(kPieces));
  for (int i = 0; i < kPieces; i += 9999) {
    EXPECT_EQ(pieces[static_cast<size_t>(i)]->Number, i);
    EXPECT_EQ(pieces[static_cast<size_t>(i)]->Filler[299], static_cast<char>(i & 0xFF));
    EXPECT_EQ(texts[static_cast<size_t>(i)], "第" + std::to_string(i) + "项 挖一般土方");
  }
}

TEST(RowArena, PiecesGivenBackOnAnotherThreadLeaveTheirMemoryToTheNextOnes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator keeps its own figures";
#endif
  platform::KeepWorkingSets();  // as every program's start-up does: batches come from the heap
  // The main thread's heap figures (another thread may have a heap of its own).
  const size_t before = HandedOut();
  std::vector<std::unique_ptr<TPiece>> pieces;
  std::vector<TFieldStr> texts;
  auto make = [&] { MakePieces(pieces, texts); };
  make();
  const size_t made = HandedOut(), grown = HeapSize();
  EXPECT_GT(made, before + (45u << 20));
  ExpectMade(pieces, texts);
  // Given back on another thread: every other one first (no chunk is empty yet), then the rest.
  std::thread([&] {
    for (size_t i = 0; i < pieces.size(); i += 2) pieces[i].reset(), texts[i].clear();
    EXPECT_EQ(pieces[1]->Number, 1);
    EXPECT_EQ(texts[1], "第1项 挖一般土方");
    pieces.clear();
    texts.clear();
  }).join();
  // As many again take the memory of the first ones: the heap does not grow (what it may grow by
  // is the batch the main thread was filling, 2 MiB).
  make();
  EXPECT_LT(HandedOut(), made + (3u << 20));
  EXPECT_LT(HeapSize(), grown + (3u << 20)) << "the freed chunks served the new pieces";
  EXPECT_EQ(pieces[149999]->Number, 149999);
  EXPECT_EQ(texts[149999], "第149999项 挖一般土方");
}

// While huge pages are asked for, batches are mapped for the arena (the heap serves first what
// it holds free); pieces given back leave their batches to the next pieces, which map nothing
// more, and the texts and rows read back as made.
TEST(RowArena, HugeBatchesAreMappedAndServeTheNextPiecesOnceGivenBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator keeps its own figures";
#endif
  platform::KeepWorkingSets();
  row_arena::SetHugeBatches(true);
  // Batches kept from earlier pieces serve first.
  const size_t before = row_arena::MappedBytes(), kept = row_arena::KeptBytes();
  std::vector<std::unique_ptr<TPiece>> pieces;
  std::vector<TFieldStr> texts;
  auto make = [&] { MakePieces(pieces, texts); };
  make();
  const size_t mapped = row_arena::MappedBytes();
  EXPECT_GT(mapped + kept, before + (40u << 20)) << "the batches were mapped, not taken from the heap";
  EXPECT_EQ(mapped % (size_t{2} << 20), 0u) << "whole batches of 2 MiB";
  std::thread([&] {
    pieces.clear();
    texts.clear();
  }).join();
  // Asked for page by page now, the pieces still take the batches given back first.
  row_arena::SetHugeBatches(false);
  make();
  EXPECT_EQ(row_arena::MappedBytes(), mapped) << "the mapped batches given back served the new pieces";
  ExpectMade(pieces, texts);
}

}  // namespace
