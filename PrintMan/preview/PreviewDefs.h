// The named print definitions the preview offers for a table's print macro: ".pdef" files
// named by the macro's base name, "_", the definition name and ".pdef" in the system and the
// personal print-resource folders, and how a chosen definition is put into the table: its
// generated macro is compiled in memory and appended to the table's interpreter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TPrintTableBase;

namespace printman {

// The name of the default definition.
inline constexpr const char* kDefaultPrnDef = "(缺省)";

// One listed definition: its name as listed (lower case), the file it is read from (its real
// name) and the folder kind (1 system, 2 personal).
struct TPrnDefEntry {
  std::string Name;
  std::string File;
  int32_t OwnerType = 2;
};

// The definitions of a table's macro, item 0 "(缺省)" first, then the system folder's and the
// personal folder's definitions in name order (a name listed once); the default's own files
// are not listed. `personalDefault` gets the personal "(缺省)" file when it exists, else "";
// item 0 is read from that file.
std::vector<TPrnDefEntry> ListPrnDefs(const std::string& macroBase, const std::string& systemFolder,
                                      const std::string& personalFolder, std::string& personalDefault);

// The print macro file of a table: its macro function name (grid, page and script-built print
// tables), else its print file, else "PrintDef" + its page-setup number; in the system folder
// with ".mas".
std::string PrnDefMacroFile(TPrintTableBase& table, const std::string& systemFolder);

// Compiles `macroLines` in memory with `libFolder` as library folder and makes it the table's
// print macro: the libraries of the table's interpreter are unloaded and the compiled macro
// appended; a script-built table's four top and bottom definitions are cleared; then the
// table is initialised and given its data table again. Answers the initialisation's result.
// A source that does not compile attaches nothing and raises the compiler's message.
bool ApplyPrnDefMacro(TPrintTableBase& table, const std::vector<std::string>& macroLines,
                      const std::string& libFolder);

// The compiler's message for a failing source: "第 N 行: " + the error text.
inline constexpr const char* kPrnDefCompileError = "打印定义编译错误";

}  // namespace printman
