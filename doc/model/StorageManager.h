// The container managers: callers give a path (and optionally a type ID) and get a container
// (TStorageFileManager) or a project storage (TDocStorageManager) of an implementation
// registered in the service container. Containers on the remote file service are kept open and
// shared for five minutes after their last use.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "doc/storage/DocumentStorage.h"
#include "doc/storage/StorageFile.h"

class IWindsorContainer;

// The class-level functions of a container class: its type ID and the test whether it takes
// a path. The managers find them by class (filled when the class is registered).
using TStorageTypeIdFn = int32_t (*)();
using TStorageFilterFn = bool (*)(const std::string& path);
void RegisterStorageClassFunctions(const TClassInfo& cls, TStorageTypeIdFn typeId,
                                   TStorageFilterFn filter);
// For a class with static ClassTypeId() and IsStorageFile(path).
template <class T>
void RegisterStorageClass() {
  RegisterStorageClassFunctions(T::StaticClass(), &T::ClassTypeId, &T::IsStorageFile);
}

// One registered implementation.
struct TStorageFileItem {
  std::string Key;
  const TClassInfo* Implement = nullptr;
  int32_t TypId = 0;                  // 0 when the class has no type function
  TStorageFilterFn Filter = nullptr;  // none when the class has no filter
};
using TDocStorageItem = TStorageFileItem;

// The millisecond tick count (wraps around like the platform's 32-bit counter).
using TTickClock = std::function<int32_t()>;
int32_t GetTickCount();

// How long a remote container stays cached after its last use, and the sweep interval.
inline constexpr int32_t kStorageCacheMs = 300000;
inline constexpr int32_t kStorageSweepMs = 60000;

class TStorageFileManager : public TInterfacedObject, public IStorageFileManager {
  LUMTREX_CLASS(TStorageFileManager, TInterfacedObject, IStorageFileManager)
public:
  // Default type 2 (zip); the implementations are those registered for IStorageFile.
  TStorageFileManager();
  explicit TStorageFileManager(int32_t defaultTyp);
  // Empties the cache and stops the sweep timer.
  ~TStorageFileManager() override;

  // Raises Exception "未指定路径." for an empty path and "存储服务未找到!" when no
  // implementation fits. http(s) paths share one cached container, opened with mode 2.
  void Open(const std::string& path, int32_t mode, ComPtr<IStorageFile>& container,
            ComPtr<IUserAuther> identity, int32_t type) override;
  int32_t TypeOf(const std::string& path) override;

  // The clock of the cache (tests inject one).
  void SetTickClock(TTickClock clock);
  // One tick of the sweep timer: drops cache entries whose time ran out. Nothing while a
  // sweep is running.
  void TimerTick();
  size_t CacheCount() const;
  const std::vector<TStorageFileItem>& ServerList() const noexcept { return FServerList; }

private:
  struct TCache;
  class TSweepTimer;
  ComPtr<IStorageFile> CreateContainer(const std::string& path, int32_t type);

  int32_t FDefaultTyp = kStorageTypeZip;
  std::vector<TStorageFileItem> FServerList;
  std::shared_ptr<TCache> FCache;
  std::unique_ptr<TSweepTimer> FTimer;
};

class IDocStorageManager : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IDocStorageManager, IInterface, "{747FB22F-A8AB-4A33-8A5C-B17E20D83524}")
  // A new, unopened project storage of the chosen kind.
  virtual void CreateStorage(const std::string& path, int32_t type, ComPtr<IDocumentStorage>& storage) = 0;
  virtual int32_t TypeOf(const std::string& path) = 0;
};

class TDocStorageManager : public TInterfacedObject, public IDocStorageManager {
  LUMTREX_CLASS(TDocStorageManager, TInterfacedObject, IDocStorageManager)
public:
  TDocStorageManager();
  explicit TDocStorageManager(int32_t defaultTyp);

  // Raises Exception "存储服务未找到!" when no implementation fits.
  void CreateStorage(const std::string& path, int32_t type, ComPtr<IDocumentStorage>& storage) override;
  int32_t TypeOf(const std::string& path) override;
  const std::vector<TDocStorageItem>& ServerList() const noexcept { return FServerList; }

private:
  int32_t FDefaultTyp = kStorageTypeZip;
  std::vector<TDocStorageItem> FServerList;
};
