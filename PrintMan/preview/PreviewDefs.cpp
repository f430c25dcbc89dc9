#include "PrintMan/preview/PreviewDefs.h"

#include <algorithm>
#include <filesystem>

#include "base/core/files/FileHelpers.h"
#include "macro/lang/MacroErrors.h"
#include "macro/lang/MacroFile.h"
#include "macro/funcs/SupperMacro.h"
#include "platform/text/AsciiCase.h"
#include "platform/Exception.h"
#include "print/tables/GenGridPrintTbl.h"
#include "print/tables/GeneralPrintTables.h"
#include "print/tables/PrintTable.h"

namespace printman {

namespace {

constexpr const char* kNoDefine = "_@_NoDefine_@_";

// The definition files of one folder: (listed name, real file), the macro base name and "_"
// cut off the names.
std::vector<std::pair<std::string, std::string>> FolderDefs(const std::string& folder, const std::string& base) {
  std::vector<std::pair<std::string, std::string>> found;
  if (folder.empty()) return found;
  std::vector<std::string> names;
  ListFilesByMask(IncludeBackslash(folder) + base + "_*.pdef", names, true, false, false);
  const std::string prefix = platform::LowerCaseAscii(base) + "_";
  for (const std::string& name : names) {
    std::string listed = platform::LowerCaseAscii(std::filesystem::path(name).stem().string());
    if (listed.rfind(prefix, 0) != 0) continue;
    listed.erase(0, prefix.size());
    found.emplace_back(std::move(listed), IncludeBackslash(folder) + name);
  }
  return found;
}

}  // namespace

std::vector<TPrnDefEntry> ListPrnDefs(const std::string& macroBase, const std::string& systemFolder,
                                      const std::string& personalFolder, std::string& personalDefault) {
  std::vector<TPrnDefEntry> list{{kDefaultPrnDef, {}, 2}};
  personalDefault.clear();
  const std::string defaultName = platform::LowerCaseAscii(kDefaultPrnDef);
  for (int32_t owner : {1, 2}) {
    for (auto& def : FolderDefs(owner == 1 ? systemFolder : personalFolder, macroBase)) {
      // A named pair, not a structured binding: clang before 16 cannot capture one in a lambda.
      std::string& name = def.first;
      std::string& file = def.second;
      if (name == defaultName) {
        if (owner == 2) personalDefault = file;
        continue;
      }
      const bool listed =
          std::any_of(list.begin(), list.end(), [&](const TPrnDefEntry& e) { return e.Name == name; });
      if (!listed) list.push_back({std::move(name), std::move(file), owner});
    }
  }
  list[0].File = personalDefault;
  return list;
}

std::string PrnDefMacroFile(TPrintTableBase& table, const std::string& systemFolder) {
  std::string name;
  if (auto* grid = dynamic_cast<TP_GridTable*>(&table))
    name = grid->FFunName;
  else if (auto* page = dynamic_cast<TP_Normal*>(&table))
    name = page->FFunName;
  else if (auto* script = dynamic_cast<TGenGridPrintTbl*>(&table))
    name = script->FunName;
  else
    name = table.PrintFile().empty() ? "PrintDef" + std::to_string(table.PageTypeNum) : table.PrintFile();
  return IncludeBackslash(systemFolder) + name + ".mas";
}

bool ApplyPrnDefMacro(TPrintTableBase& table, const std::vector<std::string>& macroLines,
                      const std::string& libFolder) {
  TMacroFile compiled;
  compiled.SetLibdir(libFolder);
  if (const int32_t error = compiled.AnsysMacro(macroLines); error != 0)
    throw Exception(std::string(kPrnDefCompileError) + "：" + MacroErrorText(error) + "，第 " +
                    std::to_string(compiled.ErrorLineNum()) + " 行");
  TSupperMacro* macro = nullptr;
  if (auto* cells = dynamic_cast<TPrintTable*>(&table)) macro = &cells->PrintMacro();
  auto* script = dynamic_cast<TGenGridPrintTbl*>(&table);
  if (script) macro = &script->Macro();
  if (macro) {
    macro->ClearLib();
    macro->AppendMacroFile(compiled);
  }
  if (script)
    for (auto set : {&TPrintTableBase::SetTopDef1, &TPrintTableBase::SetTopDef2, &TPrintTableBase::SetBotDef1,
                     &TPrintTableBase::SetBotDef2})
      (script->*set)(kNoDefine);
  const bool ok = table.Initial();
  table.SetDataTable(table.DataTable());
  return ok;
}

}  // namespace printman
