// The class registries of the document framework. TObjManager maps numeric class IDs to classes
// (one status word per entry) and creates pages, documents, projects and records by ID: every
// object written into a project, document, template, clipboard or memo carries its class ID.
// TClassManager maps class names and aliases (texts) to classes. Both have one process-wide
// instance, filled by each module's registration function at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/objects/ClassInfo.h"

class TDataPageBase;
class TDoc;

// A class reference (none: nullptr).
using TClassRef = const TClassInfo*;

// The class-level facts a page class answers without an object: its display name and the class
// of a page it depends on. Page classes give them with static members
// `StaticTableTypeName()` and `StaticDependTable()`; RegisterObj<T> records them.
struct TPageClassTraits {
  std::string_view (*TableTypeName)() = nullptr;
  TClassRef (*DependTable)() = nullptr;
};

class TObjManager {
public:
  // The registry holds at most this many entries (positions 0 to 500).
  static constexpr int kCapacity = 501;
  // The status value that keeps an entry out of GetClassList and GetClassListIntf.
  static constexpr int32_t kStatusUnlisted = 8;

  TObjManager() = default;

  // Registers `cls` under `tableID`. False when the registry is full (nothing reported) or the
  // ID is already registered, in which case the entry's status becomes `status`. Raises
  // Exception "重复的类ID:<ID>" when the ID is registered for another class.
  bool RegisterObj(int32_t tableID, TClassRef cls, int32_t status);
  // As RegisterObj, recording the class-level facts of a page class too.
  template <class T>
  bool RegisterObj(int32_t tableID, int32_t status = 0) {
    if constexpr (requires { T::StaticTableTypeName(); })
      SetPageTraits(T::StaticClass(), {&T::StaticTableTypeName, &T::StaticDependTable});
    return RegisterObj(tableID, &T::StaticClass(), status);
  }

  // The class of the first entry with the ID, or none.
  TClassRef GetByID(int32_t tableID) const;
  // The first page class whose TableTypeName equals `tblName` exactly, or none.
  TClassRef GetByName(std::string_view tblName) const;
  // A new object of the ID's class: pages and documents get `owner`, others none. None for an
  // unknown ID or an entry without class. The caller owns the result.
  std::unique_ptr<TObject> CreateObject(int32_t id, TObject* owner) const;
  // As CreateObject for page classes only; none for other classes.
  std::unique_ptr<TDataPageBase> CreateTable(int32_t tp, TDoc* doc) const;
  // The classes that are `cls` or descend from it, status without the value 8, in
  // registration order; answers the count.
  int32_t GetClassList(const TClassInfo& cls, std::vector<TClassRef>& classList) const;
  // The classes that implement the interface, status without the value 8.
  int32_t GetClassListIntf(const TGUID& iid, std::vector<TClassRef>& classList) const;
  // The classes that are `cls` or descend from it and whose status shares a bit with
  // `option`, with their IDs at the same positions.
  int32_t GetClassListEx(const TClassInfo& cls, std::vector<TClassRef>& classList,
                         std::vector<int32_t>& idList, int32_t option) const;
  // The ID of the first entry whose class has this name (letter case counts), or of exactly
  // this class (not a descendant); 0 when none.
  int32_t GetClassID(std::string_view className) const;
  int32_t GetClassID(const TClassInfo& cls) const;
  // The class and status word at a position 0 to 500 (none and 0 outside).
  TClassRef GetByIndex(int position) const;
  int32_t GetStatusByIndex(int position) const;

  // Position of the last entry, -1 when empty (what the system calls Count).
  int lastIndex() const noexcept { return FNum; }
  // The number of entries.
  int size() const noexcept { return FNum + 1; }

  // The display name and dependency of a page class; empty and none when not recorded.
  std::string_view TableTypeNameOf(const TClassInfo& cls) const;
  TClassRef DependTableOf(const TClassInfo& cls) const;
  void SetPageTraits(const TClassInfo& cls, TPageClassTraits traits);

private:
  int FNum = -1;
  std::array<TClassRef, kCapacity> FClassArray{};
  std::array<int32_t, kCapacity> FIDArray{};
  std::array<int32_t, kCapacity> FStatus{};
  std::vector<std::pair<TClassRef, TPageClassTraits>> FTraits;
};

class TClassManager {
public:
  // Adds the class. Nothing when it is registered already; raises EFilerError "重复类注册 %s"
  // when another class of that name (or alias) is known.
  void RegisterClass(const TClassInfo& cls);
  void RegisterClasses(std::initializer_list<const TClassInfo*> classes);
  // Registers the class and adds the upper-cased alias for it.
  void RegisterClassAlias(const TClassInfo& cls, std::string_view alias);
  // Removes the class (its aliases stay).
  void UnRegisterClass(const TClassInfo& cls);
  void UnRegisterClasses(std::initializer_list<const TClassInfo*> classes);
  // The first class whose name equals `name` ignoring letter case, else the class of the first
  // alias equal to it ignoring case; none when neither.
  TClassRef GetClass(std::string_view name) const;
  // GetClass, raising EClassNotFound "未能找到对象 %s 定义" when none.
  const TClassInfo& FindClass(std::string_view name) const;
  // The registered classes that are `cls` or descend from it; answers the count.
  int32_t GetClassList(const TClassInfo& cls, std::vector<TClassRef>& classList) const;

private:
  mutable std::recursive_mutex FLock;
  std::vector<TClassRef> FClassList;
  std::vector<std::pair<std::string, TClassRef>> FClassAliasList;
};

// A class registered twice under one name.
class EFilerError : public Exception {
public:
  using Exception::Exception;
};
// A class name no registered class answers.
class EClassNotFound : public Exception {
public:
  using Exception::Exception;
};

// The process-wide registries.
TObjManager& GlobalObjManager();
TClassManager& GlobalClassManager();
