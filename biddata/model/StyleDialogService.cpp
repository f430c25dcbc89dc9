#include "biddata/model/StyleDialogService.h"

#include <atomic>

namespace {
std::atomic<ITableStyleDialog*> gStyleDialog{nullptr};
}  // namespace

void SetTableStyleDialog(ITableStyleDialog* dialog) noexcept { gStyleDialog = dialog; }

TStyleDialogResult RunTableStyleDialog(TGenTblBase& table) {
  ITableStyleDialog* dialog = gStyleDialog;
  return dialog ? dialog->Show(table) : TStyleDialogResult::NotAvailable;
}
