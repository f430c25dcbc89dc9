#include "doc/model/StorageManager.h"

#include "doc/model/DocumentStorageFile.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "base/core/services/WindsorContainer.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "doc/model/ObjManager.h"
#include "doc/storage/RemoteFile.h"
#include "doc/storage/StructStorage.h"
#include "doc/storage/ZipStorage.h"
#include "platform/files/FileLookup.h"
#include "platform/ScopeExit.h"

namespace {

struct TClassFunctions {
  TStorageTypeIdFn TypeId = nullptr;
  TStorageFilterFn Filter = nullptr;
};

std::mutex& FunctionsLock() {
  static std::mutex lock;
  return lock;
}
std::map<const TClassInfo*, TClassFunctions>& FunctionTable() {
  static std::map<const TClassInfo*, TClassFunctions> table;
  return table;
}

// The class-level functions of `cls` or of its nearest registered ancestor.
TClassFunctions FunctionsOf(const TClassInfo* cls) {
  std::lock_guard<std::mutex> guard(FunctionsLock());
  for (; cls; cls = cls->Parent())
    if (auto it = FunctionTable().find(cls); it != FunctionTable().end()) return it->second;
  return {};
}

std::vector<TStorageFileItem> BuildList(const TInterfaceInfo& service) {
  std::vector<TStorageFileItem> list;
  for (const auto& registered : WindsorContainer().GetServiceList(service)) {
    TClassFunctions functions = FunctionsOf(registered.Implement);
    list.push_back({registered.Key, registered.Implement,
                    functions.TypeId ? functions.TypeId() : 0, functions.Filter});
  }
  return list;
}

// The key of the implementation for a path and type (see the managers' Open).
const std::string& ChooseKey(const std::vector<TStorageFileItem>& list, const std::string& path,
                             int32_t type, int32_t defaultTyp) {
  if (type != 0) {
    for (const auto& item : list)
      if (item.TypId == type) return item.Key;
  } else {
    for (const auto& item : list)
      if (item.Filter && item.Filter(path)) return item.Key;
  }
  for (const auto& item : list)
    if (item.TypId == defaultTyp) return item.Key;
  throw Exception("存储服务未找到!");
}

int32_t TypeOfPath(const std::vector<TStorageFileItem>& list, const std::string& path) {
  for (const auto& item : list)
    if (item.Filter && item.Filter(path)) return item.TypId;
  return -1;
}

// True when tick `a` lies after tick `b`, across the wrap of the counter.
bool TickAfter(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) > 0;
}

}  // namespace

void RegisterStorageClassFunctions(const TClassInfo& cls, TStorageTypeIdFn typeId,
                                   TStorageFilterFn filter) {
  std::lock_guard<std::mutex> guard(FunctionsLock());
  FunctionTable()[&cls] = {typeId, filter};
}

int32_t GetTickCount() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<int32_t>(static_cast<uint32_t>(ms.count()));
}

// -- Cache ------------------------------------------------------------------------------------

struct TCacheItem {
  ComPtr<IStorageFile> Value;
  int32_t ValidTime = 0;
};

struct TStorageFileManager::TCache {
  mutable std::recursive_mutex Lock;
  std::vector<TCacheItem> Items;
  TTickClock Clock = &GetTickCount;
  bool InTimer = false;

  void Sweep() {
    std::vector<ComPtr<IStorageFile>> dropped;  // released outside the lock
    {
      std::lock_guard<std::recursive_mutex> guard(Lock);
      if (InTimer) return;
      InTimer = true;
      auto restore = platform::ScopeExit([this] { InTimer = false; });
      int32_t now = Clock();
      for (size_t i = Items.size(); i-- > 0;) {
        if (!TickAfter(now, Items[i].ValidTime)) continue;
        dropped.push_back(std::move(Items[i].Value));
        Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
};

// Fires every kStorageSweepMs on a thread of its own and runs the sweep on the main thread.
class TStorageFileManager::TSweepTimer {
public:
  explicit TSweepTimer(std::weak_ptr<TCache> cache) : FThread([this, cache] { Run(cache); }) {}
  ~TSweepTimer() {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FStop = true;
    }
    FWake.notify_all();
    FThread.join();
  }

private:
  void Run(std::weak_ptr<TCache> cache) {
    std::unique_lock<std::mutex> lock(FLock);
    while (!FWake.wait_for(lock, std::chrono::milliseconds(kStorageSweepMs), [this] { return FStop; })) {
      PostToMainThread([cache] {
        if (auto alive = cache.lock()) alive->Sweep();
      });
    }
  }

  std::mutex FLock;
  std::condition_variable FWake;
  bool FStop = false;
  std::thread FThread;
};

// -- TStorageFileManager ----------------------------------------------------------------------

TStorageFileManager::TStorageFileManager() : TStorageFileManager(kStorageTypeZip) {}

TStorageFileManager::TStorageFileManager(int32_t defaultTyp)
    : FDefaultTyp(defaultTyp),
      FServerList(BuildList(IStorageFile::StaticInterface())),
      FCache(std::make_shared<TCache>()),
      FTimer(std::make_unique<TSweepTimer>(FCache)) {}

TStorageFileManager::~TStorageFileManager() {
  FTimer.reset();
  std::vector<TCacheItem> items;
  {
    std::lock_guard<std::recursive_mutex> guard(FCache->Lock);
    items.swap(FCache->Items);
  }
}

void TStorageFileManager::SetTickClock(TTickClock clock) {
  std::lock_guard<std::recursive_mutex> guard(FCache->Lock);
  FCache->Clock = std::move(clock);
}

void TStorageFileManager::TimerTick() { FCache->Sweep(); }

size_t TStorageFileManager::CacheCount() const {
  std::lock_guard<std::recursive_mutex> guard(FCache->Lock);
  return FCache->Items.size();
}

ComPtr<IStorageFile> TStorageFileManager::CreateContainer(const std::string& path, int32_t type) {
  const std::string& key = ChooseKey(FServerList, path, type, FDefaultTyp);
  auto container = WindsorContainer().Resolve<IStorageFile>(key);
  if (!container) throw Exception("存储服务未找到!");
  return container;
}

void TStorageFileManager::Open(const std::string& path, int32_t mode, ComPtr<IStorageFile>& container,
                               ComPtr<IUserAuther> identity, int32_t type) {
  if (path.empty()) throw Exception("未指定路径.");
  auto giveIdentity = [&](const ComPtr<IStorageFile>& c) {
    if (auto auther = c.As<IStorageFileAuther>()) auther->SetAuther(identity);
  };
  if (!IsHttpUri(path)) {
    container = CreateContainer(path, type);
    giveIdentity(container);
    container->Open(path, mode);
    return;
  }
  ComPtr<IStorageFile> found;
  {
    std::lock_guard<std::recursive_mutex> guard(FCache->Lock);
    int32_t expiry = static_cast<int32_t>(static_cast<uint32_t>(FCache->Clock()) + kStorageCacheMs);
    for (auto& item : FCache->Items) {
      if (platform::SameTextAscii(item.Value->GetUri(), path)) {
        item.ValidTime = expiry;
        found = item.Value;
        break;
      }
    }
    if (!found) {
      found = CreateContainer(path, type);
      giveIdentity(found);
      FCache->Items.push_back({found, expiry});
    }
  }
  // A remote container is always opened for reading and writing.
  if (!found->GetActive()) found->Open(path, kOpenReadWrite);
  container = found;
}

int32_t TStorageFileManager::TypeOf(const std::string& path) { return TypeOfPath(FServerList, path); }

// -- TDocStorageManager -----------------------------------------------------------------------

TDocStorageManager::TDocStorageManager() : TDocStorageManager(kStorageTypeZip) {}

TDocStorageManager::TDocStorageManager(int32_t defaultTyp)
    : FDefaultTyp(defaultTyp), FServerList(BuildList(IDocumentStorage::StaticInterface())) {}

void TDocStorageManager::CreateStorage(const std::string& path, int32_t type,
                                       ComPtr<IDocumentStorage>& storage) {
  const std::string& key = ChooseKey(FServerList, path, type, FDefaultTyp);
  storage = WindsorContainer().Resolve<IDocumentStorage>(key);
  if (!storage) throw Exception("存储服务未找到!");
}

int32_t TDocStorageManager::TypeOf(const std::string& path) { return TypeOfPath(FServerList, path); }

// -- Registration -----------------------------------------------------------------------------
