// TDeepGcxxFrame: the levelled project information frame (table type 25012): the information
// table "GCXXMX" with the free-text compilation note ("编制说明") under it. Its view is the
// form TfrmGcxxInfo of the window side, reached through IGcxxInfoView.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "biddata/frames/BidFrame.h"
#include "biddata/tables/ProjectInfoTables.h"

class TDeepGcxxFrame;

// The frame's view form as the frame sees it.
class IGcxxInfoView : public ITableView {
public:
  virtual void SetTable(TDeepGcxxFrame* frame) = 0;
  // The panel holding the information table (pnlGcxx).
  virtual ITableView* InfoPanel() = 0;
  // The note panel (pnlBzsm) with its splitter above it.
  virtual void SetNotesPanelVisible(bool visible) = 0;
  virtual bool NotesPanelVisible() const = 0;
  // The note memo's text (mmoBzsm), as lines joined by line breaks.
  virtual void SetNotesText(const std::string& text) = 0;
  virtual std::string NotesText() const = 0;
};
// Bound by the window side; without it the frame makes no view.
struct BGcxxInfoView : TBidViewSlot<IGcxxInfoView> {
  static constexpr std::string_view Name = "GcxxInfoView";
};

// The widths of the information table's grid columns for a panel `width` pixels wide: the two
// value columns share what the name columns leave, the last one keeping 8 pixels free. With
// ShowXhCol grid columns 0 to 4, else 0 to 3. Nothing without a grid.
void FitGcxxColumns(TDeepGcxx& table, int width);

class TDeepGcxxFrame : public TBidFrame {
  LUMTREX_CLASS(TDeepGcxxFrame, TBidFrame)
public:
  explicit TDeepGcxxFrame(TDoc* doc);
  ~TDeepGcxxFrame() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "层次工程信息框架"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  TDataPageBase* GetSubTable(int index) override { return index == 0 ? FGcxxTbl.get() : nullptr; }
  int32_t GetTableCount() override { return 1; }
  // The loader's side: the information table, the note, and items paired into the table.
  IBidLoadTable* SubTable(TBidSubTable which) override {
    return which == TBidSubTable::GcxxTbl ? FGcxxTbl.get() : nullptr;
  }
  void SetNotes(std::string_view text) override { Bzsm = text; }
  std::unique_ptr<IBidLoadRow> NewLoadXxData() override { return std::make_unique<TDeepXxData>(); }
  // Hands a TDeepXxData to the information table's AddXxData; anything else is ignored.
  void AddLoadXxData(IBidLoadRow& data) override;

  std::unique_ptr<ITableView> CreateView(ITableView* owner) override;
  // The frame's binding; a form gets its back link and shows the note panel exactly when
  // HasBzsm.
  void SetView(ITableView* view) override;
  // The information table into pnlGcxx, and current.
  void ArrangeSubViews(ITableView* view) override;
  void CreatePanels(ITableView*) override {}
  // Every sub-table's view, the information table's again, then the note panel and its text.
  void FormView() override;
  // 11007 sets HasBzsm from p1 and forms the view again; else as every bid frame.
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  // "GETXX"(name): the information table's value of the name ("0" when none); "BZSM"(): the
  // note; else the frame base's functions.
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  // The frame's form with the information table's, then HasBzsm and Bzsm.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  // The frame's copy with the information table, then HasBzsm and Bzsm (a loaded project is
  // made from copies of its template's documents, so the note has to come along too).
  void AssignFrom(const TDataPageBase* source) override;

  // The memo lost the focus: the note takes its text when the memo is enabled and the
  // developer setting ("DEVELOPE" of section "SYSTEM") is on; else the edit is dropped at the
  // next FormView.
  void NotesEdited(const std::string& text, bool memoEnabled);

  TDeepGcxx* GcxxTbl() const noexcept { return FGcxxTbl.get(); }
  bool HasBzsm = true;
  std::string Bzsm;

protected:
  // The end of a load clears and renumbers the information table.
  TGenTblBase* LoadFinishedTable() override { return FGcxxTbl.get(); }

private:
  std::unique_ptr<TDeepGcxx> FGcxxTbl;
};
