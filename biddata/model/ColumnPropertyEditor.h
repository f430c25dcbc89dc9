// The column property editor as the bid tables reach it: the core calls EditColumnProperties,
// the window layer binds the dialog behind it (biddata/ui, TFrmAddDynamicCol). Without a bound
// dialog nothing is edited.
#pragma once

#include <cstdint>

#include "platform/process/Bindings.h"

class TTableField;

// The four column options the caller keeps beside the column definition.
struct TColumnOptions {
  int32_t DataType = 0;     // 0 text, 1 real, 2 integer, 3 Boolean; -1 none chosen
  int32_t DisXsDec = 0;     // decimals shown
  bool AutoSum = false;     // summed automatically
  bool IsDj = false;        // a unit-price column
};

// Edits `field` (may be none) and `options` modally; true when confirmed, in which case the
// dialog has written the label, decimals, alignment and check-box display into the field and
// the options back. False (nothing changed) when cancelled or when no dialog is bound.
using TColumnPropertyEditor = bool (*)(bool typeMayChange, bool sumAllowed, TTableField* field,
                                       TColumnOptions& options);

// The dialog slot (none bound: every edit is cancelled).
struct BColumnPropertyEditor {
  using Type = TColumnPropertyEditor;
  static constexpr std::string_view Name = "ColumnPropertyEditor";
  static Type Default() { return nullptr; }
};
bool EditColumnProperties(bool typeMayChange, bool sumAllowed, TTableField* field, TColumnOptions& options);
