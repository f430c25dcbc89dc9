// The level rules of bid tables over plain row lists: subtotal rows, level subtotals, the
// level-1 total and subtree ends.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "biddata/model/BidLevels.h"
#include "biddata/model/BidRecords.h"

namespace {

// Rows of the given depths; column 15 (Zhhj) holds the given texts.
struct Rows {
  Rows(std::initializer_list<int> depths, std::initializer_list<const char*> values) {
    auto v = values.begin();
    for (int d : depths) {
      auto row = std::make_unique<TQdbRec>();
      row->deep = d;
      if (v != values.end()) row->Zhhj = *v++;
      Ptrs.push_back(row.get());
      Owned.push_back(std::move(row));
    }
  }
  TQdbRec& operator[](size_t i) { return *Owned[i]; }
  std::vector<std::unique_ptr<TQdbRec>> Owned;
  std::vector<TGenTblBaseRec*> Ptrs;
};

constexpr int kCol = 15;

TEST(BidLevels, SubtotalRowsComeFromTheNextRowsLevel) {
  Rows rows({1, 2, 2, 1, 2}, {});
  int32_t maxDeep = 1;
  ClassifyBidLevels(rows.Ptrs, maxDeep);
  const TDataType kinds[] = {dtTotal, dtData, dtData, dtTotal, dtData};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(rows[i].rtype, kinds[i]) << i;
    EXPECT_EQ(rows[i].status, kinds[i] == dtTotal ? dsExpand : dsNormal) << i;
  }
  EXPECT_EQ(maxDeep, 2);

  // A hidden child closes its parent; the last row is a data row whatever its depth.
  Rows hidden({1, 2, 3}, {});
  hidden[1].Hide();
  maxDeep = 5;
  ClassifyBidLevels(hidden.Ptrs, maxDeep);
  EXPECT_EQ(hidden[0].status, dsClose);
  EXPECT_EQ(hidden[1].status, dsExpand);
  EXPECT_EQ(hidden[2].rtype, dtData);
  EXPECT_EQ(hidden[2].status, dsNormal);
  EXPECT_EQ(maxDeep, 5);  // never lowered
}

TEST(BidLevels, LevelSubtotalsSumTheRowsOneLevelDeeper) {
  Rows rows({1, 2, 2, 1, 2}, {"100", "1.5", "2.25", "x", "abc"});
  int32_t maxDeep = 1;
  ClassifyBidLevels(rows.Ptrs, maxDeep);
  int visited = 0;
  CalcBidLevelTotals(rows.Ptrs, kCol, [&](TGenTblBaseRec&) { ++visited; });
  EXPECT_EQ(rows[0].Zhhj, "3.75");
  EXPECT_EQ(rows[3].Zhhj, "0");
  EXPECT_EQ(visited, 3);  // the data rows only

  Rows nested({1, 2, 3, 3, 2, 1}, {"", "", "1", "2", "4", "8"});
  ClassifyBidLevels(nested.Ptrs, maxDeep);
  CalcBidLevelTotals(nested.Ptrs, kCol, nullptr);
  EXPECT_EQ(nested[1].Zhhj, "3");
  EXPECT_EQ(nested[0].Zhhj, "7");  // the subtotal feeds its parent
  EXPECT_EQ(nested[5].Zhhj, "8");

  // Levels outside 1..16 neither crash nor count.
  Rows odd({0, 16, 17}, {"5", "6", "7"});
  odd[1].rtype = dtTotal;
  CalcBidLevelTotals(odd.Ptrs, kCol, nullptr);
  EXPECT_EQ(odd[1].Zhhj, "6");
}

TEST(BidLevels, TopLevelSumAndSubtreeEnds) {
  Rows rows({1, 1, 1, 2}, {"12.5", "abc", "", "1000"});
  EXPECT_EQ(SumTopLevel(rows.Ptrs, kCol), 12.5);
  EXPECT_EQ(BidNumberText(SumTopLevel(rows.Ptrs, kCol)), "12.5");
  EXPECT_EQ(BidNumberText(0.1 + 0.2), "0.3");

  Rows tree({1, 2, 3, 2, 1, 2}, {});
  const std::pair<int, int> ends[] = {{0, 3}, {1, 2}, {2, 2}, {4, 5}, {5, 5}, {-1, -1}, {9, 9}};
  for (auto [start, end] : ends) EXPECT_EQ(BidRecEndPos(tree.Ptrs, start), end) << start;
}

}  // namespace
