// The texts a grid view painted, by row and column, kept across paints: a repaint that shows
// the same rows (scrolling back and forth, the cursor moving, the window uncovered) asks the
// table for no text again. Whoever changes rows drops them (or everything) before the repaint.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class TCellTextCache {
public:
  // The kept text of a cell; nullptr when there is none.
  const std::string* Find(int row, int col) const {
    auto it = FRows.find(row);
    if (it == FRows.end() || col < 0 || static_cast<size_t>(col) >= it->second.Known.size() ||
        !it->second.Known[col])
      return nullptr;
    return &it->second.Texts[col];
  }

  void Store(int row, int col, std::string text) {
    if (col < 0) return;
    // A view shows a few screens of rows; beyond that the oldest are not worth keeping.
    if (FRows.size() >= kMaxRows && !FRows.count(row)) FRows.clear();
    TRowTexts& r = FRows[row];
    if (r.Known.size() <= static_cast<size_t>(col)) {
      r.Known.resize(col + 1, false);
      r.Texts.resize(col + 1);
    }
    r.Texts[col] = std::move(text);
    r.Known[col] = true;
  }

  // Forgets rows first to last (both included).
  void DropRows(int first, int last) {
    if (FRows.empty()) return;
    if (static_cast<size_t>(last - first) >= FRows.size()) {
      std::erase_if(FRows, [&](const auto& item) { return item.first >= first && item.first <= last; });
    } else {
      for (int row = first; row <= last; ++row) FRows.erase(row);
    }
  }

  void Clear() { FRows.clear(); }
  bool Empty() const { return FRows.empty(); }

private:
  static constexpr size_t kMaxRows = 1024;
  struct TRowTexts {
    std::vector<std::string> Texts;
    std::vector<bool> Known;
  };
  std::unordered_map<int, TRowTexts> FRows;
};
