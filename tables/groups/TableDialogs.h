// The two small dialogs the table groups ask through: the table-type dialog (what kind of
// table to add, from which template, under which name and label) and the name dialog (one
// line of text). The core only calls them; tables/ui binds the Qt dialogs at start-up and
// tests bind fakes. Without a bound dialog every request is cancelled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/objects/ClassInfo.h"
#include "platform/process/Bindings.h"

class TDoc;

// Asks for a table type for `doc`: on OK answers the class and fills the template file
// (empty for a blank table), the table name (upper-case) and the label; none otherwise, with
// the outputs left as they were.
using TSelectTableTypeHandler = std::function<const TClassInfo*(TDoc* doc, std::string& fileName,
                                                                std::string& tableName, std::string& title)>;
struct BSelectTableTypeHandler {
  using Type = TSelectTableTypeHandler;
  static constexpr std::string_view Name = "SelectTableTypeHandler";
  static Type Default() { return {}; }
};
const TClassInfo* SelectTableType(TDoc* doc, std::string& fileName, std::string& tableName, std::string& title);

// Asks for one line of text under `caption` (kept from the dialog when empty) with `label`
// ("系数" when empty), the edit starting with `defaultText`; true with the text on OK.
using TInNameDlgHandler = std::function<bool(const std::string& caption, const std::string& label,
                                             const std::string& defaultText, int32_t helpContext,
                                             std::string& text)>;
struct BInNameDlgHandler {
  using Type = TInNameDlgHandler;
  static constexpr std::string_view Name = "InNameDlgHandler";
  static Type Default() { return {}; }
};
bool ShowInNameDlg(const std::string& caption, const std::string& label, const std::string& defaultText,
                   int32_t helpContext, std::string& text);
// The text on OK, else an empty text.
std::string InNameBox(const std::string& caption, const std::string& label, const std::string& defaultText,
                      int32_t helpContext);

// The label the name dialog shows when the caller gives none.
inline constexpr const char* kInNameDefaultLabel = "系数";
