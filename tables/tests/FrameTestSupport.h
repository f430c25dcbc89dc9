// Test tables, views and frames for the frame tests: a table that logs what reaches it, an
// in-memory panel tree that records how a frame cut it, and a frame that keeps its sub-tables
// in a field of its own, as the frames of other modules do.
#pragma once

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/core/streams/Streams.h"
#include "doc/model/Doc.h"
#include "tables/groups/TableFrame.h"

namespace frame_test {

// A control that remembers where it was docked.
class TFakeView : public ITableView {
public:
  void SetVisible(bool visible) override { FVisible = visible; }
  bool Visible() const override { return FVisible; }
  void Invalidate() override { ++Repaints; }
  void DockInto(ITableView* site) override { Site = site; }

  ITableView* Site = nullptr;
  int Repaints = 0;

private:
  bool FVisible = false;
};

// A panel tree in memory. Children are kept in creation order; a splitter is a child with
// IsSplitter set and Beside naming its panel.
class TFakePanel : public IFramePanel {
public:
  TFakePanel() = default;
  TFakePanel(TPanelAlign align, int32_t size) : Align(align), Size(size) {}

  void SetVisible(bool visible) override { FVisible = visible; }
  bool Visible() const override { return FVisible; }
  void Invalidate() override {}
  void DockInto(ITableView* site) override { Site = site; }

  IFramePanel* CreatePanel(TPanelAlign align, int32_t size) override {
    Children.push_back(std::make_unique<TFakePanel>(align, size));
    return Children.back().get();
  }
  void CreateSplitter(IFramePanel* panel) override {
    auto splitter = std::make_unique<TFakePanel>(static_cast<TFakePanel*>(panel)->Align, 0);
    splitter->IsSplitter = true;
    splitter->Beside = panel;
    Children.push_back(std::move(splitter));
  }
  void FreeChildren() override {
    while (!Children.empty()) Children.pop_back();
  }
  void DisableAlign() override { ++AlignDisabled; }
  void EnableAlign() override { --AlignDisabled; }

  // Fires OnEnter as the window side does when the focus moves into the panel.
  void Enter() {
    if (OnEnter) OnEnter(this);
  }
  // The non-splitter children.
  std::vector<TFakePanel*> Panels() const {
    std::vector<TFakePanel*> out;
    for (const auto& c : Children)
      if (!c->IsSplitter) out.push_back(c.get());
    return out;
  }

  TPanelAlign Align = paClient;
  int32_t Size = 0;
  bool IsSplitter = false;
  IFramePanel* Beside = nullptr;
  ITableView* Site = nullptr;
  int AlignDisabled = 0;
  std::vector<std::unique_ptr<TFakePanel>> Children;

private:
  bool FVisible = true;
};

// A table that logs the operations that reach it, answers CELLS (2 arguments) with its name and
// the arguments, and can be told to fail Initial or raise from ReCalc.
class TProbeTable : public TBaseTable {
  LUMTREX_CLASS(TProbeTable, TBaseTable)
public:
  static constexpr int32_t kType = 94001;
  explicit TProbeTable(TDoc* doc) : TBaseTable(doc) {
    Head.FileID = "PROBE";
    SetTableType(kType);
  }
  static TObject* CreateInstance(TObject* owner) { return new TProbeTable(ObjectAs<TDoc>(owner)); }
  static std::string_view StaticTableTypeName() { return "探针表"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  std::vector<std::string> Log;
  std::vector<std::pair<int32_t, TObject*>> Messages;  // code and obj of each page message
  bool InitialResult = true;
  bool FailReCalc = false;
  bool Answer = true;      // what the Boolean operations answer
  std::string Payload;     // written after the page header
  TMacro* MacroSeen = nullptr;

  bool Has(const std::string& entry) const { return std::find(Log.begin(), Log.end(), entry) != Log.end(); }
  int Count(const std::string& entry) const {
    return static_cast<int>(std::count(Log.begin(), Log.end(), entry));
  }

  bool Initial() override { return Log.push_back("Initial"), InitialResult; }
  bool FisrtAppend() override { return Log.push_back("FisrtAppend"), Answer; }
  void ReCalcTable() override {
    Log.push_back("ReCalcTable");
    if (FailReCalc) throw std::runtime_error("broken");
  }
  bool SetStyle() override { return Log.push_back("SetStyle"), Answer; }
  void OnEnter() override { Log.push_back("OnEnter"); }
  void OnExit() override { Log.push_back("OnExit"); }
  void OnPageChanged() override { Log.push_back("OnPageChanged"); }
  bool BtnEnabled(uint8_t btn) override { return Log.push_back("BtnEnabled" + std::to_string(btn)), Answer; }
  void CopyClick() override { Log.push_back("CopyClick"); }
  void PasteClick() override { Log.push_back("PasteClick"); }
  void CutClick() override { Log.push_back("CutClick"); }
  void DelSelectClick() override { Log.push_back("DelSelectClick"); }
  void CopyToClipboard() override { Log.push_back("CopyToClipboard"); }
  void SearchClick() override { Log.push_back("SearchClick"); }
  int32_t SelectAll() override { return Log.push_back("SelectAll"), 7; }
  int32_t UnSelectAll() override { return Log.push_back("UnSelectAll"), 8; }
  void Undo() override { Log.push_back("Undo"); }
  void ReDo() override { Log.push_back("ReDo"); }
  void UnChange() override { Log.push_back("UnChange"); }
  bool EnUnChange() override { return Log.push_back("EnUnChange"), Answer; }
  bool Insert() override { return Log.push_back("Insert"), Answer; }
  bool Delete() override { return Log.push_back("Delete"), Answer; }
  bool HaveSelected() override { return Log.push_back("HaveSelected"), Answer; }
  void PopMenuClick(TTableMenuItem* item) override { Log.push_back("PopMenuClick" + std::to_string(item ? item->Tag : -1)); }
  void MenuPopup(TTablePopupMenu*) override { Log.push_back("MenuPopup"); }
  void EditCell(const std::string& txt) override { Log.push_back("EditCell:" + txt); }
  void PostCell() override { Log.push_back("PostCell"); }
  std::string GetStatusStr() override { return Log.push_back("GetStatusStr"), "status of " + TableName; }
  void DoVerb(int32_t verb) override { Log.push_back("DoVerb" + std::to_string(verb)); }
  bool DoPrint() override { return Log.push_back("DoPrint"), Answer; }
  bool DoPreView() override { return Log.push_back("DoPreView"), Answer; }
  void AppIdle() override { Log.push_back("AppIdle"); }
  void SetViewTitle() override { Log.push_back("SetViewTitle"); }
  void FormView() override {
    Log.push_back("FormView");
    TBaseTable::FormView();
  }
  void UpToView() override { Log.push_back("UpToView"); }
  void DownFromView() override { Log.push_back("DownFromView"); }
  void FreeViewEnvent() override { Log.push_back("FreeViewEnvent"); }
  void FreeView() override {
    Log.push_back("FreeView");
    TBaseTable::FreeView();
  }
  void SetData(TDataPacket* value) override {
    Log.push_back("SetData");
    TBaseTable::SetData(value);
  }
  void AssignStyle(const TDataPageBase* source) override {
    Log.push_back("AssignStyle:" + (source ? source->TableName : std::string()));
    TBaseTable::AssignStyle(source);
  }
  void CopyMemoBuffer(IMemoManagerBuffer*, IMemoManagerBuffer*, bool) override { Log.push_back("CopyMemoBuffer"); }
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& m) override {
    Messages.emplace_back(m.msg, m.obj);
    return TBaseTable::DispatchMsg(sender, m);
  }
  std::unique_ptr<ITableView> CreateView(ITableView*) override { return std::make_unique<TFakeView>(); }
  bool ExpGetFunc(const std::string& name, TVarList& p, Variant& value) override {
    MacroSeen = CalculatingMacro();
    if (name == "CELLS" && p.size() == 2) {
      value = Variant(TableName + ":" + p[0].AsString() + "," + p[1].AsString());
      return true;
    }
    if (name == "WHO" && p.empty()) {
      Log.push_back("Func:WHO");
      value = Variant(TableName);
      return true;
    }
    if (name == "ONLY" + TableName && p.empty()) {
      value = Variant("only " + TableName);
      return true;
    }
    return TBaseTable::ExpGetFunc(name, p, value);
  }
  bool ExpGetValue(const std::string& name, Variant& value) override {
    if (name == "MYNAME") return value = Variant(TableName), true;
    return TBaseTable::ExpGetValue(name, value);
  }
  void SaveToStream(TStream& s) const override {
    TBaseTable::SaveToStream(s);
    StreamWriteStr(s, Payload);
  }
  void LoadFromStream(TStream& s) override {
    TBaseTable::LoadFromStream(s);
    StreamReadStr(s, Payload);
  }
  void AssignFrom(const TDataPageBase* source) override {
    TBaseTable::AssignFrom(source);
    if (const auto* probe = ObjectAs<TProbeTable>(source)) Payload = probe->Payload;
  }
};

// A frame keeping its sub-tables in a vector of its own and laying them out itself: one panel
// per sub-table, each shown through ShowTableIn.
class TListFrame : public TFrameBase {
  LUMTREX_CLASS(TListFrame, TFrameBase)
public:
  explicit TListFrame(TDoc* doc = nullptr) : TFrameBase(doc) { Head.FileID = "LISTFRAME"; }
  ~TListFrame() override { FreeView(); }
  static TObject* CreateInstance(TObject* owner) { return new TListFrame(ObjectAs<TDoc>(owner)); }

  TProbeTable* Add(const std::string& name) {
    Subs.push_back(std::make_unique<TProbeTable>(FParentDoc));
    Subs.back()->TableName = name;
    return Subs.back().get();
  }
  TDataPageBase* GetSubTable(int index) override {
    return index >= 0 && index < static_cast<int>(Subs.size()) ? Subs[static_cast<size_t>(index)].get() : nullptr;
  }
  int32_t GetTableCount() override { return static_cast<int32_t>(Subs.size()); }
  void CreatePanels(ITableView* view) override {
    ++PanelCuts;
    auto* root = dynamic_cast<IFramePanel*>(view);
    if (!root) return;
    root->FreeChildren();
    for (size_t i = 0; i < Subs.size(); ++i) root->CreatePanel(paTop, 100);
  }
  void ArrangeSubViews(ITableView* view) override {
    auto* root = dynamic_cast<TFakePanel*>(view);
    if (!root) return;
    const auto panels = root->Panels();
    for (size_t i = 0; i < Subs.size() && i < panels.size(); ++i) ShowTableIn(panels[i], Subs[i].get());
  }

  std::vector<std::unique_ptr<TProbeTable>> Subs;
  int PanelCuts = 0;
};

}  // namespace frame_test
