// Pick lists of a grid table: the button on a cell that offers a pick, the list or calendar it
// opens, the dialog pick, and the script functions that say which cells pick what and store
// the picked value.
#include <algorithm>

#include "macro/lang/Macro.h"
#include "platform/text/DateTime.h"
#include "tables/grid/GridTable.h"

namespace {

// The list shows at most this many entries at once (a scroll bar for the rest) and at least 2.
constexpr int kPickListMaxLines = 8;
constexpr int kPickListMinLines = 2;
// Room beside each text, and the scroll bar's room when the list scrolls.
constexpr int kPickTextMargin = 8;
constexpr int kPickScrollBarRoom = 24;

}  // namespace

void TGridTable::FreePickWin() {
  if (!FPickWin) return;
  FPickWin->SetVisible(false);
  FPickWin.reset();
}

void TGridTable::DisabledPickList() {
  if (FPickBtn) FPickBtn->SetVisible(false);
  if (FPickWin) FPickWin->SetVisible(false);
}

void TGridTable::PlacePickWin() {
  if (!FShowGrid) return;
  IGridView& g = *FShowGrid;
  const TRect cell = g.CellRect(g.Col(), g.Row());
  if (FPickBtn) {
    const int w = FPickBtn->Bounds().Width();
    FPickBtn->SetBounds({cell.Right - w, cell.Top, cell.Right, cell.Bottom});
  }
  if (!FPickWin) return;
  const TRect bounds = FPickWin->Bounds();
  const int w = bounds.Width(), h = bounds.Height();
  const TPoint topLeft = g.ClientToParent({cell.Left, cell.Top});
  const TPoint bottomRight = g.ClientToParent({cell.Right, cell.Bottom});
  const TSize parent = g.ParentClientSize();
  const int left = topLeft.X + w > parent.cx ? bottomRight.X - w : topLeft.X;
  const int top = bottomRight.Y + h + 1 > parent.cy ? topLeft.Y - h - 1 : bottomRight.Y;
  FPickWin->SetBounds({left, top, left + w, top + h});
}

void TGridTable::SeleBtnClick() {
  if (!FShowGrid) return;
  IGridView& g = *FShowGrid;
  const int row = g.Row(), col = g.Col();
  FPickCol = TransDisplayCol(col);
  FreePickWin();
  if (FCurPickWinType == 3) {
    FEditOldText = GetOrgData(row, col);
    std::string answer;
    // The answer counts as a change only when the cell took it.
    if (PickDialogs(row, FPickCol, answer) && UpdataCell(row, col, answer))
      AfterPostCell(row, FPickCol, answer, FEditOldText);
    return;
  }
  if (FCurPickWinType != 1 && FCurPickWinType != 2) return;
  FPickWin = CreatePickWin(g);
  if (!FPickWin) return;
  PlacePickWin();
  FPickWin->SetVisible(true);
  FPickWin->SetFocus();
}

std::unique_ptr<IGridPickList> TGridTable::DoCreatePickWindow(IGridView& grid) {
  std::unique_ptr<IGridPickList> list = grid.CreatePickList();
  if (!list) return nullptr;
  list->SetFont("宋体", 9);
  list->SetItemHeight(15);
  return list;
}

std::unique_ptr<IGridPickWindow> TGridTable::CreatePickWin(IGridView& grid) {
  auto hideOnLeave = [this] {
    if (FPickWin) FPickWin->SetVisible(false);
  };
  if (FCurPickWinType == 2) {
    std::unique_ptr<IGridPickCalendar> calendar = grid.CreatePickCalendar();
    if (!calendar) return nullptr;
    calendar->SetVisible(false);
    if (auto date = platform::TryStrToDateTime(GetOrgData(grid.Row(), grid.Col()))) calendar->SetDate(*date);
    const TSize size = calendar->ContentSize();
    calendar->SetBounds({0, 0, size.cx, size.cy});
    calendar->OnPick = [this] { PickDateClick(); };
    calendar->OnLeave = hideOnLeave;
    return calendar;
  }
  std::unique_ptr<IGridPickList> list = DoCreatePickWindow(grid);
  if (!list) return nullptr;
  list->SetVisible(false);
  list->OnPick = [this] { PickListClick(); };
  list->OnLeave = hideOnLeave;
  std::vector<std::string> items;
  GetPickItems(items, grid.Row(), FPickCol);
  list->SetItems(items);

  const int count = static_cast<int>(items.size());
  const int colWidth = grid.ColWidths(grid.Col());
  const int room = kPickTextMargin + (count > kPickListMaxLines ? kPickScrollBarRoom : 0);
  int width = colWidth;
  for (const std::string& item : items) width = std::max(width, list->TextWidth(item) + room);
  width = std::max(std::min(width, 3 * colWidth), FPickListMinWidth);
  const int lines = std::max(std::min(count, kPickListMaxLines), kPickListMinLines);
  list->SetBounds({0, 0, width, lines * (list->ItemHeight() + 1) + 2});

  const auto at = std::find(items.begin(), items.end(), GetOrgData(grid.Row(), grid.Col()));
  list->SetItemIndex(at == items.end() ? -1 : static_cast<int>(at - items.begin()));
  return list;
}

// A pick closes its window and reaches the data only through the script's PickedItem; only an
// entry the script stored is a change.
void TGridTable::PickListClick() {
  auto* list = dynamic_cast<IGridPickList*>(FPickWin.get());
  if (!FShowGrid || !list) return;
  list->SetVisible(false);
  const int index = list->ItemIndex();
  if (index >= 0 && index < list->Count()) {
    CommitPick(list->Item(index), index);
  } else {
    FEditOldText = GetOrgData(FShowGrid->Row(), FShowGrid->Col());
  }
  if (FShowGrid) FShowGrid->SetFocus();
}

void TGridTable::PickDateClick() {
  auto* calendar = dynamic_cast<IGridPickCalendar*>(FPickWin.get());
  if (!FShowGrid || !calendar) return;
  calendar->SetVisible(false);
  CommitPick(platform::DateToStr(calendar->Date()), 0);
  if (FShowGrid) FShowGrid->SetFocus();
}

void TGridTable::CommitPick(const std::string& item, int index) {
  const int row = FShowGrid->Row(), col = FShowGrid->Col();
  const int id = TransDisplayCol(col);
  FEditOldText = GetOrgData(row, col);
  if (PickedItem(item, index, row, id)) AfterPostCell(row, id, item, FEditOldText);
}

// -- Script functions ---------------------------------------------------------------------------------

int TGridTable::GetPickItems(std::vector<std::string>& Items, int Row, int Col) {
  Items.clear();
  if (!MacroLoaded() || Macro().Runing() || Macro().GetFuncEnter("GetPickItems") <= 0) return 0;
  static constexpr std::string_view kPickItems = "PickItems";
  TMacro& macro = Macro();
  macro.ClearVarTable();
  macro.AddArray(kPickItems, 0);
  const Variant args[] = {Variant(kPickItems), Variant(int32_t(Row)), Variant(int32_t(Col))};
  Variant result;
  if (!macro.CallFunc("GetPickItems", args, result)) return 0;
  if (const TVarList* items = macro.FindArray(kPickItems)) {
    Items.reserve(items->size());
    for (const Variant& v : *items) Items.push_back(v.AsString());
  }
  return static_cast<int>(Items.size());
}

bool TGridTable::PickedItem(const std::string& Item, int num, int Row, int Col) {
  const Variant args[] = {Variant(Item), Variant(int32_t(num)), Variant(int32_t(Row)), Variant(int32_t(Col))};
  Variant result;
  if (!CallMacroEx("PickedItem", args, result)) return false;
  try {
    return result.AsBoolean();
  } catch (const std::exception&) {
    return false;
  }
}

bool TGridTable::PickDialogs(int Row, int Col, std::string& ans) {
  ans.clear();
  if (!MacroLoaded() || Macro().GetFuncEnter("PickDialogs") <= 0) return false;
  static constexpr std::string_view kAnswer = "PickDialogs_ret$";
  std::unique_ptr<TMacro> copy = CreateMacroCopy();
  if (!copy) return false;
  copy->AddGloabVar(kAnswer, Variant(std::string()));
  const Variant args[] = {Variant(int32_t(Row)), Variant(int32_t(Col))};
  Variant result;
  if (!copy->CallFunc("PickDialogs", args, result)) return false;
  try {
    ans = copy->GetGloabVar(kAnswer).AsString();
    return result.AsBoolean();
  } catch (const std::exception&) {
    ans.clear();
    return false;
  }
}

bool TGridTable::EnabledPickList(int Row, int Col) {
  const Variant args[] = {Variant(int32_t(Row)), Variant(int32_t(Col))};
  Variant result;
  if (!CallMacroHook("EnabledPickList", args, result)) return false;
  try {
    return result.AsBoolean();
  } catch (const std::exception&) {
    return false;
  }
}

int TGridTable::PickWinType(int Row, int Col) {
  const Variant args[] = {Variant(int32_t(Row)), Variant(int32_t(Col))};
  Variant result;
  if (!CallMacroHook("PickWinType", args, result)) return 0;
  try {
    return result.AsInteger();
  } catch (const std::exception&) {
    return 0;
  }
}
