// Editing and view of the general row table: row commands with their undo steps, moves and
// level changes of rows with their subtrees, dragging, cell edits with formula translation,
// check cells, colours, drawing marks, the popup menu and the messages the table answers.
#include <algorithm>

#include "base/core/services/UiServices.h"
#include "base/core/text/TextHelpers.h"
#include "doc/app/ClipperBoard.h"
#include "doc/model/Doc.h"
#include "doc/app/DragState.h"
#include "platform/gfx/Canvas.h"
#include "platform/ScopeExit.h"
#include "tables/gen/GenStrtbl.h"
#include "tables/gen/GenTableUi.h"
#include "tables/grid/GridView.h"

namespace {
constexpr const char* kUndoInsertRow = "插入一行";
constexpr const char* kUndoAppendRow = "添加一行";
constexpr const char* kUndoInsertChild = "插入子项";
constexpr const char* kUndoDeleteRows = "删除数据";
constexpr const char* kUndoDeleteSelected = "删除选中数据";
constexpr const char* kUndoMoveRow = "移动行位置";
constexpr const char* kUndoLevel = "调整行层次";
constexpr const char* kUndoRowFlag = "修改行属性";
constexpr const char* kUndoDrag = "拖动";
constexpr const char* kUndoCheck = "修改勾选";
constexpr const char* kUndoReorderXh = "重编序号";
constexpr const char* kDeleteQuestion = "删除本项及其子项数据吗?";
constexpr const char* kDeleteSelectedQuestion = "删除选中的所有项目吗?";
constexpr const char* kWarning = "警告";
constexpr TColor kMoveChildColor = 12415783;
constexpr TColor kRed = 255;
constexpr uint32_t kRangeMask = 16767927;

bool IsTotalKind(const TStrRec* rec) { return rec->rtype == dtSubTotal || rec->rtype == dtTotal; }
}  // namespace

// -- Helpers ------------------------------------------------------------------------------------

void TGenStrtbl::AddEditUndo(const std::string& hint) {
  if (UndoAllowed()) AddUndo(hint);
}

void TGenStrtbl::InfoBox(const std::string& text) {
  MessageBoxService()->MessageBox(text, kCaptionTip, TMsgDlgButtons::mbOK, TMsgDlgType::mtInformation);
}

void TGenStrtbl::PostToViews(int32_t msg, intptr_t wParam, intptr_t lParam) {
  if (TDoc* doc = ParentDoc()) doc->PostMessageToForm(msg, wParam, lParam);
}

std::unique_ptr<TGenStrRec> TGenStrtbl::NewDataRow(int32_t level) {
  std::unique_ptr<TStrRec> made = NewRecord();
  std::unique_ptr<TGenStrRec> rec(static_cast<TGenStrRec*>(made.release()));
  rec->rtype = dtData;
  rec->deep = std::clamp(level, 1, kMaxRecDeep);
  return rec;
}

int32_t TGenStrtbl::InsertRowAt(int32_t index, std::unique_ptr<TGenStrRec> rec) {
  if (index >= RecCount()) return AddRec(std::move(rec));
  InsertRec(index, std::move(rec));
  return index;
}

// Outside script functions a new row is renumbered and recalculated at once; a script adds
// its rows and renumbers once at the end.
void TGenStrtbl::AfterNewRow(TGenStrRec* rec) {
  if (FInMacroFunc) return;
  ReSetLineNum();
  if (!GetStatusSetBit(kGenStatusAutoRenumber)) rec->xh = GetNewRecXh(rec);
  DataChanged(0, 0);
}

template <class F>
void TGenStrtbl::RangeCommand(F&& body) {
  const bool was = FRangeCmd;
  FRangeCmd = true;
  auto restore = platform::ScopeExit([this, was] { FRangeCmd = was; });
  body();
}

// -- Adding rows --------------------------------------------------------------------------------

bool TGenStrtbl::Insert() {
  DownFromView();
  auto* cur = ObjectAs<TGenStrRec>(CurRec);
  TGenStrRec* made = nullptr;
  if (cur) {
    const int32_t at = RecIndex(cur);
    if (at < 0) return false;
    AddEditUndo(kUndoInsertRow);
    auto rec = NewDataRow(cur->deep);
    made = rec.get();
    InsertRowAt(at, std::move(rec));
  } else if (RecCount() == 0) {
    AddEditUndo(kUndoInsertRow);
    auto rec = NewDataRow(1);
    made = rec.get();
    AddRec(std::move(rec));
  } else {
    return false;
  }
  AfterNewRow(made);
  return true;
}

int32_t TGenStrtbl::AddRowAfter(TGenStrRec* rec) {
  AddEditUndo(kUndoAppendRow);
  const int32_t end = rec ? FindRecEndPos(rec) : -1;
  auto row = NewDataRow(end >= 0 ? rec->deep : 1);
  TGenStrRec* made = row.get();
  const int32_t index = end >= 0 ? InsertRowAt(end + 1, std::move(row)) : (AddRec(std::move(row)), 0);
  AfterNewRow(made);
  return index;
}

int32_t TGenStrtbl::InsertChildRow(TGenStrRec* rec) {
  AddEditUndo(kUndoInsertChild);
  const int32_t at = rec ? RecIndex(rec) : -1;
  TGenStrRec* made = nullptr;
  int32_t index = 0;
  if (at < 0) {
    auto row = NewDataRow(1);
    made = row.get();
    AddRec(std::move(row));
  } else if (rec->deep >= kMaxRecDeep) {
    auto row = NewDataRow(rec->deep);
    made = row.get();
    index = InsertRowAt(at + 1, std::move(row));
  } else {
    auto row = NewDataRow(rec->deep + 1);
    made = row.get();
    index = InsertRowAt(at + 1, std::move(row));
    rec->rtype = dtTotal;
    rec->status = dsExpand;
  }
  AfterNewRow(made);
  return index;
}

int32_t TGenStrtbl::AppendChildRow(TGenStrRec* rec) {
  const int32_t at = rec ? RecIndex(rec) : -1;
  if (at < 0) return InsertChildRow(nullptr);
  TGenStrRec* lastChild = nullptr;
  for (int32_t i = at + 1; i < RecCount(); ++i) {
    TGenStrRec* r = GenRec(i);
    if (r->deep <= rec->deep) break;
    if (r->deep == rec->deep + 1) lastChild = r;
  }
  return lastChild ? AddRowAfter(lastChild) : InsertChildRow(rec);
}

bool TGenStrtbl::AppendLine() {
  DownFromView();
  AddRowAfter(ObjectAs<TGenStrRec>(CurRec));
  return true;
}

bool TGenStrtbl::InsertChildClick() {
  DownFromView();
  InsertChildRow(ObjectAs<TGenStrRec>(CurRec));
  return true;
}

// -- Deleting rows ------------------------------------------------------------------------------

bool TGenStrtbl::CanDelete(TGenStrRec* rec, bool showMsg) {
  const int32_t at = rec ? RecIndex(rec) : -1;
  if (at < 0) return false;
  auto refuse = [&](const char* prefix, int32_t i, const TGenStrRec* r) {
    if (showMsg)
      InfoBox(std::string(prefix) + "【第" + std::to_string(i + 1) + "行/" + r->xmmc1 + "】已经被设定行不允许删除！");
    return false;
  };
  if (rec->HasRowFlag(kRowNoDelete)) return refuse("数据", at, rec);
  for (int32_t i = at + 1; i < RecCount(); ++i) {
    TGenStrRec* r = GenRec(i);
    if (r->deep <= rec->deep) break;
    if (r->HasRowFlag(kRowNoDelete)) return refuse("子项数据", i, r);
  }
  return true;
}

bool TGenStrtbl::Delete() {
  DownFromView();
  if (HaveSelected()) return DeleteSelected();
  if (MessageBoxService()->MessageBox(kDeleteQuestion, kWarning, TMsgDlgButtons::mbYesNo, TMsgDlgType::mtWarning) !=
      TModalResult::mrYes)
    return false;
  auto* cur = ObjectAs<TGenStrRec>(CurRec);
  if (!cur || !CanDelete(cur, true)) return false;
  AddEditUndo(kUndoDeleteRows);
  const int32_t at = RecIndex(cur);
  DeleteRange(at, FindRecEndPos(cur) + 1);
  FCurRow = 0;
  ReSetLineNum();
  RowsChanged();
  DataChanged(0, 0);
  return true;
}

bool TGenStrtbl::DeleteSelected() {
  if (!FInMacroFunc) {
    for (int32_t i = 0; i < RecCount(); ++i)
      if (TGenStrRec* rec = GenRec(i); rec->Selected && !CanDelete(rec, true)) return false;
    if (MessageBoxService()->MessageBox(kDeleteSelectedQuestion, kWarning, TMsgDlgButtons::mbYesNo,
                                        TMsgDlgType::mtWarning) != TModalResult::mrYes)
      return false;
    AddEditUndo(kUndoDeleteSelected);
  }
  return TStyleStrTable::DeleteSelected();
}

bool TGenStrtbl::DeleteRecNoCalc(TGenStrRec* rec) {
  const int32_t at = rec ? RecIndex(rec) : -1;
  if (at < 0) return false;
  DeleteAt(at);
  FCurRow = 0;
  RowsChanged();
  return true;
}

// -- Moves and levels ---------------------------------------------------------------------------

namespace {
int SelectedCount(TGenStrtbl& t) {
  int n = 0;
  for (int32_t i = 0; i < t.RecCount() && n < 2; ++i)
    if (t.GenRec(i)->Selected) ++n;
  return n;
}
}  // namespace

bool TGenStrtbl::CheckRecUpateMove(bool up) {
  auto* cur = ObjectAs<TGenStrRec>(CurRec);
  if (!cur || ReadOnly() || SelectedCount(*this) > 1) return false;
  return up ? FindPreRecLevel(cur) != nullptr : FindNextRecLevel(cur, false) != nullptr;
}

bool TGenStrtbl::CheckRecUpateLevel(bool up) {
  auto* cur = ObjectAs<TGenStrRec>(CurRec);
  if (!cur || ReadOnly() || SelectedCount(*this) > 1) return false;
  return up ? cur->deep > 1 : FindPreRecLevel(cur) != nullptr;
}

bool TGenStrtbl::UpdateMoveClick(bool up) {
  auto* cur = ObjectAs<TGenStrRec>(CurRec);
  const int32_t at = cur ? RecIndex(cur) : -1;
  if (at < 0) return false;
  const int32_t count = FindRecEndPos(cur) - at + 1;
  TGenStrRec* sibling = up ? FindPreRecLevel(cur) : FindNextRecLevel(cur, false);
  if (!sibling) return false;
  AddEditUndo(kUndoMoveRow);
  if (up) {
    const int32_t to = RecIndex(sibling);
    for (int32_t k = 0; k < count; ++k) MoveRec(at + k, to + k);
  } else {
    const int32_t to = FindRecEndPos(sibling);
    for (int32_t k = 0; k < count; ++k) MoveRec(at, to);
  }
  ReSetLineNum();
  DataChanged(0, 0);
  FormView();
  GotoRec(cur, 0, FCurCol);
  return true;
}

// A level change keeps every row of the subtree inside 1..15: raising a level-1 row does
// nothing, and rows already at level 15 stay there.
bool TGenStrtbl::UpdateLevelClick(bool up) {
  auto* cur = ObjectAs<TGenStrRec>(CurRec);
  const int32_t at = cur ? RecIndex(cur) : -1;
  if (at < 0) return false;
  if (up && cur->deep <= 1) return true;
  AddEditUndo(kUndoLevel);
  const int32_t end = FindRecEndPos(cur);
  for (int32_t i = at; i <= end; ++i) {
    TGenStrRec* r = GenRec(i);
    r->deep = std::clamp(r->deep + (up ? -1 : 1), 1, kMaxRecDeep);
  }
  ReSetLineNum();
  DataChanged(0, 0);
  FormView();
  return true;
}

// -- Flags, expanding, selection ---------------------------------------------------------------

bool TGenStrtbl::ToggleRowFlag(int32_t flag) {
  const std::vector<TStrRec*>& list = OptionList();
  if (list.empty()) return false;
  AddEditUndo(kUndoRowFlag);
  TGenStrRec::NoteEdit();
  auto* cur = ObjectAs<TGenStrRec>(CurRec);
  const bool set = !cur || !cur->HasRowFlag(flag);
  for (TStrRec* r : list) {
    auto* g = static_cast<TGenStrRec*>(r);
    g->FRowType = set ? (g->FRowType | flag) : (g->FRowType & ~flag);
  }
  return true;
}

TDataShow TGenStrtbl::TogRecExpand(TGenStrRec* rec) {
  const int32_t at = rec ? RecIndex(rec) : -1;
  if (at < 0) return dsNone;
  const bool collapse = rec->status == dsExpand;
  rec->status = collapse ? dsClose : dsExpand;
  HideOrShowFrom(at, collapse);
  return static_cast<TDataShow>(rec->status);
}

void TGenStrtbl::ShowLevel(int32_t n) {
  for (int32_t i = 0; i < RecCount(); ++i) {
    TGenStrRec* rec = GenRec(i);
    bool changed = false;
    if (n > 90) {
      changed = rec->status != dsExpand || rec->HideCnt != 0;
      rec->status = dsExpand;
      rec->HideCnt = 0;
    } else if ((rec->deep >= n && rec->status == dsExpand) || (rec->deep < n && rec->status != dsExpand)) {
      TogRecExpand(rec);
      changed = true;
    }
    if (changed && SynTable()) {
      TDocMessage m;
      m.msg = GSM_TOGEXPAND;
      m.p1 = rec->ID();
      SendToSynTable(m);
    }
  }
  RowsChanged();
  FormView();
}

void TGenStrtbl::SetSelected(int row, int) {
  TGenStrRec* rec = GenRowRec(row);
  const int32_t at = rec ? RecIndex(rec) : -1;
  if (at < 0) return;
  rec->Selected = !rec->Selected;
  for (int32_t i = at + 1; i < RecCount(); ++i) {
    TGenStrRec* r = GenRec(i);
    if (r->deep <= rec->deep) break;
    r->Selected = rec->Selected;
  }
}

void TGenStrtbl::GetSelect(std::vector<TGenStrRec*>& list) {
  list.clear();
  auto* cur = ObjectAs<TGenStrRec>(CurRec);
  if (!cur) return;
  for (int32_t i = 0; i < RecCount(); ++i)
    if (TGenStrRec* r = GenRec(i); r->Selected && r->deep == cur->deep) list.push_back(r);
  if (list.empty()) list.push_back(cur);
}

// -- Partial modification, edit rights ---------------------------------------------------------

bool TGenStrtbl::PartyModify() {
  if (GetStatusSetBit(kGenStatusPartyModify)) return true;
  if (!FUseDocModiStatus || !ParentDoc()) return false;
  TDocMessage m;
  m.msg = DM_DOCQUERY;
  m.p1 = 0;
  SendMsgToParentDoc(m);
  return m.p1 > 0;
}

bool TGenStrtbl::EnableEdit(int row, int col) {
  bool result;
  if (IsFilterRow(row)) {
    result = HasFilterCol(TransDisplayCol(col));
  } else if (PartyModify()) {
    result = GenRowRec(row) != nullptr && IsColModify(TransDisplayCol(col));
  } else {
    result = TStyleStrTable::EnableEdit(row, col);
  }
  return EnableEditByScript(row, col, result);
}

bool TGenStrtbl::BtnEnabled(uint8_t command) {
  if (PartyModify()) return command == 0;
  if (command == 4) {
    if (auto* cur = ObjectAs<TGenStrRec>(CurRec); cur && cur->HasRowFlag(kRowNoDelete)) return false;
  }
  return TStyleStrTable::BtnEnabled(command);
}

// -- Cells -----------------------------------------------------------------------------------------

bool TGenStrtbl::UpdataCell(int row, int col, const std::string& text) {
  const int32_t id = TransDisplayCol(col);
  if (IsFilterRow(row)) {
    PostFilterText(id, text);
    return true;
  }
  TGenStrRec* rec = GenRowRec(row);
  if (!rec) return false;
  const bool undo = UndoAllowed();
  if (undo) AddUndo("修改[" + std::to_string(row) + "," + std::to_string(col) + "]:" + text);
  TParaCell* cell = rec->GetParaCell(id);
  const bool number = cell && cell->DType() == kCellNumber;
  std::string stored = text;
  if (number || id == kGenColAmount) stored = TransCellFormula(rec, id, text);
  if (cell) {
    if (number) {
      const int32_t oldCol = CurCalCol;
      TGenStrRec* oldRec = CurCalRec;
      CurCalCol = id;
      CurCalRec = rec;
      double value = 0;
      const bool ok = TrimStr(stored).empty() || EvalFormula(stored, value);
      CurCalCol = oldCol;
      CurCalRec = oldRec;
      cell->SetComputedValue(ok ? value : 0);
      cell->SetTypeFlag(kCellFlagEvalFailed, !ok);
    } else {
      cell->SetComputedValue(0);
      cell->SetTypeFlag(kCellFlagEvalFailed, false);
    }
  }
  if (!TStyleStrTable::UpdataCell(row, col, stored)) {
    if (undo) RemoveUndo();
    return false;
  }
  return true;
}

void TGenStrtbl::MouseClick(int row, int col, TShiftState shift) {
  TGenStrRec* rec = GenRowRec(row);
  if (rec && col == 0) {
    if (rec->status != dsNormal) {
      TogRecExpand(rec);
      TDocMessage m;
      m.msg = GSM_TOGEXPAND;
      m.p1 = rec->ID();
      if (SynTable()) SendToSynTable(m);
      FormView();
    }
    FCurRow = row;
    FLastRow = row;
    return;
  }
  if (rec && !ReadOnly()) {
    const int32_t id = TransDisplayCol(col);
    if (TParaCell* cell = rec->GetParaCell(id); cell && cell->DType() == kCellCheck) {
      AddEditUndo(kUndoCheck);
      const std::string word = ToggleBoolWord(cell->Express);
      cell->Express = word;
      for (int32_t i = 0; i < RecCount(); ++i)
        if (TGenStrRec* r = GenRec(i); r->Selected)
          if (TParaCell* c = r->GetParaCell(id)) c->Express = word;
      SetChanged(true);
      FormView();
      return;
    }
  }
  TStyleStrTable::MouseClick(row, col, shift);
}

bool TGenStrtbl::SetCurPos(int row, int col) {
  CloseFilterPick();
  if (row != FCurRow || col != FCurCol) PostToViews(GWM_BEFOREPOPUP);
  return TStyleStrTable::SetCurPos(row, col);
}

void TGenStrtbl::OnExit() {
  CloseFilterPick();
  TStyleStrTable::OnExit();
}

void TGenStrtbl::OnKeyDown(uint16_t& key, uint32_t shift) {
  constexpr uint16_t kVkDelete = 46;
  if (key == kVkDelete && !(FShowGrid && FShowGrid->EditorMode())) {
    if (HaveSelected())
      DelSelectClick();
    else
      EraseRange();
    key = 0;
    return;
  }
  TStyleStrTable::OnKeyDown(key, shift);
}

// -- Colours and drawing --------------------------------------------------------------------------

bool TGenStrtbl::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  back = clWhite;
  font = clBlack;
  if (IsFilterRow(row)) {
    back = FFilterColor;
    return true;
  }
  TGenStrRec* rec = GenRowRec(row);
  if (!rec) return TStyleStrTable::GetDisplayColor(row, col, font, back);
  if (col > 0) {
    if (rec->FBkColor != 0) {
      back = rec->FBkColor;
    } else {
      int index;
      if (GetStatusSetBit(kGenStatusColorByType)) {
        if (IsTotalKind(rec)) index = 0;
        else if (rec->HasRowFlag(kRowReadOnly)) index = 1;
        else if (EnableEdit(row, col)) index = 2;
        else index = -1;
      } else {
        index = rec->deep - 1;
      }
      const TColorDefList& colors = ColorDef();
      back = index >= 0 && index < static_cast<int>(colors.size()) ? colors[static_cast<size_t>(index)].Color
                                                                     : clWindow;
    }
  }
  if (rec->IsCountRec) font = kRed;
  const TGridRect range = FShowGrid ? FShowGrid->Selection() : TGridRect{-1, -1, -1, -1};
  const bool inRange = col >= range.Left && col <= range.Right && row >= range.Top && row <= range.Bottom;
  if (inRange && !(col == range.Left && row == range.Top)) back = ColorToRGB(back) & kRangeMask;
  return true;
}

void TGenStrtbl::OnDrawCell(TCanvas& canvas, int col, int row, const TRect& rect, TGridDrawState state) {
  TStyleStrTable::OnDrawCell(canvas, col, row, rect, state);
  TGenStrRec* rec = row >= TitleRows() ? GenRowRec(row) : nullptr;
  if (!rec) return;
  const int32_t id = TransDisplayCol(col);
  if (id == 0 && rec->GetStatusFlag(0)) {
    canvas.Brush() = TBrush{kRed, bsSolid};
    canvas.FillRect(TRect{rect.Right - 6, rect.Top, rect.Right, rect.Bottom});
  }
  if (SynTable() && HasCmpResult(rec, id)) {
    canvas.Pen().Color = kRed;
    canvas.Pen().Width = 1;
    canvas.MoveTo(rect.Left + 1, rect.Bottom - 1);
    canvas.LineTo(rect.Right - 1, rect.Bottom - 1);
  }
  if (rec == FDropRec && FMoveRecAtr != MoveNone) DrawMoveMark(canvas, col, rect);
}

// The drop mark, drawn by the target row's cells so that together they span the grid from
// x 2 to the client width minus 2: a red line at the bottom (MoveAdd) or the top (MoveInsert),
// a frame around the row (MoveAddChild).
void TGenStrtbl::DrawMoveMark(TCanvas& canvas, int col, const TRect& rect) {
  const int width = FShowGrid ? FShowGrid->ClientWidth() : rect.Right + 2;
  const int left = col == 0 ? std::max(rect.Left, 2) : rect.Left;
  const int right = std::min(rect.Right, width - 2);
  canvas.Pen().Width = 2;
  canvas.Pen().Color = FMoveRecAtr == MoveAddChild ? kMoveChildColor : kRed;
  auto line = [&](int x1, int y1, int x2, int y2) {
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
  };
  if (FMoveRecAtr == MoveAdd || FMoveRecAtr == MoveAddChild) line(left, rect.Bottom - 1, right, rect.Bottom - 1);
  if (FMoveRecAtr == MoveInsert || FMoveRecAtr == MoveAddChild) line(left, rect.Top + 1, right, rect.Top + 1);
  if (FMoveRecAtr == MoveAddChild) {
    if (col == 0) line(left + 1, rect.Top, left + 1, rect.Bottom);
    if (rect.Right >= width - 2) line(right - 1, rect.Top, right - 1, rect.Bottom);
  }
  canvas.Brush().Style = bsClear;
}

// -- View set-up ---------------------------------------------------------------------------------

void TGenStrtbl::SetViewTitle() {
  TStyleStrTable::SetViewTitle();
  SetAddTitleRows(FEnFilterRow ? 1 : 0);
  if (!FShowGrid) return;
  SetTitleRows(TitleRows());
  IGridView& g = *FShowGrid;
  g.SetFixedCols(1);
  g.SetRowCount(std::max(g.RowCount(), 40));
  g.SetDefaultRowHeight(18);
  TGridOptions options = g.Options();
  options &= ~goRangeSelect;
  options |= goColSizing | goColMoving | goTabs;
  g.SetOptions(options);
}

int TGenStrtbl::GetMultTitleRows() { return TStyleStrTable::GetMultTitleRows() + (FEnFilterRow ? 1 : 0); }

int TGenStrtbl::GridRowsFor(int32_t recCount) {
  const int m = std::max(50, recCount + 5);
  return (m / 50) * 50 + 50;
}

void TGenStrtbl::AppIdle() {
  if (!FShowGrid) return;
  const int rows = GridRowsFor(RecCount());
  if (rows != FShowGrid->RowCount()) {
    FShowGrid->SetRowCount(rows);
    FShowGrid->Invalidate();
  }
}

void TGenStrtbl::OnMouseMove(TShiftState shift, int x, int y) {
  PostToViews(GWM_MOUSEMOVING);
  PostToViews(GWM_MOUSEMOVED);
  TStyleStrTable::OnMouseMove(shift, x, y);
}

void TGenStrtbl::OnMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) PostToViews(GWM_LEFTUP);
  TStyleStrTable::OnMouseUp(button, shift, x, y);
}

// -- Dragging ------------------------------------------------------------------------------------

bool TGenStrtbl::EnableDrag() { return FCanDrag && FCurRow > 0; }

TMoveRecAtr TGenStrtbl::DropPosition(const TGenStrRec* target, int y, int height) const {
  if (y < height / 2) return MoveInsert;
  if (IsTotalKind(target)) return MoveAddChild;
  if (target->rtype == dtData) return MoveAdd;
  return MoveInsert;
}

bool TGenStrtbl::AcceptDrag(TObject* source, int32_t x, int32_t y) {
  if (!FShowGrid || source != FShowGrid->Control()) return false;
  IGridView& g = *FShowGrid;
  int col = -1, row = -1;
  g.MouseToCell(x, y, col, row);
  TGenStrRec* target = GenRowRec(row);
  g.Invalidate();
  if (!target || !CurRec || target == CurRec) return false;
  const TRect cell = g.CellRect(col, row);
  SetDropMark(target, DropPosition(target, y - cell.Top, cell.Bottom - cell.Top));
  return true;
}

void TGenStrtbl::SetDropMark(TGenStrRec* rec, TMoveRecAtr atr) {
  FDropRec = rec;
  FMoveRecAtr = atr;
  if (FShowGrid) FShowGrid->Invalidate();
}

void TGenStrtbl::OnEndDrag() {
  FDropRec = nullptr;
  TStyleStrTable::OnEndDrag();
}

// The drop mark is drawn by the view from FMoveRecAtr; the model only decides it.
bool TGenStrtbl::DragDrop(TObject* source, int32_t x, int32_t y, uint32_t) {
  FDropRec = nullptr;
  if (!FShowGrid || source != FShowGrid->Control()) return false;
  int col = -1, row = -1;
  FShowGrid->MouseToCell(x, y, col, row);
  std::vector<TGenStrRec*> rows;
  for (int32_t r : DragRows)
    if (TGenStrRec* rec = GenRowRec(r)) rows.push_back(rec);
  if (rows.empty())
    if (auto* cur = ObjectAs<TGenStrRec>(CurRec)) rows.push_back(cur);
  TGenStrRec* target = GenRowRec(row);
  TMoveRecAtr atr = FMoveRecAtr;
  if (target) {
    const TRect cell = FShowGrid->CellRect(col, row);
    atr = DropPosition(target, y - cell.Top, cell.Bottom - cell.Top);
  }
  return DropRows(rows, target, atr);
}

bool TGenStrtbl::DropRows(const std::vector<TGenStrRec*>& rows, TGenStrRec* target, TMoveRecAtr atr) {
  if (rows.empty()) return false;
  AddEditUndo(kUndoDrag);
  int32_t change = 0;
  if (!target) {
    target = GenRec(RecCount() - 1);
    atr = MoveAdd;
  } else {
    change = target->deep - rows.front()->deep;
    if (target->deep < 1 || (FMoveConfirm && FNeedMoveTs && atr == MoveAddChild)) ++change;
  }
  if (!target) return false;
  FMoveRecAtr = atr;
  bool moved = false;
  auto moveOne = [&](TGenStrRec* rec) {
    if (rec == target || RecIndex(rec) < 0) return;
    MoveRecTo(rec, target, change);
    moved = true;
  };
  if (target->deep - rows.front()->deep < change)
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) moveOne(*it);
  else
    for (TGenStrRec* rec : rows) moveOne(rec);
  if (!moved) {
    if (UndoAllowed()) RemoveUndo();
    return false;
  }
  GotoRec(CurRec, 0, FCurCol);
  DataChanged(0, 0);
  FormView();
  return true;
}

// Levels never pass 15: the change is cut so that the deepest row of the moved subtree stays
// at 15 at most, and no row goes above level 1.
void TGenStrtbl::MoveRecTo(TGenStrRec* rec, TGenStrRec* target, int32_t change) {
  if (!rec || !target || rec == target) return;
  int32_t c = RecIndex(rec);
  const int32_t t = RecIndex(target);
  if (c < 0 || t < 0) return;
  const int32_t oldLevel = rec->deep;
  const int32_t end = FindRecEndPos(rec);
  if (t > c && t <= end) return;  // into its own subtree
  int32_t deepest = oldLevel;
  for (int32_t i = c; i <= end; ++i) deepest = std::max(deepest, GenRec(i)->deep);
  change = std::min(change, kMaxRecDeep - deepest);
  change = std::max(change, 1 - oldLevel);
  int32_t to = t;
  if (oldLevel + change > target->deep) ++to;
  if (to > c) --to;
  if (FMoveRecAtr == MoveAdd) ++to;
  to = std::clamp(to, 0, RecCount() - 1);
  MoveRec(c, to);
  const bool down = to > c;
  int32_t from = down ? c : c + 1;
  int32_t at = to;
  while (true) {
    TGenStrRec* next = GenRec(from);
    if (!next || next->deep <= oldLevel || next == rec) break;
    if (down) {
      MoveRec(from, at);
    } else {
      ++at;
      MoveRec(from, at);
      ++from;
    }
    next->deep += change;
  }
  rec->deep = oldLevel + change;
  ReSetLineNum();
}

// -- Popup menu -----------------------------------------------------------------------------------

std::unique_ptr<TTablePopupMenu> TGenStrtbl::CreatePopMenu() {
  auto menu = std::make_unique<TTablePopupMenu>();
  const struct {
    int32_t id;
    const char* caption;
  } items[] = {{GMC_INSERT, "插入"},         {GMC_DELETE, "删除"},           {GMC_APPEND, "增加"},
               {GMC_APPENDSUB, "增加子项"},  {GMC_SEP1, "-"},                {GMC_READONLY, "只读保护"},
               {GMC_NODELETE, "行不允许删除"}, {GMC_HIDDEN1, ""},             {GMC_HIDDEN2, ""},
               {GMC_HIDDEN3, ""},            {GMC_SEP2, "-"},                {GMC_AUDIT, "设置审计关系"},
               {GMC_SEP3, "-"},              {GMC_REORDERXH, "设置序号编号规则"}, {GMC_SEP4, "-"},
               {GMC_CUT, "剪切(&T)"},        {GMC_COPY, "复制(&C)"},         {GMC_PASTE, "粘贴(&P)"}};
  for (const auto& item : items) AddMenuItem(menu.get(), item.id, item.caption, true);
  if (TTableMenuItem* audit = menu->Items.FindByTag(GMC_AUDIT)) {
    AddSubMenuItem(audit, GMC_LINK, "建立对照关系", true);
    AddSubMenuItem(audit, GMC_UNLINK, "解除对照关系", true);
  }
  return menu;
}

void TGenStrtbl::MenuPopup(TTablePopupMenu* sender) {
  TStyleStrTable::MenuPopup(sender);
  if (!sender) return;
  PostToViews(GWM_BEFOREPOPUP);
  auto* cur = ObjectAs<TGenStrRec>(CurRec);
  const bool selected = HaveSelected();
  const bool canPaste = ClipperBoard().GetObjCount(uint16_t{0}) > 0;
  const bool xhShown = GetDisplayNum(kGenColXh) >= 0;
  sender->Items.ForEach([&](TTableMenuItem& item) {
    item.Enabled = true;
    switch (item.Tag) {
      case GMC_HIDDEN1: case GMC_HIDDEN2: case GMC_HIDDEN3: item.Visible = false; break;
      case GMC_INSERT: case GMC_APPENDSUB: case GMC_APPEND: case GMC_SEP1:
        item.Visible = true;
        if (item.Tag == GMC_INSERT) item.Enabled = cur != nullptr;
        if (item.Tag == GMC_APPENDSUB) item.Enabled = cur && cur->deep < kMaxRecDeep;
        break;
      case GMC_DELETE: item.Visible = true; item.Enabled = cur && BtnEnabled(4); break;
      case GMC_READONLY: case GMC_NODELETE:
        item.Visible = true;
        item.Enabled = cur != nullptr;
        item.Checked = cur && cur->HasRowFlag(item.Tag == GMC_READONLY ? kRowReadOnly : kRowNoDelete);
        break;
      case GMC_AUDIT: item.Visible = SynTable() != nullptr; break;
      case GMC_LINK: item.Enabled = cur && IsLinkedRec(cur); break;
      case GMC_UNLINK: item.Enabled = cur && cur->ID() > 0; break;
      case GMC_REORDERXH: item.Visible = xhShown; break;
      case GMC_CUT: case GMC_COPY: item.Enabled = selected; break;
      case GMC_PASTE: item.Enabled = canPaste; break;
      default: break;
    }
  });
}

void TGenStrtbl::PopMenuClick(TTableMenuItem* sender) {
  if (!sender) return;
  const int32_t tag = sender->Tag;
  if (tag < GMC_INSERT || (tag > GMC_UNLINK && tag < GMC_CUT) || tag > GMC_PASTE)
    return TStyleStrTable::PopMenuClick(sender);
  SetChanged(true);
  bool done = false;
  switch (tag) {
    case GMC_INSERT: done = Insert(); break;
    case GMC_DELETE: done = Delete(); break;
    case GMC_APPEND: done = AppendLine(); break;
    case GMC_APPENDSUB: done = InsertChildClick(); break;
    case GMC_READONLY: done = ToggleReadOnlyRows(); break;
    case GMC_NODELETE: done = ToggleNoDeleteRows(); break;
    case GMC_LINK:
      if (LinkCurRec()) {
        DoAfterReCalc();
        FormView();
      }
      break;
    case GMC_UNLINK: UnlinkCurRec(); break;
    case GMC_REORDERXH: ReOrderXH(); break;
    case GMC_CUT: CutRangeClick(); break;
    case GMC_COPY: CopyRangeClick(); break;
    case GMC_PASTE: PasteRangeClick(); break;
    default: break;
  }
  if (done && tag <= GMC_NODELETE) FormView();
}

bool TGenStrtbl::ReOrderXH() {
  AddEditUndo(kUndoReorderXh);
  std::shared_ptr<IGenTableUi> ui = GenTableUi();
  if (!ui || !ui->EditScheme(*this, AutoXhPlan())) {
    if (UndoAllowed()) RemoveUndo();
    return false;
  }
  ReSetTableXH();
  FormView();
  return true;
}

// -- Range and clipboard commands --------------------------------------------------------------

void TGenStrtbl::AppendRecList(TStrRec* before, TRecList& list) {
  int32_t at = before ? RecIndex(before) : -1;
  for (auto& made : list) {
    auto* rec = ObjectAs<TGenStrRec>(made.get());
    if (!rec) continue;
    rec->Selected = true;
    rec->ShowFields = &Fields();
    rec->SetColCount(MxColCount());
    made.release();
    std::unique_ptr<TGenStrRec> owned(rec);
    if (at >= 0) {
      InsertRowAt(at, std::move(owned));
      ++at;
    } else {
      AddRec(std::move(owned));
    }
  }
  list.clear();
}

void TGenStrtbl::CopyRangeClick() {
  RangeCommand([&] {
    if (HaveSelected()) {
      CopyClick();
      CopyToClipboard();
    } else {
      TStyleStrTable::CopyRangeClick();
    }
  });
}

void TGenStrtbl::CutRangeClick() {
  RangeCommand([&] {
    if (HaveSelected()) {
      CutClick();
    } else {
      AddUndo("剪切");
      TStyleStrTable::CutRangeClick();
    }
  });
}

void TGenStrtbl::PasteRangeClick() {
  RangeCommand([&] {
    if (ClipperBoard().GetObjCount(uint16_t{0}) > 0) {
      PasteClick();
    } else if (!ClipboardService()->GetText().empty()) {
      AddUndo("粘贴文本");
      TStyleStrTable::PasteRangeClick();
    }
  });
}

void TGenStrtbl::EraseRange() {
  RangeCommand([&] {
    AddUndo("删除单元格");
    TStyleStrTable::EraseRange();
    FormView();
  });
}

void TGenStrtbl::CheckExtendCell(TShiftState shift, int x, int y) {
  RangeCommand([&] {
    AddUndo("自动填充");
    TStyleStrTable::CheckExtendCell(shift, x, y);
  });
}

void TGenStrtbl::CheckMoveCell(TShiftState shift, int x, int y) {
  RangeCommand([&] {
    AddUndo("拖放");
    TStyleStrTable::CheckMoveCell(shift, x, y);
  });
}
