// TPsqdclFrame: the frame of reviewed items (table type 25037): the bill items whose materials
// and equipment are under review, in an item table "QDMX" without level buttons, over a
// resource table "CLMX" with the materials of the current item. It shares the file identity of
// the bill-of-quantities frame (".GCSJFRAME", FileID "101"); each refuses the other's file. Its
// view is the form TFrmPsqdclb, which the window side makes through the factory it binds.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "biddata/frames/BidFrame.h"
#include "biddata/tables/QdXmmxb.h"
#include "biddata/tables/ResourceTables.h"

class TPsqdclFrame;

// The frame's view form as the frame sees it: Panel1 receives the item table's view, pnlBot
// (below SplitterEx1) the material table's. The splitter's size button shows and hides pnlBot.
class IFrmPsqdclb : public ITableView {
public:
  // The frame the form belongs to (none: the form no longer calls a frame).
  virtual void SetTable(TPsqdclFrame* frame) = 0;
  virtual ITableView* Panel1() = 0;
  virtual ITableView* PnlBot() = 0;
  virtual bool BotVisible() const = 0;
  virtual void SetBotVisible(bool visible) = 0;
  virtual bool Splitter1Visible() const = 0;
  virtual void SetSplitter1Visible(bool visible) = 0;
  virtual bool Splitter1BtnStatus() const = 0;
  virtual void SetSplitter1BtnStatus(bool on) = 0;
};
// Bound by the window side; without it the frame makes no view.
struct BFrmPsqdclb : TBidViewSlot<IFrmPsqdclb> {
  static constexpr std::string_view Name = "FrmPsqdclb";
};

class TPsqdclFrame : public TBidFrame {
  LUMTREX_CLASS(TPsqdclFrame, TBidFrame)
public:
  explicit TPsqdclFrame(TDoc* doc);
  // Frees the views, then the item table, then the material table.
  ~TPsqdclFrame() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "评审清单材料表"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  TQdXmmxb* QdmxTable() const noexcept { return FQdmxTable.get(); }
  TRcjhzb* ClmxTable() const noexcept { return FClmxTable.get(); }
  // Takes `table` as the material table (named "CLMX", owner table the frame); the old one is
  // freed.
  void SetClmxTable(std::unique_ptr<TRcjhzb> table);
  int32_t QdmxCount() const { return FQdmxTable->RecCount(); }
  IFrmPsqdclb* Form() const { return dynamic_cast<IFrmPsqdclb*>(View()); }

  // Sub-table 0 the item table, 1 the material table; others none.
  TDataPageBase* GetSubTable(int index) override;
  int32_t GetTableCount() override { return 2; }
  // The loader's sub-tables: QdmxTable and ClmxTable.
  IBidLoadTable* SubTable(TBidSubTable which) override;

  std::unique_ptr<ITableView> CreateView(ITableView* owner) override;
  // The item table into Panel1 (current), the material table into pnlBot.
  void ArrangeSubViews(ITableView* view) override;
  void CreatePanels(ITableView*) override {}
  void SetView(ITableView* view) override;
  // The sub-views formed; each table renumbered and formed again; the splitter's button
  // follows whether pnlBot shows.
  void FormView() override;
  // The page's own step, then the item table's recalculation (not the material table's).
  void ReCalcTable() override;
  // 11000: with an item the lower panel shows when the splitter's button is on (else only the
  // splitter); without one panel and splitter hide; nothing without a view; answers 0.
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  // The frame's form, the item table's, the material table's. A stream of another table type
  // is refused; any failure leaves the frame as it was.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPageBase* source) override;

protected:
  TGenTblBase* LoadFinishedTable() override { return FQdmxTable.get(); }

private:
  void LoadParts(TStream& stream);
  std::unique_ptr<TQdXmmxb> FQdmxTable;
  std::unique_ptr<TRcjhzb> FClmxTable;
};
