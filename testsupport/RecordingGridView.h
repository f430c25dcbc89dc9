// An in-memory grid view for tests of grid tables: the grid rules come from TGridCore (counts,
// fixed areas, sizes, visible cells, keyboard moves), the window side is recorded. Cell moves,
// scrolls and column moves reach the bound table as the Qt grid's events do; timers tick only
// when a test fires them; repaints, focus and messages are counted.
//
// Header only: include it from the tests of a target that links `tables`.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "tables/GridTable.h"
#include "tables/GridView.h"

class TRecordingGridView : public TCoreGridView {
public:
  // A timer ticked by FireTimers; it leaves the view's list when freed.
  class TManualTimer : public IGridTimer {
  public:
    TManualTimer(std::shared_ptr<std::vector<TManualTimer*>> list, int interval, std::function<void()> tick)
        : FList(std::move(list)), FInterval(interval), FTick(std::move(tick)) {
      FList->push_back(this);
    }
    ~TManualTimer() override { std::erase(*FList, this); }
    void SetEnabled(bool value) override {
      if (value && !FEnabled) ++Starts;
      FEnabled = value;
    }
    bool Enabled() const override { return FEnabled; }
    int Interval() const override { return FInterval; }
    void Fire() {
      if (FEnabled) FTick();
    }
    int Starts = 0;  // how often the timer went from disabled to enabled

  private:
    std::shared_ptr<std::vector<TManualTimer*>> FList;
    int FInterval;
    std::function<void()> FTick;
    bool FEnabled = false;
  };

  // A grid of 800 x 600 pixels.
  TRecordingGridView() : TCoreGridView(FGrid) {
    FGrid.Owner = this;
    FGrid.SetClientSize(800, 600);
  }
  ~TRecordingGridView() override {
    if (FTable) FTable->GridViewDestroyed(this);
  }

  // ITableView
  void SetVisible(bool value) override { FVisible = value; }
  bool Visible() const override { return FVisible; }
  void Invalidate() override { ++WholeRepaints; }
  void DockInto(ITableView* site) override { Site = site; }

  // IGridView
  TFont Font() const override { return FFont; }
  void SetFont(const TFont& value) override { FFont = value; }
  void SetCtl3D(bool value) override { Ctl3D = value; }
  void SetShowHint(bool value) override { ShowHint = value; }
  bool Focused() const override { return FFocused; }
  void SetFocus() override {
    if (FFocused || !CanFocus) return;
    FFocused = true;
    if (FTable) FTable->GridEnter();
  }
  int32_t Perform(uint32_t msg, uint32_t wParam, intptr_t lParam) override {
    Messages.push_back(msg);
    return TCoreGridView::Perform(msg, wParam, lParam);
  }
  void InvalidateRange(const TGridRect& range) override {
    Ranges.push_back(range);
    TCoreGridView::InvalidateRange(range);
  }
  void InvalidateCell(int ACol, int ARow) override { InvalidateRange(TGridRect{ACol, ARow, ACol, ARow}); }
  TPoint CursorPos() const override { return Cursor; }
  std::unique_ptr<IGridTimer> CreateTimer(int interval, std::function<void()> tick) override {
    return std::make_unique<TManualTimer>(FTimers, interval, std::move(tick));
  }

  // Test controls.
  TGridCore& Core() noexcept { return FGrid; }
  void LoseFocus() {
    if (!FFocused) return;
    FFocused = false;
    if (FTable) FTable->GridExit();
  }
  // Ticks every enabled timer once (timers freed by an earlier tick are skipped).
  void FireTimers() {
    const std::vector<TManualTimer*> timers = *FTimers;
    for (TManualTimer* t : timers)
      if (std::find(FTimers->begin(), FTimers->end(), t) != FTimers->end()) t->Fire();
  }
  // The timer of that interval, or nullptr.
  TManualTimer* TimerOf(int interval) const {
    for (TManualTimer* t : *FTimers)
      if (t->Interval() == interval) return t;
    return nullptr;
  }
  size_t TimerCount() const { return FTimers->size(); }
  // A press of the left button on the cell, as the grid reports it.
  void PressCell(int ACol, int ARow, TShiftState shift = ssLeft) {
    const TRect r = CellRect(ACol, ARow);
    if (FTable) FTable->RangeMouseDown(mbLeft, shift, r.Left + 1, r.Top + 1);
  }
  // What the mouse is doing to the grid, as the widget would set it during a press.
  void SetGridState(TGridState state) { FGrid.SetState(state); }
  void ClearRecords() {
    WholeRepaints = 0;
    Ranges.clear();
    Messages.clear();
  }

  int WholeRepaints = 0;
  std::vector<TGridRect> Ranges;
  std::vector<uint32_t> Messages;
  ITableView* Site = nullptr;
  TPoint Cursor;  // what CursorPos answers
  bool Ctl3D = true;
  bool ShowHint = false;
  bool CanFocus = true;
  int Clicks = 0;

private:
  class TCore : public TGridCore {
  public:
    TRecordingGridView* Owner = nullptr;
    void SetState(TGridState state) { SetGridState(state); }

  protected:
    void Click() override {
      ++Owner->Clicks;
      if (Owner->FTable) Owner->FTable->OnClick();
    }
    void TopLeftMoved(const TGridCoord&) override {
      if (Owner->FTable) Owner->FTable->OnTopLeftChanged();
    }
    void ColumnMoved(int fromIndex, int toIndex) override {
      if (Owner->FTable) Owner->FTable->OnColumnMoved(fromIndex, toIndex);
    }
    void InvalidateGrid() override { ++Owner->WholeRepaints; }
  };

  TCore FGrid;
  TFont FFont;
  bool FVisible = false;
  bool FFocused = false;
  std::shared_ptr<std::vector<TManualTimer*>> FTimers = std::make_shared<std::vector<TManualTimer*>>();
};
