#include "tables/TableFrame.h"

#include <mutex>

#include "base/core/services/UiServices.h"
#include "base/doc/Doc.h"
#include "base/doc/ObjManager.h"

namespace {

std::mutex gFactoryLock;
TFramePanelFactory gPanelFactory;

void ShowMessage(const std::string& text) {
  MessageBoxService()->MessageBox(text, kCaptionTip, TMsgDlgButtons::mbOK, TMsgDlgType::mtInformation);
}

}  // namespace

void SetFramePanelFactory(TFramePanelFactory factory) {
  std::lock_guard lock(gFactoryLock);
  gPanelFactory = std::move(factory);
}

std::unique_ptr<IFramePanel> NewFramePanel(ITableView* owner) {
  TFramePanelFactory factory;
  {
    std::lock_guard lock(gFactoryLock);
    factory = gPanelFactory;
  }
  return factory ? factory(owner) : nullptr;
}

// -- Construction and sub-tables ------------------------------------------------------------------

TFrameBase::TFrameBase(TDoc* doc) : TBaseTable(doc) {}

// Only the own view is left at this point: the sub-tables of a descendant are gone with it.
TFrameBase::~TFrameBase() {
  FCurTable = nullptr;
  TBaseTable::FreeView();
}

TBaseTable* TFrameBase::SubBaseTable(int32_t index) { return ObjectAs<TBaseTable>(GetSubTable(index)); }

void TFrameBase::ForEachSub(const std::function<void(TDataPageBase&)>& body) {
  const int32_t count = GetTableCount();
  for (int32_t i = 0; i < count; ++i)
    if (TDataPageBase* sub = GetSubTable(i)) body(*sub);
}

void TFrameBase::ForEachSubTable(const std::function<void(TBaseTable&)>& body) {
  const int32_t count = GetTableCount();
  for (int32_t i = 0; i < count; ++i)
    if (TBaseTable* sub = SubBaseTable(i)) body(*sub);
}

std::unique_ptr<TDataPageBase> TFrameBase::CreateTableOfType(int32_t typeID) const {
  return GlobalObjManager().CreateTable(typeID, FParentDoc);
}

// -- The current sub-table -------------------------------------------------------------------------

void TFrameBase::UnbindSubEvents(TBaseTable& table) {
  table.OnTextChange = nullptr;
  table.OnEnableEdit = nullptr;
  table.OnDisableEdit = nullptr;
  table.OnResetCell = nullptr;
  table.OnAfterPostCell = nullptr;
  table.OnSelectCell = nullptr;
  table.OnBeforeMenuClick = nullptr;
  table.OnPopMenuPopup = nullptr;
  table.OnBeforeMenuClickEx = nullptr;
  table.OnPopMenuPopupEx = nullptr;
  table.OnFormKeyDown = nullptr;
  table.OnAfterReCalc = nullptr;
}

void TFrameBase::BindSubEvents(TBaseTable& t) {
  t.OnTextChange = [this](TBaseTable* s, const std::string& v) { SubTextChange(s, v); };
  t.OnDisableEdit = [this](TBaseTable* s) { SubDisableEdit(s); };
  t.OnEnableEdit = [this](TBaseTable* s) { SubEnableEdit(s); };
  t.OnResetCell = [this](TBaseTable* s) { SubResetCell(s); };
  t.OnSelectCell = [this](TBaseTable* s, int32_t r, int32_t c) { SubSelectCell(s, r, c); };
  t.OnAfterPostCell = [this](TBaseTable* s, int32_t r, int32_t c, const std::string& v,
                             const std::string& o) { SubAfterPostCell(s, r, c, v, o); };
  t.OnBeforeMenuClick = [this](TTableMenuItem* s, bool& done) { SubBeforeMenuClick(s, done); };
  t.OnPopMenuPopup = [this](TBaseTable* s) { SubPopMenuPopup(s); };
  t.OnFormKeyDown = [this](TBaseTable* s, uint16_t& key, uint32_t shift) { SubKeyDown(s, key, shift); };
  t.OnBeforeMenuClickEx = [this](TBaseTable* s, TTableMenuItem* i, bool& done) {
    SubBeforeMenuClickEx(s, i, done);
  };
  t.OnPopMenuPopupEx = [this](TBaseTable* s, TTablePopupMenu* m, bool& done) {
    SubPopMenuPopupEx(s, m, done);
  };
  t.OnChanged = [this](TDataPageBase* s) { SubChanged(s); };
  t.OnAfterReCalc = [this](TBaseTable* s) { SubAfterReCalc(s); };
}

void TFrameBase::SetCurTable(TBaseTable* table) {
  if (!FEnableTabChange) return;
  TBaseTable* previous = FCurTable;
  if (previous) {
    previous->OnExit();
    // Its OnChanged stays bound: the frame still hears of its changes.
    UnbindSubEvents(*previous);
  }
  if (table) {
    TDocMessage message;
    message.msg = kMsgCurTableChanged;
    message.obj = previous;
    ForEachSub([&](TDataPageBase& sub) { table->SendMsgToTable(&sub, message); });
  }
  FCurTable = table;
  FCurTableName = table ? table->TableName : std::string();
  if (table) {
    BindSubEvents(*table);
    table->OnEnter();
    SubTextChange(this, std::string());
    try {
      table->ReCalc();
    } catch (const std::exception&) {
      ShowMessage("表格计算失败");
    }
    table->FormView();
  }
  SubResetCell(this);
}

void TFrameBase::ForgetCurTable() {
  if (FCurTable) UnbindSubEvents(*FCurTable);
  FCurTable = nullptr;
}

// -- Relays ----------------------------------------------------------------------------------------

void TFrameBase::SubDisableEdit(TBaseTable* s) {
  if (OnDisableEdit) OnDisableEdit(s);
}
void TFrameBase::SubEnableEdit(TBaseTable* s) {
  if (OnEnableEdit) OnEnableEdit(s);
}
void TFrameBase::SubResetCell(TBaseTable* s) {
  if (OnResetCell) OnResetCell(s);
}
void TFrameBase::SubSelectCell(TBaseTable* s, int32_t row, int32_t col) {
  if (OnSelectCell) OnSelectCell(s, row, col);
}
void TFrameBase::SubAfterPostCell(TBaseTable* s, int32_t row, int32_t col, const std::string& value,
                                  const std::string& oldValue) {
  if (OnAfterPostCell) OnAfterPostCell(s, row, col, value, oldValue);
}
void TFrameBase::SubBeforeMenuClick(TTableMenuItem* s, bool& done) {
  if (OnBeforeMenuClick) OnBeforeMenuClick(s, done);
}
void TFrameBase::SubPopMenuPopup(TBaseTable* s) {
  if (OnPopMenuPopup) OnPopMenuPopup(s);
}
void TFrameBase::SubKeyDown(TBaseTable* s, uint16_t& key, uint32_t shift) {
  if (OnFormKeyDown) OnFormKeyDown(s, key, shift);
}
void TFrameBase::SubBeforeMenuClickEx(TBaseTable* s, TTableMenuItem* item, bool& done) {
  if (OnBeforeMenuClickEx) OnBeforeMenuClickEx(s, item, done);
}
void TFrameBase::SubPopMenuPopupEx(TBaseTable* s, TTablePopupMenu* menu, bool& done) {
  if (OnPopMenuPopupEx) OnPopMenuPopupEx(s, menu, done);
}
void TFrameBase::SubChanged(TDataPageBase* s) {
  if (OnChanged) OnChanged(s);
}
void TFrameBase::SubAfterReCalc(TBaseTable* s) {
  if (OnAfterReCalc) OnAfterReCalc(s);
}
void TFrameBase::SubTextChange(TBaseTable* s, const std::string& value) {
  if (OnTextChange) OnTextChange(s, value);
}

// -- Passed to the current sub-table ---------------------------------------------------------------

bool TFrameBase::SetStyle() { return FCurTable && FCurTable->SetStyle(); }

void TFrameBase::OnEnter() {
  TBaseTable::OnEnter();
  if (FCurTable) FCurTable->OnEnter();
}

void TFrameBase::OnExit() {
  TBaseTable::OnExit();
  if (FCurTable) FCurTable->OnExit();
}

void TFrameBase::OnPageChanged() {
  TBaseTable::OnPageChanged();
  if (FCurTable) FCurTable->OnPageChanged();
}

bool TFrameBase::BtnEnabled(uint8_t btn) { return FCurTable && FCurTable->BtnEnabled(btn); }
void TFrameBase::CopyClick() {
  if (FCurTable) FCurTable->CopyClick();
}
void TFrameBase::PasteClick() {
  if (FCurTable) FCurTable->PasteClick();
}
void TFrameBase::CutClick() {
  if (FCurTable) FCurTable->CutClick();
}
void TFrameBase::DelSelectClick() {
  if (FCurTable) FCurTable->DelSelectClick();
}
void TFrameBase::CopyToClipboard() {
  if (FCurTable) FCurTable->CopyToClipboard();
}
void TFrameBase::SearchClick() {
  if (FCurTable) FCurTable->SearchClick();
}
int32_t TFrameBase::SelectAll() { return FCurTable ? FCurTable->SelectAll() : 0; }
int32_t TFrameBase::UnSelectAll() { return FCurTable ? FCurTable->UnSelectAll() : 0; }
void TFrameBase::Undo() {
  if (FCurTable) FCurTable->Undo();
}
void TFrameBase::ReDo() {
  if (FCurTable) FCurTable->ReDo();
}
void TFrameBase::UnChange() {
  if (FCurTable) FCurTable->UnChange();
}
bool TFrameBase::EnUnChange() { return FCurTable && FCurTable->EnUnChange(); }
bool TFrameBase::Insert() { return FCurTable && FCurTable->Insert(); }
bool TFrameBase::Delete() { return FCurTable && FCurTable->Delete(); }
bool TFrameBase::HaveSelected() { return FCurTable && FCurTable->HaveSelected(); }
void TFrameBase::PopMenuClick(TTableMenuItem* sender) {
  if (FCurTable) FCurTable->PopMenuClick(sender);
}
void TFrameBase::MenuPopup(TTablePopupMenu* sender) {
  if (FCurTable) FCurTable->MenuPopup(sender);
}
void TFrameBase::EditCell(const std::string& txt) {
  if (FCurTable) FCurTable->EditCell(txt);
}
void TFrameBase::PostCell() {
  if (FCurTable) FCurTable->PostCell();
}
std::string TFrameBase::GetStatusStr() { return FCurTable ? FCurTable->GetStatusStr() : std::string(); }
void TFrameBase::DoVerb(int32_t verb) {
  if (FCurTable) FCurTable->DoVerb(verb);
}
bool TFrameBase::DoPrint() { return FCurTable && FCurTable->DoPrint(); }
bool TFrameBase::DoPreView() { return FCurTable && FCurTable->DoPreView(); }

ITableView* TFrameBase::GetToolBarControl() {
  return FCurTable ? FCurTable->ToolBar() : TBaseTable::GetToolBarControl();
}

std::string TFrameBase::GetPrintFile() const {
  return FCurTable ? FCurTable->GetPrintFile() : TBaseTable::GetPrintFile();
}

int32_t TFrameBase::GetPrintNum() const {
  return FCurTable ? FCurTable->GetPrintNum() : TBaseTable::GetPrintNum();
}

// -- Applied to every sub-table --------------------------------------------------------------------

bool TFrameBase::Initial() {
  bool result = TBaseTable::Initial();
  const int32_t count = GetTableCount();
  for (int32_t i = 0; i < count && result; ++i)
    if (TDataPageBase* sub = GetSubTable(i)) result = sub->Initial();
  return result;
}

bool TFrameBase::FisrtAppend() {
  bool result = TBaseTable::FisrtAppend();
  ForEachSub([&result](TDataPageBase& sub) { result = sub.FisrtAppend() && result; });
  return result;
}

void TFrameBase::SetParentDoc(TDoc* doc) {
  TBaseTable::SetParentDoc(doc);
  ForEachSub([doc](TDataPageBase& sub) { sub.SetParentDoc(doc); });
}

// The page's own recalculation ends by marking the frame calculated; that mark must not reach
// the sub-tables before they were recalculated themselves.
void TFrameBase::ReCalc() {
  FInOwnReCalc = true;
  try {
    TBaseTable::ReCalc();
  } catch (...) {
    FInOwnReCalc = false;
    throw;
  }
  FInOwnReCalc = false;
  ForEachSub([](TDataPageBase& sub) { sub.ReCalc(); });
}

void TFrameBase::SetCalculated(bool value) {
  TBaseTable::SetCalculated(value);
  if (FInOwnReCalc) return;
  ForEachSub([value](TDataPageBase& sub) { sub.SetCalculated(value); });
}

void TFrameBase::CopyMemoBuffer(IMemoManagerBuffer* dest, IMemoManagerBuffer* source, bool newGuids) {
  TBaseTable::CopyMemoBuffer(dest, source, newGuids);
  ForEachSub([&](TDataPageBase& sub) { sub.CopyMemoBuffer(dest, source, newGuids); });
}

void TFrameBase::AddFormView(TViewHandle handle) {
  TBaseTable::AddFormView(handle);
  ForEachSub([handle](TDataPageBase& sub) { sub.AddFormView(handle); });
}

void TFrameBase::AppIdle() {
  ForEachSub([](TDataPageBase& sub) { sub.AppIdle(); });
  TBaseTable::AppIdle();
}

void TFrameBase::RemoveFormView(TViewHandle handle) {
  ForEachSub([handle](TDataPageBase& sub) { sub.RemoveFormView(handle); });
}

void TFrameBase::ClearFormView() {
  ForEachSub([](TDataPageBase& sub) { sub.ClearFormView(); });
}

void TFrameBase::AppendFormView(const TData& source) {
  ForEachSub([&source](TDataPageBase& sub) { sub.AppendFormView(source); });
}

void TFrameBase::SetViewTitle() {
  ForEachSubTable([](TBaseTable& sub) { sub.SetViewTitle(); });
}
void TFrameBase::FormView() {
  ForEachSubTable([](TBaseTable& sub) { sub.FormView(); });
}
void TFrameBase::UpToView() {
  ForEachSubTable([](TBaseTable& sub) { sub.UpToView(); });
}
void TFrameBase::DownFromView() {
  ForEachSubTable([](TBaseTable& sub) { sub.DownFromView(); });
}
void TFrameBase::FreeViewEnvent() {
  ForEachSubTable([](TBaseTable& sub) { sub.FreeViewEnvent(); });
}

void TFrameBase::SetData(TDataPacket* value) {
  TBaseTable::SetData(value);
  ForEachSubTable([value](TBaseTable& sub) { sub.SetData(value); });
}

// The current sub-table is unbound too: its events must not reach a frame without a view.
void TFrameBase::FreeView() {
  ForgetCurTable();
  ForEachSubTable([](TBaseTable& sub) { sub.FreeView(); });
  TBaseTable::FreeView();
}

void TFrameBase::AssignStyle(const TDataPageBase* source) {
  if (auto* other = const_cast<TFrameBase*>(ObjectAs<TFrameBase>(source)); other && other != this) {
    other->ForEachSub([this](TDataPageBase& from) {
      TDataPageBase* mine = TableByName(from.TableName);
      if (mine && mine->TableType() == from.TableType()) mine->AssignStyle(&from);
    });
  }
  TBaseTable::AssignStyle(source);
}

// -- Own behaviour ---------------------------------------------------------------------------------

void TFrameBase::SetView(ITableView* view) {
  TBaseTable::SetView(view);
  ArrangeSubViews(view);
}

std::unique_ptr<ITableView> TFrameBase::CreateView(ITableView* owner) {
  std::unique_ptr<IFramePanel> panel = NewFramePanel(owner);
  if (!panel) return nullptr;
  panel->OnEnter = [this](IFramePanel*) { ViewEnter(); };
  CreatePanels(panel.get());
  return panel;
}

void TFrameBase::ViewEnter() {
  if (OnViewEnter) OnViewEnter(this);
}

void TFrameBase::ShowTableIn(ITableView* parent, TBaseTable* table) {
  if (!parent || !table) return;
  ITableView* view = table->GetView(nullptr);
  if (view) view->DockInto(parent);
  table->SetView(view);
  if (view) view->SetVisible(true);
  TTablePopupMenu* menu = nullptr;
  if (TDoc* doc = table->ParentDoc() ? table->ParentDoc() : FParentDoc)
    doc->SendMessageToForm(kWmTablePopupMenu, table->TableType(), reinterpret_cast<intptr_t>(&menu));
  if (menu)
    table->SetPopupMenu(menu);
  else
    table->MyMenu();
  if (!table->Initial()) throw Exception("致命错误, 立即退出程序");
  table->FormView();
}

// -- Script functions ------------------------------------------------------------------------------

bool TFrameBase::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  if (name == "SUBCOUNT" && p.empty()) {
    value = Variant(GetTableCount());
    return true;
  }
  if (name == "SUBNAME" && p.size() == 1) {
    const int32_t index = p[0].AsInteger();
    TDataPageBase* sub = index >= 0 && index < GetTableCount() ? GetSubTable(index) : nullptr;
    value = Variant(sub ? sub->TableName : std::string());
    return true;
  }
  if (TBaseTable::ExpGetFunc(name, p, value)) return true;
  TMacro* macro = CalculatingMacro();
  if (const size_t at = name.find('@'); at != std::string::npos) {
    TDataPageBase* sub = TableByName(std::string_view(name).substr(0, at));
    if (!sub) return false;
    sub->SetCalculatingMacro(macro);
    return sub->ExpGetFunc(name.substr(at + 1), p, value);
  }
  const int32_t count = GetTableCount();
  for (int32_t i = 0; i < count; ++i) {
    TDataPageBase* sub = GetSubTable(i);
    if (!sub) continue;
    sub->SetCalculatingMacro(macro);
    if (sub->ExpGetFunc(name, p, value)) return true;
  }
  return false;
}

bool TFrameBase::ExpGetValue(const std::string& name, Variant& value) {
  if (const size_t at = name.find('@'); at != std::string::npos) {
    TDataPageBase* sub = TableByName(std::string_view(name).substr(0, at));
    return sub && sub->ExpGetValue(name.substr(at + 1), value);
  }
  if (TBaseTable::ExpGetValue(name, value)) return true;
  const int32_t count = GetTableCount();
  for (int32_t i = 0; i < count; ++i)
    if (TDataPageBase* sub = GetSubTable(i); sub && sub->ExpGetValue(name, value)) return true;
  return false;
}

// -- Stream form -----------------------------------------------------------------------------------

void TFrameBase::SaveToStream(TStream& stream) const {
  TBaseTable::SaveToStream(stream);
  StreamWriteStr(stream, FCurTableName);
}

void TFrameBase::LoadFromStream(TStream& stream) {
  TBaseTable::LoadFromStream(stream);
  LoadCurTableName(stream);
}

void TFrameBase::AssignFrom(const TDataPageBase* source) {
  if (const auto* other = ObjectAs<TFrameBase>(source)) FCurTableName = other->FCurTableName;
  TBaseTable::AssignFrom(source);
}
