/*
 * Keeps a workbook's cells in row maps, with texts in a counted pool and formulas in each sheet's
 * slots. It holds memory down by packing blocks of 4096 rows into a shared store. Access to a row
 * goes through UseBlockOf, which reads a stored block back and notes when it was used.
 * KeepWithinLimit later picks the blocks unused longest and has PutBlockAway pack and erase them.
 * Sheets share the workbook's pool and store by reference, so both must outlive the sheets.
 * Pointers to rows and cells hold just until their block moves out.
 */
#include "platform/ScopeExit.h"
#include "sheetserver/book/Workbook.h"

#include <algorithm>

#include "platform/Exception.h"
#include "platform/files/PackedBytes.h"
#include "sheetserver/book/SheetLog.h"

namespace sheetserver {

// ---- TStringPool ------------------------------------------------------------------------------

uint32_t TStringPool::Add(std::string_view text) {
  // A text already in the pool gains a reference and keeps its index, so equal plain texts share
  // one slot.
  if (auto it = FIndex.find(text); it != FIndex.end()) {
    ++FEntries[it->second].Refs;
    return it->second;
  }
  uint32_t index;
  if (!FFree.empty()) {
    index = FFree.back();
    FFree.pop_back();
    FEntries[index].Text.assign(text);
  } else {
    index = static_cast<uint32_t>(FEntries.size());
    FEntries.push_back(Entry{std::string(text), {}, 0});
  }
  FEntries[index].Refs = 1;
  // The key views the entry's own string, not the caller's, so it stays valid after the call. The
  // entry must therefore hold its text before this line.
  FIndex.emplace(FEntries[index].Text, index);
  return index;
}

// Makes a fresh entry even when the same text is already pooled, and leaves it out of the index,
// so that Add can't hand out a formatted text for a plain one.
uint32_t TStringPool::AddRich(std::string_view text, std::vector<TRichRun> runs) {
  if (runs.empty()) return Add(text);
  uint32_t index;
  if (!FFree.empty()) {
    index = FFree.back();
    // The text is copied before the slot leaves the free list; if the copy throws, the slot is
    // still listed as free.
    FEntries[index].Text.assign(text);
    FFree.pop_back();
  } else {
    index = static_cast<uint32_t>(FEntries.size());
    FEntries.push_back(Entry{std::string(text), {}, 0});
  }
  FEntries[index].Runs = std::move(runs);
  FEntries[index].Refs = 1;
  return index;
}

void TStringPool::Release(uint32_t index) noexcept {
  Entry& e = FEntries[index];
  if (--e.Refs > 0) return;
  // The index key views e.Text, so it has to go before the text is emptied below. A rich entry is
  // skipped because erasing by its text would drop a plain entry with the same characters.
  if (e.Runs.empty()) FIndex.erase(e.Text);
  // Swapping with an empty object gives the memory back, where clear() could keep the capacity in
  // the free slot.
  std::vector<TRichRun>().swap(e.Runs);
  std::string().swap(e.Text);
  try {
    FFree.push_back(index);
  } catch (...) {
    // Without room to remember the slot it stays unused; nothing refers to it.
  }
}

// ---- the store ---------------------------------------------------------------------------------

void TSheetStore::Put(TStorePlace& place, std::string_view bytes) {
  // Rewrites in place when the piece still fits; a refused overwrite falls through to appending.
  if (bytes.size() <= place.Room && FBuffer.Overwrite(place.Offset, bytes)) {
    place.Size = bytes.size();
    return;
  }
  // A piece of 1000 bytes gets room for 1500: the bytes, then 500 zeros. It can later grow to 1500
  // bytes without moving.
  const uint64_t room = bytes.size() + bytes.size() / 2;
  FBuffer.Append(bytes);
  FBuffer.Append(std::string(static_cast<size_t>(room - bytes.size()), '\0'));
  // The offset is counted back from the buffer's end, so nothing may be appended between the lines
  // above and this one. Being set last, the place still points at the old bytes if an append
  // throws.
  place = {FBuffer.Size() - room, bytes.size(), room};
}

std::string TSheetStore::Get(const TStorePlace& place) const {
  return FBuffer.Read(place.Offset, static_cast<size_t>(place.Size));
}

// ---- cells ------------------------------------------------------------------------------------

const char* CellErrorText(uint8_t code) noexcept {
  switch (code) {
    case errNull: return "#NULL!";
    case errDiv0: return "#DIV/0!";
    case errValue: return "#VALUE!";
    case errRef: return "#REF!";
    case errName: return "#NAME?";
    case errNum: return "#NUM!";
    default: return "#N/A";
  }
}

// Compares exactly, case included, against the text of each known code; `code` is left untouched
// when none matches.
bool CellErrorOfText(std::string_view text, uint8_t& code) noexcept {
  for (uint8_t c : kCellErrorCodes)
    if (text == CellErrorText(c)) {
      code = c;
      return true;
    }
  return false;
}

namespace {

// The first cell at or right of `col`, found by binary search; this relies on the cells being
// ordered by column, and gives the place where a new cell keeps that order.
auto CellLowerBound(std::vector<TCell>& cells, int32_t col) {
  return std::lower_bound(cells.begin(), cells.end(), col,
                          [](const TCell& c, int32_t v) { return c.Col < v; });
}

}  // namespace

// The pool and the store live on after the sheet, so it returns its text references and takes its
// blocks in memory off the store's count. Blocks already moved out did both when they left.
TSheet::~TSheet() {
  for (auto& [r, row] : FRows)
    for (TCell& c : row.Cells) ReleaseValue(c);
  for (const TRowBlock& b : FBlocks)
    if (!b.Stored) FStore.Resident -= b.Items;
}

// ---- blocks of rows out of memory ---------------------------------------------------------------

// Cells and rows count alike against the store's limit; a block's count includes what is out of
// memory, so a block read back adds its whole count.
void TSheet::CountItem(int32_t row) {
  // Row 5000 lies in block 1 (5000 >> 12), which spans rows 4096 to 8191.
  const auto b = static_cast<size_t>(row >> kBlockShift);
  if (b >= FBlocks.size()) FBlocks.resize(b + 1);
  ++FBlocks[b].Items;
  ++FStore.Resident;
}

void TSheet::UseBlockOf(int32_t row, bool change) const {
  const auto b = static_cast<size_t>(row >> kBlockShift);
  // Past the last known block there are no rows, so a read has nothing to load or note; a change
  // makes the block's record first.
  if (b >= FBlocks.size()) {
    if (change) FBlocks.resize(b + 1);
    else return;
  }
  TRowBlock& block = FBlocks[b];
  if (block.Stored) LoadBlock(b);
  block.Used = ++FStore.Tick;
  // Has to follow LoadBlock, which resets Changed to false.
  if (change) block.Changed = true;
}

// Unpacks a block in exactly the order PutBlockAway packs it, so a field added or moved in one
// must change in the other too. Cell count, used range and Items are left alone, since they kept
// counting the rows while these were out.
void TSheet::LoadBlock(size_t b) const {
  TRowBlock& block = FBlocks[b];
  const std::string bytes = FStore.Get(block.Place);
  TSheet& self = const_cast<TSheet&>(*this);  // reading back changes no content
  platform::TPackReader in(bytes);
  // None of the block's rows are in memory, so this is the first row after the block, or the end.
  // The packed rows ascend, and each goes in just before it without a search.
  auto hint = FRows.lower_bound(static_cast<int32_t>(b << kBlockShift));
  try {
    for (auto rows = in.Get<uint32_t>(); rows > 0; --rows) {
      const auto r = in.Get<int32_t>();
      auto at = self.FRows.emplace_hint(hint, r, TRowRecord{});
      TRowRecord& row = at->second;
      row.Height = in.Get<int32_t>();
      row.Format = in.Get<uint32_t>();
      const auto flags = in.Get<uint8_t>();
      // The bits mirror the packing: a flags byte of 5 means HasRecord and HasFormat without
      // CustomHeight.
      row.HasRecord = flags & 1;
      row.CustomHeight = flags & 2;
      row.HasFormat = flags & 4;
      const auto cells = in.Get<uint32_t>();
      row.Cells.reserve(cells);
      for (uint32_t k = 0; k < cells; ++k) {
        // The cell is in its row before it gets a value, so the cleanup below finds and releases
        // whatever text or formula slot it has taken.
        TCell& cell = row.Cells.emplace_back();
        cell.Col = in.Get<int32_t>();
        cell.Format = in.Get<uint32_t>();
        const auto kind = static_cast<TCellKind>(in.Get<uint8_t>());
        switch (kind) {
          case TCellKind::Number: self.SetNumber(cell, in.Get<double>()); break;
          case TCellKind::Boolean: self.SetBoolean(cell, in.Get<uint8_t>() != 0); break;
          case TCellKind::Error: self.SetError(cell, in.Get<uint8_t>()); break;
          case TCellKind::Text: {
            const std::string_view text = in.Text();
            std::vector<TRichRun> runs(in.Get<uint32_t>());
            for (TRichRun& run : runs) {
              run.Start = in.Get<uint32_t>();
              run.Font = in.Get<uint32_t>();
            }
            // With no runs this ends in TStringPool::Add, so a plain text is shared again after
            // coming back.
            self.SetRichText(cell, text, std::move(runs));
            break;
          }
          case TCellKind::Formula: {
            const std::string_view formula = in.Text();
            TFormulaResult result;
            result.Kind = static_cast<TCellKind>(in.Get<uint8_t>());
            result.Boolean = in.Get<uint8_t>() != 0;
            result.Error = in.Get<uint8_t>();
            result.Number = in.Get<double>();
            result.Text = in.Text();
            // The formula takes whatever slot is free now, so its index may differ from the one it
            // had before it moved out.
            self.SetFormula(cell, formula, std::move(result));
            break;
          }
          case TCellKind::Blank: break;
        }
      }
      hint = std::next(at);
    }
  } catch (...) {
    // What came back of a damaged piece goes again; the block stays out of memory.
    self.FLastRow = self.FRows.end();
    const int32_t first = static_cast<int32_t>(b << kBlockShift);
    for (auto it = self.FRows.lower_bound(first); it != self.FRows.end() && it->first < first + (1 << kBlockShift);) {
      for (TCell& c : it->second.Cells) self.ReleaseValue(c);
      it = self.FRows.erase(it);
    }
    // Stored and Resident have not been touched yet, so after the rethrow the block still counts
    // as out of memory.
    throw;
  }
  block.Stored = false;
  // What was just read equals what the place holds, so the block can go out again without being
  // written.
  block.Changed = false;
  FStore.Resident += block.Items;
}

// Packs the block if needed, then releases and erases its rows. With `writeChanged` false it
// writes nothing and returns false for a block whose place is missing or outdated; true means the
// rows are out, also when they already were.
bool TSheet::PutBlockAway(size_t b, bool writeChanged) const {
  TRowBlock& block = FBlocks[b];
  if (block.Stored) return true;
  if (block.HasPlace && !block.Changed) {
    // unchanged since it came back: the place still holds it
  } else if (!writeChanged) {
    return false;
  }
  TSheet& self = const_cast<TSheet&>(*this);
  const int32_t first = static_cast<int32_t>(b << kBlockShift), end = first + (1 << kBlockShift);
  const auto from = self.FRows.lower_bound(first), to = self.FRows.lower_bound(end);
  // Writing comes before any erasing, so if packing or storing throws, the rows are still in
  // memory.
  if (!block.HasPlace || block.Changed) {
    platform::TPackWriter out;
    out.Put(static_cast<uint32_t>(std::distance(from, to)));
    for (auto it = from; it != to; ++it) {
      const TRowRecord& row = it->second;
      out.Put(it->first);
      out.Put(row.Height);
      out.Put(row.Format);
      out.Put(static_cast<uint8_t>((row.HasRecord ? 1 : 0) | (row.CustomHeight ? 2 : 0) | (row.HasFormat ? 4 : 0)));
      out.Put(static_cast<uint32_t>(row.Cells.size()));
      for (const TCell& cell : row.Cells) {
        out.Put(cell.Col);
        out.Put(cell.Format);
        out.Put(static_cast<uint8_t>(cell.Kind));
        switch (cell.Kind) {
          case TCellKind::Number: out.Put(cell.Number); break;
          case TCellKind::Boolean: out.Put(static_cast<uint8_t>(cell.Boolean ? 1 : 0)); break;
          case TCellKind::Error: out.Put(cell.Error); break;
          case TCellKind::Text: {
            // The text itself is packed, not its pool index, because the reference is given up
            // below and the slot may then be reused.
            out.Text(TextOf(cell));
            const std::vector<TRichRun>& runs = RunsOf(cell);
            out.Put(static_cast<uint32_t>(runs.size()));
            for (const TRichRun& run : runs) {
              out.Put(run.Start);
              out.Put(run.Font);
            }
            break;
          }
          case TCellKind::Formula: {
            const TFormulaCell& f = FFormulas[cell.Formula];
            out.Text(f.Text);
            out.Put(static_cast<uint8_t>(f.Result.Kind));
            out.Put(static_cast<uint8_t>(f.Result.Boolean ? 1 : 0));
            out.Put(f.Result.Error);
            out.Put(f.Result.Number);
            out.Text(f.Result.Text);
            break;
          }
          case TCellKind::Blank: break;
        }
      }
    }
    FStore.Put(block.Place, out.Bytes);
    block.HasPlace = true;
    block.Changed = false;
  }
  // The remembered row may be one of those erased below. FindRow, TakeRow and FindOrInsert use
  // FLastRow without checking its block, so it must not outlive the rows.
  self.FLastRow = self.FRows.end();
  for (auto it = from; it != to; ++it)
    for (TCell& c : it->second.Cells) self.ReleaseValue(c);
  self.FRows.erase(from, to);
  block.Stored = true;
  // Items keeps its value, so LoadBlock can add the same number back.
  FStore.Resident -= block.Items;
  return true;
}

void TSheet::StoreBlock(size_t block) {
  if (block < FBlocks.size()) PutBlockAway(block, true);
}

// Blocks without items are left out, since moving them would free nothing.
void TSheet::ResidentBlocks(size_t sheet, std::vector<TBlockUse>& out) const {
  for (size_t b = 0; b < FBlocks.size(); ++b)
    if (!FBlocks[b].Stored && FBlocks[b].Items > 0) out.push_back({FBlocks[b].Used, sheet, b});
}

void TSheet::LoadAreas() const {
  const std::string bytes = FStore.Get(FAreasPlace);
  platform::TPackReader in(bytes);
  // Both lists are built apart and taken over once everything has been read; a failure midway
  // leaves the areas marked as stored.
  std::vector<TCellArea> merges(in.Get<uint32_t>());
  for (TCellArea& a : merges) {
    a.Row1 = in.Get<int32_t>();
    a.Col1 = in.Get<int32_t>();
    a.Row2 = in.Get<int32_t>();
    a.Col2 = in.Get<int32_t>();
  }
  std::vector<TPageBreak> breaks(in.Get<uint32_t>());
  for (TPageBreak& p : breaks) {
    p.Row = in.Get<int32_t>();
    p.Col1 = in.Get<int32_t>();
    p.Col2 = in.Get<int32_t>();
  }
  TSheet& self = const_cast<TSheet&>(*this);
  self.FMerges = std::move(merges);
  self.FRowBreaks = std::move(breaks);
  FAreasStored = false;
  FAreasChanged = false;
}

// Follows PutBlockAway's rules for the two lists together: they share one place and one changed
// flag, so a change to either writes both.
bool TSheet::PutAreasAway(bool writeChanged) const {
  if (FAreasStored) return true;
  if (FAreasHavePlace && !FAreasChanged) {
    // unchanged since they came back
  } else if (!writeChanged) {
    return false;
  } else {
    platform::TPackWriter out;
    out.Put(static_cast<uint32_t>(FMerges.size()));
    for (const TCellArea& a : FMerges)
      for (int32_t v : {a.Row1, a.Col1, a.Row2, a.Col2}) out.Put(v);
    out.Put(static_cast<uint32_t>(FRowBreaks.size()));
    for (const TPageBreak& p : FRowBreaks)
      for (int32_t v : {p.Row, p.Col1, p.Col2}) out.Put(v);
    FStore.Put(FAreasPlace, out.Bytes);
    FAreasHavePlace = true;
    FAreasChanged = false;
  }
  TSheet& self = const_cast<TSheet&>(*this);
  // The swap frees the lists' memory instead of just emptying them.
  std::vector<TCellArea>().swap(self.FMerges);
  std::vector<TPageBreak>().swap(self.FRowBreaks);
  FAreasStored = true;
  return true;
}

void TSheet::StoreAreas() {
  // A sheet without areas or a place writes nothing. Once it has a place, emptied lists go out
  // too, so that the old areas there don't come back.
  if (!FMerges.empty() || !FRowBreaks.empty() || FAreasHavePlace) PutAreasAway(true);
}

// Picks just the pieces whose place is up to date and passes false, so nothing is packed or
// written on this path.
void TSheet::Unload() const noexcept {
  for (size_t b = 0; b < FBlocks.size(); ++b)
    if (FBlocks[b].HasPlace && !FBlocks[b].Changed) PutBlockAway(b, false);
  if (FAreasHavePlace && !FAreasChanged) PutAreasAway(false);
}

const std::vector<TCellArea>& TSheet::Merges() const {
  if (FAreasStored) LoadAreas();
  return FMerges;
}

// Handing out a changeable reference counts as a change, whether or not the caller makes one; a
// caller that just reads should go through a const sheet to spare a later write.
std::vector<TCellArea>& TSheet::Merges() {
  if (FAreasStored) LoadAreas();
  // Set after LoadAreas, which clears the flag.
  FAreasChanged = true;
  return FMerges;
}

const std::vector<TPageBreak>& TSheet::RowBreaks() const {
  if (FAreasStored) LoadAreas();
  return FRowBreaks;
}

std::vector<TPageBreak>& TSheet::RowBreaks() {
  if (FAreasStored) LoadAreas();
  FAreasChanged = true;
  return FRowBreaks;
}

const std::map<int32_t, TRowRecord>& TSheet::Rows() const {
  for (size_t b = 0; b < FBlocks.size(); ++b)
    if (FBlocks[b].Stored) LoadBlock(b);
  return FRows;
}

// Starts one block early because Next steps forward before it looks. From row 5000, FBlock begins
// at 0, the first step makes it 1, and FFrom keeps rows 4096 to 4999 from being returned. A
// negative start counts as row 0.
TSheet::TRowCursor::TRowCursor(const TSheet& sheet, int32_t fromRow)
    : FSheet(sheet), FBlock(static_cast<size_t>(std::max(fromRow, 0) >> kBlockShift)),
      FAt(sheet.FRows.end()), FEnd(sheet.FRows.end()), FFrom(std::max(fromRow, 0)) {
  FBlock = FBlock == 0 ? SIZE_MAX : FBlock - 1;  // Next starts with the block of fromRow
}

// The first call puts away the block before the current one and moves the current one into its
// place; the second puts that one away.
TSheet::TRowCursor::~TRowCursor() {
  Leave();
  Leave();
}

// The block the cursor leaves stays until it leaves the next one: a caller may still hold rows
// of it when it asks for the row that begins the next block.
void TSheet::TRowCursor::Leave() noexcept {
  // Blocks that were in memory before the walk stay there, as the cursor gives back just what it
  // read. A block changed meanwhile stays too, because nothing is written here.
  if (FPreviousReadBack) FSheet.PutBlockAway(FPrevious, false);
  FPrevious = FBlock;
  FPreviousReadBack = FReadBack;
  FReadBack = false;
}

const TRowRecord* TSheet::TRowCursor::Next(int32_t& row) {
  while (FAt == FEnd) {
    Leave();
    ++FBlock;  // from SIZE_MAX to 0 at the start
    if (FBlock >= FSheet.FBlocks.size()) {
      // Equal iterators send a further call back into the loop, where it ends here again with no
      // row.
      FAt = FEnd = FSheet.FRows.end();
      return nullptr;
    }
    const TRowBlock& block = FSheet.FBlocks[FBlock];
    if (block.Items == 0) continue;
    if (block.Stored) {
      FSheet.LoadBlock(FBlock);
      FReadBack = true;
    }
    const int32_t first = std::max(static_cast<int32_t>(FBlock << kBlockShift), FFrom);
    // The range is looked up after the load, so it takes in the rows just read back.
    FAt = FSheet.FRows.lower_bound(first);
    FEnd = FSheet.FRows.lower_bound(static_cast<int32_t>((FBlock + 1) << kBlockShift));
  }
  row = FAt->first;
  return &(FAt++)->second;
}

// ---- rows and cells -----------------------------------------------------------------------------

const TRowRecord* TSheet::FindRow(int32_t row) const {
  // A hit needs no block check: PutBlockAway resets FLastRow whenever it erases rows, so a
  // remembered row is in memory.
  if (FLastRow != FRows.end() && FLastRow->first == row) return &FLastRow->second;
  // Must precede the lookup, or a row in a stored block would seem not to exist.
  UseBlockOf(row, false);
  auto it = const_cast<std::map<int32_t, TRowRecord>&>(FRows).find(row);
  if (it == FRows.end()) return nullptr;
  FLastRow = it;
  return &it->second;
}

// Marks the block changed on both paths, since the caller gets a record it can alter. HasRecord
// tells rows taken here from those that exist because FindOrInsert put a cell in them.
TRowRecord& TSheet::TakeRow(int32_t row) {
  if (FLastRow != FRows.end() && FLastRow->first == row) {
    FBlocks[static_cast<size_t>(row >> kBlockShift)].Changed = true;
    FLastRow->second.HasRecord = true;
    return FLastRow->second;
  }
  UseBlockOf(row, true);
  // The hinted try_emplace returns just an iterator, so the map's size tells whether the row is
  // new and has to be counted.
  const size_t before = FRows.size();
  FLastRow = FRows.try_emplace(FRows.end(), row);
  if (FRows.size() != before) {
    CountItem(row);
    FLastRowKey = std::max(FLastRowKey, row);
  }
  FLastRow->second.HasRecord = true;
  return FLastRow->second;
}

// The pointer leads into the row's cell vector, so adding a cell to that row or moving its block
// out ends its validity.
const TCell* TSheet::FindCell(int32_t row, int32_t col) const {
  const TRowRecord* r = FindRow(row);
  if (!r) return nullptr;
  auto it = std::lower_bound(r->Cells.begin(), r->Cells.end(), col,
                             [](const TCell& c, int32_t v) { return c.Col < v; });
  return (it != r->Cells.end() && it->Col == col) ? &*it : nullptr;
}

TCell* TSheet::FindCell(int32_t row, int32_t col) {
  return const_cast<TCell*>(static_cast<const TSheet*>(this)->FindCell(row, col));
}

TCell& TSheet::TakeCell(int32_t row, int32_t col) { return FindOrInsert(row, col, true); }

TCell& TSheet::NewCell(int32_t row, int32_t col) { return FindOrInsert(row, col, false); }

// Finds the row as TakeRow does but leaves HasRecord alone, then finds the cell or inserts it in
// column order. `asText` matters just for a missing cell; an existing one comes back as it is. The
// reference holds until the row gains another cell or its block moves out.
TCell& TSheet::FindOrInsert(int32_t row, int32_t col, bool asText) {
  TRowRecord* r;
  if (FLastRow != FRows.end() && FLastRow->first == row) {
    FBlocks[static_cast<size_t>(row >> kBlockShift)].Changed = true;
    r = &FLastRow->second;
  } else {
    UseBlockOf(row, true);
    // Rows arrive mostly in ascending order: the end is the usual place.
    const size_t before = FRows.size();
    FLastRow = FRows.try_emplace(FRows.end(), row);
    if (FRows.size() != before) {
      CountItem(row);
      FLastRowKey = std::max(FLastRowKey, row);
    }
    r = &FLastRow->second;
  }
  auto& cells = r->Cells;
  // A column right of the last cell skips the search, which makes filling a row from left to right
  // cheap.
  auto it = (!cells.empty() && cells.back().Col < col) ? cells.end() : CellLowerBound(cells, col);
  if (it != cells.end() && it->Col == col) return *it;

  TCell cell;
  cell.Col = col;
  if (asText) {
    // The row's format wins: with row format 7 and column format 3 the new cell gets 7. With
    // neither, format 0 stays.
    if (r->HasFormat) {
      cell.Format = r->Format;
    } else if (const TColRecord* c = FindCol(col); c && c->HasFormat) {
      cell.Format = c->Format;
    }
    cell.Kind = TCellKind::Text;
    cell.Text = FStrings.Add("");
  }
  {
    // The cell has taken a pool reference but is not in the row yet; if the insertion throws, no
    // cell is left to release it.
    auto release = platform::ScopeFail([&] {
      if (asText) FStrings.Release(cell.Text);
    });
    it = cells.insert(it, cell);
  }
  CountItem(row);
  // The first cell sets all four bounds, as the initial 0 and -1 are no real positions. Later
  // cells just widen them.
  if (FCellCount++ == 0) {
    FMinRow = FMaxRow = row;
    FMinCol = FMaxCol = col;
  } else {
    FMinRow = std::min(FMinRow, row);
    FMaxRow = std::max(FMaxRow, row);
    FMinCol = std::min(FMinCol, col);
    FMaxCol = std::max(FMaxCol, col);
  }
  // The list by column lacks the new position, so CellsByColumn builds it anew when next asked.
  FByColumnValid = false;
  return *it;
}

const TColRecord* TSheet::FindCol(int32_t col) const {
  auto it = FCols.find(col);
  return it == FCols.end() ? nullptr : &it->second;
}

TColRecord& TSheet::TakeCol(int32_t col) { return FCols.try_emplace(col).first->second; }

// Gives back what the cell holds outside itself and leaves it blank, keeping column and format.
// The setters must call this before they write the union, because Kind decides whether its bits
// are read as a pool or formula index.
void TSheet::ReleaseValue(TCell& cell) noexcept {
  if (cell.Kind == TCellKind::Text) {
    FStrings.Release(cell.Text);
  } else if (cell.Kind == TCellKind::Formula) {
    // The slot is emptied but stays in the vector, since the other formula cells refer to theirs
    // by position.
    FFormulas[cell.Formula].Text.clear();
    FFormulas[cell.Formula].Result = TFormulaResult{};
    try {
      FFreeFormulas.push_back(cell.Formula);
    } catch (...) {
    }
  }
  cell.Kind = TCellKind::Blank;
  cell.Number = 0;
}

void TSheet::SetText(TCell& cell, std::string_view text) {
  // The new reference is taken before the old is released. A cell given the text it already holds
  // goes from one reference to two and back, instead of dropping the entry `text` may view; if Add
  // throws, the cell is unchanged.
  uint32_t index = FStrings.Add(text);
  ReleaseValue(cell);
  cell.Kind = TCellKind::Text;
  cell.Text = index;
}

void TSheet::SetNumber(TCell& cell, double value) {
  ReleaseValue(cell);
  cell.Kind = TCellKind::Number;
  cell.Number = value;
}

void TSheet::SetBoolean(TCell& cell, bool value) {
  ReleaseValue(cell);
  cell.Kind = TCellKind::Boolean;
  cell.Boolean = value;
}

void TSheet::SetError(TCell& cell, uint8_t code) {
  ReleaseValue(cell);
  cell.Kind = TCellKind::Error;
  cell.Error = code;
}

// Fills a free or new slot before releasing the cell's old one, so `text` may view the formula
// being replaced. A new slot can move the vector, so references from FormulaOf or FormulaResultOf
// must not be kept across this call.
void TSheet::SetFormula(TCell& cell, std::string_view text, TFormulaResult result) {
  uint32_t index;
  if (!FFreeFormulas.empty()) {
    index = FFreeFormulas.back();
    FFormulas[index].Text.assign(text);
    FFormulas[index].Result = std::move(result);
    // Taken off the list after the copy, so a throwing copy leaves the slot free.
    FFreeFormulas.pop_back();
  } else {
    FFormulas.push_back(TFormulaCell{std::string(text), std::move(result)});
    index = static_cast<uint32_t>(FFormulas.size() - 1);
  }
  ReleaseValue(cell);
  cell.Kind = TCellKind::Formula;
  cell.Formula = index;
}

// The cell itself stays in its row, so it still counts in CellCount and the used range.
void TSheet::SetBlank(TCell& cell) { ReleaseValue(cell); }

void TSheet::SetRichText(TCell& cell, std::string_view text, std::vector<TRichRun> runs) {
  uint32_t index = FStrings.AddRich(text, std::move(runs));
  ReleaseValue(cell);
  cell.Kind = TCellKind::Text;
  cell.Text = index;
}

void TSheet::SetTextEntry(TCell& cell, uint32_t index) {
  // Comes first because the cell may already hold this entry as its sole user; releasing first
  // would empty it.
  FStrings.AddRef(index);
  ReleaseValue(cell);
  cell.Kind = TCellKind::Text;
  cell.Text = index;
}

bool TSheet::UsedRange(int32_t& row1, int32_t& col1, int32_t& row2, int32_t& col2) const noexcept {
  // Without cells the four results are left as the caller had them.
  if (FCellCount == 0) return false;
  row1 = FMinRow;
  col1 = FMinCol;
  row2 = FMaxRow;
  col2 = FMaxCol;
  return true;
}

// Collects (column, row) pairs and sorts them, so (0, 5) comes before (1, 2).
const std::vector<std::pair<int32_t, int32_t>>& TSheet::CellsByColumn() const {
  if (!FByColumnValid) {
    FByColumn.clear();
    FByColumn.reserve(FCellCount);
    // Walking with a cursor lets blocks read back for this go out again on the way, instead of
    // filling memory with the whole sheet.
    TRowCursor rows(*this);
    int32_t r;
    while (const TRowRecord* row = rows.Next(r))
      for (const TCell& c : row->Cells) FByColumn.emplace_back(c.Col, r);
    std::sort(FByColumn.begin(), FByColumn.end());
    // Set last, so a failure while reading or sorting leaves the list to be built again.
    FByColumnValid = true;
  }
  return FByColumn;
}

// ---- TWorkbook --------------------------------------------------------------------------------

TXlsFont DefaultWorkbookFont() {
  TXlsFont font;
  font.Name = "宋体";
  // In twips, 20 to the point: 240 is 12 points.
  font.Height = 240;
  return font;
}

TWorkbook::TWorkbook() { Clear(); }

void TWorkbook::Clear() {
  ClearForRead(DefaultWorkbookFont());
  AddSheet("Sheet1");
}

void TWorkbook::ClearForRead(const TXlsFont& defaultFont) {
  // Sheets go first: their destructors still release texts into the old pool and lower the old
  // store's count.
  FSheets.clear();
  Names.clear();
  Pictures.clear();
  Info = {};
  FStyles = std::make_unique<TStyleTable>(defaultFont);
  FStrings = std::make_unique<TStringPool>();
  FStore = std::make_unique<TSheetStore>(ResidentLimit(), ScratchMemory());
  CodePage = 936;
}

void TWorkbook::SetMemoryLimit(size_t bytes) {
  FMemoryLimit = bytes;
  // With the default 64 MiB the store gets 524288 cells and rows (a 128th) and 4 MiB of scratch
  // memory (a 16th).
  FStore->SetLimits(ResidentLimit(), ScratchMemory());
}

// Each workbook keeps its memory limit, so each gives it to the store it gets.
void TWorkbook::Swap(TWorkbook& other) noexcept {
  // Pool and store are swapped as pointers, so the objects stay where they are and each sheet's
  // references still lead to its own after FSheets is swapped.
  FStrings.swap(other.FStrings);
  FStore.swap(other.FStore);
  FStore->SetLimits(ResidentLimit(), ScratchMemory());
  other.FStore->SetLimits(other.ResidentLimit(), other.ScratchMemory());
  FStyles.swap(other.FStyles);
  FSheets.swap(other.FSheets);
  Names.swap(other.Names);
  Pictures.swap(other.Pictures);
  std::swap(Info, other.Info);
  FileName.swap(other.FileName);
  std::swap(Xlsx, other.Xlsx);
  std::swap(CodePage, other.CodePage);
}

TSheet& TWorkbook::AddSheet(std::string name) {
  // Each sheet is allocated on its own, so references to sheets survive the growth of the list.
  FSheets.push_back(std::make_unique<TSheet>(*FStrings, *FStore, std::move(name)));
  return *FSheets.back();
}

// The least recently used blocks go first, down to three quarters of the limit, so that the
// next blocks move out only after as many cells again; a sheet left with no rows in memory
// takes its merged areas and page breaks out with it. When the blocks just used keep memory
// above the limit, the next look comes only after a quarter of the limit more, so a member
// does not pay for a look that moves nothing.
void TWorkbook::KeepWithinLimit(size_t current) noexcept {
  TSheetStore& store = *FStore;
  // Blocks with a later tick than this were used since the previous call. Kept moves on before the
  // early return below, so calls under the limit also mark where recent use begins.
  const uint64_t recent = store.Kept;
  store.Kept = store.Tick;
  if (store.Resident <= store.Threshold || store.Refused) return;
  // With a limit of 524288 the blocks are brought down to 393216.
  const size_t target = store.Limit / 4 * 3;
  try {
    std::vector<TBlockUse> blocks;
    for (size_t i = 0; i < FSheets.size(); ++i) FSheets[i]->ResidentBlocks(i, blocks);
    std::sort(blocks.begin(), blocks.end(), [](const TBlockUse& a, const TBlockUse& b) { return a.Used < b.Used; });
    for (const TBlockUse& b : blocks) {
      // The list ascends by last use, so the first block used since the previous call ends the
      // loop: those after it are at least as recent.
      if (store.Resident <= target || b.Used > recent) break;
      FSheets[b.Sheet]->StoreBlock(b.Block);
    }
    for (size_t i = 0; i < FSheets.size(); ++i)
      if (i != current && !FSheets[i]->HasResidentRows()) FSheets[i]->StoreAreas();
    // With a limit of 524288, stopping at 393216 gives 524288 again, while being stuck at 600000
    // puts the next look at 731072.
    store.Threshold = std::max(store.Limit, store.Resident + store.Limit / 4);
    if (const int error = store.FileFailure()) {
      // Ends moving out for this store, as the check at the top returns from now on; that also
      // keeps the warning from being repeated.
      store.Refused = true;
      LogWarning("Store", "The scratch file cannot take the workbook's cells (" + SystemReason(error) +
                              "): they stay in memory");
    }
  } catch (const std::exception&) {
    store.Refused = true;  // no memory left even to move cells out: they stay where they are
  }
}

}  // namespace sheetserver
