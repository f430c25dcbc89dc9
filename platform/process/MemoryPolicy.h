// How the process keeps memory between large pieces of work. Loading a bid file, building a
// report's print data and laying out its pages each build and free working sets of tens to
// hundreds of megabytes, one after the other. By default the C library hands such memory back
// to the system as soon as it is freed (blocks above a threshold are unmapped, the heap's top
// is trimmed) and the next piece of work faults every page in again: building the print data
// of a 10 000-row bill spent most of its time in page faults. Every program's start-up calls
// KeepWorkingSets() first.
//
// All threads share one heap: the rows a load thread builds are used and freed on the GUI
// thread, and the next piece of work, on either thread, reuses what the last one kept. A heap
// of its own would also make a worker thread pay a system call for every page its heap grows
// by (a fifth more time for a load of bid data); the program's few threads seldom allocate at
// the same moment.
#pragma once

#include <cstddef>

namespace platform {

// Blocks below 32 MiB come from the heap, and up to 256 MiB of free heap stay with the
// process for the next piece of work.
inline constexpr size_t kHeapBlockLimit = size_t{32} << 20;
inline constexpr size_t kKeptFreeHeap = size_t{256} << 20;
// The heap grows by at least this much at a time (untouched memory costs nothing).
inline constexpr size_t kHeapGrowthStep = size_t{64} << 20;

void KeepWorkingSets() noexcept;

// Lets the memory the heap has grown by since KeepWorkingSets (or the last call) come in huge
// pages where the system gives them on request: one page fault for 2 MiB instead of 512, which
// is most of the cost of fresh memory on a virtual machine. Work that builds hundreds of
// megabytes (a load of bid data) calls it as it goes; a call costs nothing while the heap has
// not grown by a whole huge page. Nothing before KeepWorkingSets, and nothing before the heap
// has grown by kHugePagesFrom: a huge page at each growing end of the heap is only partly
// used, which adds up to 4 MB to the peak, a twentieth of a load of 25 MiB of XML (whose time
// huge pages would cut by about a tenth); larger loads take the time.
inline constexpr size_t kHugePagesFrom = size_t{64} << 20;
void AdviseHugeHeapPages() noexcept;

// Hands the free heap back to the system when more than `keep` bytes of it are free, keeping
// at most `keep` at the heap's top. Long runs of pieces of work that each take less than the
// last (a batch export, one report after another) call it between pieces: the free heap kept
// for the next piece would otherwise stay resident beside the pieces after it.
void ReturnFreeHeapAbove(size_t keep) noexcept;

}  // namespace platform
