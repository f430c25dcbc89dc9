#include "base/core/services/MainThreadDispatcher.h"

#include <utility>

std::shared_ptr<IMainThreadDispatcher> MainThreadDispatcher() {
  return Bindings().Get<BMainThreadDispatcher>();
}

void SendToMainThread(const TMainThreadCall& call) {
  if (auto dispatcher = MainThreadDispatcher()) dispatcher->Send(call);
  else call();
}

void PostToMainThread(TMainThreadCall call) {
  if (auto dispatcher = MainThreadDispatcher()) dispatcher->Post(std::move(call));
  else call();
}

namespace {
void PumpEvents(IProcessEventsService* service, IMainThreadDispatcher* dispatcher) {
  if (service) service->ProcessPendingEvents();
  else if (dispatcher && dispatcher->IsMainThread()) dispatcher->ProcessPendingCalls(std::chrono::milliseconds(0));
}
}  // namespace

void ProcessPendingEvents() {
  if (auto service = Bindings().Get<BProcessEvents>()) PumpEvents(service.get(), nullptr);
  else PumpEvents(nullptr, MainThreadDispatcher().get());
}

std::function<void()> ProcessEventPump() {
  return [service = Bindings().Get<BProcessEvents>(), dispatcher = MainThreadDispatcher()] {
    PumpEvents(service.get(), dispatcher.get());
  };
}

// -- TEventLoopDispatcher -------------------------------------------------------------------

// A Send waits on its own state; the main thread marks it done (with the error the call
// raised) under the dispatcher's lock and wakes every waiting sender.
struct TEventLoopDispatcher::TSendState {
  bool Done = false;
  std::exception_ptr Error;
};

TEventLoopDispatcher::TEventLoopDispatcher() : FMainThread(std::this_thread::get_id()) {}

// Senders still waiting would wait for ever: their calls run. Posted calls are dropped, as GUI
// toolkits drop the events of a closing loop: what they refer to may be gone by now.
TEventLoopDispatcher::~TEventLoopDispatcher() {
  std::unique_lock<std::mutex> lock(FLock);
  TQueued item;
  while (TakeNext(item, lock, nullptr)) {
    if (!item.Sender) {
      lock.unlock();
      item.Call = nullptr;  // its captures may run destructors that post or send
      lock.lock();
      continue;
    }
    RunItem(item, lock);  // a sent call's error goes back to its sender
  }
}

bool TEventLoopDispatcher::IsMainThread() const {
  return std::this_thread::get_id() == FMainThread;
}

void TEventLoopDispatcher::Post(TMainThreadCall call) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FQueue.push_back({std::move(call), nullptr});
  }
  FQueued.notify_all();
}

void TEventLoopDispatcher::Send(TMainThreadCall call) {
  if (IsMainThread()) {
    call();
    return;
  }
  TSendState state;
  std::unique_lock<std::mutex> lock(FLock);
  FQueue.push_back({std::move(call), &state});
  FQueued.notify_all();
  FFinished.wait(lock, [&] { return state.Done; });
  if (state.Error) std::rethrow_exception(state.Error);
}

void TEventLoopDispatcher::Wake() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FWake = true;
  }
  FQueued.notify_all();
}

bool TEventLoopDispatcher::TakeNext(TQueued& item, std::unique_lock<std::mutex>& lock,
                                    const std::chrono::steady_clock::time_point* deadline) {
  if (FQueue.empty() && deadline) {
    FQueued.wait_until(lock, *deadline, [&] { return !FQueue.empty() || FWake || FQuit; });
  }
  if (FQueue.empty()) return false;
  item = std::move(FQueue.front());
  FQueue.pop_front();
  return true;
}

// Runs one call outside the lock. A sent call's error goes back to its sender; a posted
// call's error is passed on to the caller.
void TEventLoopDispatcher::RunItem(TQueued& item, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  std::exception_ptr error;
  try {
    item.Call();
  } catch (...) {
    error = std::current_exception();
  }
  item.Call = nullptr;  // free what the call holds before waking anybody
  lock.lock();
  if (item.Sender) {
    // Handed over whole: the sender, who reads the error, holds its only share.
    item.Sender->Error = std::move(error);
    item.Sender->Done = true;
    FFinished.notify_all();
  } else if (error) {
    std::rethrow_exception(error);
  }
}

size_t TEventLoopDispatcher::ProcessPendingCalls(std::chrono::milliseconds maxWait) {
  std::unique_lock<std::mutex> lock(FLock);
  auto deadline = std::chrono::steady_clock::now() + maxWait;
  size_t count = 0;
  TQueued item;
  // Wait only for the first call; then run what is queued, and stop at a call queued by one
  // that ran (so a call that posts itself again cannot keep the caller here for ever).
  size_t queued = 0;
  if (TakeNext(item, lock, maxWait.count() > 0 ? &deadline : nullptr)) {
    queued = FQueue.size();
    RunItem(item, lock);
    ++count;
    while (queued-- > 0 && TakeNext(item, lock, nullptr)) {
      RunItem(item, lock);
      ++count;
    }
  }
  FWake = false;
  return count;
}

void TEventLoopDispatcher::ProcessPendingEvents() {
  ProcessPendingCalls(std::chrono::milliseconds(0));
}

void TEventLoopDispatcher::Run() {
  std::unique_lock<std::mutex> lock(FLock);
  while (!FQuit) {
    FQueued.wait(lock, [&] { return !FQueue.empty() || FQuit; });
    TQueued item;
    if (!FQuit && TakeNext(item, lock, nullptr)) RunItem(item, lock);
  }
  FQuit = false;
}

void TEventLoopDispatcher::Quit() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FQuit = true;
  }
  FQueued.notify_all();
}
