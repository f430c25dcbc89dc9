#include "tables/grid/GridFind.h"

#include <algorithm>

#include "base/core/settings/SysIni.h"
#include "base/core/text/TextHelpers.h"
#include "tables/grid/GridTable.h"

namespace {

constexpr const char* kHistorySection = "History\\Search";

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

}  // namespace

// The orders follow the dialog's rules exactly, including where a by-column scan starts in
// each column relative to the current cell.
bool ScanGridCells(int rowCount, int colCount, int curRow, int curCol, TSearchDirection direction,
                   TSearchOrder order, const std::function<bool(int row, int col)>& matches,
                   int& foundRow, int& foundCol) {
  if (direction == sdAll) {
    curRow = 1;
    curCol = 0;
    direction = sdDown;
  }
  auto hit = [&](int r, int c) {
    if (r < 0 || r >= rowCount || c < 0 || c >= colCount || !matches(r, c)) return false;
    foundRow = r;
    foundCol = c;
    return true;
  };
  if (direction == sdDown && order == soByRow) {
    for (int c = curCol + 1; c < colCount; ++c)
      if (hit(curRow, c)) return true;
    for (int r = std::max(curRow + 1, 0); r < rowCount; ++r)
      for (int c = 0; c < colCount; ++c)
        if (hit(r, c)) return true;
  } else if (direction == sdDown) {
    for (int c = 0; c < colCount; ++c)
      for (int r = std::max(c <= curCol ? curRow + 1 : curRow, 0); r < rowCount; ++r)
        if (hit(r, c)) return true;
  } else if (order == soByRow) {
    for (int c = std::min(curCol - 1, colCount - 1); c >= 0; --c)
      if (curRow >= 1 && hit(curRow, c)) return true;
    for (int r = std::min(curRow - 1, rowCount - 1); r >= 1; --r)
      for (int c = colCount - 1; c >= 0; --c)
        if (hit(r, c)) return true;
  } else {
    for (int c = colCount - 1; c >= 0; --c) {
      const bool afterRightOfCurrent = c == colCount - 1 || c + 1 > curCol;
      for (int r = std::min(afterRightOfCurrent ? curRow - 1 : curRow, rowCount - 1); r >= 1; --r)
        if (hit(r, c)) return true;
    }
  }
  return false;
}

std::string SearchPattern(const std::string& text, bool ignoreCase) {
  std::string pattern = "%" + TrimStr(text) + "%";
  return ignoreCase ? UpperAscii(std::move(pattern)) : pattern;
}

bool FindInGridTable(TGridTable& table, const TFindOptions& options, int& row, int& col) {
  const std::string pattern = SearchPattern(options.Text, options.IgnoreCase);
  int rows = table.RowCount() + 1, cols = table.CountFields(false);
  if (IGridView* grid = table.ShowGrid()) {
    rows = grid->RowCount();
    cols = grid->ColCount();
  }
  auto matches = [&](int r, int c) {
    std::string text = options.Formula ? table.GetOrgData(r, c) : table.GetDisplayData(r, c);
    if (options.IgnoreCase) text = UpperAscii(std::move(text));
    return MatchWildcard(text, pattern);
  };
  return ScanGridCells(rows, cols, table.CurRow(), table.CurCol(), options.Direction, options.Order,
                       matches, row, col);
}

void AddSearchHistory(std::vector<std::string>& items, const std::string& text) {
  auto it = std::find(items.begin(), items.end(), text);
  if (it != items.end()) items.erase(it);
  items.insert(items.begin(), text);
  if (items.size() > size_t(kSearchHistoryMax)) items.resize(size_t(kSearchHistoryMax));
}

std::vector<std::string> LoadSearchHistory() {
  std::vector<std::string> items;
  for (int i = 0; i < kSearchHistoryMax; ++i) {
    std::string item = RegSysIni().ReadString(kHistorySection, "TJ" + std::to_string(i), "");
    if (item.empty()) break;
    items.push_back(std::move(item));
  }
  return items;
}

void SaveSearchHistory(const std::vector<std::string>& items) {
  const size_t n = std::min(items.size(), size_t(kSearchHistoryMax));
  for (size_t i = 0; i < n; ++i) RegSysIni().WriteString(kHistorySection, "TJ" + std::to_string(i), items[i]);
  // Reading stops at the first empty entry, so older entries stored beyond stay unread.
  if (n < size_t(kSearchHistoryMax)) RegSysIni().WriteString(kHistorySection, "TJ" + std::to_string(n), "");
}

TGridSearchDialog GridSearchDialog() { return Bindings().Get<BGridSearchDialog>(); }

void TGridTable::SearchClick() {
  if (TGridSearchDialog dialog = GridSearchDialog()) dialog(*this);
}
