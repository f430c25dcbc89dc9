// Function libraries of the interpreters: each library is a table of macro functions, and an
// interpreter looks a call up by name and argument count in the libraries it lists.
//
//   const TMacroFunc<TSupperMacro> kZipFuncs[] = {
//       {"ZIPFILE", 3, 4, ZipFile},
//       {"UNZIPFILE", 2, 2, UnZipFile},
//   };
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "macro/Express.h"

// One macro function: its upper-case name, the argument counts it answers (MaxArgs -1: no
// limit) and what it does. `Run` assigns `result`; leaving it empty fails the calling
// expression, and so does an exception (its message becomes the expression's detail).
template <class TInterp>
struct TMacroFunc {
  std::string_view Name;
  int MinArgs;
  int MaxArgs;
  void (*Run)(TInterp& macro, TVarList& args, Variant& result);

  bool Accepts(size_t count) const noexcept {
    return static_cast<int>(count) >= MinArgs && (MaxArgs < 0 || static_cast<int>(count) <= MaxArgs);
  }
};

// The functions of several libraries by name, built once; a name may have several entries
// (different argument counts), kept in library order.
template <class TInterp>
class TMacroFuncIndex {
public:
  TMacroFuncIndex(std::initializer_list<std::span<const TMacroFunc<TInterp>>> libraries) {
    for (const auto& library : libraries)
      for (const TMacroFunc<TInterp>& f : library) FByName[std::string(f.Name)].push_back(&f);
  }

  // The first function of that name that answers `count` arguments; nullptr when none.
  const TMacroFunc<TInterp>* Find(const std::string& name, size_t count) const {
    auto it = FByName.find(name);
    if (it == FByName.end()) return nullptr;
    for (const TMacroFunc<TInterp>* f : it->second)
      if (f->Accepts(count)) return f;
    return nullptr;
  }

private:
  std::unordered_map<std::string, std::vector<const TMacroFunc<TInterp>*>> FByName;
};
