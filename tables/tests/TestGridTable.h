// A grid table over a plain text matrix for the grid table tests: row 0 is the title row,
// data rows 1..RowCount hold texts addressed by grid row and column ID. It records the calls
// the table makes of its descendant.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/core/text/DateHelpers.h"
#include "doc/model/Doc.h"
#include "tables/grid/GridTable.h"

class TTestGridTable : public TGridTable {
  LUMTREX_CLASS(TTestGridTable, TGridTable)
public:
  explicit TTestGridTable(TDoc* doc = nullptr, int columns = 5) : TGridTable(doc) {
    for (int i = 0; i < columns; ++i) AddField(10, "F" + std::to_string(i), "列" + std::to_string(i), tdaLeft);
  }
  static TObject* CreateInstance(TObject* owner) { return new TTestGridTable(ObjectAs<TDoc>(owner), 0); }

  // Texts by (grid row, column ID); missing cells are empty.
  std::map<std::pair<int, int>, std::string> Cells;
  int Rows = 0;
  std::set<int> Selected;
  std::map<int, TColor> RowColors;
  std::vector<std::pair<int, int>> CurPosCalls;
  bool RefuseMoves = false;
  bool RefuseStores = false;     // UpdataCell answers false and stores nothing
  int DisplayCalls = 0;          // GetDisplayData calls for data rows
  bool DragEnabled = true;       // what EnableDrag answers
  bool AcceptDrops = true;       // what AcceptDrag answers
  struct TDrop {
    TObject* Source;
    int X, Y;
    uint32_t Shift;
  };
  std::vector<TDrop> Drops;      // DragDrop calls (each answers AcceptDrops)
  int PickType = -1;             // PickWinType's answer; -1 asks the script
  bool UsePickItems = false;     // GetPickItems answers PickItems instead of asking the script
  std::vector<std::string> PickItems;
  std::vector<int32_t> Received;  // message codes that reached DispatchMsg

  void SetCell(int row, int id, std::string text) { Cells[{row, id}] = std::move(text); }

  bool SetCurPos(int row, int col) override {
    CurPosCalls.emplace_back(row, col);
    if (RefuseMoves) return false;
    FCurRow = row;
    FCurCol = col;
    return true;
  }
  bool EnableEdit(int row, int) override { return row >= TitleRows(); }
  bool UpdataCell(int row, int col, const std::string& text) override {
    if (RefuseStores) return false;
    SetCell(row, TransDisplayCol(col), text);
    return true;
  }
  std::string GetOrgData(int row, int col) override {
    auto it = Cells.find({row, TransDisplayCol(col)});
    return it == Cells.end() ? std::string() : it->second;
  }
  std::string GetDisplayData(int row, int col) override {
    if (row < TitleRows()) return TGridTable::GetDisplayData(row, col);
    ++DisplayCalls;
    return GetOrgData(row, col);
  }
  bool GetDisplayColor(int row, int, TColor& font, TColor& back) override {
    auto it = RowColors.find(row);
    if (it == RowColors.end()) return false;
    font = clBlack;
    back = it->second;
    return true;
  }
  int GetRowCount() override { return Rows; }
  bool EnableSelected(int row, int) override { return row >= 1 && row <= Rows; }
  void SetSelected(int row, int) override { Selected.insert(row); }
  bool IsSelected(int row, int) override { return Selected.count(row) > 0; }
  int32_t UnSelectAll() override {
    const int32_t n = static_cast<int32_t>(Selected.size());
    Selected.clear();
    return n;
  }
  bool HaveSelected() override { return !Selected.empty(); }
  bool EnableDrag() override { return DragEnabled; }
  bool AcceptDrag(TObject*, int32_t, int32_t) override { return AcceptDrops; }
  bool DragDrop(TObject* source, int32_t x, int32_t y, uint32_t shift) override {
    Drops.push_back({source, x, y, shift});
    return AcceptDrops;
  }
  int PickWinType(int row, int col) override { return PickType >= 0 ? PickType : TGridTable::PickWinType(row, col); }
  int GetPickItems(std::vector<std::string>& items, int row, int col) override {
    if (!UsePickItems) return TGridTable::GetPickItems(items, row, col);
    items = PickItems;
    return static_cast<int>(items.size());
  }
  // The last press happened `ms` milliseconds ago.
  void PressedAgo(int ms) { MouseDownTime = GetTimeMSec() - ms; }
  using TGridTable::FEditing;
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& m) override {
    Received.push_back(m.msg);
    return TGridTable::DispatchMsg(sender, m);
  }
};
