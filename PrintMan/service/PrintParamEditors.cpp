// The windows the print-definition editor's tables open while the user edits them: the date
// picker over a date parameter and the formula dialog, which the window side binds, and the
// question whether dragged fields become children. The rest of the tables opens nothing.
#include "PrintMan/service/PrintParamTables.h"

#include "base/core/services/UiServices.h"
#include "platform/process/Bindings.h"
#include "tables/grid/GridView.h"

namespace printman {

void TParamstbl::SetShowGrid(IGridView* grid) {
  FDate.reset();
  FCurDatePar = nullptr;
  TStrTable::SetShowGrid(grid);
  if (!grid) return;
  if (const TParamDatePickerFactory& make = Bindings().Get<BParamDatePicker>())
    FDate = make(*grid, [this](TDateTime date) { DateChanged(date); });
}

bool TField::PickDialogs(int Row, int Col, std::string& ans) {
  auto* rec = ObjectAs<TFieldRec>(GetRowRec(Row));
  if (!rec || Col != pfFormula) return TAdvStrtblN::PickDialogs(Row, Col, ans);
  const TFomulaEditor& edit = Bindings().Get<BFomulaEditor>();
  if (!edit) return false;
  std::vector<std::string> names;
  if (FPrnDef)
    for (int32_t i = 0; i < FPrnDef->Vars.Count(); ++i)
      if (const TVardefRec* var = FPrnDef->Var(i)) names.push_back(var->VName);
  std::string formula = rec->Formula;
  if (!edit(formula, names)) return false;
  ans = formula;
  return true;
}

std::optional<bool> TField::AskMoveAsChild() {
  const TModalResult answer = MessageBoxService()->MessageBox(kAskMoveAsChild, kCaptionConfirm,
                                                              TMsgDlgButtons::mbYesNoCancel, TMsgDlgType::mtConfirmation);
  if (answer == TModalResult::mrYes) return true;
  if (answer == TModalResult::mrNo) return false;
  return std::nullopt;
}

}  // namespace printman
