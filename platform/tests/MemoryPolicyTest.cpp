#include "platform/process/MemoryPolicy.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

// A block of several megabytes comes from the heap, not a mapping of its own, and its memory
// stays with the process when it is freed, ready for the next one.
TEST(MemoryPolicy, LargeBlocksComeFromTheHeapAndStayWhenFreed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator replaces the C library's, whose policy this is";
#endif
  KeepWorkingSets();
  constexpr size_t kBlock = size_t{8} << 20;
  const struct mallinfo2 before = ::mallinfo2();
  void* block = std::malloc(kBlock);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, kBlock);
  const struct mallinfo2 during = ::mallinfo2();
  EXPECT_EQ(during.hblkhd, before.hblkhd) << "no mapping of its own";
  std::free(block);
  const struct mallinfo2 after = ::mallinfo2();
  EXPECT_GE(after.fordblks, kBlock) << "the freed memory is kept";
  EXPECT_GE(after.arena, kBlock);
}

// The heaps the C library keeps for this process's threads (more than one where threads made
// their own before the policy was set).
namespace {
int HeapCount() {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = ::open_memstream(&text, &size);
  if (!out) return -1;
  ::malloc_info(0, out);
  std::fclose(out);
  int count = 0;
  for (const char* p = text; (p = std::strstr(p, "<heap nr=")) != nullptr; ++p) ++count;
  std::free(text);
  return count;
}
}  // namespace

// What a worker thread freed is there for the next block of another thread: the threads share
// the heap.
TEST(MemoryPolicy, ABlockAWorkerFreedServesTheNextBlockOfAnotherThread) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator replaces the C library's, whose policy this is";
#endif
  KeepWorkingSets();
  // The program sets the policy before it starts a thread; tests run before this one in the same
  // process may have left heaps of their threads' own, which a worker may still take.
  if (HeapCount() != 1) GTEST_SKIP() << "threads of earlier tests made heaps of their own: run this test alone";
  constexpr size_t kBlock = size_t{24} << 20;
  std::thread worker([] {
    void* block = std::malloc(kBlock);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, kBlock);
    std::free(block);
  });
  worker.join();
  const struct mallinfo2 before = ::mallinfo2();
  void* block = std::malloc(kBlock);
  ASSERT_NE(block, nullptr);
  std::memset(block, 2, kBlock);
  const struct mallinfo2 during = ::mallinfo2();
  EXPECT_EQ(during.hblkhd, before.hblkhd) << "no mapping of its own";
  EXPECT_EQ(during.arena, before.arena) << "the worker's freed memory served it: no heap grew";
  std::free(block);
}

// The memory the heap grew by while small blocks were made is marked for huge pages once the
// work advises it ("hg" among the flags of its mapping) and the heap has grown by
// kHugePagesFrom.
TEST(MemoryPolicy, HeapGrowthIsAdvisedForHugePages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator replaces the C library's, whose policy this is";
#endif
  if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
    GTEST_SKIP() << "this system has no huge pages";
  KeepWorkingSets();
  std::vector<void*> blocks;
  const size_t count = (kHugePagesFrom + (size_t{64} << 20)) / 4000;  // 64 MiB past the threshold
  for (size_t i = 0; i < count; ++i) blocks.push_back(std::malloc(4000));
  AdviseHugeHeapPages();
  const auto probe = reinterpret_cast<uintptr_t>(blocks[blocks.size() - 1000]);
  std::ifstream smaps("/proc/self/smaps");
  std::string line, flags;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
      inside = probe >= from && probe < to;
    } else if (inside && line.starts_with("VmFlags:")) {
      flags = line;
      break;
    }
  }
  for (void* b : blocks) std::free(b);
  EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
}
