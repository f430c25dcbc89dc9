// Inside the shell folder only: the application macro host's script functions by name. Each
// group of functions lives in a file of its own that ends with its table of entries (name,
// argument counts, function); the host finds a name in the table and calls the function when
// the argument count fits, and a name the table does not hold, or holds for other counts, goes
// on to the base host.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "macro/lang/Express.h"
#include "shell/SourceDebugForm.h"

// What a function sees of its call: the host and the interpreter that runs the calling macro.
struct THostCall {
  TSourceDebugForm& Host;
  TMacro* Sender;
};

// One script function answering calls of MinArgs to MaxArgs arguments; it answers false when it
// leaves the call to the base host after all.
struct THostFuncEntry {
  using TFunc = bool (*)(THostCall& call, TVarList& args, Variant& result);
  std::string_view Name;
  int8_t MinArgs;
  int8_t MaxArgs;
  TFunc Func;
};

// More arguments than any function takes.
inline constexpr int8_t kHostAnyArgs = 127;

// The entries of several tables by name; a name may stand in several entries whose argument
// counts do not overlap.
class THostFuncTable {
public:
  THostFuncTable(std::initializer_list<std::span<const THostFuncEntry>> tables) {
    for (const auto& table : tables)
      for (const auto& entry : table) FByName.emplace(entry.Name, &entry);
  }
  // Calls the entry of that name taking `args.size()` arguments; false when there is none or it
  // declined.
  bool Call(THostCall& call, std::string_view name, TVarList& args, Variant& result) const {
    const int count = static_cast<int>(args.size());
    for (auto [it, end] = FByName.equal_range(name); it != end; ++it) {
      if (count < it->second->MinArgs || count > it->second->MaxArgs) continue;
      return it->second->Func(call, args, result);
    }
    return false;
  }

private:
  std::unordered_multimap<std::string_view, const THostFuncEntry*> FByName;
};

// The groups of TSourceDebugForm, in the files named.
// Questions to the user, the bound project, document and page, deleting, loading and saving
// documents, printing a page, the project selection (AppDocFuncs.cpp).
std::span<const THostFuncEntry> AppDocFuncs();
// Appending and saving project parts, extra projects (AppProjectFuncs.cpp).
std::span<const THostFuncEntry> AppProjectFuncs();
// The main window and the application (AppWindowFuncs.cpp).
std::span<const THostFuncEntry> AppWindowFuncs();
// The clipboard and the clipboard table (ClipTableFuncs.cpp).
std::span<const THostFuncEntry> ClipTableFuncs();

// The current project as a project object; none when there is none.
TAllDoc* CurrentProject(TSourceDebugForm& host);
// The local path of a file name a macro gives ("\" or "/" separated, parts found ignoring case).
std::string MacroFilePath(const std::string& fileName);
// `doc` and the documents after it of a deeper level: the document with its sub-documents.
std::vector<TDoc*> DocSubTree(TAllDoc& project, TDoc* doc);

// What the function files reach inside the host: the bound objects.
struct TAppHostAccess {
  static TData*& BoundProject(TSourceDebugForm& host) noexcept { return host.FAllDoc; }
  static TDoc*& BoundDoc(TSourceDebugForm& host) noexcept { return host.FDoc; }
  static TDataPageBase*& BoundTable(TSourceDebugForm& host) noexcept { return host.FTable; }
};
