#include "tables/groups/TableFrame.h"

#include <unordered_set>
#include <utility>

#include "base/core/records/PacketSwitches.h"
#include "base/core/services/UiServices.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "macro/lang/FuncTable.h"
#include "platform/ScopeExit.h"
#include "platform/text/AsciiCase.h"

namespace {

void ShowMessage(const std::string& text) {
  MessageBoxService()->MessageBox(text, kCaptionTip, TMsgDlgButtons::mbOK, TMsgDlgType::mtInformation);
}

}  // namespace

std::unique_ptr<IFramePanel> NewFramePanel(ITableView* owner) {
  TFramePanelFactory factory = Bindings().Get<BFramePanelFactory>();
  return factory ? factory(owner) : nullptr;
}

// -- Construction and sub-tables ------------------------------------------------------------------

TFrameBase::TFrameBase(TDoc* doc) : TSubTableHost(doc) {}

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

void TFrameBase::SetCurTable(TBaseTable* table) {
  if (!FEnableTabChange) return;
  TBaseTable* previous = FCurTable;
  if (previous) {
    previous->OnExit();
    // Its OnChanged stays bound: the frame still hears of its changes.
    StopSubEvents(*previous);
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
    RelaySubEvents(*table);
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
  if (FCurTable) StopSubEvents(*FCurTable);
  FCurTable = nullptr;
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
  {
    FInOwnReCalc = true;
    auto lower = platform::ScopeExit([this] { FInOwnReCalc = false; });
    TBaseTable::ReCalc();
  }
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
  using T = TFrameBase;
  using E = TMacroFuncEntry<T>;
  static const E kFuncs[] = {
      {"SUBCOUNT", 0, 0, [](T& f, TVarList&, Variant& v) { v = Variant(f.GetTableCount()); }},
      {"SUBNAME", 1, 1, [](T& f, TVarList& p, Variant& v) {
         const int32_t index = p[0].AsInteger();
         TDataPageBase* sub = index >= 0 && index < f.GetTableCount() ? f.GetSubTable(index) : nullptr;
         v = Variant(sub ? sub->TableName : std::string());
       }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  if (kTable.Call(*this, name, p, value) || TBaseTable::ExpGetFunc(name, p, value)) return true;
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

// -- The general frame -----------------------------------------------------------------------------

namespace {

constexpr std::string_view kWrongFileType = "错误的文件类型";

// The side a SPLITWIN text names: "T" top, "B" bottom, "R" right, anything else left.
TPanelAlign SideOf(const std::string& side) {
  if (side == "T") return paTop;
  if (side == "B") return paBottom;
  if (side == "R") return paRight;
  return paLeft;
}

}  // namespace

TFrame::TFrame(TDoc* doc) : TFrameBase(doc) {
  Filter = "通用表格框架[*.FRM]|*.FRM";
  DefaultExt = ".FRM";
  Head.FileID = "FRAME";
  Head.Version = 101;
  Head.Name = "通用表格框架";
  TableName = "FRAME";
  SetTableType(kTableType);
}

// The views go first, while the sub-tables still exist.
TFrame::~TFrame() { FreeView(); }

TObject* TFrame::CreateInstance(TObject* owner) { return new TFrame(ObjectAs<TDoc>(owner)); }

TDataPageBase* TFrame::GetSubTable(int index) {
  if (index < 0 || static_cast<size_t>(index) >= FTables.Count()) return nullptr;
  return static_cast<TDataPageBase*>(FTables[static_cast<size_t>(index)]);
}

int32_t TFrame::GetTableCount() { return static_cast<int32_t>(FTables.Count()); }

std::unique_ptr<TDataPageBase> TFrame::AddSubTable(const std::string& name, const std::string& typeName,
                                                   const std::string& label, const std::string& printFile,
                                                   bool visible) {
  if (TableByName(name)) return nullptr;
  return NewPageOfType(typeName, TDataPageBase::StaticClass(), name, label, printFile, visible);
}

void TFrame::SelectSubTable(IFramePanel* sender) { SetCurTable(sender ? sender->Tag : nullptr); }

bool TFrame::AppendTable(std::unique_ptr<TDataPageBase> table) {
  if (!table || TableByName(table->TableName)) return false;
  AdoptTable(std::move(table));
  return true;
}

bool TFrame::AppendNewName(std::unique_ptr<TDataPageBase> table, std::unordered_set<std::string>& names) {
  if (!names.insert(platform::UpperCaseAscii(table->TableName)).second) return false;
  AdoptTable(std::move(table));
  return true;
}

void TFrame::AdoptTable(std::unique_ptr<TDataPageBase> table) {
  TDataPageBase* added = table.get();
  FTables.Add(std::move(table));
  added->SetParentDoc(FParentDoc);
  added->ClearFormView();
  added->AppendFormView(*this);
  SetChanged(true);
}

bool TFrame::AddSplit(int32_t parentID, int32_t id1, int32_t id2, int32_t size, TPanelAlign align,
                      bool sizeable, const std::string& table1, const std::string& table2) {
  auto split = std::make_unique<TSplitParam>();
  split->FParentID = parentID;
  split->FID1 = id1;
  split->FID2 = id2;
  split->FAlign = align;
  split->FSize = size;
  split->FSizeable = sizeable;
  split->FTable1 = platform::UpperCaseAscii(table1);
  split->FTable2 = platform::UpperCaseAscii(table2);
  FPanels.Add(std::move(split));
  SetChanged(true);
  return true;
}

bool TFrame::SetPanelTable(int32_t id, const std::string& name) {
  for (int32_t i = 0; i < SplitCount(); ++i) {
    TSplitParam* split = Split(i);
    std::string* target = split->FID1 == id ? &split->FTable1 : split->FID2 == id ? &split->FTable2 : nullptr;
    if (!target) continue;
    *target = platform::UpperCaseAscii(name);
    SetChanged(true);
    return true;
  }
  return false;
}

IFramePanel* TFrame::FindPanel(int32_t id) const {
  for (int32_t i = 0; i < SplitCount(); ++i) {
    const TSplitParam* split = Split(i);
    if (split->FID1 == id) return split->FPanel1;
    if (split->FID2 == id) return split->FPanel2;
  }
  return nullptr;
}

void TFrame::RefreshPanels() {
  if (!FView) return;
  CreatePanels(FView);
  ArrangeSubViews(FView);
}

void TFrame::CreatePanels(ITableView* view) {
  auto* root = dynamic_cast<IFramePanel*>(view);
  if (!root) return;
  ForEachSubTable([](TBaseTable& sub) { sub.FreeView(); });
  root->FreeChildren();
  for (int32_t i = 0; i < SplitCount(); ++i) Split(i)->FPanel1 = Split(i)->FPanel2 = nullptr;
  root->DisableAlign();
  struct Resume {
    IFramePanel* panel;
    ~Resume() { panel->EnableAlign(); }
  } resume{root};
  for (int32_t i = 0; i < SplitCount(); ++i) {
    TSplitParam* split = Split(i);
    IFramePanel* host = split->FParentID == 0 ? root : FindPanel(split->FParentID);
    if (!host) {
      ShowMessage("Error Create Site Panel");
      continue;
    }
    split->FPanel1 = host->CreatePanel(split->Align(), split->FSize);
    if (split->FSizeable) host->CreateSplitter(split->FPanel1);
    split->FPanel2 = host->CreatePanel(paClient, 0);
  }
}

void TFrame::BindPanel(IFramePanel* panel, TBaseTable* table) {
  panel->Tag = table;
  panel->OnEnter = table ? [this](IFramePanel* sender) { SelectSubTable(sender); } : std::function<void(IFramePanel*)>();
}

void TFrame::ArrangeSubViews(ITableView* view) {
  if (!view) return;
  const bool visible = view->Visible();
  view->SetVisible(false);
  auto restore = platform::ScopeExit([view, visible] { view->SetVisible(visible); });
  for (int32_t i = 0; i < SplitCount(); ++i) {
    TSplitParam* split = Split(i);
    for (auto [name, panel] : {std::pair{&split->FTable1, split->FPanel1}, std::pair{&split->FTable2, split->FPanel2}}) {
      if (name->empty() || !panel) continue;
      auto* table = ObjectAs<TBaseTable>(TableByName(*name));
      if (!table) continue;
      ShowTableIn(panel, table);
      BindPanel(panel, table);
    }
  }
}

void TFrame::FreeView() {
  TFrameBase::FreeView();
  for (int32_t i = 0; i < SplitCount(); ++i) Split(i)->FPanel1 = Split(i)->FPanel2 = nullptr;
}

void TFrame::DetachTables() {
  ForgetCurTable();
  for (int32_t i = 0; i < SplitCount(); ++i)
    for (IFramePanel* panel : {Split(i)->FPanel1, Split(i)->FPanel2})
      if (panel) BindPanel(panel, nullptr);
}

void TFrame::ClearAll() {
  DetachTables();
  FTables.Clear();
  FPanels.Clear();
}

// -- Script functions ------------------------------------------------------------------------------

bool TFrame::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  using T = TFrame;
  using E = TMacroFuncEntry<T>;
  // SPLITWIN(parent, id1, id2, size, side, sizeable [, table1, table2]).
  static constexpr auto split = [](T& f, TVarList& p, Variant& v) {
    const bool named = p.size() == 8;
    f.AddSplit(p[0].AsInteger(), p[1].AsInteger(), p[2].AsInteger(), p[3].AsInteger(), SideOf(p[4].AsString()),
               p[5].AsBoolean(), named ? p[6].AsString() : std::string(), named ? p[7].AsString() : std::string());
    v = Variant(true);
  };
  static const E kFuncs[] = {
      {"SPLITWIN", 6, 6, split},
      {"SPLITWIN", 8, 8, split},
      {"SETTABLE", 2, 2, [](T& f, TVarList& p, Variant& v) { v = Variant(f.SetPanelTable(p[0].AsInteger(), p[1].AsString())); }},
      {"ADDTABLE", 2, 2, [](T& f, TVarList& p, Variant& v) {
         std::unique_ptr<TDataPageBase> made = f.AddSubTable(p[0].AsString(), p[1].AsString(), "", "", true);
         TDataPageBase* table = made.get();
         const bool added = f.AppendTable(std::move(made));
         if (added) {
           table->Initial();
           table->FisrtAppend();
         }
         v = Variant(added);
       }},
      {"REFRESH", 0, 0, [](T& f, TVarList&, Variant& v) {
         f.RefreshPanels();
         v = Variant(true);
       }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  return kTable.Call(*this, name, p, value) || TFrameBase::ExpGetFunc(name, p, value);
}

// -- Stream form -----------------------------------------------------------------------------------

void TFrame::SaveToStream(TStream& stream) const {
  TFrameBase::SaveToStream(stream);
  StreamWriteStr(stream, FCurTableName);
  StreamWriteInt(stream, static_cast<int32_t>(FTables.Count()));
  for (TObject* table : FTables) WriteDataPageToStream(stream, static_cast<TDataPageBase*>(table), false);
  StreamWriteInt(stream, static_cast<int32_t>(FPanels.Count()));
  for (TObject* split : FPanels) static_cast<TSplitParam*>(split)->SaveToStream(stream);
}

namespace {

// A count read from a stream: at most one item per `minBytes` of what is left.
int32_t ReadCount(TStream& stream, int64_t minBytes) {
  int32_t count = 0;
  StreamReadInt(stream, count);
  if (count < 0 || count > (stream.Size() - stream.Position()) / minBytes) throw EReadError(std::string(kWrongFileType));
  return count;
}

}  // namespace

// Each record is read from its own bounded copy, so a sub-table cannot read into the next one;
// it must use up exactly its stated size.
void TFrame::ReadSubTable(TStream& stream, TFrame& into, std::unordered_set<std::string>& names) {
  int32_t type = 0, size = 0;
  StreamReadInt(stream, type);
  StreamReadInt(stream, size);
  if (size < 0 || size > stream.Size() - stream.Position()) throw EReadError(std::string(kWrongFileType));
  std::unique_ptr<TDataPageBase> table = into.CreateTableOfType(type);
  if (!table && size <= 0) throw EReadError(std::string(kWrongFileType));
  TMemoryStream body;
  ReadStreamBytes(stream, body, size);
  body.SetPosition(0);
  if (table) {
    TPacketSwitchGuard switches;  // the sub-table's version rules end with it
    try {
      table->LoadFromStream(body);
    } catch (const EStreamError&) {
      throw EReadError(std::string(kWrongFileType));
    }
    if (body.Position() != body.Size()) throw EReadError(std::string(kWrongFileType));
  } else {
    auto raw = std::make_unique<TSaveDataPage>(nullptr);
    raw->LoadDataStream(body, size);
    table = std::move(raw);
  }
  into.AppendNewName(std::move(table), names);
}

void TFrame::LoadFromStream(TStream& stream) {
  const bool runInitial = !PacketSwitches.SuppressPageInitial;
  // Read into a frame without document, so nothing outside it hears of the reading.
  TFrame fresh(nullptr);
  {
    TPacketSwitchGuard switches;
    PacketSwitches.SuppressPageInitial = true;
    fresh.TFrameBase::LoadFromStream(stream);
    PacketSwitches.SuppressPageInitial = !runInitial;
    fresh.LoadCurTableName(stream);
    const int32_t tables = ReadCount(stream, 8);
    std::unordered_set<std::string> names;
    for (int32_t i = 0; i < tables; ++i) ReadSubTable(stream, fresh, names);
    const int32_t splits = ReadCount(stream, 1);
    for (int32_t i = 0; i < splits; ++i) {
      auto split = std::make_unique<TSplitParam>();
      split->LoadFromStream(stream);
      fresh.FPanels.Add(std::move(split));
    }
  }
  TakeOver(fresh);
  if (runInitial) TBaseTable::Initial();
}

void TFrame::TakeOver(TFrame& fresh) {
  DetachTables();
  FTables.Clear();
  while (!fresh.FTables.Empty()) {
    std::unique_ptr<TObject> table = fresh.FTables.Extract(0);
    auto* page = static_cast<TDataPageBase*>(table.get());
    FTables.Add(std::move(table));
    page->SetParentDoc(FParentDoc);
    page->ClearFormView();
    page->AppendFormView(*this);
  }
  FPanels.Clear();
  while (!fresh.FPanels.Empty()) FPanels.Add(fresh.FPanels.Extract(0));
  FCurTableName = fresh.FCurTableName;
  TakeOverHeader(fresh);
  RefreshPanels();
}

void TFrame::AssignFrom(const TDataPageBase* source) {
  if (const auto* other = ObjectAs<TFrame>(source); other && other != this) {
    DetachTables();
    FTables.Clear();
    std::unordered_set<std::string> names;
    for (TObject* item : other->FTables) {
      const auto* sub = static_cast<const TDataPageBase*>(item);
      std::unique_ptr<TDataPageBase> copy = CreateTableOfType(sub->TableType());
      // A page of an unregistered type is copied as its raw bytes.
      if (!copy && ObjectAs<TSaveDataPage>(sub)) copy = std::make_unique<TSaveDataPage>(FParentDoc);
      if (!copy) continue;
      copy->AssignFrom(sub);
      AppendNewName(std::move(copy), names);
    }
    FPanels.Clear();
    for (TObject* item : other->FPanels) {
      auto split = std::make_unique<TSplitParam>();
      split->AssignFrom(static_cast<const TSplitParam*>(item));
      FPanels.Add(std::move(split));
    }
  }
  TFrameBase::AssignFrom(source);
  if (ObjectAs<TFrame>(source)) RefreshPanels();
}
