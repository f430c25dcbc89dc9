#include "biddata/load/LoadRelief.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "doc/model/Doc.h"

namespace {

constexpr int64_t kMB = 1024;  // in KB
constexpr int64_t kUnitBytes = int64_t{1} << 20;

// A first unit read, the working set at 200 MB at the boundary after it; then four finished units
// of 1 MiB of XML each, with `pendingUnits` more to read, the largest file `largestUnits` long.
struct TLoad {
  explicit TLoad(int64_t limitMB, int64_t pendingUnits = 4, int64_t largestUnits = 0)
      : Relief(limitMB * kMB, (5 + pendingUnits) * kUnitBytes, largestUnits * kUnitBytes) {
    Relief.Read(&First, kUnitBytes);
    EXPECT_TRUE(Relief.Plan(200 * kMB, {{&First}}).empty()) << "the rate is measured from here";
    for (auto& d : Docs) {
      d = std::make_unique<TDoc>();
      Relief.Read(d.get(), kUnitBytes);
    }
  }
  std::vector<std::vector<TDoc*>> Groups() {
    std::vector<std::vector<TDoc*>> groups;
    for (auto& d : Docs) groups.push_back({d.get()});
    return groups;
  }
  // Which of the four the plan unloads ("0 1" ...).
  std::string Names(const std::vector<TDoc*>& planned) {
    std::string names;
    for (TDoc* p : planned)
      for (size_t i = 0; i < std::size(Docs); ++i)
        if (Docs[i].get() == p) names += (names.empty() ? "" : " ") + std::to_string(i);
    return names;
  }
  TLoadRelief Relief;
  TDoc First;
  std::unique_ptr<TDoc> Docs[4];
};

TEST(LoadRelief, UnloadsWhatTheRestOfTheLoadNeedsAndNoMore) {
  struct TCase {
    const char* Name;
    int64_t LimitMB;
    int64_t PendingUnits;
    int64_t WorkingSetMB;
    const char* Unloaded;
    int64_t LargestUnits = 0;
  };
  // At 600 MB the four units took 100 MB each; at 650 MB, 112.5 MB each.
  const TCase cases[] = {
      {"the relief switched off", 0, 4, 600, ""},
      {"the rest stays below the limit", 1000, 3, 600, ""},
      {"the rest just reaches the limit", 1000, 4, 600, ""},
      {"100 MB over: the oldest unit", 1000, 4, 650, "0"},
      {"250 MB over: three units", 850, 5, 600, "0 1 2"},
      {"over already and by more than is to come: what is to come", 500, 2, 600, "0 1"},
      {"over already, nothing to come: nothing lowers the peak", 500, 0, 600, ""},
      {"the largest file, held as it is read, takes the rest 100 MB over: the oldest unit", 1000, 4, 600, "0", 1},
      {"a file held as it is read counts only while one is to come", 500, 0, 600, "", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLoad load(c.LimitMB, c.PendingUnits, c.LargestUnits);
    EXPECT_EQ(load.Relief.On(), c.LimitMB > 0);
    EXPECT_EQ(load.Names(load.Relief.Plan(c.WorkingSetMB * kMB, load.Groups())), c.Unloaded);
  }
}

// Near the limit the load waits for the documents it unloads: when the rows of the largest file
// still to come could take the working set past the limit (at 100 MB a MiB).
TEST(LoadRelief, IsNearTheLimitWhenTheLargestFileToComeCouldPassIt) {
  struct TCase {
    const char* Name;
    int64_t LimitMB, PendingUnits, LargestUnits, WorkingSetMB;
    bool Near;
  };
  const TCase cases[] = {
      {"the largest file to come fits", 1000, 4, 1, 850, false},
      {"the largest file to come would pass the limit", 1000, 4, 2, 850, true},
      {"nothing to come", 1000, 0, 2, 950, false},
      {"the relief switched off", 0, 4, 2, 5000, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLoad load(c.LimitMB, c.PendingUnits, c.LargestUnits);
    load.Relief.Plan(600 * kMB, {});  // measures the rate: 100 MB a MiB
    EXPECT_EQ(load.Relief.NearLimit(c.WorkingSetMB * kMB), c.Near);
  }
}

// The memory a byte of XML takes is measured from the first boundary after 1 MiB of files was
// read, once 1 MiB more was read: before, the plan unloads nothing, however far over the limit.
// A small first file leaves out what the first large one takes once (its text and parse): counted
// per byte, it would start the relief far below the limit.
TEST(LoadRelief, PlansNothingBeforeTheRateIsKnown) {
  TDoc single, unit;
  TLoadRelief relief(500 * kMB, 100 * kUnitBytes);
  EXPECT_TRUE(relief.Plan(2000 * kMB, {{&single}}).empty()) << "nothing read";
  relief.Read(&single, 1000);  // a single project's small file
  EXPECT_TRUE(relief.Plan(30 * kMB, {{&single}}).empty()) << "less than 1 MiB read";
  relief.Read(&unit, (1 << 20) - 1000);
  EXPECT_TRUE(relief.Plan(2000 * kMB, {{&single}}).empty()) << "the boundary the rate is measured from";
  relief.Read(&unit, (1 << 20) - 1);
  EXPECT_TRUE(relief.Plan(2000 * kMB, {{&single}, {&unit}}).empty()) << "less than 1 MiB since";
  relief.Read(&unit, 1);
  // Nothing was unloaded yet: the rate is measured at this boundary, 1,500 MB for 1 MiB.
  EXPECT_EQ(relief.Plan(3500 * kMB, {{&single}, {&unit}}).size(), 2u);
}

TEST(LoadRelief, PassesOverWhatIsNotLoadedOrHoldsNoXmlAndKeepsGroupsTogether) {
  TLoad load(1000, 5);  // 600 MB, five units to come: 1,100 MB, 100 MB over
  TDoc empty;           // a document of the project tree without a file of its own
  load.Docs[0]->SetLoadedTables(false);
  // The first group's unit is not loaded and the document beside it holds nothing; the second
  // group goes whole, its related document first, though its first document covers the need.
  const auto planned = load.Relief.Plan(600 * kMB, {{&empty, load.Docs[0].get()}, {load.Docs[2].get(), load.Docs[1].get()}});
  EXPECT_EQ(load.Names(planned), "2 1");
  EXPECT_TRUE(empty.LoadedTables());
}

TEST(LoadRelief, MemoryFreedAndNotYetTakenAgainCountsAgainstWhatIsToCome) {
  TLoad load(800, 4);  // 600 MB, 100 MB a unit, four to come: 200 MB over, two units
  EXPECT_EQ(load.Names(load.Relief.Plan(600 * kMB, load.Groups())), "0 1");
  for (int i : {0, 1}) load.Docs[i]->SetLoadedTables(false);  // as the unloading leaves them
  // A fifth unit read took the working set to 750 MB, 50 MB above its rate, none of it from the
  // 200 MB freed: still free, they cover two of the three units to come; 50 MB over, one unit.
  auto fifth = std::make_unique<TDoc>();
  load.Relief.Read(fifth.get(), kUnitBytes);
  EXPECT_EQ(load.Names(load.Relief.Plan(750 * kMB, load.Groups())), "2");
  // The rate stays what it was before the first relief.
  EXPECT_DOUBLE_EQ(load.Relief.KbPerXmlByte(), 400.0 * kMB / (4 * kUnitBytes));
}

}  // namespace
