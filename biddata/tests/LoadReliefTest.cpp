#include "biddata/load/LoadRelief.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "doc/model/Doc.h"

namespace {

constexpr int64_t kMB = 1024;  // in KB
// A unit project's file as in a bid file of the shipped layout: 64 MiB of XML whose text takes
// 80 MiB in memory (its rows, measured below, 100 MB).
constexpr int64_t kUnitBytes = int64_t{64} << 20;
constexpr int64_t kUnitText = int64_t{80} << 20;

// A first unit read, the working set at 300 MB at the boundary after it (its text block of 80 MB
// in it); then four finished units, with the files of `toCome` (in units) still to read. A plan
// at 700 MB measures 100 MB of rows a unit.
struct TLoad {
  explicit TLoad(int64_t limitMB, std::vector<int64_t> toCome = {1, 1, 1, 1}, bool lastTextGoesBack = true)
      : Relief(limitMB * kMB, Files(toCome), lastTextGoesBack, [this](const TDoc& d) { return Copies[&d]; }) {
    Relief.Read(&First, kUnitBytes, kUnitText);
    EXPECT_TRUE(Relief.Plan(300 * kMB, {{&First}}).empty()) << "the rate is measured from here";
    for (auto& d : Docs) {
      d = std::make_unique<TDoc>();
      Relief.Read(d.get(), kUnitBytes, kUnitText);
    }
  }
  static std::vector<int64_t> Files(const std::vector<int64_t>& toCome) {
    std::vector<int64_t> files(5, kUnitBytes);
    for (int64_t units : toCome) files.push_back(units * kUnitBytes);
    return files;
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
  // As the unloading leaves them: unloaded, with copies of `copyMB` each.
  void Unloaded(const std::vector<TDoc*>& docs, int64_t copyMB) {
    for (TDoc* d : docs) {
      d->SetLoadedTables(false);
      Copies[d] = copyMB << 20;
    }
  }
  std::map<const TDoc*, int64_t> Copies;
  TLoadRelief Relief;
  TDoc First;
  std::unique_ptr<TDoc> Docs[4];
};

// The planner's decision at given sizes. At a boundary at 700 MB with four units of 64 MiB to
// come, the load would end at 700 + 4 x 100 MB of rows, less the last file's 80 MB of text, which
// goes back as it is walked: 1,020 MB. The plan aims below the limit less a thirty-second (968.75
// MB of 1,000), and until a copy was measured a unit unloaded frees half its rows. With the
// documents it unloads, the plan expects the peak below that.
TEST(LoadRelief, UnloadsWhatTheRestOfTheLoadNeedsAndNoMore) {
  struct TCase {
    const char* Name;
    int64_t LimitMB;
    std::vector<int64_t> ToCome;
    const char* Unloaded;
    int64_t PeakAfterMB;  // the peak the plan expects once its documents are unloaded
    bool LastTextGoesBack = true;
  };
  const TCase cases[] = {
      {"the relief switched off", 0, {1, 1, 1, 1}, "", 0},
      {"the rest stays below the limit, the last file's text going back", 1000, {1, 1, 1}, "", 920},
      {"the same with the text kept (a schema check reads it): 31 MB over", 1000, {1, 1, 1}, "0", 950, false},
      {"51 MB over: two units", 1000, {1, 1, 1, 1}, "0 1", 920},
      {"a larger file to come grows the text block by 80 MB: 131 MB over", 1000, {1, 1, 2}, "0 1 2", 950},
      {"over already and by more than is to come: what is to come", 600, {1}, "0 1", 700},
      {"over already, nothing to come: nothing lowers the peak", 500, {}, "", 700},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLoad load(c.LimitMB, c.ToCome, c.LastTextGoesBack);
    EXPECT_EQ(load.Relief.On(), c.LimitMB > 0);
    EXPECT_EQ(load.Names(load.Relief.Plan(700 * kMB, load.Groups())), c.Unloaded);
    if (c.LimitMB > 0) {
      EXPECT_DOUBLE_EQ(load.Relief.PeakToComeKb(700 * kMB), double(c.PeakAfterMB * kMB));
    }
  }
}

// Near the limit the load waits for the documents it unloads: when the rows of the largest file
// still to come, with what its text adds to the text block, could take the working set past the
// limit less its margin.
TEST(LoadRelief, IsNearTheLimitWhenTheLargestFileToComeCouldPassIt) {
  struct TCase {
    const char* Name;
    int64_t LimitMB;
    std::vector<int64_t> ToCome;
    int64_t WorkingSetMB;
    bool Near;
  };
  const TCase cases[] = {
      {"the largest file to come fits", 1000, {1, 1}, 850, false},
      {"the largest file to come would pass the limit", 1000, {1, 2}, 850, true},
      {"nothing to come", 1000, {}, 990, false},
      {"the relief switched off", 0, {1, 2}, 5000, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLoad load(c.LimitMB, c.ToCome);
    load.Relief.Plan(700 * kMB, {});  // measures the rate: 100 MB a unit
    EXPECT_EQ(load.Relief.NearLimit(c.WorkingSetMB * kMB), c.Near);
  }
}

// The memory a byte of XML takes is measured from the first boundary after 1 MiB of files was
// read, once 1 MiB more was read: before, the plan unloads nothing, however far over the limit.
// A small first file leaves out what the first large one takes once (its text and parse): counted
// per byte, it would start the relief far below the limit.
TEST(LoadRelief, PlansNothingBeforeTheRateIsKnown) {
  TDoc single, unit;
  TLoadRelief relief(500 * kMB, {1000, 100 << 20});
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
  TLoad load(1000, {1, 1, 1, 1, 1});  // 700 MB, five units to come: 1,120 MB, 151 MB over
  TDoc empty;                          // a document of the project tree without a file of its own
  load.Docs[0]->SetLoadedTables(false);
  // The first group's unit is not loaded and the document beside it holds nothing; the second
  // group goes whole, its related document first, though its first document covers the need.
  const auto planned =
      load.Relief.Plan(700 * kMB, {{&empty, load.Docs[0].get()}, {load.Docs[2].get(), load.Docs[1].get()}});
  EXPECT_EQ(load.Names(planned), "2 1");
  EXPECT_TRUE(empty.LoadedTables());
}

// What a unit's copy takes is measured from the copies made, and memory freed and not yet taken
// again counts against what is to come.
TEST(LoadRelief, CopiesAndMemoryStillFreeCountAgainstWhatIsToCome) {
  TLoad load(1000, {1, 1, 1, 1, 1, 1});  // 700 MB, six units to come: 1,220 MB
  const auto first = load.Relief.Plan(700 * kMB, load.Groups());
  EXPECT_EQ(load.Names(first), "0 1 2 3") << "252 MB over, 50 MB a unit until a copy was measured";
  // The copies took 25 MB of each unit's 100: the four freed 300 MB. A fifth unit read took the
  // working set to 750 MB, 50 MB below its rate's 800 MB: taken from the freed memory, which
  // still holds 250 MB for the five units to come. They end at 750 + 500 - 250 - 80 MB.
  load.Unloaded(first, 25);
  auto fifth = std::make_unique<TDoc>();
  load.Relief.Read(fifth.get(), kUnitBytes, kUnitText);
  auto groups = load.Groups();
  groups.push_back({fifth.get()});
  EXPECT_TRUE(load.Relief.Plan(750 * kMB, groups).empty());
  EXPECT_DOUBLE_EQ(load.Relief.PeakToComeKb(750 * kMB), 920.0 * kMB);
  // The rate stays what it was before the first relief.
  EXPECT_DOUBLE_EQ(load.Relief.KbPerXmlByte(), 400.0 * kMB / (4 * kUnitBytes));
}

}  // namespace
