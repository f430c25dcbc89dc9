#include "tables/groups/TableDialogs.h"

const TClassInfo* SelectTableType(TDoc* doc, std::string& fileName, std::string& tableName, std::string& title) {
  auto handler = Bindings().Get<BSelectTableTypeHandler>();
  return handler ? handler(doc, fileName, tableName, title) : nullptr;
}

bool ShowInNameDlg(const std::string& caption, const std::string& label, const std::string& defaultText,
                   int32_t helpContext, std::string& text) {
  auto handler = Bindings().Get<BInNameDlgHandler>();
  return handler && handler(caption, label, defaultText, helpContext, text);
}

std::string InNameBox(const std::string& caption, const std::string& label, const std::string& defaultText,
                      int32_t helpContext) {
  std::string text;
  return ShowInNameDlg(caption, label, defaultText, helpContext, text) ? text : std::string();
}
