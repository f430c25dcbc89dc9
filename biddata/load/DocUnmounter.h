// Unloads documents (TDoc::UnMountData) on a thread of its own, in the order they are handed
// over, so that a bid load goes on with the next document while finished ones are written into
// their memory copies and freed. The caller hands over only documents it leaves alone until
// Wait returns; each document's own lock keeps the two threads apart should one be reached
// meanwhile. The calling thread's packet switches go with each document.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "base/core/records/PacketSwitches.h"

class TDoc;

class TDocUnmounter {
public:
  TDocUnmounter();
  // Finishes the document being unloaded; those still waiting stay loaded.
  ~TDocUnmounter();
  TDocUnmounter(const TDocUnmounter&) = delete;
  TDocUnmounter& operator=(const TDocUnmounter&) = delete;

  // Queues the documents (a document queued twice is unloaded once; the second call finds it
  // unloaded). Raises the failure of an earlier document first, once.
  void Unmount(const std::vector<TDoc*>& docs);
  // Returns when every queued document is unloaded. Raises the first failure, once; the
  // documents queued after the failing one stay loaded.
  void Wait();

private:
  struct TItem {
    TDoc* Doc;
    TPacketSwitches Switches;
  };
  void Run();
  void RaiseFailure();

  std::mutex FLock;
  std::condition_variable FWake;  // work or the end
  std::condition_variable FIdle;  // the queue ran empty
  std::deque<TItem> FQueue;
  bool FBusy = false;
  bool FStop = false;
  std::exception_ptr FFailure;
  std::thread FThread;  // last: started once the rest is in place
};
