// Inside the macro folder only: what the function libraries share. Each library file ends with
// a table of entries (name, argument counts, function; macro/lang/FuncTable.h); the interpreter's
// resolver finds a name in its table and calls the function when the argument count fits.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "macro/lang/FuncTable.h"
#include "macro/lang/Macro.h"

// What the base library reaches inside the interpreter.
class TMacroLibAccess {
public:
  // The data tables of the DBXML functions and the text files of the FILE functions.
  static TRunObjectList& XmlTables(TMacro& macro) noexcept { return macro.FXmlTableList; }
  static TRunObjectList& TextFiles(TMacro& macro) noexcept { return macro.FFileList; }
  // Removes the running procedure's private variable of the (upper-case) name, else the plain
  // one; false when neither exists.
  static bool DeleteVariable(TMacro& macro, std::string_view name);
};

namespace macro_lib {

// Arguments converted as the libraries take them: text, integer ("n"), boolean ("b"), date-time
// ("d"). A value that does not convert raises EConvertError.
inline std::string ArgText(const TVarList& args, size_t i) { return args[i].AsString(); }
inline int32_t ArgInt(const TVarList& args, size_t i) { return args[i].AsInteger(); }
inline bool ArgBool(const TVarList& args, size_t i) { return args[i].AsBoolean(); }
inline TDateTime ArgDate(const TVarList& args, size_t i) { return args[i].AsDateTime(); }

// The local path of a file name from a macro: "\" becomes "/", and each part that does not exist
// as written is found ignoring letter case.
std::string LocalPath(std::string_view fileName);

// The run object of type T that a handle names in a list of run objects; nullptr when the
// handle is out of range, its slot was closed or it holds another kind of object.
template <class T>
T* RunObjectAt(TRunObjectList& list, const Variant& handle) {
  int32_t h = handle.AsInteger();
  if (h < 1 || static_cast<size_t>(h) > list.size()) return nullptr;
  return dynamic_cast<T*>(list[static_cast<size_t>(h) - 1].get());
}

// Appends a run object; its handle (the list's new size). Handles are not reused within a run.
inline int32_t AddRunObject(TRunObjectList& list, std::unique_ptr<TMacroRunObject> object) {
  list.push_back(std::move(object));
  return static_cast<int32_t>(list.size());
}

// Closes the object a handle names (its slot stays, empty); false when it names none of type T.
template <class T>
bool CloseRunObject(TRunObjectList& list, const Variant& handle) {
  if (!RunObjectAt<T>(list, handle)) return false;
  list[static_cast<size_t>(handle.AsInteger()) - 1].reset();
  return true;
}

}  // namespace macro_lib
