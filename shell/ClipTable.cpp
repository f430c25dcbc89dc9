#include "shell/ClipTable.h"

#include <algorithm>
#include <unordered_set>

#include "base/core/text/TextHelpers.h"

const std::string_view kClipUnitList =
    "|m|m2|m3|10m|100m|1000m|10m2|100m2|1000m2|10m3|100m3|1000m3||kg|10kg|100kg|t|10t|100t|延长米|"
    "10延长米|100延长米||m3/块|块|根|榀|套|樘|副|台|组|系统|段|次|张|处|支|回路||站|中继站|控制段|架|列|"
    "条|盘|千线|线|千路端|公里|百对|芯|链路||棵|株|株丛|丛|㎡|米|平方米|平米|立方米|立米|吨|公斤||km|10km|"
    "100km|项|环|m/根|个/m|座|个|m3/根|m3/榀";

namespace {

bool IsBlank(char c) noexcept { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimView(std::string_view text) noexcept {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view TrimRightView(std::string_view text) noexcept {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The units of the list, each looked up whole. A text with "|" in it could match across units,
// so it is looked up in the list text itself.
struct TUnitSet {
  std::unordered_set<std::string_view> Units;
  size_t Longest = 0;
  TUnitSet() {
    std::string_view rest = kClipUnitList;
    while (!rest.empty()) {
      size_t bar = rest.find('|');
      std::string_view unit = rest.substr(0, bar);
      if (!unit.empty()) {
        Units.insert(unit);
        Longest = std::max(Longest, unit.size());
      }
      if (bar == std::string_view::npos) break;
      rest.remove_prefix(bar + 1);
    }
  }
};

bool IsUnit(std::string_view text) {
  static const TUnitSet set;
  if (text.find('|') != std::string_view::npos) {
    std::string key = "|" + std::string(text) + "|";
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return kClipUnitList.find(key) != std::string_view::npos;
  }
  if (text.size() > set.Longest) return false;
  char lower[64];
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return set.Units.count(std::string_view(lower, text.size())) != 0;
}

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool IsNumeric(char c) noexcept { return IsDigit(c) || c == '+' || c == ',' || c == '-' || c == '.'; }

// "row,col" or "1,col" as the macros read them.
std::string Position(int32_t row, int32_t col) { return std::to_string(row) + "," + std::to_string(col); }

}  // namespace

// The walk counts bytes, as the program did over its code page 936 texts: a character that is
// not ASCII always has a byte before the last, so the exception for the last character only ever
// applies to an ASCII letter, exactly as with the code page's bytes.
TClipCellType ClipCellType(std::string_view text) {
  text = TrimView(text);
  if (text.empty()) return cctEmpty;
  if (IsUnit(text)) return cctUnit;
  bool digits = true, numeric = true;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (!IsDigit(c) && !(i + 1 == n && n >= 5)) digits = false;
    if (!IsNumeric(c)) {
      numeric = false;
      break;
    }
  }
  if (digits) return text[0] == '0' ? cctCode : cctNumber;
  return numeric ? cctNumber : cctText;
}

void TClipTable::Clear() {
  FCells.clear();
  FRowStart.assign(1, 0);
  FMaxCol = 0;
  FDynTypes.clear();
}

// States of the scan: 0 plain, 1 inside a quoted cell, 3 after its closing quote. A cell's text
// runs from its start to the separator; a LF that follows no CR ends a row as well, since text
// pasted on this desktop ends its lines so.
void TClipTable::FormTable(std::string_view text) {
  Clear();
  FCells.reserve(text.size() / 8 + 1);
  const size_t n = text.size();
  size_t start = 0;
  int state = 0;
  auto endCell = [&](size_t end) {
    std::string_view cell = TrimRightView(text.substr(start, end - start));
    if (cell.size() > 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
    if (state == 3 && cell.find("\"\"") != std::string_view::npos) {
      std::string joined;
      joined.reserve(cell.size());
      for (size_t i = 0; i < cell.size(); ++i) {
        joined += cell[i];
        if (cell[i] == '"' && i + 1 < cell.size() && cell[i + 1] == '"') ++i;
      }
      FCells.push_back(std::move(joined));
    } else {
      FCells.emplace_back(cell);
    }
  };
  auto endRow = [&] {
    FMaxCol = std::max<int32_t>(FMaxCol, static_cast<int32_t>(FCells.size() - FRowStart.back()));
    FRowStart.push_back(static_cast<uint32_t>(FCells.size()));
  };
  auto endsQuoted = [&](size_t next) {
    return next == n || text[next] == '\t' || text[next] == '\r' || text[next] == '\n';
  };
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (state == 1) {
      if (c == '"' && endsQuoted(i + 1)) state = 3;
      continue;
    }
    if (c == '\t') {
      endCell(i);
      start = i + 1;
      state = 0;
    } else if (c == '\r' || c == '\n') {
      endCell(i);
      if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      endRow();
      start = i + 1;
      state = 0;
    } else if (c == '"' && i == start) {
      state = 1;
    }
  }
  if (start < n) endCell(n);
  if (FCells.size() > FRowStart.back()) endRow();
  FDynTypes.assign(static_cast<size_t>(FMaxCol), {});
}

std::string_view TClipTable::Cell(int32_t row, int32_t col) const noexcept {
  if (row < 1 || row > MaxRow() || col < 1) return {};
  const uint32_t first = FRowStart[static_cast<size_t>(row) - 1];
  const uint32_t end = FRowStart[static_cast<size_t>(row)];
  if (static_cast<uint32_t>(col) > end - first) return {};
  return TrimView(FCells[first + static_cast<uint32_t>(col) - 1]);
}

void TClipTable::AnsysTable() {
  FDynTypes.assign(static_cast<size_t>(FMaxCol), {});
  for (int32_t row = 1; row <= MaxRow(); ++row)
    for (int32_t col = 1; col <= FMaxCol; ++col)
      ++FDynTypes[static_cast<size_t>(col) - 1][ClipCellType(Cell(row, col))];
}

int32_t TClipTable::TypeCount(int32_t col, int32_t type) const noexcept {
  if (col < 1 || col > static_cast<int32_t>(FDynTypes.size()) || type < 0 || type >= kClipCellTypeCount) return 0;
  return FDynTypes[static_cast<size_t>(col) - 1][static_cast<size_t>(type)];
}

std::string TClipTable::FindKeyStr(int32_t startCol, std::string_view pattern) const {
  startCol = std::max(startCol, 1);
  for (int32_t row = 1; row <= MaxRow(); ++row)
    for (int32_t col = startCol; col <= FMaxCol; ++col)
      if (MatchWildcard(RemoveBlanks(Cell(row, col)), pattern)) return Position(row, col);
  return {};
}

std::string TClipTable::FindTypeCol(int32_t startCol, int32_t type, double ratio) const {
  if (type < 0 || type >= kClipCellTypeCount) return {};
  int32_t best = 0, found = 0, foundFilled = 0;
  for (int32_t col = std::max(startCol, 1); col <= FMaxCol; ++col) {
    const int32_t count = TypeCount(col, type);
    const int32_t filled = TypeCount(col, 1) + TypeCount(col, 2) + TypeCount(col, 3) + TypeCount(col, 4);
    if (count <= 0 || filled <= 0) continue;
    const int32_t share = static_cast<int32_t>(static_cast<int64_t>(count) * 100 / filled);
    if (share > best) best = share, found = col, foundFilled = filled;
  }
  if (found == 0 || static_cast<double>(TypeCount(found, type)) / foundFilled < ratio) return {};
  return Position(1, found);
}

std::string TClipTable::FindFirstTypeCol(int32_t startCol, int32_t type, double ratio) const {
  if (type < 0 || type >= kClipCellTypeCount) return {};
  for (int32_t col = std::max(startCol, 1); col <= FMaxCol; ++col) {
    const int32_t count = TypeCount(col, type);
    const int32_t filled3 = TypeCount(col, 1) + TypeCount(col, 2) + TypeCount(col, 3);
    if (count > 0 && filled3 > 0 && static_cast<double>(count) / filled3 >= ratio) return Position(1, col);
  }
  return {};
}
