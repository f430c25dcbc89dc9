#include "tables/groups/SubTableHost.h"

// -- Events ----------------------------------------------------------------------------------------

void TSubTableHost::RelaySubEvents(TBaseTable& t) {
  t.OnTextChange = [this](TBaseTable* s, const std::string& v) { SubTextChange(s, v); };
  t.OnDisableEdit = [this](TBaseTable* s) { SubDisableEdit(s); };
  t.OnEnableEdit = [this](TBaseTable* s) { SubEnableEdit(s); };
  t.OnResetCell = [this](TBaseTable* s) { SubResetCell(s); };
  t.OnSelectCell = [this](TBaseTable* s, int32_t r, int32_t c) { SubSelectCell(s, r, c); };
  t.OnAfterPostCell = [this](TBaseTable* s, int32_t r, int32_t c, const std::string& v, const std::string& old) {
    SubAfterPostCell(s, r, c, v, old);
  };
  t.OnBeforeMenuClick = [this](TTableMenuItem* i, bool& done) { SubBeforeMenuClick(i, done); };
  t.OnPopMenuPopup = [this](TBaseTable* s) { SubPopMenuPopup(s); };
  t.OnFormKeyDown = [this](TBaseTable* s, uint16_t& key, uint32_t shift) { SubKeyDown(s, key, shift); };
  t.OnBeforeMenuClickEx = [this](TBaseTable* s, TTableMenuItem* i, bool& done) { SubBeforeMenuClickEx(s, i, done); };
  t.OnPopMenuPopupEx = [this](TBaseTable* s, TTablePopupMenu* m, bool& done) { SubPopMenuPopupEx(s, m, done); };
  t.OnChanged = [this](TDataPageBase* s) { SubChanged(s); };
  t.OnAfterReCalc = [this](TBaseTable* s) { SubAfterReCalc(s); };
}

void TSubTableHost::StopSubEvents(TBaseTable& t) {
  t.OnTextChange = nullptr;
  t.OnEnableEdit = nullptr;
  t.OnDisableEdit = nullptr;
  t.OnResetCell = nullptr;
  t.OnAfterPostCell = nullptr;
  t.OnSelectCell = nullptr;
  t.OnBeforeMenuClick = nullptr;
  t.OnPopMenuPopup = nullptr;
  t.OnBeforeMenuClickEx = nullptr;
  t.OnPopMenuPopupEx = nullptr;
  t.OnFormKeyDown = nullptr;
  t.OnAfterReCalc = nullptr;
}

void TSubTableHost::SubDisableEdit(TBaseTable* s) {
  if (OnDisableEdit) OnDisableEdit(s);
}
void TSubTableHost::SubEnableEdit(TBaseTable* s) {
  if (OnEnableEdit) OnEnableEdit(s);
}
void TSubTableHost::SubResetCell(TBaseTable* s) {
  if (OnResetCell) OnResetCell(s);
}
void TSubTableHost::SubSelectCell(TBaseTable* s, int32_t row, int32_t col) {
  if (OnSelectCell) OnSelectCell(s, row, col);
}
void TSubTableHost::SubAfterPostCell(TBaseTable* s, int32_t row, int32_t col, const std::string& value,
                                     const std::string& oldValue) {
  if (OnAfterPostCell) OnAfterPostCell(s, row, col, value, oldValue);
}
void TSubTableHost::SubBeforeMenuClick(TTableMenuItem* item, bool& done) {
  if (OnBeforeMenuClick) OnBeforeMenuClick(item, done);
}
void TSubTableHost::SubPopMenuPopup(TBaseTable* s) {
  if (OnPopMenuPopup) OnPopMenuPopup(s);
}
void TSubTableHost::SubKeyDown(TBaseTable* s, uint16_t& key, uint32_t shift) {
  if (OnFormKeyDown) OnFormKeyDown(s, key, shift);
}
void TSubTableHost::SubBeforeMenuClickEx(TBaseTable* s, TTableMenuItem* item, bool& done) {
  if (OnBeforeMenuClickEx) OnBeforeMenuClickEx(s, item, done);
}
void TSubTableHost::SubPopMenuPopupEx(TBaseTable* s, TTablePopupMenu* menu, bool& done) {
  if (OnPopMenuPopupEx) OnPopMenuPopupEx(s, menu, done);
}
void TSubTableHost::SubChanged(TDataPageBase* s) {
  if (OnChanged) OnChanged(s);
}
void TSubTableHost::SubAfterReCalc(TBaseTable* s) {
  if (OnAfterReCalc) OnAfterReCalc(s);
}
void TSubTableHost::SubTextChange(TBaseTable* s, const std::string& value) {
  if (OnTextChange) OnTextChange(s, value);
}

// -- Passed to the current table -------------------------------------------------------------------

void TSubTableHost::OnPageChanged() {
  TBaseTable::OnPageChanged();
  if (TBaseTable* c = ForwardTable()) c->OnPageChanged();
}

bool TSubTableHost::BtnEnabled(uint8_t btn) {
  TBaseTable* c = ForwardTable();
  return c && c->BtnEnabled(btn);
}
void TSubTableHost::CopyClick() {
  if (TBaseTable* c = ForwardTable()) c->CopyClick();
}
void TSubTableHost::PasteClick() {
  if (TBaseTable* c = ForwardTable()) c->PasteClick();
}
void TSubTableHost::CutClick() {
  if (TBaseTable* c = ForwardTable()) c->CutClick();
}
void TSubTableHost::DelSelectClick() {
  if (TBaseTable* c = ForwardTable()) c->DelSelectClick();
}
void TSubTableHost::CopyToClipboard() {
  if (TBaseTable* c = ForwardTable()) c->CopyToClipboard();
}
void TSubTableHost::SearchClick() {
  if (TBaseTable* c = ForwardTable()) c->SearchClick();
}
int32_t TSubTableHost::SelectAll() {
  TBaseTable* c = ForwardTable();
  return c ? c->SelectAll() : 0;
}
int32_t TSubTableHost::UnSelectAll() {
  TBaseTable* c = ForwardTable();
  return c ? c->UnSelectAll() : 0;
}
void TSubTableHost::Undo() {
  if (TBaseTable* c = ForwardTable()) c->Undo();
}
void TSubTableHost::ReDo() {
  if (TBaseTable* c = ForwardTable()) c->ReDo();
}
void TSubTableHost::UnChange() {
  if (TBaseTable* c = ForwardTable()) c->UnChange();
}
bool TSubTableHost::EnUnChange() {
  TBaseTable* c = ForwardTable();
  return c && c->EnUnChange();
}
bool TSubTableHost::Insert() {
  TBaseTable* c = ForwardTable();
  return c && c->Insert();
}
bool TSubTableHost::Delete() {
  TBaseTable* c = ForwardTable();
  return c && c->Delete();
}
bool TSubTableHost::HaveSelected() {
  TBaseTable* c = ForwardTable();
  return c && c->HaveSelected();
}
void TSubTableHost::PopMenuClick(TTableMenuItem* sender) {
  if (TBaseTable* c = ForwardTable()) c->PopMenuClick(sender);
}
void TSubTableHost::MenuPopup(TTablePopupMenu* sender) {
  if (TBaseTable* c = ForwardTable()) c->MenuPopup(sender);
}
void TSubTableHost::EditCell(const std::string& txt) {
  if (TBaseTable* c = ForwardTable()) c->EditCell(txt);
}
void TSubTableHost::PostCell() {
  if (TBaseTable* c = ForwardTable()) c->PostCell();
}
std::string TSubTableHost::GetStatusStr() {
  TBaseTable* c = ForwardTable();
  return c ? c->GetStatusStr() : std::string();
}
void TSubTableHost::DoVerb(int32_t verb) {
  if (TBaseTable* c = ForwardTable()) c->DoVerb(verb);
}
bool TSubTableHost::DoPrint() {
  TBaseTable* c = ForwardTable();
  return c && c->DoPrint();
}
bool TSubTableHost::DoPreView() {
  TBaseTable* c = ForwardTable();
  return c && c->DoPreView();
}

ITableView* TSubTableHost::GetToolBarControl() {
  TBaseTable* c = ForwardTable();
  return c ? c->ToolBar() : TBaseTable::GetToolBarControl();
}

std::string TSubTableHost::GetPrintFile() const {
  TBaseTable* c = ForwardTable();
  return c ? c->GetPrintFile() : TBaseTable::GetPrintFile();
}

int32_t TSubTableHost::GetPrintNum() const {
  TBaseTable* c = ForwardTable();
  return c ? c->GetPrintNum() : TBaseTable::GetPrintNum();
}
