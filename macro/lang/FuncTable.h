// Script functions by name. A function library of the interpreter, and every page, document or
// project that answers script functions (ExpGetFunc), lists its functions in a table of entries
// (name, argument counts, function) and asks the table first; a name the table does not hold,
// or holds for other argument counts, goes on to whoever answers next.
//
//   using E = TMacroFuncEntry<TInfoSet>;
//   static const E kFuncs[] = {
//       {"STRING", 1, 1, [](TInfoSet& t, TVarList& p, Variant& v) { v = Variant(t.GetStrValue(p[0].AsInteger())); }},
//   };
//   static const TMacroFuncTable<TInfoSet> kTable{std::span<const E>(kFuncs)};
//   return kTable.Call(*this, name, p, value) || TBaseTable::ExpGetFunc(name, p, value);
//
// Functions return nothing (an entry that fits always answers), or bool with R = bool (false:
// not answered after all, the caller goes on).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "macro/lang/Express.h"

// One script function for callers of class T: it answers calls whose argument count lies
// between MinArgs and MaxArgs and sets `result`.
template <class T, class R = void>
struct TMacroFuncEntry {
  using TFunc = R (*)(T& self, TVarList& args, Variant& result);
  std::string_view Name;
  int8_t MinArgs;
  int8_t MaxArgs;
  TFunc Func;
};

// The entries of one or more tables by name. A name may stand in several entries whose
// argument counts do not overlap; the first entry that fits answers.
template <class T, class R = void>
class TMacroFuncTable {
public:
  using TEntry = TMacroFuncEntry<T, R>;

  TMacroFuncTable(std::initializer_list<std::span<const TEntry>> tables) {
    for (const auto& table : tables)
      for (const auto& entry : table) FByName.emplace(entry.Name, &entry);
  }
  // Calls the function named so that takes `args.size()` arguments; false (nothing called) when
  // there is none, or when a bool function answers false.
  bool Call(T& self, std::string_view name, TVarList& args, Variant& result) const {
    const int count = static_cast<int>(args.size());
    for (auto [it, end] = FByName.equal_range(name); it != end; ++it) {
      const TEntry& entry = *it->second;
      if (count < entry.MinArgs || count > entry.MaxArgs) continue;
      if constexpr (std::is_void_v<R>) {
        entry.Func(self, args, result);
        return true;
      } else {
        return entry.Func(self, args, result);
      }
    }
    return false;
  }
  size_t Size() const noexcept { return FByName.size(); }

private:
  std::unordered_multimap<std::string_view, const TEntry*> FByName;
};

// The largest argument count a function sees (more arguments than any function takes).
inline constexpr int8_t kAnyArgs = 127;
