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

#include "tables/grid/GridTable.h"
#include "tables/grid/GridView.h"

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

  // Pick controls that only keep what the table set. The view remembers the last one made
  // of each kind (cleared when it is freed).
  class TFakePickButton : public IGridPickButton {
  public:
    explicit TFakePickButton(TFakePickButton** last) : FLast(last) { *FLast = this; }
    ~TFakePickButton() override {
      if (*FLast == this) *FLast = nullptr;
    }
    void SetBounds(const TRect& r) override { FBounds = r; }
    TRect Bounds() const override { return FBounds; }
    void SetVisible(bool value) override { FVisible = value; }
    bool Visible() const override { return FVisible; }
    void SetGlyph(const std::string& name) override {
      Glyph = name;
      ++GlyphLoads;
    }
    std::string Glyph;
    int GlyphLoads = 0;

  private:
    TFakePickButton** FLast;
    TRect FBounds;
    bool FVisible = false;
  };
  template <class Base>
  class TFakePickWindow : public Base {
  public:
    void SetBounds(const TRect& r) override { FBounds = r; }
    TRect Bounds() const override { return FBounds; }
    void SetVisible(bool value) override { FVisible = value; }
    bool Visible() const override { return FVisible; }
    void SetFocus() override { Focused = true; }
    bool Focused = false;

  private:
    TRect FBounds;
    bool FVisible = false;
  };
  // Every character (byte) of a text is 6 pixels wide.
  class TFakePickList : public TFakePickWindow<IGridPickList> {
  public:
    explicit TFakePickList(TFakePickList** last) : FLast(last) { *FLast = this; }
    ~TFakePickList() override {
      if (*FLast == this) *FLast = nullptr;
    }
    void SetFont(const std::string& name, int size) override {
      FontName = name;
      FontSize = size;
    }
    void SetItemHeight(int value) override { FItemHeight = value; }
    int ItemHeight() const override { return FItemHeight; }
    void SetItems(const std::vector<std::string>& items) override { Items = items; }
    int Count() const override { return static_cast<int>(Items.size()); }
    std::string Item(int index) const override { return Items.at(static_cast<size_t>(index)); }
    int TextWidth(const std::string& text) const override { return 6 * static_cast<int>(text.size()); }
    int ItemIndex() const override { return FIndex; }
    void SetItemIndex(int value) override { FIndex = value; }
    std::vector<std::string> Items;
    std::string FontName;
    int FontSize = 0;

  private:
    TFakePickList** FLast;
    int FItemHeight = 13;
    int FIndex = -1;
  };
  class TFakePickCalendar : public TFakePickWindow<IGridPickCalendar> {
  public:
    explicit TFakePickCalendar(TFakePickCalendar** last) : FLast(last) { *FLast = this; }
    ~TFakePickCalendar() override {
      if (*FLast == this) *FLast = nullptr;
    }
    double Date() const override { return FDate; }
    void SetDate(double value) override { FDate = value; }
    TSize ContentSize() const override { return {220, 160}; }

  private:
    TFakePickCalendar** FLast;
    double FDate = 0;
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
  void BeginDrag() override { ++Drags; }
  void SetCursorShape(int cursor) override { CursorShape = cursor; }
  void InvalidateRect(const TRect& r) override { InvalidRects.push_back(r); }
  void SetEnabled(bool value) override { Enabled = value; }
  TShiftState KeyboardShift() const override { return HeldKeys; }
  void PopupMenuAt(TTablePopupMenu&, int X, int Y) override { Popups.push_back({X, Y}); }
  void SetHintCheck(TGridHintCheck check) override { HintCheck = std::move(check); }
  std::unique_ptr<IGridPickButton> CreatePickButton() override {
    return std::make_unique<TFakePickButton>(&LastPickButton);
  }
  std::unique_ptr<IGridPickList> CreatePickList() override { return std::make_unique<TFakePickList>(&LastPickList); }
  std::unique_ptr<IGridPickCalendar> CreatePickCalendar() override {
    return std::make_unique<TFakePickCalendar>(&LastPickCalendar);
  }
  TPoint ClientToParent(TPoint p) const override { return {p.X + ParentOffset.X, p.Y + ParentOffset.Y}; }
  TSize ParentClientSize() const override { return ParentSize; }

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
    InvalidRects.clear();
    Ranges.clear();
    Messages.clear();
  }

  int Drags = 0;                 // BeginDrag calls
  int CursorShape = 0;           // the last cursor set
  std::vector<TRect> InvalidRects;
  bool Enabled = true;
  TShiftState HeldKeys = 0;      // what KeyboardShift answers
  std::vector<TPoint> Popups;    // where popup menus opened
  TGridHintCheck HintCheck;
  TFakePickButton* LastPickButton = nullptr;
  TFakePickList* LastPickList = nullptr;
  TFakePickCalendar* LastPickCalendar = nullptr;
  TPoint ParentOffset;           // where the client area lies on the parent
  TSize ParentSize{800, 600};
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
