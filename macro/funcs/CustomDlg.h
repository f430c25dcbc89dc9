// Custom dialogs of macros (RUNCUSTOMDLG): a dialog file's form shown modally, filled from the
// macro's values text and read back into one after OK.
//
// Values text: comma-separated entries NAME="value" (upper-case component name, an optional
// suffix _C, _L, _S or _F, the value escaped by EscapeQuotes). Initial values are found by
// FindAssignedValue, so any text holding the assignments will do.
#pragma once

#include <string>

#include "base/core/services/CustomDlgService.h"

// The caption-less failure every fault of a custom dialog shows: "打开文件: " + file + " 失败".
std::string CustomDlgOpenFailedText(const std::string& dlgFileName);

// Runs one custom dialog: one form built through the bound custom dialog service (BCustomDlgs),
// one call.
class TMyCustomForm {
public:
  // The name of the last button of the dialog that was clicked; empty at creation.
  std::string BtnName;

  // Reads the dialog file, builds its form, applies `values`, shows it modally and, when it
  // was closed with OK, answers the collected values. Any failure shows the open-failure
  // message in a plain message box and answers the empty text.
  std::string RunDialog(const std::string& fileName, const std::string& values);
  // Applies the initial values to the controls of `form` built from `tree`, in component
  // order; gives every button the click handler.
  void ApplyValues(const std::string& values, const TDlgComponent& tree, ICustomDlgForm& form);
  // The values text of the controls (the clicked button first).
  std::string CollectValues(const TDlgComponent& tree, const ICustomDlgForm& form) const;
  // The click handler of every button: records the button's name.
  void ButtonClick(const std::string& senderName) { BtnName = senderName; }
};

// Replaces the extension of `fileName` by ".Dlg" and runs a TMyCustomForm on that file.
std::string RunCustomDialog(const std::string& fileName, const std::string& values);
