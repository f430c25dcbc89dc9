// TGcsjFrame: the frame (table type 25002) in which a document holds a bill of quantities: the
// item table "QDMX" (TQdXmmxb) above a bottom panel showing the features ("项目特征") and the
// work content ("工作内容") of the current row. Its view is the form TFrmQdInfo, which the
// window side makes through the factory it binds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "biddata/frames/BidFrame.h"
#include "biddata/tables/QdXmmxb.h"

class TGcsjFrame;

// The frame's view form as the frame sees it: Panel1 receives the item table's view; pnlBot
// (the bottom panel, below SplitterEx1) holds pnlXmtz with the memo mmoXmtz and, at its right
// beyond SplitterEx2, pnlGznr with the memo mmoGznr. The size buttons of the splitters show and
// hide the panels and store the state in the frame (ViewXmtz, ViewGznr).
class IFrmQdInfo : public ITableView {
public:
  // The frame the form belongs to (none: the form no longer calls a frame).
  virtual void SetTable(TGcsjFrame* frame) = 0;
  virtual ITableView* Panel1() = 0;
  virtual bool BotVisible() const = 0;
  virtual void SetBotVisible(bool visible) = 0;
  virtual bool GznrVisible() const = 0;
  virtual void SetGznrVisible(bool visible) = 0;
  virtual void SetSplitter1BtnStatus(bool on) = 0;
  virtual void SetSplitter2BtnStatus(bool on) = 0;
  // The memos' texts (line breaks as stored).
  virtual void SetXmtzText(const std::string& text) = 0;
  virtual void SetGznrText(const std::string& text) = 0;
};
// Bound by the window side; without it the frame makes no view.
struct BFrmQdInfo : TBidViewSlot<IFrmQdInfo> {
  static constexpr std::string_view Name = "FrmQdInfo";
};

class TGcsjFrame : public TBidFrame {
  LUMTREX_CLASS(TGcsjFrame, TBidFrame)
public:
  explicit TGcsjFrame(TDoc* doc);
  // Frees the view while the item table exists, then the item table.
  ~TGcsjFrame() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "清单项目表"; }

  // The item table, owned by the frame; its owner table is the frame.
  TQdXmmxb* QdmxTable() const noexcept { return FQdmxTable.get(); }
  int32_t QdmxCount() const { return FQdmxTable->RecCount(); }
  TDataList* QdmxList() const { return FQdmxTable->recs(); }
  // Row i of the item table; none outside the rows.
  TQdbRec* GetQdmxRec(int32_t i) const { return FQdmxTable->QdRec(i); }
  // The form, when the frame's view is one.
  IFrmQdInfo* Form() const { return dynamic_cast<IFrmQdInfo*>(View()); }

  // One sub-table: 0 is the item table; others none.
  TDataPageBase* GetSubTable(int index) override;
  int32_t GetTableCount() override { return 1; }
  // The loader's sub-table: QdmxTable.
  IBidLoadTable* SubTable(TBidSubTable which) override;
  // A TFrmQdInfo (none without a factory).
  std::unique_ptr<ITableView> CreateView(ITableView* owner) override;
  // The item table's view into Panel1 of a TFrmQdInfo; the item table becomes current.
  void ArrangeSubViews(ITableView* view) override;
  void CreatePanels(ITableView*) override {}
  // The frame's binding, then the form's SetTable.
  void SetView(ITableView* view) override;
  // The sub-views formed; the panels and splitter buttons follow ViewXmtz and ViewGznr; the
  // item table's view formed again.
  void FormView() override;
  // The page's own recalculation step, then the item table's.
  void ReCalcTable() override;
  // 11000 fills the memos from obj (a TQdbRec) or empties them and answers 0; others as every
  // bid frame.
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  // "RECBYMC" and "RECLINESTATUS" (one argument) as the item table answers them; "ZGJHJ"
  // (first, last) the provisional sums of the items of rows first up to last (not included; -1:
  // to the end) as the bills print them (bid_provisional::ProvisionalShares), in yuan.
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  // The frame's form, the item table's form, ViewXmtz, ViewGznr. A stream of another table type
  // (also one of the reviewed-items frame, which shares the file identity) is refused with
  // "错误的文件类型"; any failure leaves the frame as it was.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPageBase* source) override;

  bool ViewXmtz = false;
  bool ViewGznr = false;

protected:
  // The end of a load clears and renumbers the item table.
  TGenTblBase* LoadFinishedTable() override { return FQdmxTable.get(); }

private:
  void LoadParts(TStream& stream);
  std::unique_ptr<TQdXmmxb> FQdmxTable;
};
