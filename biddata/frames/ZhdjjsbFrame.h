// TZhdjjsbFrame: the unit-price calculation frame (table type 25034): the program classes
// "ZHDJJSFL" beside the lines of the current class. Selecting a class sends it (11005) to the
// frame, which passes it to the program table. Its view is the form TfrmZhdjjsb of the window
// side, reached through IZhdjjsbView.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "biddata/frames/BidFrame.h"
#include "biddata/tables/UnitPriceTables.h"

class TZhdjjsbFrame;

// The frame's view form as the frame sees it.
class IZhdjjsbView : public ITableView {
public:
  virtual void SetTable(TZhdjjsbFrame* frame) = 0;
  // The left panel holding the class table (pnlZhdjjsfl) and the client panel holding the
  // program table (pnlZhdjjsb).
  virtual ITableView* ClassPanel() = 0;
  virtual ITableView* ProgramPanel() = 0;
};
// Bound by the window side; without it the frame makes no view.
struct BZhdjjsbView : TBidViewSlot<IZhdjjsbView> {
  static constexpr std::string_view Name = "ZhdjjsbView";
};

// Widens the last grid column of the table to the panel's client width less the widths of the
// other grid columns and 5 pixels; nothing without a grid.
void FitLastGridColumn(TGenTblBase& table, int clientWidth);

class TZhdjjsbFrame : public TBidFrame {
  LUMTREX_CLASS(TZhdjjsbFrame, TBidFrame)
public:
  explicit TZhdjjsbFrame(TDoc* doc);
  // Frees the views, then the program table, then the class table.
  ~TZhdjjsbFrame() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "综合单价计算表"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  // Sub-table 0 the class table, 1 the program table.
  TDataPageBase* GetSubTable(int index) override;
  int32_t GetTableCount() override { return 2; }
  // The loader's sub-tables: Zhdjjsfl and Zhdjjsb.
  IBidLoadTable* SubTable(TBidSubTable which) override;

  std::unique_ptr<ITableView> CreateView(ITableView* owner) override;
  void SetView(ITableView* view) override;
  // The class table into pnlZhdjjsfl, the program table into pnlZhdjjsb; the class table is
  // current.
  void ArrangeSubViews(ITableView* view) override;
  void CreatePanels(ITableView*) override {}
  // Renumbers the class table, then forms every sub-table's view.
  void FormView() override;
  // 11005 goes to the program table; else as every bid frame.
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  // The page's step, then the class table is recalculated.
  void ReCalcTable() override;

  TZhdjJsflTbl* Zhdjjsfl() const noexcept { return FZhdjjsfl.get(); }
  TZhdjjsbTbl* Zhdjjsb() const noexcept { return FZhdjjsb.get(); }

private:
  std::unique_ptr<TZhdjJsflTbl> FZhdjjsfl;
  std::unique_ptr<TZhdjjsbTbl> FZhdjjsb;
};
