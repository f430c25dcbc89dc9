// What the remark, amendment and attribute side of grid tables shares with the window side:
// the tags of the remark items of the popup menu and the remark dialog the window side
// binds (TModiMemoDlg in tables/ui).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/process/Bindings.h"

class TBaseTable;

// Tags of the popup-menu items grid tables append for remarks and amendments.
inline constexpr int32_t kMemoMenuSeparatorTag = 98788;
inline constexpr int32_t kEditRemarkTag = 98789;    // "修改备注"
inline constexpr int32_t kAddRemarkTag = 98800;     // "添加备注"
inline constexpr int32_t kDeleteRemarkTag = 98801;  // "删除备注"
inline constexpr int32_t kDeleteAmendmentTag = 98802;  // "删除修订"

// The class-registry filter bit of the table classes a remark page may be made of.
inline constexpr int32_t kRemarkClassFilter = 4;

// Shows a remark page modally in the remark dialog; true when the dialog ended with OK.
using TRemarkDialog = std::function<bool(TBaseTable& page)>;
// The dialog the window side binds; without one every remark edit counts as cancelled.
struct BRemarkDialog {
  using Type = TRemarkDialog;
  static constexpr std::string_view Name = "RemarkDialog";
  static Type Default() { return {}; }
};
TRemarkDialog RemarkDialog();
