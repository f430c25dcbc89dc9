// TBidFrame: what the table frames of a bid project share on TFrameBase: an ID while the frame
// lives (the one bid tables have, see RegisterBidPage), the answer to message 1 and the locate
// message 2087, which brings the frame to the front of its document's window. Each frame owns
// its sub-tables, made in the frame's document with the frame as their owner table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "biddata/model/GenTblBase.h"
#include "platform/process/Bindings.h"
#include "tables/groups/TableFrame.h"

// The slot of the factory of one kind of frame view form, bound by the window side at
// start-up; without one the frames of that kind make no view. Each kind derives its slot and
// names it.
template <class IView>
struct TBidViewSlot {
  using Type = std::function<std::unique_ptr<IView>(ITableView* owner)>;
  static Type Default() { return {}; }
};

// The view form the factory bound to slot S makes, or none.
template <class S>
std::unique_ptr<ITableView> MakeBidView(ITableView* owner) {
  auto factory = Bindings().Get<S>();
  return factory ? factory(owner) : nullptr;
}

class TBidFrame : public TFrameBase, public IBidLoadTable {
  LUMTREX_CLASS(TBidFrame, TFrameBase)
public:
  explicit TBidFrame(TDoc* doc);
  ~TBidFrame() override;
  static TObject* CreateInstance(TObject*) { return nullptr; }

  // A form the window side made is going away: the frame lets go of it and of its sub-views.
  void FormDestroyed(ITableView* form);

  // -- The loader's table: a frame holds no rows of its own ------------------------------------
  int32_t BidTableType() const override { return TableType(); }
  std::string BidTableName() const override { return TableName; }
  IBidLoadTable* SubTable(TBidSubTable) override { return nullptr; }
  std::unique_ptr<IBidLoadRow> NewLoadRow() override { return nullptr; }
  // A row handed to the frame itself is dropped.
  IBidLoadRow* AppendLoadRow(std::unique_ptr<IBidLoadRow>) override { return nullptr; }
  void SetTableAttrib(std::string_view name, std::string_view value) override { SetAttrib(name, value); }
  void SetNotes(std::string_view) override {}
  std::unique_ptr<IBidLoadRow> NewLoadXxData() override { return nullptr; }
  void AddLoadXxData(IBidLoadRow&) override {}
  // The end of the document's load for the frame's main table (LoadFinishedTable), if any.
  void FinishLoad() override;

  // 1 answers the frame; 2087 posts WM_SHOWTABLE with the frame's ID to the views of its
  // document; every other message goes to the page's handler.
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  // The frame base's form, then every sub-table's form in sub-table order.
  void SaveToStream(TStream& stream) const override;
  // Refuses, before reading anything, the file of another frame with the same FileID
  // ("错误的文件类型"); then the frame base's form and every sub-table's.
  void LoadFromStream(TStream& stream) override;
  // The frame base's copy; from a frame of the same class also every sub-table, each from the
  // other frame's sub-table at the same place (a loaded project is made from copies of its
  // template's documents, so the tables have to come along).
  void AssignFrom(const TDataPageBase* source) override;

  // The ID window messages carry in place of the frame (FindBidPageByID finds it).
  int32_t LiveID() const noexcept { return FLiveID; }

protected:
  // The sub-table the end of a load clears and renumbers; none here.
  virtual TGenTblBase* LoadFinishedTable() { return nullptr; }
  // Makes `table` a sub-table of this frame: its owner table is the frame.
  template <class T>
  T* OwnSubTable(T* table) {
    table->SetOwnerTable(this);
    return table;
  }
  // The file identity the bill-of-quantities frames (25002, 25037) share: ".GCSJFRAME" files
  // of table name "GCSJFRAME"; the table type tells them apart.
  void SetBillFrameIdentity(int32_t tableType);

private:
  int32_t FLiveID = 0;
};
