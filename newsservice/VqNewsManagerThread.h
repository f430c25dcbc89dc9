// The refresh thread of the news service: every "THDVqNewsTime" minutes it brings the news
// cache up to date from the upstream news service (areas, classifies and types when the
// upstream version is newer, view counts and order keys, news above the highest cached ID)
// and saves the cache file.
#pragma once

#include <cstdint>
#include <memory>

#include "base/core/threads/ThreadEx.h"
#include "newsservice/VqNewsNoteSever.h"

class TVqNewsManager;

class TVqNewsManagerThread : public TThreadEx {
  LUMTREX_CLASS(TVqNewsManagerThread, TThreadEx)
public:
  // The thread, suspended, refreshing `cache` (not owned; it must outlive the thread).
  // Interval := "THDVqNewsTime" minutes (below 1 counts as 1, so the thread never spins);
  // then ConnectNoteServer. Logs to the process logger. Raises EConvertError when
  // "THDVqNewsTime" is not a whole number.
  explicit TVqNewsManagerThread(TVqNewsManager& cache);
  // Ends the thread (a running cycle ends after its current request), then drops the client.
  ~TVqNewsManagerThread() override;

  // The upstream client for "VqNewsServerURL"; none, and the Info entry "未指定Url." (action
  // "VqNewsManagerThread"), when the address is empty.
  void ConnectNoteServer();
  // The upstream client, or none.
  ComPtr<IVqNewsNoteSever> NoteSever() const { return FVqNewsNoteSever; }

  // The steps of a cycle. Each asks the upstream once and applies a successful answer to the
  // cache; a failed request, an error answer or an older version changes nothing. Each
  // returns true when it changed the cache and never raises.
  bool SyncAreas();
  bool SyncClassifys();
  bool SyncTypes();
  bool SyncViewSorts();
  bool SyncNewses();

protected:
  // One cycle: -1 at once when terminated or without upstream client; else the five steps in
  // order (skipping the rest once the thread is terminated), then the cache saved; 0. A
  // failed save is logged ("SaveData", Error) and gives -1; the next cycle saves again.
  int32_t DoExecute() override;

private:
  template <class TList>
  bool SyncList(int32_t (IVqNewsNoteSever::*ask)(int32_t, int32_t, TList&), int32_t cachedVersion,
                bool (TVqNewsManager::*replace)(std::unique_ptr<TList>&));

  TVqNewsManager& FCache;
  ComPtr<IVqNewsNoteSever> FVqNewsNoteSever;
};

// The refresh interval in ms for a number of minutes: at least one minute, at most what the
// wait can express.
uint32_t VqNewsRefreshIntervalMs(int32_t minutes);
