// How bid tables reach the modal table style dialog: through a service the dialog's module
// installs at start-up. Until one is installed the service answers that the dialog is not
// available, and the caller changes nothing.
#pragma once

class TGenTblBase;

enum class TStyleDialogResult { NotAvailable, Cancelled, Confirmed };

class ITableStyleDialog {
public:
  virtual ~ITableStyleDialog() = default;
  // Shows the dialog for the table; Confirmed when the user accepted it.
  virtual TStyleDialogResult Show(TGenTblBase& table) = 0;
};

// Installs the dialog (not owned; none: back to not available).
void SetTableStyleDialog(ITableStyleDialog* dialog) noexcept;
// The installed dialog's answer for the table; NotAvailable without one.
TStyleDialogResult RunTableStyleDialog(TGenTblBase& table);
