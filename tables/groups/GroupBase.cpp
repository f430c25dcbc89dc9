#include "tables/groups/GroupBase.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "base/core/services/UiServices.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "doc/model/TableSettings.h"
#include "macro/lang/FuncTable.h"
#include "platform/Exception.h"
#include "tables/groups/TableDialogs.h"

namespace {

// The file's name without its folder ("\" or "/").
std::string NameWithoutFolder(const std::string& path) {
  const size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

constexpr int32_t kHintStyleMax = static_cast<int32_t>(THintStyle::hsRowCol);

THintStyle ReadSysHintStyle(TRegSysIni& settings) {
  try {
    const int32_t v = settings.ReadInteger("System", "TableHint", 0);
    return v >= 0 && v <= kHintStyleMax ? static_cast<THintStyle>(v) : THintStyle::hsDisable;
  } catch (const std::exception&) {
    return THintStyle::hsDisable;  // a value of another type counts as absent
  }
}

}  // namespace

// -- TGroupTableRec ------------------------------------------------------------------------------

void TGroupTableRec::SetTableName(std::string_view name) { FTableName = UpperCaseAscii(name); }

// -- TTrunTable ----------------------------------------------------------------------------------

TTrunTable::TTrunTable(TDoc* doc) : TSubTableHost(doc) {}

TObject* TTrunTable::CreateInstance(TObject* owner) { return new TTrunTable(ObjectAs<TDoc>(owner)); }

bool TTrunTable::ChildAlive(const TBaseTable*) const { return true; }

TBaseTable* TTrunTable::Child() const {
  if (FCurTable && !ChildAlive(FCurTable)) FCurTable = nullptr;
  return FCurTable;
}

TBaseTable* TTrunTable::CurTable() { return Child(); }

void TTrunTable::SetCurTable(TBaseTable* table) { SetCurTableEx(table, false); }

void TTrunTable::UnbindChild(TBaseTable* t) {
  StopSubEvents(*t);
  t->OnViewEnter = nullptr;
}

void TTrunTable::BindChild(TBaseTable* t) {
  RelaySubEvents(*t);
  t->OnViewEnter = [this](TBaseTable* s) { SubViewEnter(s); };
}

void TTrunTable::SetCurTableEx(TBaseTable* table, bool quiet) {
  if (!FEnableTabChange) return;
  if (TBaseTable* old = Child()) {
    if (!quiet) {
      old->OnExit();
      if (TDoc* doc = old->ParentDoc()) doc->SendMessageToForm(WM_TABLELEFT, 0, reinterpret_cast<intptr_t>(old));
    }
    UnbindChild(old);
  }
  FCurTable = table;
  FCurTableName = table ? table->TableName : std::string();
  if (table) {
    BindChild(table);
    if (!quiet) {
      table->OnEnter();
      if (TDoc* doc = table->ParentDoc())
        doc->SendMessageToForm(WM_TABLEENTERED, 0, reinterpret_cast<intptr_t>(table));
      if (OnTextChange) OnTextChange(this, std::string());
      try {
        table->ReCalc();
      } catch (const std::exception&) {
        MessageBoxService()->MessageBox(kGroupCalcFailed, kCaptionTip, TMsgDlgButtons::mbOK,
                                        TMsgDlgType::mtInformation);
      }
      table->FormView();
    }
  }
  if (!quiet) SubResetCell(this);
  SendMessageToForm(WM_GROUPCHILDCHANGED, 0, reinterpret_cast<intptr_t>(table));
}

void TTrunTable::SubViewEnter(TBaseTable* s) {
  if (OnViewEnter) OnViewEnter(s);
}

// -- Forwarding ------------------------------------------------------------------------------------

bool TTrunTable::SetStyle() {
  TBaseTable* c = Child();
  return c ? c->SetStyle() : TBaseTable::SetStyle();
}

void TTrunTable::OnEnter() {
  TBaseTable* c = Child();
  if (!c) return;
  c->OnEnter();
  if (TDoc* doc = c->ParentDoc()) doc->SendMessageToForm(WM_TABLEENTERED, 0, reinterpret_cast<intptr_t>(c));
}

void TTrunTable::OnExit() {
  if (TBaseTable* c = Child()) c->OnExit();
}

void TTrunTable::BeforeMenuPopup(TTablePopupMenu* sender) {
  if (TBaseTable* c = Child()) c->BeforeMenuPopup(sender);
}
void TTrunTable::BeforeUndoRedo() {
  if (TBaseTable* c = Child()) c->BeforeUndoRedo();
}
void TTrunTable::AfterUndoRedo() {
  if (TBaseTable* c = Child()) c->AfterUndoRedo();
}
void TTrunTable::AppIdle() {
  if (TBaseTable* c = Child()) c->AppIdle();
}
void TTrunTable::SetViewTitle() {
  if (TBaseTable* c = Child()) c->SetViewTitle();
}
void TTrunTable::FormView() {
  if (TBaseTable* c = Child()) c->FormView();
}
void TTrunTable::UpToView() {
  if (TBaseTable* c = Child()) c->UpToView();
}
void TTrunTable::DownFromView() {
  if (TBaseTable* c = Child()) c->DownFromView();
}
void TTrunTable::ReCalc() {
  if (TBaseTable* c = Child()) c->ReCalc();
}
void TTrunTable::SetCalculated(bool value) {
  if (TBaseTable* c = Child()) c->SetCalculated(value);
}

void TTrunTable::AddUndo(const std::string& hint, const TDataPacket* record) {
  TBaseTable* c = Child();
  if (c && !c->OwnerTable())
    c->AddUndo(hint, record);
  else
    TBaseTable::AddUndo(hint, record);
}

void TTrunTable::RemoveUndo() {
  TBaseTable* c = Child();
  if (c && !c->OwnerTable())
    c->RemoveUndo();
  else
    TBaseTable::RemoveUndo();
}

int32_t TTrunTable::GetCalcLevel() const {
  TBaseTable* c = Child();
  return c ? c->CalcLevel() : TBaseTable::GetCalcLevel();
}

void TTrunTable::SetCalcLevel(int32_t value) {
  if (TBaseTable* c = Child())
    c->SetCalcLevel(value);
  else
    TBaseTable::SetCalcLevel(value);
}

// -- TTrunTable forms -------------------------------------------------------------------------------

void TTrunTable::SaveToStream(TStream& stream) const {
  TBaseTable::SaveToStream(stream);
  StreamWriteStr(stream, FCurTableName);
}

void TTrunTable::LoadFromStream(TStream& stream) {
  TBaseTable::LoadFromStream(stream);
  StreamReadStr(stream, FCurTableName);
}

void TTrunTable::AssignFrom(const TDataPageBase* source) {
  if (const auto* trun = ObjectAs<TTrunTable>(source)) FCurTableName = trun->FCurTableName;
  TBaseTable::AssignFrom(source);
}

// -- TGroupBase ----------------------------------------------------------------------------------

TGroupBase::TGroupBase(TDoc* doc)
    : TTrunTable(doc), SysHintStyle(ReadSysHintStyle(*TableSettingsOf(doc).Reg)), FOwnerDoc(doc) {}

TGroupBase::~TGroupBase() {
  // The child tables stay in the document; they only lose the group's mark and views. Only
  // pages in memory are looked at: a group going away loads nothing.
  if (FOwnerDoc) {
    for (auto& [entry, table] : ValidChildren(true)) {
      table->SetStatusBit(psIsDisVisible, false);
      table->FreeViewEnvent();
      table->FreeView();
    }
  }
  FCurTable = nullptr;
}

TObject* TGroupBase::CreateInstance(TObject*) { return nullptr; }

bool TGroupBase::ChildAlive(const TBaseTable* table) const {
  return !FOwnerDoc || FOwnerDoc->IndexOfTable(table) >= 0;
}

void TGroupBase::SetOwnerDoc(TDoc* doc) {
  if (!FTableList.Empty() && FOwnerDoc && doc != FOwnerDoc) throw Exception(kGroupOwnerDocLocked);
  FOwnerDoc = doc;
}

TBaseTable* TGroupBase::TableOf(TDoc* doc, const TGroupTableRec* entry) {
  if (!doc || !entry) return nullptr;
  return ObjectAs<TBaseTable>(doc->TableByName(entry->TableName()));
}

TGroupTableRec* TGroupBase::Entry(int32_t position) const {
  if (position < 0 || position >= TableCount()) return nullptr;
  return ObjectAs<TGroupTableRec>(FTableList[static_cast<size_t>(position)]);
}

int32_t TGroupBase::IndexOfEntry(const TGroupTableRec* entry) const {
  return static_cast<int32_t>(FTableList.IndexOf(entry));
}

std::vector<std::pair<TGroupTableRec*, TBaseTable*>> TGroupBase::ValidChildren(bool loadedOnly) {
  std::vector<std::pair<TGroupTableRec*, TBaseTable*>> out;
  if (!FOwnerDoc || FTableList.Empty()) return out;
  // Pages by upper-cased name, the first of equal names winning as TableByName does.
  std::unordered_map<std::string, TBaseTable*> pages;
  auto index = [&pages](TDataPageBase* page) {
    if (page) pages.emplace(UpperCaseAscii(page->TableName), ObjectAs<TBaseTable>(page));
  };
  if (loadedOnly) {
    for (const auto& page : FOwnerDoc->Pages().Loaded()) index(page.get());
  } else {
    const int32_t count = FOwnerDoc->TableCount();
    pages.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) index(FOwnerDoc->GetTable(i));
  }
  for (TObject* item : FTableList) {
    auto* entry = ObjectAs<TGroupTableRec>(item);
    if (!entry) continue;
    auto it = pages.find(UpperCaseAscii(entry->TableName()));
    if (it != pages.end() && it->second) out.emplace_back(entry, it->second);
  }
  return out;
}

int32_t TGroupBase::ValidTableCount() { return static_cast<int32_t>(ValidChildren().size()); }

TBaseTable* TGroupBase::GetChildTable(int32_t index) {
  if (!FOwnerDoc || index < 0 || index >= ChildTableCnt()) return nullptr;
  for (TObject* item : FTableList) {
    TBaseTable* table = TableOf(FOwnerDoc, ObjectAs<TGroupTableRec>(item));
    if (table && index-- == 0) return table;
  }
  return nullptr;
}

TBaseTable* TGroupBase::GetTableByIndex(int32_t index) { return GetChildTable(index); }

TBaseTable* TGroupBase::GetRecTable(const TGroupTableRec* entry) { return TableOf(FOwnerDoc, entry); }

std::string TGroupBase::ChildTableName(int32_t index) {
  TBaseTable* table = GetChildTable(index);
  return table ? table->TableName : std::string();
}

TGroupTableRec* TGroupBase::FindTableRec(const std::string& name) const {
  const std::string key = UpperCaseAscii(name);
  for (TObject* item : FTableList) {
    auto* entry = ObjectAs<TGroupTableRec>(item);
    if (entry && entry->TableName() == key) return entry;
  }
  return nullptr;
}

TBaseTable* TGroupBase::ChildTableByName(const std::string& name) {
  TGroupTableRec* entry = FindTableRec(name);
  return entry ? TableOf(FOwnerDoc, entry) : nullptr;
}

std::string TGroupBase::ChildTableLabel(const std::string& name) {
  TBaseTable* table = ChildTableByName(name);
  return table ? table->Head.Name : std::string();
}

void TGroupBase::MoveTableRecAt(int32_t from, int32_t to) {
  const int32_t n = TableCount();
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
  std::unique_ptr<TObject> item = FTableList.Extract(static_cast<size_t>(from));
  FTableList.Insert(static_cast<size_t>(to), std::move(item));
}

void TGroupBase::MoveTableRec(TGroupTableRec* entry, int32_t newIndex) {
  const int32_t at = IndexOfEntry(entry);
  if (at >= 0) MoveTableRecAt(at, std::clamp(newIndex, 0, TableCount() - 1));
}

void TGroupBase::RemoveEntry(TGroupTableRec* entry) {
  const ptrdiff_t at = FTableList.IndexOf(entry);
  if (at >= 0) FTableList.Extract(static_cast<size_t>(at));  // freed here
}

// Without a document the group keeps names only; with one, the entry names the document's page,
// so a second page of that name or a second entry for one table would make lookups ambiguous.
TGroupTableRec* TGroupBase::AddTable(TBaseTable* table, int32_t deep) {
  if (!table) return nullptr;
  const std::string name = UpperCaseAscii(table->TableName);
  bool inDocument = false;
  if (FOwnerDoc) {
    TDataPageBase* page = FOwnerDoc->TableByName(name);
    if (page && page != table) return nullptr;
    inDocument = page == table;
    if (inDocument && FindTableRec(name)) return nullptr;
  } else if (FindTableRec(name)) {
    return nullptr;
  }
  auto entry = std::make_unique<TGroupTableRec>();
  entry->SetTableName(name);
  entry->SetDeep(deep);
  TGroupTableRec* raw = entry.get();
  // The document takes the table first: should that fail, no entry names a table it lacks.
  if (FOwnerDoc && !inDocument) FOwnerDoc->AddTable(std::unique_ptr<TDataPageBase>(table));
  table->SetStatusBit(psIsDisVisible, true);
  FTableList.Add(std::move(entry));
  SetChanged(true);
  return raw;
}

bool TGroupBase::DeleteTable(TBaseTable* table) {
  if (!table) return false;
  if (table == Child()) SetCurTable(nullptr);
  TGroupTableRec* entry = FindTableRec(table->TableName);
  if (!entry) return false;
  table->SetStatusBit(psIsDisVisible, false);
  RemoveEntry(entry);
  if (FOwnerDoc) FOwnerDoc->DeleteTable(table);
  return true;
}

void TGroupBase::RefreshGroupView() { FormGroupView(); }

std::unique_ptr<TBaseTable> TGroupBase::CreateChildTable(const std::string& name, const std::string& typeName,
                                                         const std::string& label, const std::string& printFile,
                                                         bool visible) {
  std::unique_ptr<TDataPageBase> page =
      NewPageOfType(typeName, TBaseTable::StaticClass(), name, label, printFile, visible);
  return std::unique_ptr<TBaseTable>(static_cast<TBaseTable*>(page.release()));
}

void TGroupBase::ShowGroupMessage(const std::string& text) {
  MessageBoxService()->MessageBox(text, kCaptionTip, TMsgDlgButtons::mbOK, TMsgDlgType::mtInformation);
}

void TGroupBase::LoadTableClick() {
  TBaseTable* child = Child();
  if (!child) return;
  const std::string file = AskLoadSaveFile(false, child->Filter, child->DefaultExt, SysDir().MbDef());
  if (file.empty()) return;
  const std::string failure = kGroupLoadTableError + NameWithoutFolder(file);

  std::unique_ptr<TObject> made = GlobalObjManager().CreateObject(child->TableType(), child->ParentDoc());
  auto* scratch = ObjectAs<TDataPageBase>(made.get());
  if (!scratch || !scratch->LoadFromAloneFile(file)) {
    ShowGroupMessage(failure);
    return;
  }
  try {
    const std::string name = child->TableName;
    const int group = child->Group();
    const uint32_t status = child->Status();
    child->AddUndo(kGroupLoadTableUndo);
    child->AssignFrom(scratch);
    child->TableName = name;
    child->SetGroup(group);
    child->SetStatus(status);
    child->Initial();
    child->SetCalculated(false);
    child->ReCalc();
    child->SetViewTitle();
    child->FormView();
  } catch (const std::exception&) {
    ShowGroupMessage(failure);
  }
}

void TGroupBase::PlaceChildView(TBaseTable* table, ITableView* parent) {
  if (!table) return;
  ITableView* view = table->GetView(nullptr);
  if (view && parent) view->DockInto(parent);
  TTablePopupMenu* answer = nullptr;
  if (TDoc* doc = table->ParentDoc())
    doc->SendMessageToForm(WM_TABLEMENUQUERY, table->TableType(), reinterpret_cast<intptr_t>(&answer));
  table->SetPopupMenu(answer ? answer : table->MyMenu());
  if (view && table->View() != view) table->SetView(view);
  table->SetHintStyle(SysHintStyle);
  if (view) view->SetVisible(true);
  if (!table->Initial()) ShowGroupMessage(kGroupFatalInitial);
}

void TGroupBase::ViewEnter() {
  if (OnViewEnter) OnViewEnter(this);
}

TGroupTableRec* TGroupBase::AddNewTable() {
  std::string fileName, tableName, title;
  TClassRef cls = SelectTableType(FOwnerDoc, fileName, tableName, title);
  if (!cls) return nullptr;
  SetChanged(true);
  std::unique_ptr<TBaseTable> table;
  if (!fileName.empty()) {
    std::unique_ptr<TObject> loaded;
    {
      TPacketSwitchGuard guard;
      PacketSwitches.SuppressPageInitial = true;
      loaded = LoadTemplateFile(fileName);
    }
    if (ObjectAs<TBaseTable>(loaded.get())) {
      table.reset(static_cast<TBaseTable*>(loaded.release()));
      table->SetParentDoc(FOwnerDoc);
    }
  } else if (cls->InheritsFrom(TBaseTable::StaticClass())) {
    table = cls->CreateAs<TBaseTable>(FOwnerDoc);
  }
  if (!table) {
    MessageBoxService()->MessageBox(kGroupAddFailed, kCaptionTip, TMsgDlgButtons::mbOK, TMsgDlgType::mtWarning);
    return nullptr;
  }
  table->TableName = tableName;
  table->Head.Name = title;
  table->SetCalculated(false);
  TBaseTable* raw = table.get();
  TGroupTableRec* entry = AddTable(raw, 0);
  if (!entry) return nullptr;  // refused: `table` still owns it and frees it
  if (!FOwnerDoc || FOwnerDoc->IndexOfTable(raw) < 0) return entry;
  table.release();  // the document owns it now
  raw->SetGroup(Group());
  raw->Initial();
  raw->FisrtAppend();
  return entry;
}

void TGroupBase::SaveTableClick() {
  TBaseTable* child = Child();
  if (!child) return;
  const std::string file =
      AskLoadSaveFile(true, child->Filter, child->DefaultExt, SysDir().MbDef(), child->Head.Name);
  if (!file.empty()) child->SaveToAloneFile(file);
}

void TGroupBase::SaveTemplateClick() {
  if (TBaseTable* child = Child()) SaveAsTemplate(child, std::string());
}

void TGroupBase::FillHideTables(TTableMenuItem* showItem) {
  FHideTables.clear();
  int32_t position = 0;
  for (auto& [entry, table] : ValidChildren()) {
    if (table->StatusBit(psIsHide)) {
      const size_t line = FHideTables.size();
      if (showItem && line < static_cast<size_t>(kHideMenuItemsUsed) && static_cast<int>(line) < showItem->Count()) {
        TTableMenuItem* item = showItem->Item(static_cast<int>(line));
        item->Visible = true;
        item->Caption = table->Head.Name;
      }
      FHideTables.emplace_back(std::to_string(position), table);
    }
    ++position;
  }
  if (!showItem) return;
  for (int i = static_cast<int>(FHideTables.size()); i < showItem->Count(); ++i) showItem->Item(i)->Visible = false;
}

// -- Forms -----------------------------------------------------------------------------------------

void TGroupBase::SaveToStream(TStream& stream) const {
  TTrunTable::SaveToStream(stream);
  StreamWriteObjList(stream, FTableList);
  StreamWriteInt(stream, FRemI);
}

// Everything after the page header is read first and taken over only when complete, so a
// truncated file leaves the entries as they were.
void TGroupBase::LoadFromStream(TStream& stream) {
  TBaseTable::LoadFromStream(stream);
  std::string curName;
  StreamReadStr(stream, curName);
  TObjList entries;
  StreamReadObjList(stream, entries, *FTableRecClass);
  int32_t remI = 0;
  StreamReadInt(stream, remI);
  std::function<void()> commitView = LoadViewPart(stream);
  FCurTableName = std::move(curName);
  FTableList.Clear();
  while (!entries.Empty()) FTableList.Add(entries.Extract(0));
  FRemI = remI;
  if (commitView) commitView();
}

std::function<void()> TGroupBase::LoadViewPart(TStream&) { return {}; }

void TGroupBase::AssignFrom(const TDataPageBase* source) {
  if (const auto* group = ObjectAs<TGroupBase>(source)) {
    CopyObjList(FTableList, group->FTableList, *FTableRecClass);
    FRemI = group->FRemI;
  }
  TTrunTable::AssignFrom(source);
}

int32_t TGroupBase::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg == GM_ISGROUP) {
    message.p1 = 1;
    return 0;
  }
  return TTrunTable::DispatchMsg(sender, message);
}

void TGroupBase::SetParentDoc(TDoc* doc) {
  TTrunTable::SetParentDoc(doc);
  if (!FOwnerDoc) FOwnerDoc = doc;
}

void TGroupBase::SetView(ITableView* view) {
  TTrunTable::SetView(view);
  if (view) FormGroupView();
}

void TGroupBase::FreeView() {
  for (auto& [entry, table] : ValidChildren()) {
    if (ITableView* bar = table->ToolBar()) bar->DockInto(nullptr);
    table->FreeView();
  }
  TTrunTable::FreeView();
  ClearHideMenuItems();
}

void TGroupBase::FreeViewEnvent() {
  for (auto& [entry, table] : ValidChildren()) table->FreeViewEnvent();
  TTrunTable::FreeViewEnvent();
}

// -- Script functions ------------------------------------------------------------------------------

bool TGroupBase::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  using T = TGroupBase;
  using E = TMacroFuncEntry<T>;
  static const E kFuncs[] = {
      {"ADDTABLE", 2, 3, [](T& g, TVarList& p, Variant& v) {
         std::unique_ptr<TBaseTable> table = g.CreateChildTable(
             p[0].AsString(), p[1].AsString(), p.size() == 3 ? p[2].AsString() : std::string(), std::string(), true);
         bool added = false;
         if (table) {
           TBaseTable* raw = table.get();
           if (g.AddTable(raw, 0)) {
             // Taken over by the document; without one the entry names a table nobody keeps.
             if (g.FOwnerDoc && g.FOwnerDoc->IndexOfTable(raw) >= 0) table.release();
             raw->Initial();
             raw->FisrtAppend();
             added = true;
           }
         }
         v = Variant(added);
       }},
      {"DELTABLE", 1, 1, [](T& g, TVarList& p, Variant& v) {
         TBaseTable* table = g.ChildTableByName(p[0].AsString());
         bool deleted = false;
         if (table) {
           const intptr_t identity = reinterpret_cast<intptr_t>(table);
           deleted = g.DeleteTable(table);
           if (deleted && g.FOwnerDoc) g.FOwnerDoc->SendMessageToForm(WM_TABLEDELETED, 0, identity);
         }
         v = Variant(deleted);
       }},
      {"REFRESH", 0, 0, [](T& g, TVarList&, Variant& v) {
         g.RefreshGroupView();
         v = Variant(true);
       }},
      {"CHILDTABLENAME", 1, 1, [](T& g, TVarList& p, Variant& v) { v = Variant(g.ChildTableName(p[0].AsInteger())); }},
      {"CHILDTABLECOUNT", 0, 0, [](T& g, TVarList&, Variant& v) { v = Variant(g.ChildTableCnt()); }},
      {"CURRENTCHILDTABLE", 0, 0, [](T& g, TVarList&, Variant& v) {
         TBaseTable* c = g.Child();
         v = Variant(c ? c->TableName : std::string());
       }},
      {"CHILDTABLELABEL", 1, 1, [](T& g, TVarList& p, Variant& v) { v = Variant(g.ChildTableLabel(p[0].AsString())); }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  if (kTable.Call(*this, name, p, value) || TTrunTable::ExpGetFunc(name, p, value)) return true;
  TBaseTable* cur = Child();
  return cur && cur->ExpGetFunc(name, p, value);
}
