#include "platform/process/ProcessReads.h"

#include <atomic>

namespace platform {
namespace {
thread_local const char* tEdge = nullptr;
std::atomic<TProcessReadWatcher> gWatcher{nullptr};
}  // namespace

TBelowEdge::TBelowEdge(const char* edge) noexcept : FOuter(tEdge) { tEdge = edge; }
TBelowEdge::~TBelowEdge() { tEdge = FOuter; }

TAboveEdge::TAboveEdge() noexcept : FOuter(tEdge) { tEdge = nullptr; }
TAboveEdge::~TAboveEdge() { tEdge = FOuter; }

const char* EdgeOfThisThread() noexcept { return tEdge; }

TProcessReadWatcher SetProcessReadWatcher(TProcessReadWatcher watcher) noexcept {
  return gWatcher.exchange(watcher, std::memory_order_acq_rel);
}

void NoteProcessRead(const char* what) noexcept {
  if (!tEdge) return;
  if (TProcessReadWatcher watcher = gWatcher.load(std::memory_order_acquire)) {
    // The watcher's own reads are not the operation's.
    const char* edge = tEdge;
    tEdge = nullptr;
    watcher(what, edge);
    tEdge = edge;
  }
}

}  // namespace platform
