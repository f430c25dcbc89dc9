// What the table group tests share: a small child table type that records what the group did
// with it, in-memory views, a page control over plain vectors, a document view recording the
// window messages it hears, and file dialogs answering from a queue.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/core/services/UiServices.h"
#include "base/core/streams/Streams.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "tables/groups/GroupViews.h"

namespace group_test {

// A view in memory: where it was docked and whether it shows.
class TFakeView : public ITableView {
public:
  void SetVisible(bool visible) override { FVisible = visible; }
  bool Visible() const override { return FVisible; }
  void Invalidate() override { ++Invalidates; }
  void DockInto(ITableView* site) override { Site = site; }
  ITableView* Site = nullptr;
  int Invalidates = 0;

private:
  bool FVisible = false;
};

// A child table: a text it stores, counters of the group's calls, a count of live instances.
class TGroupTestTable : public TBaseTable {
  LUMTREX_CLASS(TGroupTestTable, TBaseTable)
public:
  static constexpr int32_t kTableType = 39101;
  static constexpr std::string_view kTypeName = "组测试表";
  static inline int Live = 0;

  explicit TGroupTestTable(TDoc* doc) : TBaseTable(doc) {
    ++Live;
    Head.FileID = "GRPTEST";
    Filter = "组测试表[*.GTT]|*.GTT";
    DefaultExt = ".GTT";
    SetTableType(kTableType);
  }
  ~TGroupTestTable() override { --Live; }
  static TObject* CreateInstance(TObject* owner) { return new TGroupTestTable(ObjectAs<TDoc>(owner)); }
  static std::string_view StaticTableTypeName() { return kTypeName; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  std::string Text;
  int Initials = 0, Appends = 0, Enters = 0, Exits = 0, FormViews = 0, ReCalcs = 0;
  bool FailReCalc = false;
  bool FailInitial = false;

  bool Initial() override {
    ++Initials;
    return !FailInitial;
  }
  bool FisrtAppend() override {
    ++Appends;
    return true;
  }
  void OnEnter() override { ++Enters; }
  void OnExit() override { ++Exits; }
  void FormView() override { ++FormViews; }
  void ReCalc() override {
    ++ReCalcs;
    if (FailReCalc) throw Exception("计算出错");
  }
  std::unique_ptr<ITableView> CreateView(ITableView*) override { return std::make_unique<TFakeView>(); }
  void SaveToStream(TStream& s) const override {
    TBaseTable::SaveToStream(s);
    StreamWriteStr(s, Text);
  }
  void LoadFromStream(TStream& s) override {
    TBaseTable::LoadFromStream(s);
    StreamReadStr(s, Text);
  }
  void AssignFrom(const TDataPageBase* source) override {
    if (const auto* t = ObjectAs<TGroupTestTable>(source)) Text = t->Text;
    TBaseTable::AssignFrom(source);
  }
};

// Registers the child table type once in the process-wide registry.
inline void RegisterGroupTestTable() {
  static const bool done = GlobalObjManager().RegisterObj<TGroupTestTable>(TGroupTestTable::kTableType);
  (void)done;
}

// A child table named `name` with a label, added to `doc`.
inline TGroupTestTable* AddPage(TDoc& doc, const std::string& name, const std::string& label = {}) {
  auto page = std::make_unique<TGroupTestTable>(&doc);
  page->TableName = name;
  page->Head.Name = label.empty() ? "表" + name : label;
  return static_cast<TGroupTestTable*>(doc.AddTable(std::move(page)));
}

// A page control over vectors.
class TFakePageControl : public IGroupPageControl {
public:
  struct TPage {
    std::string Caption;
    bool Visible = true;
    TBaseTable* Table = nullptr;
    std::unique_ptr<TFakeView> Site = std::make_unique<TFakeView>();
  };

  bool Parent = true;
  std::vector<TPage> Pages;
  int Active = -1;
  TTablePopupMenu* Menu = nullptr;
  TTablePopupMenu* GroupMenu = nullptr;
  int Position = 0, Style = -1;
  int TabUnderMouse = -1;
  std::string HostCaption;

  void SetVisible(bool visible) override { FVisible = visible; }
  bool Visible() const override { return FVisible; }
  void Invalidate() override {}
  void DockInto(ITableView*) override {}
  bool HasParent() const override { return Parent; }
  void SetGroupMenu(TTablePopupMenu* menu) override { GroupMenu = menu; }
  int PageCount() const override { return static_cast<int>(Pages.size()); }
  int AddPage() override {
    Pages.emplace_back();
    return PageCount() - 1;
  }
  ITableView* PageSite(int i) override { return Pages.at(static_cast<size_t>(i)).Site.get(); }
  std::string PageCaption(int i) const override { return Pages.at(static_cast<size_t>(i)).Caption; }
  void SetPageCaption(int i, const std::string& c) override { Pages.at(static_cast<size_t>(i)).Caption = c; }
  bool PageVisible(int i) const override { return Pages.at(static_cast<size_t>(i)).Visible; }
  void SetPageVisible(int i, bool v) override { Pages.at(static_cast<size_t>(i)).Visible = v; }
  TBaseTable* PageTable(int i) const override { return Pages.at(static_cast<size_t>(i)).Table; }
  void SetPageTable(int i, TBaseTable* t) override { Pages.at(static_cast<size_t>(i)).Table = t; }
  int ActivePageIndex() const override { return Active; }
  void SetActivePageIndex(int i) override { Active = i; }
  // The active page moves with its tab, as a tab bar's current tab does.
  void MovePage(int from, int to) override {
    if (Active == from)
      Active = to;
    else if (from < Active && Active <= to)
      --Active;
    else if (to <= Active && Active < from)
      ++Active;
    TPage page = std::move(Pages.at(static_cast<size_t>(from)));
    Pages.erase(Pages.begin() + from);
    Pages.insert(Pages.begin() + to, std::move(page));
  }
  void SetPopupMenu(TTablePopupMenu* m) override { Menu = m; }
  TTablePopupMenu* PopupMenu() const override { return Menu; }
  void SetTabPosition(int p) override { Position = p; }
  void SetTabStyle(int s) override { Style = s; }
  int TabAt(int, int) const override { return TabUnderMouse; }
  bool SetHostTabCaption(const std::string& c) override {
    HostCaption = c;
    return true;
  }
  // The user clicks the tab at `i`.
  void Click(int i) {
    Active = i;
    if (OnChange) OnChange();
  }

private:
  bool FVisible = false;
};

// A view of a document recording the window messages it hears.
class TRecordingDocView : public IDocView {
public:
  struct TMsg {
    int32_t Msg;
    intptr_t WParam, LParam;
  };
  explicit TRecordingDocView(TData& data) : FData(data), FHandle(RegisterView(this)) { FData.AddFormView(FHandle); }
  ~TRecordingDocView() override {
    FData.RemoveFormView(FHandle);
    UnregisterView(FHandle);
  }
  void OnDocMessage(int32_t msg, intptr_t w, intptr_t l) override { Messages.push_back({msg, w, l}); }
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> out;
    for (const TMsg& m : Messages) out.push_back(m.Msg);
    return out;
  }
  std::vector<TMsg> Messages;

private:
  TData& FData;
  TViewHandle FHandle;
};

// File dialogs answering from a queue (cancelled when empty), remembering what they were given.
class TQueuedFileDialogs : public IFileDialogService {
public:
  std::deque<std::string> Answers;
  std::vector<TFileDialogOptions> Asked;
  TFileDialogResult OpenFileDialog(const TFileDialogOptions& o) override { return Answer(o); }
  TFileDialogResult SaveFileDialog(const TFileDialogOptions& o) override { return Answer(o); }
  std::string SelectFolder(const std::string&, const std::string&) override { return {}; }

private:
  TFileDialogResult Answer(const TFileDialogOptions& o) {
    Asked.push_back(o);
    TFileDialogResult r;
    if (Answers.empty()) return r;
    r.Ok = true;
    r.Files.push_back(Answers.front());
    Answers.pop_front();
    return r;
  }
};

}  // namespace group_test

namespace group_test {

// A tree view in memory: it keeps a copy of what it was last told to show.
class TFakeTreeView : public IGroupTreeView {
public:
  bool Parent = true;
  int Width = 0;
  int Shows = 0;
  TFakeView Site;
  ITableView* Front = nullptr;
  TGroupTreeNode* Editing = nullptr;
  TTablePopupMenu* Menu = nullptr;
  TTablePopupMenu* GroupMenu = nullptr;

  void SetVisible(bool visible) override { FVisible = visible; }
  bool Visible() const override { return FVisible; }
  void Invalidate() override {}
  void DockInto(ITableView*) override {}
  bool HasParent() const override { return Parent; }
  void SetGroupMenu(TTablePopupMenu* menu) override { GroupMenu = menu; }
  void TreeChanged(const TGroupTreeNodes&) override { ++Shows; }
  void SetTreeWidth(int width) override { Width = width; }
  ITableView* ChildSite() override { return &Site; }
  void BringToFront(ITableView* view) override { Front = view; }
  void EditNode(TGroupTreeNode* node) override { Editing = node; }
  void SetPopupMenu(TTablePopupMenu* menu) override { Menu = menu; }

private:
  bool FVisible = false;
};

}  // namespace group_test
