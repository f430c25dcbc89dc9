#include "tables/grid/ExcelTable.h"

#include <algorithm>

namespace {

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimRight(s);
  while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
  return s;
}

// A cell as taken from the text (separator included): trailing blanks and control characters
// go, a text of more than 2 characters in quotes loses them, and a quoted cell's doubled quotes
// become single.
std::string FinishCell(std::string_view raw, bool quoted) {
  std::string_view s = TrimRight(raw);
  if (s.size() > 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  if (!quoted) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') ++i;
  }
  return out;
}

enum class TScanState { Normal, InQuotes, AfterQuote };

}  // namespace

void TExcelTable::Clear() {
  FTable.clear();
  FMaxCol = 0;
  FMaxRow = 0;
}

// One pass over the text. Inside quotes a doubled quote is consumed as a unit, so a cell whose
// text holds a quote right before a TAB or CR is not closed early.
void TExcelTable::FormTable(std::string_view text) {
  Clear();
  std::vector<std::string> row;
  TScanState state = TScanState::Normal;
  bool quoted = false;
  size_t cellStart = 0;
  auto endCell = [&](size_t end) {
    row.push_back(FinishCell(text.substr(cellStart, end - cellStart), quoted));
    cellStart = end;
    quoted = false;
    state = TScanState::Normal;
  };
  auto endRow = [&] {
    FMaxCol = std::max(FMaxCol, static_cast<int>(row.size()));
    FTable.push_back(std::move(row));
    row.clear();
  };
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (state == TScanState::InQuotes) {
      if (c != '"') continue;
      if (i + 1 < n && text[i + 1] == '"') {
        ++i;
        continue;
      }
      if (i + 1 == n || text[i + 1] == '\t' || text[i + 1] == '\r') state = TScanState::AfterQuote;
      continue;
    }
    if (c == '\t') {
      endCell(i + 1);
    } else if (c == '\r') {
      if (i + 1 < n && text[i + 1] == '\n') ++i;
      endCell(i + 1);
      endRow();
    } else if (c == '"' && i == cellStart) {
      state = TScanState::InQuotes;
      quoted = true;
    }
  }
  if (cellStart < n) endCell(n);
  if (!row.empty()) endRow();
  FMaxRow = static_cast<int>(FTable.size());
}

std::string TExcelTable::GetCell(int col, int row) const {
  if (row < 0 || row >= FMaxRow || col < 0) return {};
  const auto& cells = FTable[static_cast<size_t>(row)];
  if (static_cast<size_t>(col) >= cells.size()) return {};
  return std::string(Trim(cells[static_cast<size_t>(col)]));
}

std::string QuoteExcelCell(std::string_view text) {
  if (text.empty()) return {};
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}
