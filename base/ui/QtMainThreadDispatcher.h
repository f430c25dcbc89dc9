// The main-thread dispatcher of the GUI: calls posted or sent from worker threads run on the
// Qt GUI thread, inside its event loop. The queue itself is a TEventLoopDispatcher owned by
// this object; every queued call also posts one Qt event that drains the queue, so the calls
// run while the event loop spins (QApplication::exec, a modal dialog, processEvents) and also
// inside TThread::WaitFor, which runs the queue directly.
//
// Destruction ends every wait: a worker still waiting in Send gets kDispatcherClosedText
// raised (its call is not run), and later Sends from workers are refused the same way.
#pragma once

#include <QObject>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "base/core/services/MainThreadDispatcher.h"

// What a Send raises when the dispatcher is gone before its call could run.
inline constexpr const char* kDispatcherClosedText = "主线程已关闭，调用未执行";

class TQtMainThreadDispatcher : public QObject,
                                public IMainThreadDispatcher,
                                public IProcessEventsService {
  Q_OBJECT
public:
  // Create on the GUI thread after the QApplication.
  TQtMainThreadDispatcher();
  // On the GUI thread. Wakes the senders still waiting with kDispatcherClosedText; posted
  // calls still queued are dropped unrun.
  ~TQtMainThreadDispatcher() override;

  void Post(TMainThreadCall call) override;
  // From a worker: queues the call and waits until the GUI thread has run it; on the GUI
  // thread: runs it at once. Raises Exception(kDispatcherClosedText) when the dispatcher is
  // destroyed before the call ran.
  void Send(TMainThreadCall call) override;
  bool IsMainThread() const override;
  // Runs the queued calls (not other Qt events), waiting up to `maxWait` for the first.
  size_t ProcessPendingCalls(std::chrono::milliseconds maxWait) override;
  void Wake() override;
  // Handles the pending Qt events (input, paint, timers) and the queued calls; does not wait.
  void ProcessPendingEvents() override;

private:
  // Asks the GUI thread's event loop to drain the queue (one request at a time).
  void RequestDrain();

private Q_SLOTS:
  // Runs the queued calls; invoked by name from RequestDrain.
  void Drain();

private:
  struct TSendState;

  std::unique_ptr<TEventLoopDispatcher> FQueue;
  std::atomic<bool> FDrainRequested{false};
  // The senders still waiting; destruction wakes them. Closed once destruction began.
  std::mutex FSendersLock;
  std::vector<std::shared_ptr<TSendState>> FSenders;
  bool FClosed = false;
};
