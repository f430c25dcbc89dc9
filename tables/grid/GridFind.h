// Finding a text in a grid table's cells, as the find dialog does: the order the cells are
// visited in from the current cell (by rows or by columns, downward, upward or the whole
// table), the "%" pattern the text becomes, and the search history kept in the registry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/process/Bindings.h"

class TGridTable;

enum TSearchDirection : uint8_t { sdUp, sdDown, sdAll };
enum TSearchOrder : uint8_t { soByRow, soByCol };

// Visits the cells of a grid of rowCount x colCount from (curRow, curCol) in the find order
// and stops at the first cell `matches` accepts, giving it in foundRow / foundCol. Rows above
// 1 are never visited upward, and no cell outside the grid is. False when none matched.
bool ScanGridCells(int rowCount, int colCount, int curRow, int curCol, TSearchDirection direction,
                   TSearchOrder order, const std::function<bool(int row, int col)>& matches,
                   int& foundRow, int& foundCol);

struct TFindOptions {
  std::string Text;
  TSearchDirection Direction = sdDown;
  TSearchOrder Order = soByRow;
  bool IgnoreCase = false;
  // Compare the stored texts (GetOrgData) instead of the displayed ones.
  bool Formula = false;
};

// "%" + the text without surrounding blanks + "%", upper-cased when case is ignored.
std::string SearchPattern(const std::string& text, bool ignoreCase);

// The next cell of the table's grid (or of its rows and visible columns without a grid) whose
// text matches, from the table's current cell. True with the cell.
bool FindInGridTable(TGridTable& table, const TFindOptions& options, int& row, int& col);

// The search history: the last search first, no duplicates, at most 30 entries.
inline constexpr int kSearchHistoryMax = 30;
void AddSearchHistory(std::vector<std::string>& items, const std::string& text);
// Registry section "History\Search", values "TJ0" .. "TJ29", up to the first missing or empty.
std::vector<std::string> LoadSearchHistory();
void SaveSearchHistory(const std::vector<std::string>& items);

// Tags of the grid's own menu items: in every grid table's menu, and the whole menu of a grid
// table that has none of its own.
inline constexpr int32_t kFindMenuTag = 98803;  // "查找(&F)..."
inline constexpr int32_t kCopyMenuTag = 98804;  // "复制(&C)", only in a grid's own menu

// The find dialog the window side binds; TGridTable::SearchClick opens it for the table.
using TGridSearchDialog = std::function<void(TGridTable& table)>;
struct BGridSearchDialog {
  using Type = TGridSearchDialog;
  static constexpr std::string_view Name = "GridSearchDialog";
  static Type Default() { return {}; }
};
TGridSearchDialog GridSearchDialog();
