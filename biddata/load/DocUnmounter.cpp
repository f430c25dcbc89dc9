#include "biddata/load/DocUnmounter.h"

#include <utility>

#include "doc/model/Doc.h"

TDocUnmounter::TDocUnmounter() : FThread([this] { Run(); }) {}

TDocUnmounter::~TDocUnmounter() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FStop = true;
    FQueue.clear();
  }
  FWake.notify_one();
  FThread.join();
}

void TDocUnmounter::Unmount(const std::vector<TDoc*>& docs) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    RaiseFailure();
    for (TDoc* doc : docs)
      if (doc) FQueue.push_back({doc, PacketSwitches});
  }
  FWake.notify_one();
}

void TDocUnmounter::Wait() {
  std::unique_lock<std::mutex> lock(FLock);
  FIdle.wait(lock, [this] { return FQueue.empty() && !FBusy; });
  RaiseFailure();
}

// Under FLock.
void TDocUnmounter::RaiseFailure() {
  if (FFailure) std::rethrow_exception(std::exchange(FFailure, nullptr));
}

void TDocUnmounter::Run() {
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    FWake.wait(lock, [this] { return FStop || !FQueue.empty(); });
    if (FQueue.empty()) return;  // stopped
    TItem item = FQueue.front();
    FQueue.pop_front();
    FBusy = true;
    lock.unlock();
    std::exception_ptr failure;
    try {
      PacketSwitches = item.Switches;
      item.Doc->UnMountData();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    FBusy = false;
    if (failure) {
      // As a load would have stopped there: what follows stays loaded.
      if (!FFailure) FFailure = failure;
      FQueue.clear();
    }
    if (FQueue.empty()) FIdle.notify_all();
  }
}
