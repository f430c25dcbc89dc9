// Objects found by a number handed out in their place.
#include "platform/objects/HandleTable.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(HandleTable, NumbersCountUpAndAreNotGivenTwice) {
  platform::THandleTable<int> table;
  int a = 1, b = 2, c = 3;
  const int ha = table.Add(&a);
  const int hb = table.Add(&b);
  EXPECT_EQ(ha, 1);
  EXPECT_EQ(hb, 2);
  EXPECT_EQ(table.Find(hb), &b);

  table.Remove(ha);
  EXPECT_EQ(table.Find(ha), nullptr) << "a removed object is not found";
  EXPECT_EQ(table.Add(&c), 3) << "a removed number is not given again";
  table.Remove(99);  // unknown: nothing
  EXPECT_EQ(table.Find(0), nullptr);
  EXPECT_EQ(table.Find(hb), &b);
}

TEST(HandleTable, ThreadsAddAndRemoveConcurrently) {
  platform::THandleTable<int, long> table;
  int object = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        const long h = table.Add(&object);
        EXPECT_EQ(table.Find(h), &object);
        table.Remove(h);
        EXPECT_EQ(table.Find(h), nullptr);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(table.Add(&object), 4001);
}

}  // namespace
