#include "tables/records/TreeTable.h"

#include <QImage>
#include <algorithm>
#include <type_traits>
#include <vector>

#include "doc/app/ClipperBoard.h"
#include "base/core/streams/MemoryStreams.h"
#include "macro/lang/FuncTable.h"
#include "platform/ScopeExit.h"
#include "platform/gfx/Canvas.h"

namespace {

// Levels index arrays of 16 counters; a deep outside 0..15 (set by a caller, never read from a
// file) counts as the nearest level.
int32_t LevelSlot(int32_t deep) { return std::clamp(deep, 0, kTreeLevels); }

}  // namespace

template <class TBase>
TTreeTableT<TBase>::TTreeTableT(TDoc* doc) : TBase(doc) {
  this->StatusNames().push_back(kHideToolBarStatus);
  if constexpr (kSecond) this->InnerRecs()->template SetNewRecordClass<TAdvStrRec>();
}

template <class TBase>
TTreeTableT<TBase>::~TTreeTableT() = default;

template <class TBase>
std::unique_ptr<TStrRec> TTreeTableT<TBase>::NewRecord() {
  if constexpr (kSecond) {
    return TBase::NewRecord();
  } else {
    return std::make_unique<TAdvStrRec>();
  }
}

// -- Image list ------------------------------------------------------------------------------

struct TTreeImageList::TPictures {
  std::vector<QImage> Images;
};

TTreeImageList::TTreeImageList() : FPictures(std::make_unique<TPictures>()) {}
TTreeImageList::~TTreeImageList() = default;
TTreeImageList::TTreeImageList(const TTreeImageList& other)
    : Width(other.Width), Height(other.Height), Count(other.Count),
      FPictures(std::make_unique<TPictures>(*other.FPictures)) {}

TTreeImageList& TTreeImageList::operator=(const TTreeImageList& other) {
  if (this != &other) {
    Width = other.Width;
    Height = other.Height;
    Count = other.Count;
    *FPictures = *other.FPictures;
  }
  return *this;
}

void TTreeImageList::Add(const QImage& picture) {
  FPictures->Images.push_back(picture);
  Count = static_cast<int32_t>(FPictures->Images.size());
}

const QImage* TTreeImageList::Picture(int32_t i) const {
  const std::vector<QImage>& images = FPictures->Images;
  return i >= 0 && i < static_cast<int32_t>(images.size()) ? &images[static_cast<size_t>(i)] : nullptr;
}

// -- Outline -----------------------------------------------------------------------------------

template <class TBase>
TDataShow TTreeTableT<TBase>::TogExpandStatus(TStrRec* rec) {
  const int32_t at = this->RecIndex(rec);
  return at < 0 ? dsNone : ToggleAt(at);
}

// Hide and Show mark the row index stale, so callers that toggle many records in one walk
// pass the position they already know instead of asking the index for it each time.
template <class TBase>
TDataShow TTreeTableT<TBase>::ToggleAt(int32_t at) {
  TStrRec* rec = this->RecByIndex(at);
  const bool collapse = rec->status == dsExpand;
  this->HideOrShowFrom(at, collapse);
  rec->status = collapse ? dsClose : dsExpand;
  return rec->status;
}

template <class TBase>
void TTreeTableT<TBase>::BeforeTogExpand() {}

template <class TBase>
void TTreeTableT<TBase>::AfterTogCheckBoxStatus(TStrRec*) {}

template <class TBase>
bool TTreeTableT<TBase>::GetRecLevel(int, TStrRec* rec, int32_t& level) {
  if (!rec) {
    level = 1;
    return false;
  }
  level = rec->deep;
  return true;
}

// Rows are numbered 1, 2, 3 within each parent; a record followed by a deeper one is a group,
// expanded when that first sub-record is shown.
template <class TBase>
void TTreeTableT<TBase>::ReSetLineNum() {
  this->FCurRow = -1;
  std::array<int32_t, kTreeLevels + 1> counters{};
  const bool numberRows = !(kSecond && this->FDisAutoLineNum);
  const int32_t count = this->List().Count();
  TStrRec* rec = count > 0 ? this->RecByIndex(0) : nullptr;
  for (int32_t i = 0; i < count; ++i) {
    TStrRec* next = i + 1 < count ? this->RecByIndex(i + 1) : nullptr;
    if (!rec) {
      rec = next;
      continue;
    }
    const int32_t slot = LevelSlot(rec->deep);
    ++counters[static_cast<size_t>(slot)];
    std::fill(counters.begin() + slot + 1, counters.end(), 0);
    if (numberRows) rec->row = counters[static_cast<size_t>(slot)];
    if (next && next->deep > rec->deep) {
      rec->rtype = dtTotal;
      rec->status = next->Showable() ? dsExpand : dsClose;
    } else {
      rec->rtype = dtData;
      rec->status = dsNormal;
    }
    rec = next;
  }
  this->RowsChanged();
}

template <class TBase>
void TTreeTableT<TBase>::ShowLevel(int32_t n) {
  const int32_t count = this->List().Count();
  if (n > 90) {
    for (int32_t i = 0; i < count; ++i) {
      if (TStrRec* rec = this->RecByIndex(i)) {
        rec->status = dsExpand;
        rec->HideCnt = 0;
      }
    }
    this->RowsChanged();
  } else {
    for (int32_t i = 0; i < count; ++i) {
      TStrRec* rec = this->RecByIndex(i);
      if (!rec) continue;
      if (rec->deep < n && rec->status != dsExpand)
        ToggleAt(i);
      else if (rec->deep >= n && rec->status == dsExpand)
        ToggleAt(i);
    }
  }
  this->FormView();
}

template <class TBase>
void TTreeTableT<TBase>::SetCurRec(TStrRec* rec) {
  const int32_t at = this->RecIndex(rec);
  if (at < 0) return;
  if (!rec->Showable()) {
    int32_t level = rec->deep;
    for (int32_t i = at - 1; i >= 0; --i) {
      TStrRec* up = this->RecByIndex(i);
      if (!up || up->deep >= level) continue;
      if (up->status == dsClose) TogExpandStatus(up);
      level = up->deep;
      if (up->Showable()) break;
    }
  }
  const int r = this->GetRecRow(rec);
  if (IGridView* grid = this->ShowGrid()) {
    if (!kSecond && grid->RowCount() <= r) grid->SetRowCount(r + 5);
    if (r > 0 && r < grid->RowCount()) {
      grid->SetRow(r);
      grid->SetCol(0);
    }
    this->SetLastPos(-1, -1);
  } else {
    this->SetCurPos(r, 0);
  }
}

template <class TBase>
bool TTreeTableT<TBase>::TestIncludeSubX(const TStrRec* rec) {
  const int32_t at = this->RecIndex(rec);
  if (at < 0) return false;
  TStrRec* next = this->RecByIndex(at + 1);
  return next && next->deep > rec->deep;
}

template <class TBase>
int32_t TTreeTableT<TBase>::UnSelectAllChk() {
  int32_t n = 0;
  for (int32_t i = 0; i < this->List().Count(); ++i) {
    auto* rec = ObjectAs<TAdvStrRec>(this->RecByIndex(i));
    if (rec && rec->CheckBox) {
      rec->CheckBox = false;
      ++n;
    }
  }
  return n;
}

// One bit per level: the bit of a level is set while a marked record of that level is the
// nearest ancestor-or-self at that level; a record at level L clears the bits of L and below.
template <class TBase>
void TTreeTableT<TBase>::SelectSubRecs() {
  uint32_t marks = 0;
  for (int32_t i = 0; i < this->List().Count(); ++i) {
    TStrRec* rec = this->RecByIndex(i);
    if (!rec) continue;
    const int32_t slot = LevelSlot(rec->deep);
    marks &= (1u << slot) - 1u;
    if (marks != 0) rec->Selected = true;
    if (rec->Selected) marks |= 1u << slot;
  }
}

template <class TBase>
void TTreeTableT<TBase>::SetSelected(int row, int) {
  TStrRec* rec = this->GetRowRec(row);
  const int32_t at = this->RecIndex(rec);
  if (at < 0) return;
  rec->Selected = !rec->Selected;
  for (int32_t i = at + 1; i < this->List().Count(); ++i) {
    TStrRec* next = this->RecByIndex(i);
    if (!next || next->deep <= rec->deep) break;
    next->Selected = rec->Selected;
  }
}

template <class TBase>
bool TTreeTableT<TBase>::DeleteSelected() {
  SelectSubRecs();
  return TBase::DeleteSelected();
}

template <class TBase>
void TTreeTableT<TBase>::CopyClick() {
  SelectSubRecs();
  TBase::CopyClick();
}

// -- Inserting ---------------------------------------------------------------------------------

template <class TBase>
std::unique_ptr<TStrRec> TTreeTableT<TBase>::NewTreeRecord(int32_t level, const TStrRec* tpl) {
  auto rec = NewRecord();
  if (tpl) rec->AssignFrom(tpl);
  rec->deep = level;
  rec->rtype = dtData;
  return rec;
}

template <class TBase>
void TTreeTableT<TBase>::AfterTreeInsert() {
  ReSetLineNum();
  this->DataChanged(0, 0);
}

template <class TBase>
int32_t TTreeTableT<TBase>::AddRecAfterFrom(TStrRec* rec, const TStrRec* tpl) {
  int32_t at = this->RecIndex(rec);
  int32_t pos;
  if (at >= 0) {
    const int32_t count = this->List().Count();
    int32_t j = at + 1;
    while (j < count && this->RecByIndex(j)->deep > rec->deep) ++j;
    auto fresh = NewTreeRecord(rec->deep, tpl);
    if (j < count) {
      this->InsertRec(j, std::move(fresh));
      pos = j;
    } else {
      pos = this->AddRec(std::move(fresh));
    }
  } else {
    pos = this->AddRec(NewTreeRecord(1, tpl));
  }
  AfterTreeInsert();
  return pos;
}

template <class TBase>
int32_t TTreeTableT<TBase>::AddSubRecFrom(TStrRec* rec, const TStrRec* tpl) {
  const int32_t at = this->RecIndex(rec);
  if (at < 0) return AddRecAfterFrom(nullptr, tpl);
  int32_t level = rec->deep;
  if (rec->deep <= kTreeLevels - 1) {
    level = rec->deep + 1;
    rec->rtype = rec->deep > 1 ? dtSubTotal : dtTotal;
    if (rec->status != dsExpand) TogExpandStatus(rec);
  }
  this->InsertRec(at + 1, NewTreeRecord(level, tpl));
  AfterTreeInsert();
  return at + 1;
}

template <class TBase>
int32_t TTreeTableT<TBase>::AppendSubRecFrom(TStrRec* rec, const TStrRec* tpl) {
  const int32_t at = this->RecIndex(rec);
  if (at < 0) return AddSubRecFrom(nullptr, tpl);
  TStrRec* last = nullptr;
  for (int32_t i = at + 1; i < this->List().Count(); ++i) {
    TStrRec* next = this->RecByIndex(i);
    if (!next || next->deep <= rec->deep) break;
    if (next->deep == rec->deep + 1) last = next;
  }
  return last ? AddRecAfterFrom(last, tpl) : AddSubRecFrom(rec, tpl);
}

template <class TBase>
int32_t TTreeTableT<TBase>::InsertFrom(const TStrRec* tpl) {
  this->DownFromView();
  if (this->ParentDoc()) this->AddUndo(kUndoAdd);
  int32_t pos = -1;
  const int32_t at = this->CurRec ? this->RecIndex(this->CurRec) : -1;
  if (at >= 0) {
    this->InsertRec(at, NewTreeRecord(this->CurRec->deep, tpl));
    pos = at;
  } else if (this->List().Count() == 0) {
    pos = this->AddRec(NewTreeRecord(1, tpl));
  }
  if (pos >= 0) AfterTreeInsert();
  return pos;
}

template <class TBase>
bool TTreeTableT<TBase>::Insert() {
  return InsertFrom(nullptr) >= 0;
}

template <class TBase>
bool TTreeTableT<TBase>::AppendLine() {
  this->AddUndo(kUndoAddData);
  return AddRecAfter(this->CurRec) >= 0;
}

template <class TBase>
bool TTreeTableT<TBase>::InsertSubRecord() {
  this->AddUndo(kUndoAddData);
  return AddSubRec(this->CurRec) >= 0;
}

// -- Deleting ----------------------------------------------------------------------------------

template <class TBase>
void TTreeTableT<TBase>::DeleteTreeRecAt(int32_t i) {
  this->DeleteAt(i);
}

// A group goes with its sub-records (and, for a top-level total, the space rows after it); a
// level-1 data row takes the space row that follows it, or the one before it when it was last.
template <class TBase>
bool TTreeTableT<TBase>::Delete() {
  this->DownFromView();
  bool deleted = false;
  if (this->HaveSelected()) {
    this->AddUndo(kUndoDeleteData);
    deleted = DeleteSelected();
    if (deleted) return true;
  }
  TStrRec* cur = this->CurRec;
  const int32_t at = cur ? this->RecIndex(cur) : -1;
  if (at >= 0) {
    this->AddUndo(kUndoDeleteData);
    const TDataType kind = cur->rtype;
    const int32_t level = cur->deep;
    if (kind == dtSubTotal || kind == dtTotal) {
      int32_t end = at + 1;
      for (; end < this->List().Count(); ++end) {
        TStrRec* next = this->RecByIndex(end);
        if (!(next->deep > level || (next->rtype == dtSpace && kind == dtTotal))) break;
      }
      this->DeleteRange(at, end);
    } else {
      this->DeleteAt(at);
      if (level == 1) {
        if (at < this->List().Count()) {
          if (this->RecByIndex(at)->rtype == dtSpace) this->DeleteAt(at);
        } else if (at > 0 && this->RecByIndex(at - 1)->rtype == dtSpace) {
          this->DeleteAt(at - 1);
        }
      }
    }
    deleted = true;
  }
  if (deleted) {
    ReSetLineNum();
    this->RowsChanged();
    this->ReSetCurPos();
    this->DataChanged(0, 0);
    this->FocusGridIfAny();
  }
  return deleted;
}

// -- View --------------------------------------------------------------------------------------

template <class TBase>
void TTreeTableT<TBase>::SetViewTitle() {
  TBase::SetViewTitle();
  if (IGridView* grid = this->ShowGrid()) {
    grid->SetFixedCols(0);
    grid->SetRowCount(2000);
  }
}

// A click left of the tested area's right edge ends the grid's in-place editing first, so the
// toggle that follows does not leave an editor over a changed row.
template <class TBase>
bool TTreeTableT<TBase>::HitExpandCell(const TStrRec* rec, const TRect& cell, int x, int y, bool checkBox) {
  if (!rec) return false;
  const int level = std::clamp(rec->deep, 1, kTreeLevels);
  const int left = cell.Left + kTreeLevelWidth * (level - 1);
  const int top = cell.Top + (cell.Height() - 16) / 2;
  auto endEditingLeftOf = [&](int right) {
    if (x < right)
      if (IGridView* grid = this->ShowGrid(); grid && grid->EditorMode()) grid->SetEditorMode(false);
  };
  if (!checkBox) {
    if (rec->rtype != dtSubTotal && rec->rtype != dtTotal) return false;
    endEditingLeftOf(left + 18);
    return left < x && x < left + 18 && top < y && y < top + 18;
  }
  if (!HasCheckBox()) return false;
  int start = left + CHWIDTH;
  if constexpr (!kSecond) {
    if (!CheckBoxShown(rec)) return false;
    if (FImageList) {
      int32_t index = -1;
      start += GetRecImage(rec, index);
    }
  }
  endEditingLeftOf(start + CHWIDTH);
  return start < x && x < start + CHWIDTH && top < y && y < top + CHWIDTH;
}

template <class TBase>
int32_t TTreeTableT<TBase>::GetRecImage(const TStrRec* rec, int32_t& index) {
  index = -1;
  if (!rec || !FImageList) return 0;
  const auto* adv = ObjectAs<TAdvStrRec>(rec);
  if (adv && adv->ImageIndex >= 0 && adv->ImageIndex < FImageList->Count) {
    index = adv->ImageIndex;
    return FImageList->Width;
  }
  bool chosen = rec == this->CurRec;
  if (chosen) {
    if (rec->rtype == dtData) index = CurDataIndex;
    else if (rec->status == dsExpand) index = CurOpenIndex;
    else if (rec->status == dsClose) index = CurCloseIndex;
    else chosen = false;
  }
  if (!chosen) index = LevelImageIndex(rec);
  if (index < 0 || index >= FImageList->Count) return 0;
  return FImageList->Width;
}

template <class TBase>
int32_t TTreeTableT<TBase>::LevelImageIndex(const TStrRec* rec) const {
  const int level = std::clamp(rec->deep, 1, kTreeLevels);
  if (rec->status == dsExpand) return FExpandIndexs[level - 1];
  if (rec->status == dsClose) return FCloseIndexs[level - 1];
  return FNoChildIndexs[level - 1];
}

template <class TBase>
const TTreeLevelInfo& TTreeTableT<TBase>::LevelInfo() {
  const TDataList* list = this->recs();
  const int32_t count = list ? list->Count() : 0;
  const uint64_t epoch = RowLayoutEpoch.load(std::memory_order_relaxed);
  if (list != FLevelInfoList || count != FLevelInfoCount || epoch != FLevelInfoEpoch ||
      this->RowsVersion() != FLevelInfoVersion) {
    BuildLevelInfo(FLevelInfo);
    FLevelInfoList = list;
    FLevelInfoCount = count;
    FLevelInfoEpoch = epoch;
    FLevelInfoVersion = this->RowsVersion();
  }
  return FLevelInfo;
}

template <class TBase>
int32_t TTreeTableT<TBase>::CountShownAbove(const TStrRec* rec) {
  const int32_t at = this->RecIndex(rec);
  return at < 0 ? 0 : LevelInfo().CountShownAbove(at);
}

template <class TBase>
bool TTreeTableT<TBase>::IsLastSibling(const TStrRec* rec) {
  const int32_t at = this->RecIndex(rec);
  return at >= 0 && LevelInfo().IsLastSibling(at);
}

template <class TBase>
bool TTreeTableT<TBase>::LevelLineGoesOn(const TStrRec* rec, int32_t k) {
  const int32_t at = this->RecIndex(rec);
  return at >= 0 && LevelInfo().LevelLineGoesOn(at, k);
}

template <class TBase>
void TTreeTableT<TBase>::DrawRecImage(TCanvas& canvas, const TRect& rect, int x, int32_t index) {
  if (const QImage* picture = FImageList ? FImageList->Picture(index) : nullptr)
    canvas.Draw(x, rect.Top + (rect.Height() - FImageList->Height + 1) / 2, *picture);
}

// The background is the row's display colour (white when there is none), blue for a selected
// record; then the level columns from the cached tree information, then check box and image in
// the order of the generation.
template <class TBase>
int32_t TTreeTableT<TBase>::DrawExpandCell(TCanvas& canvas, const TRect& rect, TStrRec* rec, int row, int col) {
  int32_t level = 1;
  const int32_t at = rec ? this->RecIndex(rec) : -1;
  if (at < 0 || !GetRecLevel(row, rec, level)) {
    if constexpr (kSecond) return rect.Left + kTreeLevelWidth + CHWIDTH + ImageWid;
    else return rect.Left;
  }
  level = std::clamp(level, 1, kTreeLevels);
  const TTreeLevelInfo& info = LevelInfo();
  const TBrush brush = canvas.Brush();
  TColor font = clBlack, back = clWhite;
  this->GetDisplayColor(row, col, font, back);
  canvas.Brush() = TBrush{rec->Selected ? clBlue : back != 0 ? back : clWhite, bsSolid};
  canvas.FillRect(rect);
  auto levelBox = [&](int32_t k) {
    return TRect{rect.Left + kTreeLevelWidth * (k - 1), rect.Top, rect.Left + kTreeLevelWidth * k, rect.Bottom};
  };
  for (const TTreeGlyph& g : TreeCellGlyphs(info, at, rec->rtype, rec->status))
    DrawTreeGlyph(canvas, levelBox(g.Column), g.First, g.Flags, FVirtualLine);

  const auto* adv = ObjectAs<TAdvStrRec>(rec);
  const int32_t checkState = adv ? (adv->CheckBox ? 1 : 0) : -1;
  const int slot = rect.Left + kTreeLevelWidth * level;
  int32_t edge;
  if constexpr (!kSecond) {
    ImageWid = 0;
    if (rec->rtype != dtSpace && FImageList) {
      int32_t index = -1;
      ImageWid = GetRecImage(rec, index);
      if (ImageWid > 0) DrawRecImage(canvas, rect, slot, index);
    }
    edge = slot + ImageWid;
    if (HasCheckBox() && CheckBoxShown(rec)) {
      DrawTreeCheckBox(canvas, TRect{edge, rect.Top, edge + CHWIDTH, rect.Bottom}, checkState);
      edge += CHWIDTH;
    }
  } else {
    if (rec->rtype != dtSpace) ImageWid = 0;
    if (HasCheckBox() && rec->rtype > dtSpace)
      DrawTreeCheckBox(canvas, TRect{slot, rect.Top, slot + CHWIDTH, rect.Bottom}, checkState);
    if (!(level == 1 && rec->rtype == dtSpace) && FImageList) {
      int32_t index = -1;
      ImageWid = GetRecImage(rec, index);
      if (ImageWid > 0) DrawRecImage(canvas, rect, slot + CHWIDTH, index);
    }
    edge = slot + CHWIDTH + ImageWid;
  }
  canvas.Brush() = brush;
  return edge;
}

template <class TBase>
void TTreeTableT<TBase>::OnDrawCell(TCanvas& Canvas, int Col, int Row, const TRect& Rect, TGridDrawState State) {
  const bool treeRow = kSecond ? Row > 0 : Row >= this->TitleRows();
  if (FExpandCol < 0 || !treeRow || this->TransDisplayCol(Col) != FExpandCol)
    return TBase::OnDrawCell(Canvas, Col, Row, Rect, State);
  TRect text = Rect;
  text.Left = std::min(DrawExpandCell(Canvas, Rect, this->GetRowRec(Row), Row, Col), Rect.Right);
  TBase::OnDrawCell(Canvas, Col, Row, text, State);
}

template <class TBase>
void TTreeTableT<TBase>::GetExpandFocusRect(int ACol, int ARow, TRect& Rect) {
  IGridView* grid = this->ShowGrid();
  if (grid && grid->EditorMode()) return;
  ImageWid = 0;
  if (ARow <= 0 || FExpandCol < 0 || this->TransDisplayCol(ACol) != FExpandCol) return;
  TStrRec* rec = this->GetRowRec(ARow);
  if (!rec) {
    Rect.Left += kTreeLevelWidth + CHWIDTH + ImageWid;
    return;
  }
  int32_t level = 1;
  GetRecLevel(ARow, rec, level);
  level = std::clamp(level, 1, kTreeLevels);
  if (FImageList) {
    const auto* adv = ObjectAs<TAdvStrRec>(rec);
    const int32_t index = adv && adv->ImageIndex >= 0 && adv->ImageIndex < FImageList->Count
                              ? adv->ImageIndex
                              : LevelImageIndex(rec);
    if (index >= 0 && index < FImageList->Count) ImageWid = FImageList->Width;
  }
  Rect.Left += kTreeLevelWidth * level + ImageWid;
  if (kSecond || (HasCheckBox() && CheckBoxShown(rec))) Rect.Left += CHWIDTH;
}

template <class TBase>
void TTreeTableT<TBase>::BuildLevelInfo(TTreeLevelInfo& info) {
  TDataList* list = this->recs();
  info.Build(list ? list->Count() : 0, [this](int32_t i) -> const TStrRec* { return this->RecByIndex(i); });
}

template <class TBase>
bool TTreeTableT<TBase>::CheckBoxShown(const TStrRec*) {
  return true;
}

template <class TBase>
void TTreeTableT<TBase>::MouseClick(int row, int col, TShiftState shift) {
  if (row == 0 || FExpandCol < 0 || this->TransDisplayCol(col) != FExpandCol || !this->ShowGrid()) {
    TBase::MouseClick(row, col, shift);
    return;
  }
  TStrRec* rec = this->GetRowRec(row);
  if (!rec) return;
  const TRect cell = this->ShowGrid()->CellRect(col, row);
  if (HitExpandCell(rec, cell, this->MouseX, this->MouseY, false)) {
    if (rec->status == dsNormal) return;
    BeforeTogExpand();
    TogExpandStatus(rec);
    this->FormView();
  } else if (auto* adv = ObjectAs<TAdvStrRec>(rec); adv && HitExpandCell(rec, cell, this->MouseX, this->MouseY, true)) {
    adv->CheckBox = !adv->CheckBox;
    AfterTogCheckBoxStatus(rec);
    this->RefreshRow(this->CurRow());
  }
}

template <class TBase>
bool TTreeTableT<TBase>::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  if (this->ShowCurrentRow() && row == this->CurRow()) {
    font = clWhite;
    back = this->CurrentCellColor();
    return true;
  }
  TStrRec* rec = this->GetRowRec(row);
  if (!rec) return false;
  const int fixed = this->ShowGrid() ? this->ShowGrid()->FixedCols() : 0;
  if (col >= fixed) {
    font = clBlack;
    back = rec->rtype == dtTotal && !this->ColorDef().empty() ? this->ColorDef().front().Color : clWindow;
    return true;
  }
  if (!kSecond && rec->GetStatusFlag(0)) {
    font = clBlack;
    back = clRed;
    return true;
  }
  return false;
}

template <class TBase>
void TTreeTableT<TBase>::OnColumnMoved(int FromIndex, int ToIndex) {
  TBase::OnColumnMoved(FromIndex, ToIndex);
  if (IGridView* grid = this->ShowGrid()) grid->Invalidate();
}

template <class TBase>
void TTreeTableT<TBase>::SetImageList(TTreeImageList* list) {
  FImageList = list;
  if (list) ImageWid = list->Width;
}

template <class TBase>
void TTreeTableT<TBase>::SetVirtualLine(bool value) {
  if (value == FVirtualLine) return;
  FVirtualLine = value;
  Repaint();
}

template <class TBase>
void TTreeTableT<TBase>::SetAllLevels(TLevelImages& images, int32_t& single, int32_t image) {
  images.fill(image);
  Repaint();
  single = image;
}

template <class TBase>
void TTreeTableT<TBase>::SetExpandIndex(int32_t image) {
  SetAllLevels(FExpandIndexs, FExpandIndex, image);
}

template <class TBase>
void TTreeTableT<TBase>::SetCloseIndex(int32_t image) {
  SetAllLevels(FCloseIndexs, FCloseIndex, image);
}

template <class TBase>
void TTreeTableT<TBase>::SetNoChildIndex(int32_t image) {
  SetAllLevels(FNoChildIndexs, FNoChildIndex, image);
}

namespace {

template <class F>
void SetLevelImage(std::array<int32_t, kTreeLevels>& images, int32_t i, int32_t image,
                   const TTreeImageList* list, F repaint) {
  if (i < 0 || i >= kTreeLevels) return;
  const bool changed = images[static_cast<size_t>(i)] != image;
  images[static_cast<size_t>(i)] = image;
  if (changed && image >= 0 && list && image < list->Count) repaint();
}

}  // namespace

template <class TBase>
void TTreeTableT<TBase>::SetExpandIndexs(int32_t i, int32_t image) {
  SetLevelImage(FExpandIndexs, i, image, FImageList, [this] { Repaint(); });
}

template <class TBase>
void TTreeTableT<TBase>::SetCloseIndexs(int32_t i, int32_t image) {
  SetLevelImage(FCloseIndexs, i, image, FImageList, [this] { Repaint(); });
}

template <class TBase>
void TTreeTableT<TBase>::SetNoChildIndexs(int32_t i, int32_t image) {
  SetLevelImage(FNoChildIndexs, i, image, FImageList, [this] { Repaint(); });
}

// -- Tool bar and popup menu ---------------------------------------------------------------------

template <class TBase>
void TTreeTableT<TBase>::CreateToolBar() {
  FToolButtons.clear();
  ModifyBtn = nullptr;
  const struct {
    const char* caption;
    const char* hint;
    int32_t tag;
  } levels[] = {{"1", "显示第1级数据", 1}, {"2", "显示第2级数据", 2}, {"3", "显示第3级数据", 3}, {"全", "显示全部数据", 99}};
  for (const auto& l : levels) FToolButtons.push_back({l.caption, l.hint, l.tag, 99, 1, {}, true});
  FToolButtons.push_back({"", "允许全面修改表格", 0, 98, 1, "ENMODIFY", false});
  FToolBarMade = true;
  // The buttons on a new tool bar of the window side's tool-bar class: the code is the button's
  // group, style 1 lets every button of the group be up.
  FToolBar.reset();
  if (auto makeBar = Bindings().Get<BToolBarFactory>()) FToolBar = makeBar();
  if (!FToolBar) return;
  for (const TTreeToolButton& b : FToolButtons) {
    TToolButtonClick click;
    if (b.HasClick) click = [this](ITableToolButton& sender) { ToolButtonClick(sender.Tag()); };
    ITableToolButton* button =
        this->AddToolButton(FToolBar.get(), b.Glyph, b.Caption, b.Hint, std::move(click), b.Style == 1, b.Code);
    if (button) button->SetTag(b.Tag);
    if (b.Code == 98) ModifyBtn = button;
  }
}

template <class TBase>
ITableView* TTreeTableT<TBase>::GetToolBarControl() {
  if (ToolBarHidden()) return nullptr;
  if (!FToolBarMade) CreateToolBar();
  return FToolBar.get();
}

template <class TBase>
void TTreeTableT<TBase>::ToolButtonClick(int32_t tag) {
  for (const auto& button : FToolButtons)
    if (button.Tag == tag && button.HasClick) return ShowLevel(tag);
}

template <class TBase>
std::unique_ptr<TTablePopupMenu> TTreeTableT<TBase>::CreatePopMenu() {
  auto menu = std::make_unique<TTablePopupMenu>();
  const struct {
    int32_t id;
    const char* caption;
  } items[] = {{TMC_INSERT, "插入"},    {TMC_DELETE, "删除"},     {TMC_APPEND, "增加"},
               {TMC_APPENDSUB, "增加子项"}, {TMC_SEPARATOR, "-"}, {TMC_CUT, "剪切(&T)"},
               {TMC_COPY, "复制(&C)"}, {TMC_PASTE, "粘贴(&P)"}};
  for (const auto& item : items) this->AddMenuItem(menu.get(), item.id, item.caption, true);
  return menu;
}

template <class TBase>
void TTreeTableT<TBase>::MenuPopup(TTablePopupMenu* sender) {
  TBase::MenuPopup(sender);
  if (!sender) return;
  sender->Items.ForEach([](TTableMenuItem& item) { item.Visible = true; });
  TStrRec* cur = this->CurRec;
  const bool noRecordRow = !cur || cur->rtype == dtEmpty || cur->rtype == dtSpace;
  const bool selected = this->HaveSelected();
  const bool canPaste = ClipperBoard().GetObjCount(uint16_t{0}) > 0;
  sender->Items.ForEach([&](TTableMenuItem& item) {
    if (item.Tag == TMC_DELETE || item.Tag == TMC_APPENDSUB) item.Visible = !noRecordRow;
    if (item.Tag == TMC_CUT || item.Tag == TMC_COPY) item.Enabled = selected;
    if (item.Tag == TMC_PASTE) item.Enabled = canPaste;
  });
}

template <class TBase>
void TTreeTableT<TBase>::PopMenuClick(TTableMenuItem* sender) {
  if (!sender) return;
  const int32_t tag = sender->Tag;
  if (tag < TMC_INSERT || tag > TMC_PASTE) return TBase::PopMenuClick(sender);
  this->SetChanged(true);
  switch (tag) {
    case TMC_INSERT:
      if (Insert()) this->FormView();
      break;
    case TMC_DELETE:
      if (Delete()) this->FormView();
      break;
    case TMC_APPEND:
      if (AppendLine()) this->FormView();
      break;
    case TMC_APPENDSUB:
      if (InsertSubRecord()) this->FormView();
      break;
    case TMC_CUT:
      this->CutClick();
      break;
    case TMC_COPY:
      CopyClick();
      break;
    case TMC_PASTE:
      this->PasteClick();
      break;
    default:
      break;
  }
}

// -- Stream form ---------------------------------------------------------------------------------

template <class TBase>
void TTreeTableT<TBase>::SaveToStream(TStream& stream) const {
  TBase::SaveToStream(stream);
  StreamWriteInt(stream, FExpandIndex);
  StreamWriteInt(stream, FCloseIndex);
  StreamWriteInt(stream, FNoChildIndex);
  StreamWriteInt(stream, kTreeLevels);
  for (size_t i = 0; i < kTreeLevels; ++i) {
    StreamWriteInt(stream, FExpandIndexs[i]);
    StreamWriteInt(stream, FCloseIndexs[i]);
    StreamWriteInt(stream, FNoChildIndexs[i]);
  }
  StreamWriteBool(stream, FVirtualLine);
}

template <class TBase>
void TTreeTableT<TBase>::LoadAfterRecords(TStream& stream) {
  TBase::LoadAfterRecords(stream);
  int32_t expand = 0, close = 0, noChild = 0, levels = 0;
  StreamReadInt(stream, expand);
  StreamReadInt(stream, close);
  StreamReadInt(stream, noChild);
  StreamReadInt(stream, levels);
  if (levels < 0 || levels > kTreeLevels) throw EReadError("层次数错误: " + std::to_string(levels));
  TLevelImages ex{}, cl{}, nc{};
  for (size_t i = 0; i < static_cast<size_t>(levels); ++i) {
    StreamReadInt(stream, ex[i]);
    StreamReadInt(stream, cl[i]);
    StreamReadInt(stream, nc[i]);
  }
  bool virtualLine = true;
  StreamReadBool(stream, virtualLine);
  FExpandIndex = expand;
  FCloseIndex = close;
  FNoChildIndex = noChild;
  FExpandIndexs = ex;
  FCloseIndexs = cl;
  FNoChildIndexs = nc;
  FVirtualLine = virtualLine;
}

// The image part is read with the records (LoadAfterRecords). The first generation takes the
// records read only after it, so a failure leaves the table as it was; the second reads its
// list in place, so the whole table is kept aside to be put back.
template <class TBase>
void TTreeTableT<TBase>::LoadFromStream(TStream& stream) {
  if constexpr (std::is_base_of_v<TRecordTableT<false>, TBase>) {
    TBase::LoadFromStream(stream);
  } else {
    TMemoryStream kept;
    SaveToStream(kept);
    try {
      TBase::LoadFromStream(stream);
    } catch (...) {
      kept.SetPosition(0);
      TBase::LoadFromStream(kept);
      throw;
    }
  }
  this->RowsChanged();
}

template <class TBase>
void TTreeTableT<TBase>::AssignFrom(const TDataPageBase* source) {
  if (const auto* from = dynamic_cast<const TTreeTableT*>(source); from && from != this) {
    this->RowsChanged();
    NoReCalced = from->NoReCalced;
    FExpandCol = from->FExpandCol;
    if (FImageList && from->FImageList) *FImageList = *from->FImageList;
    ImageWid = from->ImageWid;
    FVirtualLine = from->FVirtualLine;
    FExpandIndex = from->FExpandIndex;
    FCloseIndex = from->FCloseIndex;
    FNoChildIndex = from->FNoChildIndex;
    CurDataIndex = from->CurDataIndex;
    CurOpenIndex = from->CurOpenIndex;
    CurCloseIndex = from->CurCloseIndex;
    FExpandIndexs = from->FExpandIndexs;
    FCloseIndexs = from->FCloseIndexs;
    FNoChildIndexs = from->FNoChildIndexs;
  }
  TBase::AssignFrom(source);
}

// -- Script functions ----------------------------------------------------------------------------

template <class TBase>
bool TTreeTableT<TBase>::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  using T = TTreeTableT;
  using E = TMacroFuncEntry<T>;
  static constexpr auto recAt = [](T& t, TVarList& p, size_t k) { return t.RecByIndex(p[k].AsInteger()); };
  // Sets the level of the record at `pos` when a level was given (argument `level`).
  static constexpr auto levelled = [](T& t, TVarList& p, size_t level, int32_t pos) {
    if (p.size() > level)
      if (TStrRec* rec = t.RecByIndex(pos)) {
        rec->deep = p[level].AsInteger();
        t.RowsChanged();
      }
    return Variant(pos);
  };
  static const E kFuncs[] = {
      {"RECAPPEND", 0, 1, [](T& t, TVarList& p, Variant& v) {
         const int32_t count = t.List().Count();
         v = levelled(t, p, 0, t.AddRecAfter(count > 0 ? t.RecByIndex(count - 1) : nullptr));
       }},
      {"RECINSERTAFTER", 1, 2, [](T& t, TVarList& p, Variant& v) { v = levelled(t, p, 1, t.AddRecAfter(recAt(t, p, 0))); }},
      {"RECINSERTAFTERSUB", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.AddSubRec(recAt(t, p, 0))); }},
      {"RECAPPENDAFTERSUB", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.AppendSubRec(recAt(t, p, 0))); }},
      {"RECLINESTATUS", 1, 1, [](T& t, TVarList& p, Variant& v) {
         TStrRec* rec = recAt(t, p, 0);
         if (!rec) return void(v = Variant(std::string()));
         std::string text = rec->rtype == dtData ? "DATA" : rec->rtype == dtTotal ? "TOTL" : "NONE";
         if (rec->Selected) text += "*";
         v = Variant(text);
       }},
      {"SETEXPANDINDEX", 1, 1, [](T& t, TVarList& p, Variant& v) { t.SetExpandIndex(p[0].AsInteger()), v = Variant(true); }},
      {"SETCLOSEINDEX", 1, 1, [](T& t, TVarList& p, Variant& v) { t.SetCloseIndex(p[0].AsInteger()), v = Variant(true); }},
      {"SETNOCHILDINDEX", 1, 1, [](T& t, TVarList& p, Variant& v) { t.SetNoChildIndex(p[0].AsInteger()), v = Variant(true); }},
      {"SETCURLINEINDEX", 3, 3, [](T& t, TVarList& p, Variant& v) {
         t.CurDataIndex = p[0].AsInteger();
         t.CurOpenIndex = p[1].AsInteger();
         t.CurCloseIndex = p[2].AsInteger();
         v = Variant(true);
       }},
      {"SETEXPANDINDEXS", 2, 2, [](T& t, TVarList& p, Variant& v) {
         t.SetExpandIndexs(p[0].AsInteger(), p[1].AsInteger()), v = Variant(true);
       }},
      {"SETCLOSEINDEXS", 2, 2, [](T& t, TVarList& p, Variant& v) {
         t.SetCloseIndexs(p[0].AsInteger(), p[1].AsInteger()), v = Variant(true);
       }},
      {"SETNOCHILDINDEXS", 2, 2, [](T& t, TVarList& p, Variant& v) {
         t.SetNoChildIndexs(p[0].AsInteger(), p[1].AsInteger()), v = Variant(true);
       }},
      {"SETVIRTUALLINE", 1, 1, [](T& t, TVarList& p, Variant& v) { t.SetVirtualLine(p[0].AsBoolean()), v = Variant(true); }},
      {"SETRECIMAGEINDEX", 2, 2, [](T& t, TVarList& p, Variant& v) {
         auto* rec = ObjectAs<TAdvStrRec>(recAt(t, p, 0));
         if (!rec) return void(v = Variant(false));
         rec->ImageIndex = p[1].AsInteger();
         t.FormView();
         v = Variant(true);
       }},
  };
  // The first generation only.
  static const E kFirstFuncs[] = {
      {"SHOWLEVEL", 1, 1, [](T& t, TVarList& p, Variant& v) { t.ShowLevel(p[0].AsInteger()), v = Variant(int32_t(0)); }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs),
                                         kSecond ? std::span<const E>() : std::span<const E>(kFirstFuncs)};
  bool handled;
  {
    // The tree's own functions run without recalculation.
    auto restore = platform::ScopeExit([this, was = this->NoReCalced] { this->NoReCalced = was; });
    this->NoReCalced = true;
    handled = kTable.Call(*this, name, p, value);
  }
  return handled || TBase::ExpGetFunc(name, p, value);
}

template class TTreeTableT<TStrTable>;
template class TTreeTableT<TStrTableN>;
