// TClInfoFrame: the material information frame (table type 25004): a resource summary "CLMX"
// over the mix proportion of its current resource. Selecting a resource sends it (11003) to the
// frame, which passes it to the mix table and shows the mix panel only for a resource that has
// mix lines. Its view is the form TFrmClInfo of the window side, reached through IClInfoView.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "biddata/frames/BidFrame.h"
#include "biddata/tables/ResourceTables.h"

class TClInfoFrame;

// The frame's view form as the frame sees it.
class IClInfoView : public ITableView {
public:
  // The back link to the frame (none: the form forgets it).
  virtual void SetTable(TClInfoFrame* frame) = 0;
  // The panel holding the resource table (pnl1) and the one holding the mix table (pnlPbmx).
  virtual ITableView* ResourcePanel() = 0;
  virtual ITableView* MixPanel() = 0;
  // Shows or hides the mix panel together with its splitter.
  virtual void SetMixPanelVisible(bool visible) = 0;
  virtual bool MixPanelVisible() const = 0;
};
// Bound by the window side; without it the frame makes no view.
struct BClInfoView : TBidViewSlot<IClInfoView> {
  static constexpr std::string_view Name = "ClInfoView";
};

class TClInfoFrame : public TBidFrame {
  LUMTREX_CLASS(TClInfoFrame, TBidFrame)
public:
  explicit TClInfoFrame(TDoc* doc);
  // Frees the views, then the mix table, then the resource table.
  ~TClInfoFrame() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "材料表框架"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  // Sub-table 0 the resource table, 1 the mix table.
  TDataPageBase* GetSubTable(int index) override;
  int32_t GetTableCount() override { return 2; }
  // The loader's sub-tables: Clb and Pbmxb.
  IBidLoadTable* SubTable(TBidSubTable which) override;

  // A TFrmClInfo made through the bound factory; none without one.
  std::unique_ptr<ITableView> CreateView(ITableView* owner) override;
  // The frame's own binding, and the form's back link.
  void SetView(ITableView* view) override;
  // The resource table into pnl1, the mix table into pnlPbmx; the resource table is current.
  void ArrangeSubViews(ITableView* view) override;
  // The form has its panels already.
  void CreatePanels(ITableView*) override {}
  // 11003 goes to the mix table, then the mix panel shows only for a resource with mix lines;
  // else as every bid frame.
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  // The page's step, then the resource table is recalculated.
  void ReCalcTable() override;

  TRcjhzb* Clb() const noexcept { return FClb.get(); }
  TPbMxb* Pbmxb() const noexcept { return FPbmxb.get(); }
  // The number of rows of the resource table.
  int32_t ClmxCount() const { return FClb->RecCount(); }

protected:
  // The end of a load clears and renumbers the resource table.
  TGenTblBase* LoadFinishedTable() override { return FClb.get(); }

private:
  std::unique_ptr<TRcjhzb> FClb;
  std::unique_ptr<TPbMxb> FPbmxb;
};
