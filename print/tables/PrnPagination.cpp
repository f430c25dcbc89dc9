// The pagination of script-built reports: the blocks of PageData are walked in script order
// and laid out into finished pages (TPrnTable::GetPages).
#include <algorithm>
#include <deque>

#include "base/core/records/PacketSwitches.h"
#include "print/tables/PrnTable.h"

namespace {

// Rows from..to of a block, as a height.
int32_t RowsHeight(const TPrnPage& page, int32_t from, int32_t to) {
  int32_t h = 0;
  for (int32_t r = from; r <= to; ++r) h += page.GetRowHeight(r);
  return h;
}

// The rows of Bottom a page takes: first..last (empty when last < first).
struct TRowSpan {
  int32_t First = 1, Last = 0;
  bool Empty() const noexcept { return Last < First; }
};

}  // namespace

// The rows of a body or page-bottom block as its layout reads them, by their number in the
// block: one block, or a chain of segments of PageData (a kept table's long block, stored in
// parts: SegmentMayEnd) read into one window of rows as the layout reaches them. The layout
// reads no row above the one before the first it has not placed, and no merge crosses from one
// segment into the next, so the segments before the one of that row are let go: a chain holds
// a page's rows and a segment or two, whatever its length.
class TPrnTable::TBlockRows {
public:
  explicit TBlockRows(TPrnPage& block) : FRows(&block), FCount(block.RowCount()) {}
  // The chain PageData[first..last] of `t`.
  TBlockRows(TPrnTable& t, size_t first, size_t last) : FTable(&t), FNext(first), FLast(last) {
    for (size_t i = first; i <= last; ++i) FCount += t.BlockRows(*t.PageData[i]);
  }

  int32_t Count() const noexcept { return FCount; }
  int32_t Height(int32_t r) { return Window(r).GetRowHeight(r - FBase); }
  // Whether a merge runs down into row `r` (false past the last row).
  bool Joined(int32_t r) { return r <= FCount && Window(r).JoinedToRowAbove(r - FBase); }
  int32_t Flags(int32_t r) { return Window(r).GetRow(r - FBase)->DataStatus(); }
  // Rows `row`..row+n-1 onto `page`: moved when `take` (TakeRange), else copied.
  void MoveInto(TPrnPage& page, int32_t row, int32_t n, bool take) {
    // The row after them is read for a merge crossing out of them.
    Window(std::min(row + n, FCount));
    if (take) page.TakeRange(*FRows, row - FBase, n);
    else page.AppendRange(*FRows, row - FBase, n);
  }
  // `row` is the first row not placed: the segments that end above the row before it go.
  void Release(int32_t row) {
    int32_t drop = 0;
    while (!FEnds.empty() && FEnds.front() < row - 1) {
      drop = FEnds.front() - FBase;
      FEnds.pop_front();
      auto& rows = FRows->CellList;
      rows.erase(rows.begin(), rows.begin() + drop);
      FBase += drop;
    }
    if (drop > 0) FRows->NumberRows(1);
  }

private:
  // The window, its segments read up to the one of row `r`.
  TPrnPage& Window(int32_t r) {
    while (FTable && FNext <= FLast && (!FRows || r > FBase + FRows->RowCount())) ReadNext();
    return *FRows;
  }
  void ReadNext() {
    TPrnPage& standIn = *FTable->PageData[FNext++];
    std::unique_ptr<TPrnPage> stored = FTable->TakeStoredBlock(standIn);
    TPrnPage& segment = stored ? *stored : standIn;
    if (!FRows) {
      // The first segment is the window: read back and held here, or the block in memory.
      FOwned = std::move(stored);
      FRows = &segment;
    } else {
      const int32_t from = FRows->RowCount() + 1;
      for (auto& row : segment.CellList) FRows->CellList.push_back(std::move(row));
      segment.CellList.clear();
      FRows->NumberRows(from);
    }
    FEnds.push_back(FBase + FRows->RowCount());
  }

  TPrnPage* FRows = nullptr;  // the window: rows FBase+1.. of the block
  std::unique_ptr<TPrnPage> FOwned;
  int32_t FBase = 0, FCount = 0;
  TPrnTable* FTable = nullptr;
  size_t FNext = 0, FLast = 0;
  std::deque<int32_t> FEnds;  // the last row of each segment in the window
};

// The state of one pagination run.
struct TPrnTable::TLayout {
  TPrnTable& T;
  int32_t Height;
  bool Bgmy;
  bool PageOpen = false;
  bool PageBottomFlag = false;
  int32_t Remaining = 0;
  int32_t Capacity = 0;    // the room of the open page for body rows when it was empty
  int32_t RowsOnPage = 0;  // body rows placed on the open page
  std::vector<std::string> Values;

  int32_t PageNo() const { return T.Pages.AllCount(); }
  TPrnPage& Page() const { return *T.CurPage; }

  // Which rows of Bottom page `page` reserves (`reserve`) or receives when it closes.
  TRowSpan BottomPart(int32_t page, bool last, bool reserve) const {
    const int32_t rows = T.Bottom.RowCount();
    const int32_t half = std::max(rows / 2, 1);
    const TRowSpan whole{1, rows}, none{1, 0}, first{1, std::min(half, rows)}, second{half + 1, rows};
    const bool odd = page % 2 == 1;
    switch (T.BottomType) {
      case 1: return page == 1 ? whole : none;
      case 2: return reserve ? none : (last ? whole : none);
      case 3: return odd ? whole : none;
      case 4: return odd ? none : whole;
      case 5: return odd ? first : second;
      case 6: return page == 1 ? first : second;
      case 7: return reserve ? first : (last ? second : first);
      default: return whole;
    }
  }

  // The height of a total row formatted by `format`.
  int32_t TotalRowHeight(const TPrnPage& format) const {
    return (T.Options & kUseTotalFmtDef) && format.RowCount() > 0 ? format.GetRowHeight(1) : T.FDefaultLineHi;
  }

  // The reserve of every page for its total rows.
  int32_t SubTotalReserve() const {
    int32_t h = 0;
    if (T.Total.HaveSubTotal) h += TotalRowHeight(T.PageTotal);
    if (T.Total.HaveSubTotal2) h += TotalRowHeight(T.PageSubTotal);
    return h;
  }

  // What the total rows of the last page (the page total and the grand total) need beyond
  // that reserve.
  int32_t GrandTotalExtra() const {
    if (!T.Total.HaveTotal()) return 0;
    const int32_t last = (T.Total.HaveSubTotal ? TotalRowHeight(T.PageSubTotal) : 0) + TotalRowHeight(T.PageTotal);
    return std::max(last - SubTotalReserve(), 0);
  }

  void NewPage() {
    auto page = std::make_unique<TPrnPage>();
    T.SetupBlock(*page, prtBody);
    page->ShareCellBlocks(T.FCellBlocks);
    T.CurPage = page.get();
    T.Pages.AddItem(std::move(page));
    for (TPrnPage* b : {&T.Title, &T.Top, &T.Head})
      if (b->RowCount() > 0) T.CurPage->AppendRange(*b, 1, 0);
    const TRowSpan part = BottomPart(PageNo(), false, true);
    const int32_t fixed = T.Title.TotalHi() + T.Top.TotalHi() + T.Head.TotalHi() +
                          (part.Empty() ? 0 : RowsHeight(T.Bottom, part.First, part.Last)) + T.AddBottom.TotalHi();
    Remaining = Capacity = Height - fixed - SubTotalReserve();
    PageBottomFlag = false;
    RowsOnPage = 0;
    PageOpen = true;
    if (T.Total.HaveTotal()) T.Total.NewPage();
  }

  // Adds rows first..last of the open page to the totals (rows flagged prfNoTotal aside).
  void CountTotals(int32_t first, int32_t last) {
    if (!T.Total.HaveTotal()) return;
    TPrnPage& p = Page();
    for (int32_t r = first; r <= last; ++r) {
      const TCellRow& row = *p.GetRow(r);
      if (row.DataStatus() & prfNoTotal) continue;
      Values.assign(static_cast<size_t>(row.ColCount()), std::string());
      for (int32_t c = 1; c <= row.ColCount(); ++c) {
        std::string& v = Values[static_cast<size_t>(c - 1)];
        for (unsigned char ch : row.Cell(c)->Value)
          if (ch > ' ') v += static_cast<char>(ch);
      }
      T.Total.SetCurLineStrings(Values);
      T.Total.AddLine();
      T.Total.ClearCurLine();
    }
  }

  // The bottom border of every cell of the page's last row (and of its merge origin) double.
  void EndLine() {
    TPrnPage& p = Page();
    TCellRow* last = p.GetRow(p.RowCount());
    if (!last) return;
    for (auto& cell : last->CellRow) {
      cell->Style.BBottom = grid::btDouble;
      if (TCell* origin = p.GetTopLeftCell(cell.get())) origin->Style.BBottom = grid::btDouble;
    }
  }

  // A row of values in the style of the page's last row.
  void AddStyledRow(const std::vector<std::string>& values, const TPrnPage* format) {
    TPrnPage& p = Page();
    const TCellRow* last = p.GetRow(p.RowCount());
    grid::TBoundType leftB = grid::btDouble, rightB = grid::btDouble;
    if (last && last->ColCount() > 0) {
      leftB = last->Cell(1)->Style.BLeft;
      rightB = last->Cell(last->ColCount())->Style.BRight;
    }
    const int32_t row = T.AddValuesRow(p, values, prfNoTotal, leftB, rightB);
    TCellRow& r = *p.GetRow(row);
    r.Height = T.FDefaultLineHi;
    r.PageType = prtBody;
    if (format && (T.Options & kUseTotalFmtDef) && format->RowCount() > 0) {
      const TCellRow& f = *format->GetRow(1);
      for (int32_t c = 1; c <= std::min(r.ColCount(), f.ColCount()); ++c) {
        std::string text = std::move(r.Cell(c)->Value);
        r.Cell(c)->AssignFrom(f.Cell(c));
        r.Cell(c)->Value = std::move(text);
      }
      r.Height = f.Height;
    }
  }

  void TotalRows(bool last) {
    if (!T.Total.HaveTotal()) return;
    std::vector<std::string> lines(T.Fields.size());
    const int32_t page = T.Total.PageCount();
    if (T.Total.HaveSubTotal) {
      T.Total.GetSubTotalStrings(page, lines, false);
      AddStyledRow(lines, &T.PageSubTotal);
    }
    if (T.Total.HaveSubTotal2 && !last) {
      T.Total.GetSubTotalStrings(page, lines, true);
      AddStyledRow(lines, &T.PageSubTotal);
    }
    if (last) {
      T.Total.GetTotalStrings(lines);
      AddStyledRow(lines, &T.PageTotal);
    }
  }

  void FillerRows() {
    TPrnPage& p = Page();
    const int32_t dlh = T.FDefaultLineHi;
    while (Remaining >= dlh && dlh > 0) {
      if (T.PageBottom.RowCount() > 0) {
        p.AppendRange(T.PageBottom, 1, 1);
        p.GetRow(p.RowCount())->Height = dlh;
      } else {
        const TCellRow* last = p.GetRow(p.RowCount());
        bool plain = last && last->PageType == prtBody;
        if (plain)
          for (const auto& c : last->CellRow) plain = plain && !c->IsCombine() && !c->IsExtCell();
        if (plain) {
          auto row = std::make_unique<TCellRow>();
          row->AssignFrom(last);
          for (auto& c : row->CellRow) c->Value.clear();
          row->Height = dlh;
          row->SetDataStatus(prfNoTotal);
          p.CellList.push_back(std::move(row));
          p.SetCurRow(p.RowCount());
          p.NumberRows(p.RowCount());
        } else {
          const int32_t row = T.AddValuesRow(p, {}, prfNoTotal, grid::btDouble, grid::btDouble);
          p.GetRow(row)->Height = dlh;
          p.GetRow(row)->PageType = prtBody;
        }
      }
      Remaining -= dlh;
    }
  }

  void ClosePage(bool last) {
    if (!PageOpen) return;
    TPrnPage& p = Page();
    if (Bgmy) FillerRows();
    TotalRows(last);
    if (!PageBottomFlag && !T.NoEndPagedLine) EndLine();
    const TRowSpan part = BottomPart(PageNo(), last, false);
    if (!part.Empty()) {
      p.AppendRange(T.Bottom, part.First, part.Last - part.First + 1);
    } else if (T.Bottom.RowCount() > 0) {
      // The table's last row takes the line the bottom block would have drawn, when it has one.
      const grid::TBoundType top = T.Bottom.GetCell(1, 1) ? T.Bottom.GetCell(1, 1)->Style.BTop : grid::btNodef;
      if ((top == grid::btSingle || top == grid::btDouble) && p.RowCount() > 0)
        for (auto& cell : p.GetRow(p.RowCount())->CellRow) cell->Style.BBottom = top;
    }
    if (T.AddBottom.RowCount() > 0) p.AppendRange(T.AddBottom, 1, 0);
    PageOpen = false;
    StorePage();
  }

  // A kept table's closed page goes into its page store, in the form the print table's scan
  // gives every page; a page the store cannot take stays in memory, and so do the pages after it.
  void StorePage() {
    if (!T.FPageStore) return;
    Page().PreProcessBound();
    TPacketSwitchGuard switches;
    PacketSwitches.PacketVersionInStream = true;  // as the table's record writes its pages
    if (T.Pages.StorePage(T.FPageStore)) T.CurPage = nullptr;
    else T.FPageStore.reset();
  }

  // Moves the cut before row `k` of `block` (rows `row`..k-1 fit the page, `sum` high) up so
  // that what belongs together stays on one page. Rows joined by merges (a bill item split
  // into one-line rows) are a group: a cut inside one moves up to its first row, and a group
  // that does not fit below the rows of a page starts the next page; only a group taller than
  // a whole page is cut where the page ends. Rows left out of the totals go with the rows they
  // belong to: a subtotal right after the counted rows it closes never starts a page without
  // their last group, and headings never end a page above what they head.
  void KeepTogether(TBlockRows& block, int32_t row, int32_t& k, int32_t& sum) const {
    const int32_t rows = block.Count();
    auto height = [&](int32_t from, int32_t to) {
      int32_t h = 0;
      for (int32_t r = from; r <= to; ++r) h += block.Height(r);
      return h;
    };
    auto moveTo = [&](int32_t cut) {
      if (cut >= k || (cut == row && RowsOnPage == 0)) return;
      sum -= height(cut, k - 1);
      k = cut;
    };
    auto groupStart = [&](int32_t r) {
      while (r > row && block.Joined(r)) --r;
      return r;
    };
    auto uncounted = [&](int32_t r) { return (block.Flags(r) & prfNoTotal) != 0; };
    if (block.Joined(k)) {
      const int32_t first = groupStart(k);
      int32_t last = k;
      while (last < rows && block.Joined(last + 1)) ++last;
      const bool continued = first == row && block.Joined(row);
      if (continued || height(first, last) > Capacity) return;
      moveTo(first);
    }
    if (k > row && uncounted(k) && !uncounted(k - 1)) moveTo(groupStart(k - 1));
    int32_t h = k;
    while (h > row && uncounted(h - 1) && (h - 1 == 1 || uncounted(h - 2))) --h;
    if (k > row && !uncounted(k)) moveTo(h);
  }

  // Lays out the rows of a body or page-bottom block (`type`); a page-bottom block ends the
  // open page's rows with the end line.
  void LayoutRows(TBlockRows& rows, TPageRangeType type, bool lastBlock) {
    if (type == prtPageBottom && PageOpen && !T.NoEndPagedLine) EndLine();
    PageBottomFlag = type == prtPageBottom;
    LayoutBlock(rows, lastBlock);
  }

  // Lays a body or page-bottom block out from its first row.
  void LayoutBlock(TBlockRows& block, bool lastBlock) {
    const int32_t rows = block.Count();
    int32_t row = 1;
    while (row <= rows) {
      block.Release(row);
      if (!PageOpen) NewPage();
      int32_t sum = 0, k = row;
      while (k <= rows && sum + block.Height(k) <= Remaining) sum += block.Height(k++);
      // The rest of the last block ends the table: the grand total goes on its last page, so
      // rows give way to it onto a new page (an empty page keeps its first row).
      if (lastBlock && k > rows)
        while (k > row && Remaining - sum < GrandTotalExtra() && (k - 1 > row || RowsOnPage > 0))
          sum -= block.Height(--k);
      if (k <= rows && k > row) KeepTogether(block, row, k, sum);
      // A row taller than an empty page goes alone on a page and is clipped there.
      if (k == row && RowsOnPage == 0) sum += block.Height(k++);
      const int32_t taken = k - row;
      if (taken > 0) {
        const int32_t first = Page().RowCount() + 1;
        block.MoveInto(Page(), row, taken, T.LayOutOnce);
        CountTotals(first, Page().RowCount());
        RowsOnPage += taken;
      }
      Remaining = k > rows && sum <= Remaining ? Remaining - sum : 0;
      row = k;
      if (Remaining < 1) ClosePage(lastBlock && row > rows);
    }
  }
};

int32_t TPrnTable::GetPages(int32_t /*width*/, int32_t height, bool bgmy) {
  // The rows went into the pages laid out before: those are the pages.
  if (FBlocksTaken) return Pages.AllCount();
  FBlocksTaken = LayOutOnce;
  Pages.ClearItems();
  Pages.BaseFontSize = FBaseFontSize;
  for (TPrnPage* b : {&Title, &Top, &Head, &Bottom, &PageBottom, &PageTotal, &PageSubTotal}) SetupBlock(*b, b->PageType);
  if (Total.HaveTotal()) Total.Initial();
  Total.ClearCurLine();
  TLayout layout{*this, height, bgmy, false, false, height, height, 0, {}};
  const size_t count = PageData.size();
  auto copyInto = [this](TPrnPage& target, const TPrnPage& block) {
    target.AssignFrom(&block);
    FinishBlock(target);
  };
  for (size_t i = 0; i < count; ++i) {
    // Segments of one block are laid out as that block, each read back as the layout reaches it.
    size_t end = i;
    while (end + 1 < count && FContinuing.contains(PageData[end + 1].get())) ++end;
    if (end > i) {
      const TPageRangeType type = PageData[i]->PageType;
      TBlockRows rows(*this, i, end);
      layout.LayoutRows(rows, type, end + 1 == count);
      i = end;
      continue;
    }
    // A stored block is read back for its layout and let go after it.
    const std::unique_ptr<TPrnPage> stored = TakeStoredBlock(*PageData[i]);
    TPrnPage& block = stored ? *stored : *PageData[i];
    const bool last = i + 1 == count;
    switch (block.PageType) {
      case prtTitle: copyInto(Title, block); break;
      case prtTop: copyInto(Top, block); break;
      case prtHead: copyInto(Head, block); break;
      case prtBottom: copyInto(Bottom, block); break;
      case prtTotal: copyInto(PageTotal, block); break;
      case prtSubTotal: copyInto(PageSubTotal, block); break;
      case prtMy: copyInto(PageBottom, block); break;
      case prtNewPage: layout.ClosePage(last); break;
      case prtBody:
      case prtPageBottom: {
        TBlockRows rows(block);
        layout.LayoutRows(rows, block.PageType, last);
        break;
      }
      default: break;
    }
  }
  layout.ClosePage(true);
  CurPage = nullptr;
  return Pages.AllCount();
}
