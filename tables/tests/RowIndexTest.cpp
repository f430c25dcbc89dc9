#include "tables/records/RowIndex.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class TRecList : public TNorDataList {
  LUMTREX_CLASS(TRecList, TNorDataList)
public:
  TRecList() { SetNewRecordClass<TStrRec>(); }
  TStrRec* Rec(int32_t i) const { return ItemAs<TStrRec>(i); }
  TStrRec* Append() { return static_cast<TStrRec*>(AddNew()); }
};

// The walk over the list that the index replaces: the reference answers.
TStrRec* WalkRowRec(const TRecList& list, int32_t titleRows, int32_t row) {
  if (row < titleRows) return nullptr;
  int32_t a = titleRows - 1;
  for (int32_t i = 0; i < list.Count(); ++i) {
    int32_t b = a + list.Rec(i)->ShowRows();
    if (b >= row) return list.Rec(i)->InRowRec(row - a - 1);
    a = b;
  }
  return nullptr;
}

int32_t WalkRecRow(const TRecList& list, int32_t titleRows, const TStrRec* rec) {
  int32_t n = list.IndexOf(rec);
  if (n < 0) return -1;
  int32_t s = rec->ShowRows();
  if (s <= 0) return s;
  int32_t r = titleRows;
  for (int32_t i = 0; i < n; ++i) r += list.Rec(i)->ShowRows();
  return r;
}

int32_t WalkRowCount(const TRecList& list, int32_t titleRows) {
  if (list.Count() == 0) return 0;
  int32_t r = titleRows - 1;
  for (int32_t i = 0; i < list.Count(); ++i) r += list.Rec(i)->ShowRows();
  return r;
}

void ExpectSameAsWalk(TRowIndex& index, const TRecList& list, int32_t titleRows) {
  int32_t count = WalkRowCount(list, titleRows);
  ASSERT_EQ(index.RowCount(list, titleRows), count);
  for (int32_t row = -1; row <= count + 2; ++row)
    ASSERT_EQ(index.RowRec(list, titleRows, row), WalkRowRec(list, titleRows, row)) << "row " << row;
  for (int32_t i = 0; i < list.Count(); ++i)
    ASSERT_EQ(index.RecRow(list, titleRows, list.Rec(i)), WalkRecRow(list, titleRows, list.Rec(i))) << i;
}

TEST(RowIndex, EmptyListHasNoRows) {
  TRecList list;
  TRowIndex index;
  EXPECT_EQ(index.RowCount(list, 2), 0);
  EXPECT_EQ(index.RowRec(list, 2, 2), nullptr);
  TStrRec stranger;
  EXPECT_EQ(index.RecRow(list, 2, &stranger), -1);
  EXPECT_EQ(index.RecRow(list, 2, nullptr), -1);
}

TEST(RowIndex, RowsOfHiddenAndMultiRowRecords) {
  TRecList list;
  TStrRec* a = list.Append();
  TStrRec* hidden = list.Append();
  hidden->Hide();
  TStrRec* group = list.Append();
  group->status = dsExpand;
  group->AddChild(group->NewChild());
  group->AddChild(group->NewChild());
  TStrRec* last = list.Append();
  TRowIndex index;
  // Two title rows: a on row 2, the group on rows 3..5 (only its first row maps to it), last 6.
  EXPECT_EQ(index.RowCount(list, 2), 6);
  struct Case {
    int32_t row;
    TStrRec* rec;
  } cases[] = {{0, nullptr}, {1, nullptr}, {2, a},       {3, group},
               {4, nullptr}, {5, nullptr}, {6, last},    {7, nullptr}};
  for (const auto& c : cases) EXPECT_EQ(index.RowRec(list, 2, c.row), c.rec) << c.row;
  EXPECT_EQ(index.RecRow(list, 2, hidden), 0);
  EXPECT_EQ(index.RecRow(list, 2, last), 6);
  TStrRec stranger;
  EXPECT_EQ(index.RecRow(list, 2, &stranger), -1);
  EXPECT_EQ(index.IndexOf(list, last), 3);
}

// Hide and Show on a record, and changes of the list's size, are noticed without Invalidate;
// other changes (status, removal and insertion of the same count) after Invalidate.
TEST(RowIndex, NoticesChanges) {
  TRecList list;
  for (int i = 0; i < 5; ++i) list.Append();
  TRowIndex index;
  EXPECT_EQ(index.RowCount(list, 1), 5);
  list.Rec(1)->Hide();
  EXPECT_EQ(index.RowCount(list, 1), 4);
  EXPECT_EQ(index.RowRec(list, 1, 2), list.Rec(2));
  list.Rec(1)->Show();
  EXPECT_EQ(index.RowRec(list, 1, 2), list.Rec(1));
  list.Append();
  EXPECT_EQ(index.RowCount(list, 1), 6);
  TStrRec* moved = list.Rec(0);
  list.Move(0, 5);
  index.Invalidate();
  EXPECT_EQ(index.RecRow(list, 1, moved), 6);
}

TEST(RowIndex, AgreesWithTheListWalkOnRandomOutlines) {
  std::mt19937 random(28);
  for (int round = 0; round < 20; ++round) {
    TRecList list;
    int n = static_cast<int>(random() % 60);
    for (int i = 0; i < n; ++i) {
      TStrRec* rec = list.Append();
      if (random() % 4 == 0) rec->Hide();
      if (random() % 5 == 0) {
        rec->status = random() % 2 ? dsExpand : dsClose;
        for (int c = static_cast<int>(random() % 3); c > 0; --c) {
          TStrRec* child = rec->AddChild(rec->NewChild());
          if (random() % 3 == 0) child->Hide();
        }
      }
    }
    TRowIndex index;
    int32_t titleRows = 1 + static_cast<int32_t>(random() % 3);
    ExpectSameAsWalk(index, list, titleRows);
    if (n > 0) {
      list.Rec(static_cast<int32_t>(random() % n))->Hide();
      ExpectSameAsWalk(index, list, titleRows);
    }
  }
}

}  // namespace
