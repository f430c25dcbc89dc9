// Helpers the function libraries share.
#include "macro/funcs/FuncLib_p.h"

#include "base/core/text/TextHelpers.h"
#include "platform/files/FileLookup.h"

namespace macro_lib {

std::string LocalPath(std::string_view fileName) {
  if (fileName.empty()) return {};
  return platform::ResolvePathNoCase(fileName).string();
}

}  // namespace macro_lib

bool TMacroLibAccess::DeleteVariable(TMacro& macro, std::string_view name) {
  // The variables are sorted by full name in byte order: halve for the private name, then for
  // the plain one.
  auto find = [&](const std::string& full) -> int32_t {
    int32_t low = 0, high = macro.VarCount() - 1;
    while (low <= high) {
      int32_t mid = low + (high - low) / 2;
      int c = macro.VarAt(mid).fname.compare(full);
      if (c == 0) return mid;
      if (c < 0) low = mid + 1;
      else high = mid - 1;
    }
    return -1;
  };
  std::string upper = UpperCaseAscii(name);
  int32_t index = -1;
  if (macro.Runing()) index = find(macro.CurProcName() + "_" + upper);
  if (index < 0) index = find(upper);
  if (index < 0) return false;
  macro.DeleteVar(index);
  return true;
}
