// How bid tables reach the modal table style dialog: through a service the dialog's module
// binds at start-up. Until one is bound the service answers that the dialog is not available,
// and the caller changes nothing.
#pragma once

#include "platform/process/Bindings.h"

class TGenTblBase;

enum class TStyleDialogResult { NotAvailable, Cancelled, Confirmed };

class ITableStyleDialog {
public:
  virtual ~ITableStyleDialog() = default;
  // Shows the dialog for the table; Confirmed when the user accepted it.
  virtual TStyleDialogResult Show(TGenTblBase& table) = 0;
};

// The dialog slot (not owned; none bound: not available).
struct BTableStyleDialog {
  using Type = ITableStyleDialog*;
  static constexpr std::string_view Name = "TableStyleDialog";
  static Type Default() { return nullptr; }
};
// The bound dialog's answer for the table; NotAvailable without one.
TStyleDialogResult RunTableStyleDialog(TGenTblBase& table);
