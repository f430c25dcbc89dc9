// The main-thread dispatcher of the GUI: calls posted or sent from worker threads run on the
// Qt GUI thread, inside its event loop. The queue itself is a TEventLoopDispatcher owned by
// this object; every queued call also posts one Qt event that drains the queue, so the calls
// run while the event loop spins (QApplication::exec, a modal dialog, processEvents) and also
// inside TThread::WaitFor, which runs the queue directly.
#pragma once

#include <QObject>
#include <atomic>
#include <memory>

#include "base/core/services/MainThreadDispatcher.h"

class TQtMainThreadDispatcher : public QObject,
                                public IMainThreadDispatcher,
                                public IProcessEventsService {
  Q_OBJECT
public:
  // Create on the GUI thread after the QApplication.
  TQtMainThreadDispatcher();
  ~TQtMainThreadDispatcher() override;

  void Post(TMainThreadCall call) override;
  // From a worker: queues the call and waits until the GUI thread has run it; on the GUI
  // thread: runs it at once.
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
  std::unique_ptr<TEventLoopDispatcher> FQueue;
  std::atomic<bool> FDrainRequested{false};
};
