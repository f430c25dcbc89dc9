#include "biddata/model/StyleDialogService.h"

TStyleDialogResult RunTableStyleDialog(TGenTblBase& table) {
  ITableStyleDialog* dialog = Bindings().Get<BTableStyleDialog>();
  return dialog ? dialog->Show(table) : TStyleDialogResult::NotAvailable;
}
