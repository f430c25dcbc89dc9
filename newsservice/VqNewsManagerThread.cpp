#include "newsservice/VqNewsManagerThread.h"

#include <algorithm>

#include "base/core/services/LogServer.h"
#include "newsservice/VqNewsManager.h"
#include "OnlineUpGrade/VqNewsRecords.h"
#include "newsservice/VqNewsSettings.h"

namespace {

constexpr const char* kAction = "VqNewsManagerThread";

// Runs one step; an error of the request, the decoding or the upstream service counts as a
// failed step and changes nothing.
template <class Step>
bool Quietly(Step step) {
  try {
    return step();
  } catch (const std::exception& e) {
    TLogUtils::Debug("", kAction, e.what());
    return false;
  }
}

}  // namespace

uint32_t VqNewsRefreshIntervalMs(int32_t minutes) {
  constexpr int64_t kMaxMs = INFINITE - 1;
  int64_t ms = int64_t(std::max(minutes, 1)) * 60000;
  return static_cast<uint32_t>(std::min(ms, kMaxMs));
}

TVqNewsManagerThread::TVqNewsManagerThread(TVqNewsManager& cache) : FCache(cache) {
  SetLogServer(GetLogServer());
  SetInterval(VqNewsRefreshIntervalMs(ReadVqNewsRefreshMinutes()));
  ConnectNoteServer();
}

TVqNewsManagerThread::~TVqNewsManagerThread() {
  TerminateAndWait();
  FVqNewsNoteSever.Reset();
}

void TVqNewsManagerThread::ConnectNoteServer() {
  std::string url = ReadVqNewsServerURL();
  if (url.empty()) {
    FVqNewsNoteSever.Reset();
    TLogUtils::Info("", kAction, "未指定Url.");
    return;
  }
  FVqNewsNoteSever = ComPtr<IVqNewsNoteSever>(new TVqNewsNoteSever(url, "UTF-8"));
}

// One list step: ask for the list newer than the cached version, replace the cached one.
template <class TList>
bool TVqNewsManagerThread::SyncList(
    int32_t (IVqNewsNoteSever::*ask)(int32_t, int32_t, TList&), int32_t cachedVersion,
    bool (TVqNewsManager::*replace)(std::unique_ptr<TList>&)) {
  return Quietly([&] {
    auto list = std::make_unique<TList>();
    if (((*FVqNewsNoteSever).*ask)(cachedVersion, 0, *list) != 0) return false;
    return (FCache.*replace)(list);
  });
}

bool TVqNewsManagerThread::SyncAreas() {
  return SyncList(&IVqNewsNoteSever::GetVqNewsAreaList, FCache.VqNewsAreaVer(),
                  &TVqNewsManager::ReplaceVqAreaes);
}

bool TVqNewsManagerThread::SyncClassifys() {
  return SyncList(&IVqNewsNoteSever::GetVqNewsClassifyList, FCache.NewsClassifyVer(),
                  &TVqNewsManager::ReplaceVqNewsClassifys);
}

bool TVqNewsManagerThread::SyncTypes() {
  return SyncList(&IVqNewsNoteSever::GetVqNewsTypeList, FCache.NewsTypeVer(),
                  &TVqNewsManager::ReplaceVqNewsTypes);
}

bool TVqNewsManagerThread::SyncViewSorts() {
  return Quietly([&] {
    std::string text;
    if (FVqNewsNoteSever->GetVqNewsViewASorts(FCache.GetVqNewsIDs(), 0, text) != 0) return false;
    FCache.UpdateVqNewsViewSorts(text);
    return true;
  });
}

bool TVqNewsManagerThread::SyncNewses() {
  return Quietly([&] {
    TVqNewsList list;
    if (FVqNewsNoteSever->GetVqNewsList(FCache.MaxNewsID(), 0, list) != 0) return false;
    FCache.AppendVqNewses(list);
    return true;
  });
}

int32_t TVqNewsManagerThread::DoExecute() {
  if (Terminated() || !FVqNewsNoteSever) return -1;
  for (bool (TVqNewsManagerThread::*step)() :
       {&TVqNewsManagerThread::SyncAreas, &TVqNewsManagerThread::SyncClassifys,
        &TVqNewsManagerThread::SyncTypes, &TVqNewsManagerThread::SyncViewSorts,
        &TVqNewsManagerThread::SyncNewses}) {
    if (Terminated()) break;
    (this->*step)();
  }
  try {
    FCache.SaveData();
  } catch (const std::exception& e) {
    TLogUtils::Error("", "SaveData", e.what());
    return -1;
  }
  return 0;
}
