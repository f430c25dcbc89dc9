#include "platform/ScopeExit.h"
#include "sheetserver/book/Workbook.h"

#include <algorithm>

namespace sheetserver {

// ---- TStringPool ------------------------------------------------------------------------------

uint32_t TStringPool::Add(std::string_view text) {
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
  FIndex.emplace(FEntries[index].Text, index);
  return index;
}

uint32_t TStringPool::AddRich(std::string_view text, std::vector<TRichRun> runs) {
  if (runs.empty()) return Add(text);
  uint32_t index;
  if (!FFree.empty()) {
    index = FFree.back();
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
  if (e.Runs.empty()) FIndex.erase(e.Text);
  std::vector<TRichRun>().swap(e.Runs);
  std::string().swap(e.Text);
  try {
    FFree.push_back(index);
  } catch (...) {
    // Without room to remember the slot it stays unused; nothing refers to it.
  }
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

bool CellErrorOfText(std::string_view text, uint8_t& code) noexcept {
  for (uint8_t c : kCellErrorCodes)
    if (text == CellErrorText(c)) {
      code = c;
      return true;
    }
  return false;
}

namespace {

auto CellLowerBound(std::vector<TCell>& cells, int32_t col) {
  return std::lower_bound(cells.begin(), cells.end(), col,
                          [](const TCell& c, int32_t v) { return c.Col < v; });
}

}  // namespace

TSheet::~TSheet() {
  for (auto& [r, row] : FRows)
    for (TCell& c : row.Cells) ReleaseValue(c);
}

const TRowRecord* TSheet::FindRow(int32_t row) const {
  if (FLastRow != FRows.end() && FLastRow->first == row) return &FLastRow->second;
  auto it = const_cast<std::map<int32_t, TRowRecord>&>(FRows).find(row);
  if (it == FRows.end()) return nullptr;
  FLastRow = it;
  return &it->second;
}

TRowRecord& TSheet::TakeRow(int32_t row) {
  if (FLastRow != FRows.end() && FLastRow->first == row) {
    FLastRow->second.HasRecord = true;
    return FLastRow->second;
  }
  FLastRow = FRows.try_emplace(FRows.end(), row);
  FLastRow->second.HasRecord = true;
  return FLastRow->second;
}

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

TCell& TSheet::FindOrInsert(int32_t row, int32_t col, bool asText) {
  TRowRecord* r;
  if (FLastRow != FRows.end() && FLastRow->first == row) {
    r = &FLastRow->second;
  } else {
    // Rows arrive mostly in ascending order: the end is the usual place.
    FLastRow = FRows.try_emplace(FRows.end(), row);
    r = &FLastRow->second;
  }
  auto& cells = r->Cells;
  auto it = (!cells.empty() && cells.back().Col < col) ? cells.end() : CellLowerBound(cells, col);
  if (it != cells.end() && it->Col == col) return *it;

  TCell cell;
  cell.Col = col;
  if (asText) {
    if (r->HasFormat) {
      cell.Format = r->Format;
    } else if (const TColRecord* c = FindCol(col); c && c->HasFormat) {
      cell.Format = c->Format;
    }
    cell.Kind = TCellKind::Text;
    cell.Text = FStrings.Add("");
  }
  {
    auto release = platform::ScopeFail([&] {
      if (asText) FStrings.Release(cell.Text);
    });
    it = cells.insert(it, cell);
  }
  if (FCellCount++ == 0) {
    FMinRow = FMaxRow = row;
    FMinCol = FMaxCol = col;
  } else {
    FMinRow = std::min(FMinRow, row);
    FMaxRow = std::max(FMaxRow, row);
    FMinCol = std::min(FMinCol, col);
    FMaxCol = std::max(FMaxCol, col);
  }
  FByColumnValid = false;
  return *it;
}

const TColRecord* TSheet::FindCol(int32_t col) const {
  auto it = FCols.find(col);
  return it == FCols.end() ? nullptr : &it->second;
}

TColRecord& TSheet::TakeCol(int32_t col) { return FCols.try_emplace(col).first->second; }

void TSheet::ReleaseValue(TCell& cell) noexcept {
  if (cell.Kind == TCellKind::Text) {
    FStrings.Release(cell.Text);
  } else if (cell.Kind == TCellKind::Formula) {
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

void TSheet::SetFormula(TCell& cell, std::string_view text, TFormulaResult result) {
  uint32_t index;
  if (!FFreeFormulas.empty()) {
    index = FFreeFormulas.back();
    FFormulas[index].Text.assign(text);
    FFormulas[index].Result = std::move(result);
    FFreeFormulas.pop_back();
  } else {
    FFormulas.push_back(TFormulaCell{std::string(text), std::move(result)});
    index = static_cast<uint32_t>(FFormulas.size() - 1);
  }
  ReleaseValue(cell);
  cell.Kind = TCellKind::Formula;
  cell.Formula = index;
}

void TSheet::SetBlank(TCell& cell) { ReleaseValue(cell); }

void TSheet::SetRichText(TCell& cell, std::string_view text, std::vector<TRichRun> runs) {
  uint32_t index = FStrings.AddRich(text, std::move(runs));
  ReleaseValue(cell);
  cell.Kind = TCellKind::Text;
  cell.Text = index;
}

void TSheet::SetTextEntry(TCell& cell, uint32_t index) {
  FStrings.AddRef(index);
  ReleaseValue(cell);
  cell.Kind = TCellKind::Text;
  cell.Text = index;
}

bool TSheet::UsedRange(int32_t& row1, int32_t& col1, int32_t& row2, int32_t& col2) const noexcept {
  if (FCellCount == 0) return false;
  row1 = FMinRow;
  col1 = FMinCol;
  row2 = FMaxRow;
  col2 = FMaxCol;
  return true;
}

const std::vector<std::pair<int32_t, int32_t>>& TSheet::CellsByColumn() const {
  if (!FByColumnValid) {
    FByColumn.clear();
    FByColumn.reserve(FCellCount);
    for (const auto& [r, row] : FRows)
      for (const TCell& c : row.Cells) FByColumn.emplace_back(c.Col, r);
    std::sort(FByColumn.begin(), FByColumn.end());
    FByColumnValid = true;
  }
  return FByColumn;
}

// ---- TWorkbook --------------------------------------------------------------------------------

TXlsFont DefaultWorkbookFont() {
  TXlsFont font;
  font.Name = "宋体";
  font.Height = 240;
  return font;
}

TWorkbook::TWorkbook() { Clear(); }

void TWorkbook::Clear() {
  FSheets.clear();
  Names.clear();
  Pictures.clear();
  Info = {};
  FStyles = std::make_unique<TStyleTable>(DefaultWorkbookFont());
  FStrings = std::make_unique<TStringPool>();
  CodePage = 936;
  AddSheet("Sheet1");
}

void TWorkbook::ClearForRead(const TXlsFont& defaultFont) {
  FSheets.clear();
  Names.clear();
  Pictures.clear();
  Info = {};
  FStyles = std::make_unique<TStyleTable>(defaultFont);
  FStrings = std::make_unique<TStringPool>();
  CodePage = 936;
}

void TWorkbook::Swap(TWorkbook& other) noexcept {
  FStrings.swap(other.FStrings);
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
  FSheets.push_back(std::make_unique<TSheet>(*FStrings, std::move(name)));
  return *FSheets.back();
}

}  // namespace sheetserver
