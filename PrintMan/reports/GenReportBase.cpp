// The report's cells and structure: construction, rows and columns, stored sizes, the merge
// bookkeeping of inserted and deleted rows and columns, and the stream and XML forms.
#include "PrintMan/reports/GenReportBase.h"

#include <algorithm>
#include <utility>

#include "PrintMan/reports/GenReportViewSlot.h"
#include "base/core/records/XmlValues.h"
#include "base/core/streams/Streams.h"
#include "doc/model/Doc.h"
#include "platform/process/Bindings.h"


namespace {

constexpr const char* kWrongFileType = "错误的文件类型";
// Columns a file may claim; more would only make loops over empty columns.
constexpr int32_t kMaxColCount = 16384;
// The width of the fixed column of the view.
constexpr int kFixedColWidth = 30;

// The array length for `count` entries: the smallest multiple of 16 above it.
size_t SizeArrayLength(int count) { return static_cast<size_t>((std::max(count, 0) + 16) / 16 * 16); }

}  // namespace

// -- Construction ---------------------------------------------------------------------------------

TGenReportBase::TGenReportBase(TDoc* doc) : TGridTable(doc), FRange(this) {
  SetMinVersion(kVersionWithPacketRows);
  SetRowCount(20);
  SetColCount(10);
  Filter = "通用自定义报表数据文件[*.GPT]|*.GPT";
  DefaultExt = ".GPT";
  Head.FileID = "GPTB";
  Head.Version = 101;
  Head.Name = "基本报表";
  TableName = "GPTB";
  SetTableType(kTableType);
  SetTableTypeSub(kTableTypeSub);
  FCurRow = FCurCol = 0;
  FGridOn = true;
  RenumberCells();
  SetAutoSplitCell(true);
  SetEnabledRangeEdit(true);
}

// The rows go while the report is whole, so their cells still find it.
TGenReportBase::~TGenReportBase() { CellList.clear(); }

TObject* TGenReportBase::CreateInstance(TObject* owner) { return new TGenReportBase(ObjectAs<TDoc>(owner)); }

const TClassInfo& TGenReportBase::GetCellRowClass() const { return printman::TCellRow::StaticClass(); }

std::unique_ptr<printman::TCellRow> TGenReportBase::CreateCellRow() {
  return GetCellRowClass().CreateAs<printman::TCellRow>(nullptr);
}

std::unique_ptr<printman::TCellRow> TGenReportBase::NewRow() {
  std::unique_ptr<printman::TCellRow> row = FRowMaker->CreateCellRow();
  row->SetOwnerTbl(this);
  row->SetColCount(FColCount);
  return row;
}

// -- Cells and counts -----------------------------------------------------------------------------

printman::TCell* TGenReportBase::GetCell(int Col, int Row) const noexcept {
  const printman::TCellRow* row = GetRow(Row);
  return row ? row->GetCell(Col) : nullptr;
}

printman::TCellRow* TGenReportBase::GetRow(int n) const noexcept {
  return n >= 1 && static_cast<size_t>(n) <= CellList.size() ? CellList[static_cast<size_t>(n) - 1].get() : nullptr;
}

// Deleting from the end needs none of the merge bookkeeping of DeleteRowAt: nothing lies
// below the last rows, and the clipping below cuts back what reached into them.
void TGenReportBase::SetRowCount(int n) {
  n = std::max(n, 0);
  const int removed = FRowCount > n ? FRowCount - n : 0;
  if (removed > 0) {
    CheckStructureUnlocked();
    CellList.resize(static_cast<size_t>(n));
    InvalidateFormulaIndex();
    FRowCount = n;
    if (FShowGrid) FShowGrid->SetRowCount(std::max(FShowGrid->RowCount() - removed, FShowGrid->FixedRows() + 1));
    FitSizeArrays();
  }
  while (FRowCount < n) {
    AppendRow();
    StoreRowSize(FRowCount, kDefaultRowHeight);
  }
  RenumberCells();
  ClipMerges();
}

void TGenReportBase::SetColCount(int n) {
  n = std::max(n, 0);
  if (n != FColCount) {
    if (n < FColCount) CheckStructureUnlocked();
    const int old = FColCount;
    for (auto& row : CellList) row->SetColCount(n);
    FColCount = n;
    FitSizeArrays();
    for (int c = old + 1; c <= n; ++c) StoreColSize(c, kDefaultColWidth);
  }
  RebuildColumnDefs();
  RenumberCells();
  ClipMerges();
}

void TGenReportBase::RebuildColumnDefs() {
  FFields.Clear();
  AddField(0, "", "", tdaMid);
  for (int c = 1; c <= FColCount; ++c) AddField(0, printman::ColumnLetters(c), "", tdaLeft);
}

void TGenReportBase::FitSizeArrays() {
  FRowSize.resize(SizeArrayLength(FRowCount));
  FColSize.resize(SizeArrayLength(FColCount));
}

int TGenReportBase::StoredRowSize(int n) const noexcept {
  return n >= 1 && n <= FRowCount && static_cast<size_t>(n) <= FRowSize.size() ? FRowSize[size_t(n) - 1] : 0;
}

int TGenReportBase::StoredColSize(int n) const noexcept {
  return n >= 1 && n <= FColCount && static_cast<size_t>(n) <= FColSize.size() ? FColSize[size_t(n) - 1] : 0;
}

// A file may carry arrays shorter than its counts; storing grows them to the rule's length.
void TGenReportBase::StoreRowSize(int n, int h) {
  if (n < 1 || n > FRowCount) throw Exception("行超界:" + std::to_string(n));
  if (static_cast<size_t>(n) > FRowSize.size()) FRowSize.resize(SizeArrayLength(FRowCount));
  FRowSize[size_t(n) - 1] = h;
}

void TGenReportBase::StoreColSize(int n, int w) {
  if (n < 1 || n > FColCount) throw Exception("列超界:" + std::to_string(n));
  if (static_cast<size_t>(n) > FColSize.size()) FColSize.resize(SizeArrayLength(FColCount));
  FColSize[size_t(n) - 1] = w;
}

void TGenReportBase::SetRowSize(int n, int h) {
  if (n < 1 || n > FRowCount) throw Exception("行超界: " + std::to_string(n));
  FitSizeArrays();
  StoreRowSize(n, h);
  if (!FInSizing && FShowGrid && n < FShowGrid->RowCount()) FShowGrid->SetRowHeights(n, h == 0 ? kDefaultRowHeight : h);
}

void TGenReportBase::SetColSize(int n, int w) {
  if (n < 1 || n > FColCount) throw Exception("列超界: " + std::to_string(n));
  FitSizeArrays();
  StoreColSize(n, w);
  if (!FInSizing && FShowGrid && n < FShowGrid->ColCount()) FShowGrid->SetColWidths(n, w);
}

int TGenReportBase::RowHeight(int n) const {
  if (n < 1 || n > FRowCount) return 0;
  if (FShowGrid && n < FShowGrid->RowCount()) return FShowGrid->RowHeights(n);
  return StoredRowSize(n);
}

int TGenReportBase::ColWidth(int n) const {
  if (n < 1 || n > FColCount) return 0;
  if (FShowGrid && n < FShowGrid->ColCount()) return FShowGrid->ColWidths(n);
  return StoredColSize(n);
}

void TGenReportBase::SaveRowColSize() {
  if (!FShowGrid) return;
  FitSizeArrays();
  for (int c = 1; c <= FColCount && c < FShowGrid->ColCount(); ++c) StoreColSize(c, FShowGrid->ColWidths(c));
  for (int r = 1; r <= FRowCount && r < FShowGrid->RowCount(); ++r) StoreRowSize(r, FShowGrid->RowHeights(r));
}

TColor TGenReportBase::GetCellFontColor(int Row, int Col) const noexcept {
  const printman::TCell* cell = GetCell(Col, Row);
  return cell ? cell->Font().Color : 0;
}

TColor TGenReportBase::GetCellBrushColor(int Row, int Col) const noexcept {
  const printman::TCell* cell = GetCell(Col, Row);
  return cell ? cell->Color() : 0xFFFFFF;
}

TFont* TGenReportBase::GetCellFont(int row, int col) {
  printman::TCell* cell = GetCell(col, row);
  return cell ? &cell->Font() : nullptr;
}

TDataPacket* TGenReportBase::GetAmendRec(int row, int col, int& MemoCol) {
  MemoCol = col;
  if (row < 1 || row > FRowCount || col < 1 || col > FColCount) return nullptr;
  return GetRow(row);
}

// -- Rows -----------------------------------------------------------------------------------------

void TGenReportBase::AppendRow() {
  CellList.push_back(NewRow());
  FRowCount = static_cast<int32_t>(CellList.size());
  FitSizeArrays();
}

void TGenReportBase::InsertRowAt(int index) {
  if (index < 0 || index > FRowCount) throw Exception("行超界: " + std::to_string(index + 1));
  CellList.insert(CellList.begin() + index, NewRow());
  FRowCount = static_cast<int32_t>(CellList.size());
  if (FShowGrid && FShowGrid->RowCount() < FRowCount + 1) FShowGrid->SetRowCount(FRowCount + 1);
  ShiftMergesForInserted(true, index + 1);
  RenumberCells();
  // The stored heights move with their rows, as the view's do.
  FRowSize.insert(FRowSize.begin() + std::min<ptrdiff_t>(index, ptrdiff_t(FRowSize.size())), kDefaultRowHeight);
  FitSizeArrays();
}

void TGenReportBase::DeleteRowAt(int index) {
  if (index < 0 || index >= FRowCount) throw Exception("行超界: " + std::to_string(index + 1));
  CheckStructureUnlocked();
  ShiftMergesForDeletedRow(index + 1);
  CellList.erase(CellList.begin() + index);
  InvalidateFormulaIndex();
  FRowCount = static_cast<int32_t>(CellList.size());
  RenumberCells();
  if (FShowGrid) FShowGrid->SetRowCount(std::max(FShowGrid->RowCount() - 1, FShowGrid->FixedRows() + 1));
  if (static_cast<size_t>(index) < FRowSize.size()) FRowSize.erase(FRowSize.begin() + index);
  FitSizeArrays();
}

void TGenReportBase::RenumberCells() noexcept {
  for (size_t r = 0; r < CellList.size(); ++r) {
    printman::TCellRow& row = *CellList[r];
    for (int c = 1; c <= row.ColCount(); ++c) {
      printman::TCell* cell = row.GetCell(c);
      cell->Row = static_cast<int32_t>(r) + 1;
      cell->Col = c;
    }
  }
}

void TGenReportBase::ClipMerges() noexcept {
  for (size_t r = 0; r < CellList.size(); ++r) {
    printman::TCellRow& row = *CellList[r];
    for (int c = 1; c <= row.ColCount(); ++c) {
      TCellStyle& s = row.GetCell(c)->Style();
      if (s.ExtRows <= 0 && s.ExtCols <= 0) continue;
      const int rowNo = static_cast<int>(r) + 1;
      if (rowNo + s.ExtRows > FRowCount) s.ExtRows = FRowCount - rowNo;
      if (c + s.ExtCols > FColCount) s.ExtCols = FColCount - c;
    }
  }
}

// -- Merge bookkeeping of structural changes --------------------------------------------------------
// Every covered cell of a merged area points to the area's origin, in every row and column of
// the area, also after rows and columns come and go inside it.

// Line r of the rows (or of the columns) is new; the lines after it have moved already. The
// rows and columns are the same story with the axes swapped: `along` counts the lines of the
// change, `across` the other axis.
void TGenReportBase::ShiftMergesForInserted(bool rows, int r) {
  auto at = [&](int along, int across) { return rows ? GetCell(across, along) : GetCell(along, across); };
  int32_t TCellStyle::*const oft = rows ? &TCellStyle::OftTop : &TCellStyle::OftLeft;
  int32_t TCellStyle::*const oftAcross = rows ? &TCellStyle::OftLeft : &TCellStyle::OftTop;
  int32_t TCellStyle::*const ext = rows ? &TCellStyle::ExtRows : &TCellStyle::ExtCols;
  int32_t TCellStyle::*const extAcross = rows ? &TCellStyle::ExtCols : &TCellStyle::ExtRows;
  const int acrossCount = rows ? FColCount : FRowCount;
  for (int o = 1; o < r; ++o) {
    for (int b = 1; b <= acrossCount; ++b) {
      printman::TCell* origin = at(o, b);
      if (!origin || origin->Style().*ext < 1 || o + origin->Style().*ext < r) continue;
      const int last = o + ++(origin->Style().*ext);
      for (int bb = b; bb <= b + origin->Style().*extAcross; ++bb) {
        if (printman::TCell* added = at(r, bb)) {
          added->Style().*oft = o - r;
          added->Style().*oftAcross = b - bb;
        }
        for (int rr = r + 1; rr <= last; ++rr)
          if (printman::TCell* after = at(rr, bb)) --(after->Style().*oft);
      }
    }
  }
  if (FShowGrid) {
    IGridView& g = *FShowGrid;
    auto size = [&](int i) { return rows ? g.RowHeights(i) : g.ColWidths(i); };
    auto setSize = [&](int i, int v) { rows ? g.SetRowHeights(i, v) : g.SetColWidths(i, v); };
    const int count = rows ? g.RowCount() : g.ColCount();
    if (r < count) {
      for (int v = count - 1; v > r; --v) setSize(v, size(v - 1));
      setSize(r, rows ? g.DefaultRowHeight() : g.DefaultColWidth());
    }
  }
  // A new cell outside merged areas takes the borders of the cell before it (of its area's
  // origin when that cell is covered).
  for (int b = 1; b <= acrossCount && r > 1; ++b) {
    printman::TCell* added = at(r, b);
    const printman::TCell* before = at(r - 1, b);
    if (!added || !before || added->InMerge()) continue;
    if (before->InMerge()) before = GetCell(before->Col + before->Style().OftLeft, before->Row + before->Style().OftTop);
    if (before) added->Style().CopyBordersFrom(before->Style());
  }
}

// Row r is about to go.
void TGenReportBase::ShiftMergesForDeletedRow(int r) {
  for (int o = 1; o <= r; ++o) {
    for (int c = 1; c <= FColCount; ++c) {
      printman::TCell* origin = GetCell(c, o);
      if (!origin || !origin->IsExtCell() || o + origin->Style().ExtRows < r || origin->Style().ExtRows < 1) continue;
      const int last = o + origin->Style().ExtRows;
      for (int cc = c; cc <= c + origin->Style().ExtCols; ++cc)
        for (int rr = r + 1; rr <= last; ++rr)
          if (printman::TCell* below = GetCell(cc, rr)) ++below->Style().OftTop;
      --origin->Style().ExtRows;
      if (o != r) continue;
      // The origin goes: the cell below it becomes the origin, a full copy of it.
      if (printman::TCell* heir = GetCell(c, r + 1)) {
        heir->AssignFrom(*origin);
        heir->Style().OftTop = heir->Style().OftLeft = 0;
      }
    }
  }
  if (FShowGrid) {
    for (int v = r; v < FShowGrid->RowCount() - 1; ++v) FShowGrid->SetRowHeights(v, FShowGrid->RowHeights(v + 1));
  }
}

// Column k is about to go.
void TGenReportBase::ShiftMergesForDeletedCol(int k) {
  for (int r = 1; r <= FRowCount; ++r) {
    for (int c = 1; c <= FColCount; ++c) {
      printman::TCell* cell = GetCell(c, r);
      if (!cell) continue;
      TCellStyle& s = cell->Style();
      if (c < k && s.ExtCols > 0 && c + s.ExtCols >= k) {
        --s.ExtCols;
      } else if (c > k && s.OftLeft < 0 && c + s.OftLeft <= k) {
        ++s.OftLeft;
        if (s.OftLeft == 0 && s.OftTop == 0) {
          // The origin on the left goes: this cell takes its style and becomes the origin.
          if (const printman::TCell* gone = GetCell(k, r)) {
            s = gone->Style();
            --s.ExtCols;
          }
        }
      }
    }
  }
  if (FShowGrid) {
    for (int v = k; v < FShowGrid->ColCount() - 1; ++v) FShowGrid->SetColWidths(v, FShowGrid->ColWidths(v + 1));
  }
}

// -- Columns --------------------------------------------------------------------------------------

bool TGenReportBase::InsertCol() {
  const int k = FCurCol;
  if (k < 1 || k > FColCount) return false;
  try {
    FChgRlType = 2;
    ++FColCount;
    if (FShowGrid && FShowGrid->ColCount() < FColCount + 1) FShowGrid->SetColCount(FColCount + 1);
    for (auto& row : CellList) row->InsertCell(k - 1);
    ShiftMergesForInserted(false, k);
    RenumberCells();
    FColSize.insert(FColSize.begin() + std::min<ptrdiff_t>(k - 1, ptrdiff_t(FColSize.size())), kDefaultColWidth);
    FitSizeArrays();
    RebuildColumnDefs();
    RewriteAfter(true, k);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TGenReportBase::DeleteCol() {
  const int k = FCurCol;
  if (k < 1 || k > FColCount) return false;
  try {
    CheckStructureUnlocked();
    FChgRlType = 2;
    ShiftMergesForDeletedCol(k);
    --FColCount;
    for (auto& row : CellList) row->DeleteCell(k - 1);
    InvalidateFormulaIndex();
    RenumberCells();
    if (FShowGrid) FShowGrid->SetColCount(std::max(FShowGrid->ColCount() - 1, FShowGrid->FixedCols() + 1));
    if (static_cast<size_t>(k - 1) < FColSize.size()) FColSize.erase(FColSize.begin() + (k - 1));
    FitSizeArrays();
    RebuildColumnDefs();
    RewriteAfter(false, k);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// -- The view, as the model shapes it ---------------------------------------------------------------

std::unique_ptr<ITableView> TGenReportBase::CreateView(ITableView* owner) {
  const TGenReportViewFactory& make = Bindings().Get<BGenReportViewFactory>();
  std::unique_ptr<IGridView> grid = make ? make(owner) : NewGridView(owner);
  if (!grid) return nullptr;
  grid->SetDefaultRowHeight(GetDefaultRowHeight());
  grid->SetOptions(grid->Options() | goColSizing);
  grid->SetFixedRows(FTitleRows);
  return grid;
}

void TGenReportBase::SetViewTitle() {
  if (!FShowGrid) return;
  IGridView& g = *FShowGrid;
  g.SetCtl3D(false);
  g.SetRowCount(FRowCount + 1);
  g.SetColCount(FColCount + 1);
  g.SetFixedCols(1);
  g.SetColWidths(0, kFixedColWidth);
  g.SetDefaultRowHeight(kDefaultRowHeight);
  for (int c = 1; c <= FColCount && c < g.ColCount(); ++c) g.SetColWidths(c, StoredColSize(c));
  for (int r = 1; r <= FRowCount && r < g.RowCount(); ++r) {
    const int h = StoredRowSize(r);
    g.SetRowHeights(r, h == 0 ? kDefaultRowHeight : h);
  }
  g.SetOptions(g.Options() | goRowSizing | goColSizing);
  SetHintStyle(HintStyle());
}

void TGenReportBase::FormView() {
  if (FShowGrid) TGridTable::FormView();
}

// -- Stream form ----------------------------------------------------------------------------------

// Saving is const for the callers; the view's sizes become the stored ones first, as every
// save of the report does.
void TGenReportBase::SaveToStream(TStream& s) const {
  const_cast<TGenReportBase*>(this)->SaveRowColSize();
  TGridTable::SaveToStream(s);
  const bool packetRows = std::max(MinVersion(), Head.Version) >= kVersionWithPacketRows;
  StreamWriteInt(s, FRowCount);
  StreamWriteInt(s, FColCount);
  StreamWriteIntArray(s, FRowSize);
  StreamWriteIntArray(s, FColSize);
  StreamWriteInt(s, static_cast<int32_t>(CellList.size()));
  for (const auto& row : CellList) {
    if (packetRows)
      row->SaveToStream(s);
    else
      row->SaveCells(s);
  }
  StreamWriteBool(s, FGridOn);
  StreamWriteInt(s, FCurRow);
  StreamWriteInt(s, FCurCol);
}

void TGenReportBase::ReadReportStream(TStream& s) {
  TGridTable::LoadFromStream(s);
  const int32_t version = LoadingVer();
  int32_t rowCount = 0, colCount = 0;
  StreamReadInt(s, rowCount);
  StreamReadInt(s, colCount);
  if (rowCount < 0 || colCount < 0 || colCount > kMaxColCount) throw EReadError(kWrongFileType);
  StreamReadIntArray(s, FRowSize);
  StreamReadIntArray(s, FColSize);
  const bool packetRows = version >= kVersionWithPacketRows;
  // The smallest row: an empty cell list, after the packet header (version, ID, status, GUID
  // flag) in the packet form.
  const int64_t minRowBytes = packetRows ? 4 + 4 + 4 + 2 + 4 : 4;
  int32_t rows = 0;
  StreamReadInt(s, rows);
  if (rows < 0 || rows > s.Remaining() / minRowBytes) throw EReadError(kWrongFileType);
  CellList.clear();
  CellList.reserve(static_cast<size_t>(rows));
  for (int32_t i = 0; i < rows; ++i) {
    std::unique_ptr<printman::TCellRow> row = FRowMaker->CreateCellRow();
    row->SetOwnerTbl(this);
    if (packetRows)
      row->LoadFromStream(s);
    else
      row->LoadCells(s);
    CellList.push_back(std::move(row));
  }
  FRowCount = rows;
  FColCount = colCount;
  StreamReadBool(s, FGridOn);
  if (packetRows) {
    StreamReadInt(s, FCurRow);
    StreamReadInt(s, FCurCol);
  }
  RenumberCells();
}

void TGenReportBase::LoadFromStream(TStream& s) {
  CheckStructureUnlocked();
  const bool runInitial = !PacketSwitches.SuppressPageInitial;
  TGenReportBase fresh(nullptr);
  fresh.FRowMaker = this;
  {
    TPacketSwitchGuard switches;
    PacketSwitches.SuppressPageInitial = true;
    fresh.ReadReportStream(s);
  }
  TakeOverReport(fresh);
  if (runInitial) Initial();
}

void TGenReportBase::TakeOverReport(TGenReportBase& fresh) {
  TakeOverHeader(fresh);
  FFields.Swap(fresh.FFields);
  FStatusSet = fresh.FStatusSet;

  CellList.swap(fresh.CellList);
  for (auto& row : CellList) row->SetOwnerTbl(this);
  FRowCount = fresh.FRowCount;
  FColCount = fresh.FColCount;
  FRowSize.swap(fresh.FRowSize);
  FColSize.swap(fresh.FColSize);
  FGridOn = fresh.FGridOn;
  FCurRow = fresh.FCurRow;
  FCurCol = fresh.FCurCol;
  InvalidateFormulaIndex();
  RenumberCells();
}

// -- XML form -------------------------------------------------------------------------------------

void TGenReportBase::XMLEnCode(platform::XmlNode node) const {
  TGridTable::XMLEnCode(node);
  XmlWriteAttrInt(node, "RowCount", FRowCount);
  XmlWriteAttrInt(node, "ColCount", FColCount);
  XmlWriteAttrBool(node, "GridOn", FGridOn);
  XmlWriteAttrInt(node, "CurRow", FCurRow);
  XmlWriteAttrInt(node, "CurCol", FCurCol);
  XmlWriteIntArray(node, "RowSize", FRowSize);
  XmlWriteIntArray(node, "ColSize", FColSize);
  if (CellList.empty()) return;
  platform::XmlNode list = XmlAddChild(node, "CellList");
  for (const auto& row : CellList) row->XMLEnCode(XmlAddChild(list, row->ClassName()));
}

// The rows read decide the row count, so the count and the rows can never disagree.
void TGenReportBase::ReadReportXml(platform::XmlNode node) {
  TGridTable::XMLDecode(node);
  int32_t rowCount = 0, colCount = 0;
  XmlReadAttrInt(node, "RowCount", rowCount);
  XmlReadAttrInt(node, "ColCount", colCount);
  if (colCount < 0 || colCount > kMaxColCount) throw Exception(std::string("数据格式错误\r\n") + std::to_string(colCount));
  XmlReadAttrBool(node, "GridOn", FGridOn);
  XmlReadAttrInt(node, "CurRow", FCurRow);
  XmlReadAttrInt(node, "CurCol", FCurCol);
  XmlReadIntArray(node, "RowSize", FRowSize);
  XmlReadIntArray(node, "ColSize", FColSize);
  CellList.clear();
  if (platform::XmlNode list = XmlFindChild(node, "CellList")) {
    for (platform::XmlNode child = list.FirstChild(); child; child = child.NextSibling()) {
      if (!child.IsElement()) continue;
      std::unique_ptr<printman::TCellRow> row = FRowMaker->CreateCellRow();
      row->SetOwnerTbl(this);
      row->XMLDecode(child);
      CellList.push_back(std::move(row));
    }
  }
  FRowCount = static_cast<int32_t>(CellList.size());
  FColCount = colCount;
  RenumberCells();
}

void TGenReportBase::XMLDecode(platform::XmlNode node) {
  CheckStructureUnlocked();
  TGenReportBase fresh(nullptr);
  fresh.FRowMaker = this;
  fresh.ReadReportXml(node);
  TakeOverReport(fresh);
}

// -- Copies and clearing --------------------------------------------------------------------------

void TGenReportBase::AssignFrom(const TDataPageBase* source) {
  if (const auto* other = ObjectAs<TGenReportBase>(source); other && other != this) {
    CheckStructureUnlocked();
    std::vector<std::unique_ptr<printman::TCellRow>> rows;
    rows.reserve(other->CellList.size());
    for (const auto& row : other->CellList) {
      std::unique_ptr<printman::TCellRow> copy = CreateCellRow();
      copy->AssignFrom(row.get());
      copy->SetOwnerTbl(this);
      rows.push_back(std::move(copy));
    }
    FColCount = other->FColCount;
    FRowSize = other->FRowSize;
    FColSize = other->FColSize;
    CellList.swap(rows);
    rows.clear();
    FRowCount = static_cast<int32_t>(CellList.size());
    InvalidateFormulaIndex();
    RenumberCells();
  }
  TGridTable::AssignFrom(source);
}

void TGenReportBase::ClearAll() {
  ForEachCell([](printman::TCell& cell) {
    cell.SetExpressText(std::string());
    cell.SetStatus(printman::csNeedEval);
  });
  EvaluateAll();
}
