// The edit commands of a document window: clipboard, insert, delete, select, search, levels,
// recalculation, amendment mode, undo and redo on the current table; the named actions of the
// program's menus; the forwarding of table events to the main form object and the user event
// macros the main form object may define.
#include <string>

#include "base/core/services/UiServices.h"
#include "doc/app/ClipperBoard.h"
#include "doc/app/MainFormIntf.h"
#include "doc/model/ObjManager.h"
#include "host/ObjDebugMacro.h"
#include "macro/lang/Macro.h"
#include "platform/Keys.h"
#include "platform/ScopeExit.h"
#include "platform/text/AsciiCase.h"
#include "shell/ChildBaseForm.h"
#include "shell/ChildSubTables_p.h"
#include "tables/gen/GenStrtbl.h"
#include "tables/grid/GridTable.h"
#include "tables/grid/GridView.h"

namespace {

constexpr uint16_t kKeyDelete = 46;
constexpr uint16_t kKeyEscape = 27;

TBaseTable* SubTableOf(TBaseTable* table) { return table ? CurSubTableOf(table) : nullptr; }

// The grid table the grid commands act on: the table itself, else its frame's or group's
// current sub-table when that is a grid table.
TGridTable* GridTableOf(TBaseTable* table) {
  if (!table) return nullptr;
  if (auto* grid = ObjectAs<TGridTable>(table)) return grid;
  return ObjectAs<TGridTable>(SubTableOf(table));
}

bool GridInEditorMode(TGridTable* grid) { return grid->ShowGrid() && grid->ShowGrid()->EditorMode(); }

// A key and its modifier keys as one short-cut number: the key code with 0x2000 for Shift,
// 0x4000 for Ctrl and 0x8000 for Alt.
uint16_t ShortCutOf(uint16_t key, uint32_t shift) {
  uint16_t cut = key & 0x1FFF;
  if (shift & ssShift) cut |= 0x2000;
  if (shift & ssCtrl) cut |= 0x4000;
  if (shift & ssAlt) cut |= 0x8000;
  return cut;
}

std::string TypeNameOf(const TBaseTable* table) {
  return std::string(GlobalObjManager().TableTypeNameOf(table->ClassType()));
}

}  // namespace

// -- Clipboard and edit operations ------------------------------------------------------------

void TMDIChildBaseForm::CopyClick() {
  if (!FCurTable) return;
  FCurTable->CopyClick();
  FCurTable->CopyToClipboard();
}

void TMDIChildBaseForm::CutClick() {
  if (!FCurTable) return;
  FCurTable->CutClick();
  FCurTable->CopyToClipboard();
}

void TMDIChildBaseForm::PasteClick() {
  if (FCurTable) FCurTable->PasteClick();
}

void TMDIChildBaseForm::SelectAllClick() {
  if (!FCurTable) return;
  FCurTable->SelectAll();
  FCurTable->FormView();
}

void TMDIChildBaseForm::CopyToClipboard() {
  if (FCurTable) FCurTable->CopyToClipboard();
}

void TMDIChildBaseForm::DeleteSelect() {
  if (FCurTable) FCurTable->DelSelectClick();
}

// Insert, delete and append: a refused change drops the undo step the table took for it.
void TMDIChildBaseForm::InsertClick() {
  if (!FCurTable || FSjDoc->ReadOnly()) return;
  if (FCurTable->Insert())
    FCurTable->FormView();
  else if (FCurDoc)
    FCurDoc->PageSaver().RemoveUndoTop();
}

void TMDIChildBaseForm::DeleteClick() {
  if (!FCurTable || FSjDoc->ReadOnly()) return;
  if (FCurTable->Delete())
    FCurTable->FormView();
  else if (FCurDoc)
    FCurDoc->PageSaver().RemoveUndoTop();
  if (ObjectAs<TGridTable>(FCurTable) && FWindow) FWindow->FocusGrid(FCurTable);
}

void TMDIChildBaseForm::AppendBtnClick() {
  if (!FCurTable || FSjDoc->ReadOnly()) return;
  if (FCurTable->AppendLine())
    FCurTable->FormView();
  else if (FCurDoc)
    FCurDoc->PageSaver().RemoveUndoTop();
}

void TMDIChildBaseForm::DeleteCellClick() {
  if (!FCurTable || FSjDoc->ReadOnly()) return;
  if (!FWindow || FWindow->FocusKind() != TFocusKind::Grid) return;
  TGridTable* grid = GridTableOf(FCurTable);
  if (grid && !GridInEditorMode(grid)) grid->EraseRange();
}

void TMDIChildBaseForm::SearchTable() {
  if (FCurTable) FCurTable->SearchClick();
}

void TMDIChildBaseForm::FormView() {
  if (FCurTable) FCurTable->FormView();
}

ITableView* TMDIChildBaseForm::TableToolBar() { return FCurTable ? FCurTable->ToolBar() : nullptr; }

void TMDIChildBaseForm::EditCell() {
  if (FCurTable) FCurTable->EditCell(GetEditJss());
}

void TMDIChildBaseForm::PostCell() {
  if (FCurTable) FCurTable->PostCell();
}

void TMDIChildBaseForm::ReCalcTable() {
  if (!FCurTable) return;
  FCurTable->SetCalculated(false);
  FCurTable->SetForceCalc(true);
  {
    TBaseTable* table = FCurTable;
    auto off = platform::ScopeExit([table] { table->SetForceCalc(false); });
    FCurTable->ReCalc();
  }
  if (FCurTable) FCurTable->FormView();
}

void TMDIChildBaseForm::RefreshClick() {
  TBusyCursor busy;
  ReCalcTable();
}

void TMDIChildBaseForm::ShowLevelClick(int32_t n) {
  TBaseTable* table = SubTableOf(FCurTable);
  if (!table) table = FCurTable;
  if (auto* gen = ObjectAs<TGenStrtbl>(table)) gen->ShowLevel(n);
}

bool TMDIChildBaseForm::EnSetShowLevel() {
  TBaseTable* table = SubTableOf(FCurTable);
  if (!table) table = FCurTable;
  return ObjectAs<TGenStrtbl>(table) != nullptr;
}

void TMDIChildBaseForm::TableStyleClick() {
  if (!FCurTable) return;
  if (FCurTable->SetStyle()) {
    FCurTable->SetViewTitle();
    FCurTable->Initial();
    FCurTable->FormView();
    FChanged = true;
    TDocMessage message;
    message.msg = 2270;
    FCurTable->SendMsgToTable(FCurTable, message);
  } else if (FCurTable->TableTypeSub() == 4) {
    FCurTable->FormView();
  }
}

// -- Button handlers that depend on the focused control ---------------------------------------

void TMDIChildBaseForm::CopyBtnClick() {
  const TFocusKind focus = FWindow ? FWindow->FocusKind() : TFocusKind::None;
  if (focus == TFocusKind::EditBox) {
    FWindow->EditBoxOp(TEditOp::Copy);
    return;
  }
  if (focus != TFocusKind::Grid) return;
  TGridTable* grid = GridTableOf(FCurTable);
  if (!grid) return;
  if (GridInEditorMode(grid))
    FWindow->GridEditorOp(TEditOp::Copy);
  else if (grid->HaveSelected())
    CopyClick();
  else
    grid->CopyRangeClick();
}

void TMDIChildBaseForm::CutBtnClick() {
  const TFocusKind focus = FWindow ? FWindow->FocusKind() : TFocusKind::None;
  if (focus == TFocusKind::EditBox) {
    FWindow->EditBoxOp(TEditOp::Cut);
    return;
  }
  if (focus != TFocusKind::Grid) {
    CutClick();
    return;
  }
  TGridTable* grid = GridTableOf(FCurTable);
  if (!grid) return;
  if (GridInEditorMode(grid))
    FWindow->GridEditorOp(TEditOp::Cut);
  else if (grid->HaveSelected())
    CutClick();
  else
    grid->CutRangeClick();
}

void TMDIChildBaseForm::PasteBtnClick() {
  const TFocusKind focus = FWindow ? FWindow->FocusKind() : TFocusKind::None;
  if (focus == TFocusKind::EditBox) {
    FWindow->EditBoxOp(TEditOp::Paste);
    return;
  }
  if (focus != TFocusKind::Grid) return;
  TGridTable* grid = GridTableOf(FCurTable);
  if (!grid) return;
  if (GridInEditorMode(grid)) {
    FWindow->GridEditorOp(TEditOp::Paste);
    return;
  }
  auto clipboard = ClipboardService();
  if (clipboard->HasFormat(ClipboardFormatName(0)))
    PasteClick();
  else if (!clipboard->GetText().empty())
    grid->PasteRangeClick();
}

// -- Undo and redo ----------------------------------------------------------------------------

void TMDIChildBaseForm::UndoClick() {
  TBusyCursor busy;
  if (!FCurTable) return;
  if (IsTableFrame(FCurTable)) {
    if (TBaseTable* sub = CurSubTableOf(FCurTable)) sub->Undo();
    return;
  }
  FCurTable->Undo();
}

void TMDIChildBaseForm::RedoClick() {
  TBusyCursor busy;
  if (FCurTable) FCurTable->ReDo();
}

void TMDIChildBaseForm::DoUndo() {
  if (!FCurDoc || !FCurTable) return;
  BeforeDocUndoRedo("");
  FCurTable->BeforeUndoRedo();
  const std::string name = FCurDoc->PageSaver().Undo(*FCurDoc);
  FChanged = true;
  if (name != FCurTable->TableName)
    if (TDataPageBase* other = FCurDoc->TableByName(name)) other->AfterUndoRedo();
  FCurTable->AfterUndoRedo();
  AfterDocUndoRedo(name);
}

void TMDIChildBaseForm::DoRedo() {
  if (!FCurDoc || !FCurTable) return;
  BeforeDocUndoRedo("");
  FCurTable->BeforeUndoRedo();
  const std::string name = FCurDoc->PageSaver().Redo(*FCurDoc);
  FChanged = true;
  FCurTable->AfterUndoRedo();
  AfterDocUndoRedo(name);
}

// -- Named actions ----------------------------------------------------------------------------

void TMDIChildBaseForm::HandleActionExecute(TChildAction& action, bool& handled) {
  const std::string name = platform::UpperCaseAscii(action.Name);
  handled = true;
  if (name == "ACT_REFRESH") RefreshBtnClick();
  else if (name == "EDITCOPY") CopyBtnClick();
  else if (name == "EDITCUT") CutBtnClick();
  else if (name == "EDITPASTE") PasteBtnClick();
  else if (name == "ACT_DELETE" || name == "ACT_DELETEROW") DeleteBtnClick();
  else if (name == "ACT_DELETECELL") DeleteCellBtnClick();
  else if (name == "ACT_INSERTBLANK" || name == "ACT_INSERT") InsertBtnClick();
  else if (name == "ACT_ADD") AppendBtnClick();
  else if (name == "ACT_SELECTALL") SelectAllBtnClick();
  else if (name == "ACT_SEARCH") SearchBtnClick();
  else if (name == "ACT_REDO") RedoBtnClick();
  else if (name == "ACT_UNDO") UndoBtnClick();
  else if (name == "ACT_FILEPRINTSETUP") PrintAllBtnClickEx();
  else if (name == "ACT_PREVIEWTAB") PrintViewBtnClick();
  else if (name == "ACT_PRVIEWMENUENABLE") PrintViewMenuClick(action);
  else if (name == "ACT_MOVEUP" || name == "ACT_MOVEDOWN") {
    if (auto* gen = ObjectAs<TGenStrtbl>(GetLastCurTable())) gen->UpdateMoveClick(name == "ACT_MOVEUP");
  } else if (name == "ACT_LEVELUP" || name == "ACT_LEVELDOWN") {
    if (auto* gen = ObjectAs<TGenStrtbl>(GetLastCurTable())) gen->UpdateLevelClick(name == "ACT_LEVELUP");
  } else if (name == "ACT_MODIFY" || name == "ACT_SETCELLCOLOR") {
    // nothing to run; the action is the window's
  } else if (name == "ACT_BEGINMODIFY" || name == "ACT_ACCEPTMODIFY") {
    if (auto* grid = ObjectAs<TGridTable>(FCurTable)) grid->SetInAmendment(name == "ACT_BEGINMODIFY");
  } else if (name == "ACT_VIEWLEVEL1") ShowLevelClick(1);
  else if (name == "ACT_VIEWLEVEL2") ShowLevelClick(2);
  else if (name == "ACT_VIEWLEVEL3") ShowLevelClick(3);
  else if (name == "ACT_VIEWLEVELALL") ShowLevelClick(99);
  else handled = false;
}

void TMDIChildBaseForm::HandleActionUpdate(TChildAction& action, bool& handled) {
  if (handled) return;
  const std::string name = platform::UpperCaseAscii(action.Name);
  const bool ready = FSjDoc && FCurDoc && FCurTable;
  const bool writable = !FSjDoc->ReadOnly();
  auto btn = [&](uint8_t n) { return ready && FCurTable->BtnEnabled(n); };
  auto set = [&](bool enabled) {
    action.Enabled = enabled;
    handled = true;
  };
  if (name == "ACT_REFRESH" || name == "ACT_FILEPRINTSETUP" || name == "ACT_PREVIEWTAB" ||
      name == "ACT_PRVIEWMENUENABLE" || name == "ACT_SETCELLCOLOR")
    set(ready);
  else if (name == "EDITCOPY") set(btn(0));
  else if (name == "EDITCUT") set(btn(1) && writable);
  else if (name == "EDITPASTE")
    set(ready && (FCurTable->GetCanPaste() || !ClipboardService()->GetText().empty()) && btn(2) && writable);
  else if (name == "ACT_DELETE" || name == "ACT_DELETEROW" || name == "ACT_DELETECELL") set(btn(4) && writable);
  else if (name == "ACT_DELSELECT") set(btn(9) && writable);
  else if (name == "ACT_INSERT" || name == "ACT_ADD") set(btn(3) && writable);
  else if (name == "ACT_SELECTALL") set(btn(6));
  else if (name == "ACT_SEARCH") set(btn(10));
  else if (name == "ACT_REDO" || name == "ACT_UNDO") {
    set(ready && (name == "ACT_REDO" ? FCurTable->GetCanRedo() : FCurTable->GetCanUndo()) && writable);
    if (ready)
      if (TMainFormIntf* main = MainFormIntf())
        main->SetRedoUndoMsg(FCurTable->GetRedoMessage(), FCurTable->GetUndoMessage());
  } else if (name == "ACT_PRVIEWMENUNOTENABLE") set(false);
  else if (name == "ACT_MOVEUP" || name == "ACT_MOVEDOWN") {
    if (auto* gen = ObjectAs<TGenStrtbl>(GetLastCurTable())) set(gen->CheckRecUpateMove(name == "ACT_MOVEUP"));
  } else if (name == "ACT_LEVELUP" || name == "ACT_LEVELDOWN") {
    if (auto* gen = ObjectAs<TGenStrtbl>(GetLastCurTable())) set(gen->CheckRecUpateLevel(name == "ACT_LEVELUP"));
  } else if (name == "ACT_MODIFY" || name == "ACT_BEGINMODIFY") {
    auto* grid = ready && writable ? ObjectAs<TGridTable>(FCurTable) : nullptr;
    set(grid != nullptr);
    action.Checked = grid && grid->InAmendment();
  } else if (name == "ACT_ACCEPTMODIFY") set(ready && writable);
  else if (name == "ACT_VIEWLEVEL1" || name == "ACT_VIEWLEVEL2" || name == "ACT_VIEWLEVEL3" ||
           name == "ACT_VIEWLEVELALL")
    set(EnSetShowLevel());
}

TBaseTable* TMDIChildBaseForm::GetLastCurTable() const {
  TBaseTable* table = FCurTable;
  while (TBaseTable* sub = SubTableOf(table)) table = sub;
  return table;
}

// -- Table events -----------------------------------------------------------------------------

void TMDIChildBaseForm::TableTextChange(TBaseTable*, const std::string& value) { SetEditJss(value); }
void TMDIChildBaseForm::TableEnableEdit(TBaseTable*) { EnableEdit(); }
void TMDIChildBaseForm::TableDisableEdit(TBaseTable*) { DisableEdit(); }

void TMDIChildBaseForm::TableResetCell(TBaseTable* sender) {
  TMainFormIntf* main = MainFormIntf();
  if (!main || !sender) return;
  main->SetStatusLine(sender->GetStatusStr(), 0);
  main->UpdataToolBarStatus();
}

void TMDIChildBaseForm::TableAfterPostCell(TBaseTable* sender, int32_t row, int32_t col, const std::string& value,
                                           const std::string& oldValue) {
  if (!sender) return;
  TMainFormIntf* main = MainFormIntf();
  TUserCmdDef* defs = main ? main->GetUserEvtDef() : nullptr;
  if (defs && ObjMacroHost && ObjMacroHost->Macro()) {
    // Kinds 1 and 2 run on the object macro host itself.
    const std::string typeName = TypeNameOf(sender);
    ObjMacroHost->SetObject(sender);
    const Variant args[] = {Variant(row), Variant(col), Variant(value), Variant(oldValue)};
    for (const auto& item : defs->Items()) {
      const bool match = (item->ImgNum == 1 && item->Hint == typeName) || (item->ImgNum == 2 && item->Hint == sender->TableName);
      if (!match || item->MacroName.empty()) continue;
      Variant result;
      bool ok = false;
      if (ObjMacroHost->Macro()->GetFuncEnter(item->MacroName) > 0) {
        try {
          ok = ObjMacroHost->CallFunc(item->MacroName, args, result) && result.AsInteger() == 0;
        } catch (const std::exception&) {
          ok = false;
        }
      }
      if (!ok) WarningBoxService()->ShowWarningMsg("命令 " + item->MacroName + " 运行失败", 0);
    }
  }
  if (TDoc* doc = sender->ParentDoc())
    if (doc->PageSaver().GetRedoCount() > 0) doc->PageSaver().ClearRedo();
}

void TMDIChildBaseForm::TableAfterReCalc(TBaseTable* table) { RunUserEvents(table, 7, {}); }

bool TMDIChildBaseForm::RunUserEvents(TBaseTable* table, int32_t oddKind, std::span<const Variant> args,
                                      bool* succeeded) {
  if (succeeded) *succeeded = false;
  TMainFormIntf* main = MainFormIntf();
  TUserCmdDef* defs = main ? main->GetUserEvtDef() : nullptr;
  if (!defs || !table) return false;
  const std::string typeName = TypeNameOf(table);
  bool matched = false;
  for (const auto& item : defs->Items()) {
    const bool match = (item->ImgNum == oddKind && item->Hint == typeName) ||
                       (item->ImgNum == oddKind + 1 && item->Hint == table->TableName);
    if (!match || item->MacroName.empty()) continue;
    matched = true;
    bool ok = false;
    if (ObjMacroHost && ObjMacroHost->Macro()) {
      // A host of the program's class with the object host's environment and a copy of its
      // code, the table as its object; it goes with the call.
      std::unique_ptr<TObjDebugMacro> host = TObjDebugMacro::CreateHost(ObjMacroHost->SharedEnv());
      if (!host->Macro()) host->CreateDefaultMacro();
      host->Macro()->AssignFrom(*ObjMacroHost->Macro());
      host->SetObject(table);
      try {
        Variant result;
        if (host->Macro()->GetFuncEnter(item->MacroName) > 0)
          ok = host->CallFunc(item->MacroName, args, result) && result.AsInteger() == 0;
      } catch (const std::exception&) {
        ok = false;
      }
    }
    if (!ok) WarningBoxService()->ShowWarningMsg("命令 " + item->MacroName + " 运行失败", 0);
    if (ok && succeeded) *succeeded = true;
  }
  return matched;
}

void TMDIChildBaseForm::TableKeyDown(TBaseTable* table, uint16_t& key, uint32_t shift) {
  TMainFormIntf* main = MainFormIntf();
  TUserCmdDef* hotKeys = main ? main->GetUserHotKeyDef() : nullptr;
  if (hotKeys) {
    const uint16_t shortCut = ShortCutOf(key, shift);
    for (const auto& item : hotKeys->Items())
      if (item->ShortCut == shortCut) RunMacro(item->MacroName);
    return;
  }
  (void)table;
  if (key != kKeyDelete || !FWindow || FWindow->FocusKind() != TFocusKind::Grid) return;
  auto* grid = ObjectAs<TGridTable>(FCurTable);
  if (!grid || GridInEditorMode(grid)) return;
  if (grid->HaveSelected())
    DeleteBtnClick();
  else
    DeleteCellClick();
}

bool TMDIChildBaseForm::IsShortCut(uint16_t key, bool inherited) {
  if (key == kKeyEscape && FCurTable && FCurTable->HaveSelected()) {
    FCurTable->UnSelectAll();
    FCurTable->FormView();
  }
  return inherited;
}

void TMDIChildBaseForm::CheckTableData(TBaseTable* table) {
  if (!FShowWarningNext || !table) return;
  const std::string text = table->CheckTableData();
  if (!text.empty()) FShowWarningNext = WarningBoxService()->ShowMsgEx("表格数据异常:" + text);
}
