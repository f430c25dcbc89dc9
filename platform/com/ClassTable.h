// Classes this process serves itself, without a server library: a ProgID and a CLSID with a
// function that makes the object. The layer's creation functions (ComCreate.h) look here after
// the registration files, so a registration file naming the same ProgID or CLSID still wins.
// The table is a slot of the binding set: a module's start-up binds it with its classes, a test
// binds its own (an empty table makes every such class unknown).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/process/Bindings.h"

namespace platform::com {

struct TLocalClass {
  std::string ProgID;
  CLSID Clsid{};
  std::function<ComPtr<IDispatch>()> Create;
};

class TComClassTable {
public:
  // Adds the class, replacing one with the same ProgID.
  void Add(TLocalClass entry);
  // The class of a ProgID (ASCII case ignored) or CLSID; null when none.
  const TLocalClass* FindByProgID(std::string_view progId) const noexcept;
  const TLocalClass* FindByClsid(const CLSID& clsid) const noexcept;
  size_t Count() const noexcept { return FClasses.size(); }

private:
  std::vector<TLocalClass> FClasses;
};

struct BComClassTable {
  using Type = TComClassTable;
  static constexpr std::string_view Name = "ComClassTable";
  static Type Default() { return {}; }
};

}  // namespace platform::com
