#include "tables/groups/TableDialogs.h"

#include <mutex>

namespace {

std::mutex gLock;
TSelectTableTypeHandler gSelectTableType;
TInNameDlgHandler gInNameDlg;

template <class T>
T Current(const T& handler) {
  std::lock_guard lock(gLock);
  return handler;
}

}  // namespace

void SetSelectTableTypeHandler(TSelectTableTypeHandler handler) {
  std::lock_guard lock(gLock);
  gSelectTableType = std::move(handler);
}

const TClassInfo* SelectTableType(TDoc* doc, std::string& fileName, std::string& tableName, std::string& title) {
  auto handler = Current(gSelectTableType);
  return handler ? handler(doc, fileName, tableName, title) : nullptr;
}

void SetInNameDlgHandler(TInNameDlgHandler handler) {
  std::lock_guard lock(gLock);
  gInNameDlg = std::move(handler);
}

bool ShowInNameDlg(const std::string& caption, const std::string& label, const std::string& defaultText,
                   int32_t helpContext, std::string& text) {
  auto handler = Current(gInNameDlg);
  return handler && handler(caption, label, defaultText, helpContext, text);
}

std::string InNameBox(const std::string& caption, const std::string& label, const std::string& defaultText,
                      int32_t helpContext) {
  std::string text;
  return ShowInNameDlg(caption, label, defaultText, helpContext, text) ? text : std::string();
}
