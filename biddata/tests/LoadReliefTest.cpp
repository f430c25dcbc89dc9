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
// in it); then `finished` units (four by default), with the files of `toCome` (in units) still to
// read. A plan at 300 MB and 100 MB a finished unit (700 MB for four) measures 100 MB of rows a
// unit.
struct TLoad {
  explicit TLoad(int64_t limitMB, std::vector<int64_t> toCome = {1, 1, 1, 1}, bool lastTextGoesBack = true,
                 size_t finished = 4)
      : Relief(limitMB * kMB, Files(toCome, finished), lastTextGoesBack, [this](const TDoc& d) { return Copies[&d]; }),
        Docs(finished) {
    Relief.Read(&First, kUnitBytes, kUnitText);
    EXPECT_TRUE(Relief.Plan(300 * kMB, {{&First}}).empty()) << "the rate is measured from here";
    for (auto& d : Docs) {
      d = std::make_unique<TDoc>();
      Relief.Read(d.get(), kUnitBytes, kUnitText);
    }
  }
  static std::vector<int64_t> Files(const std::vector<int64_t>& toCome, size_t finished) {
    std::vector<int64_t> files(finished + 1, kUnitBytes);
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
      for (size_t i = 0; i < Docs.size(); ++i)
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
  std::vector<std::unique_ptr<TDoc>> Docs;
};

// The planner's decision at given sizes. At a boundary at 700 MB with four units of 64 MiB to
// come, the load would end at 700 + 4 x 100 MB of rows, less the last file's 80 MB of text, which
// goes back as it is walked: 1,020 MB. The plan starts above the limit less a sixty-fourth
// (984.375 MB of 1,000) and aims below the limit less a thirty-second (968.75 MB), and until a
// copy was measured a unit unloaded frees half its rows. With the documents it unloads, the plan
// expects the peak below that.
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
      {"12.5 MB over the limit less a thirty-second, within a sixty-fourth: nothing yet", 1040, {1, 1, 1, 1}, "", 1020},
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
    load.Relief.Plan(700 * kMB, TLoadRelief::TCandidates{});  // measures the rate: 100 MB a unit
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
  TLoad load(1000, {1, 1, 1, 1, 1}, true, 5);  // 800 MB, five units to come: 1,220 MB, 251 MB over
  TDoc empty;                                   // a document of the project tree without a file of its own
  load.Docs[0]->SetLoadedTables(false);
  // The first group's unit is not loaded and the document beside it holds nothing; the second
  // group goes whole, its related document first, though its first document covers the need.
  const auto planned =
      load.Relief.Plan(800 * kMB, {{&empty, load.Docs[0].get()}, {load.Docs[2].get(), load.Docs[1].get()}});
  EXPECT_EQ(load.Names(planned), "2 1");
  EXPECT_TRUE(empty.LoadedTables());
}

// What a unit's copy takes is measured from the copies made, and memory freed and not yet taken
// again counts against what is to come.
TEST(LoadRelief, CopiesAndMemoryStillFreeCountAgainstWhatIsToCome) {
  TLoad load(1000, {1, 1, 1, 1, 1, 1}, true, 6);  // 900 MB, six units to come: 1,420 MB
  const auto first = load.Relief.Plan(900 * kMB, load.Groups());
  EXPECT_EQ(load.Names(first), "0 1 2 3 4 5") << "452 MB over, 50 MB a unit until a copy was measured";
  // The copies took 20 MB of each unit's 100: the six freed 480 MB. A seventh unit read took the
  // working set to 920 MB, 80 MB below its rate's 1,000 MB: taken from the freed memory, which
  // still holds 400 MB for the five units to come. They end at 920 + 500 - 400 - 80 MB.
  load.Unloaded(first, 20);
  auto seventh = std::make_unique<TDoc>();
  load.Relief.Read(seventh.get(), kUnitBytes, kUnitText);
  auto groups = load.Groups();
  groups.push_back({seventh.get()});
  EXPECT_TRUE(load.Relief.Plan(920 * kMB, groups).empty());
  EXPECT_DOUBLE_EQ(load.Relief.PeakToComeKb(920 * kMB), 940.0 * kMB);
  // The rate stays what it was before the first relief.
  EXPECT_DOUBLE_EQ(load.Relief.KbPerXmlByte(), 600.0 * kMB / (6 * kUnitBytes));
}

// A rate measured over a few files is trusted once it was measured over as much XML as is still
// to come, or earlier where the next two files could pass the limit: until then an estimate
// over the limit unloads nothing. With six units to come and four measured, 700 MB estimates
// 1,220 MB and waits; at 800 MB the next two would take 1,000 MB; four units to come are as
// many as were measured.
TEST(LoadRelief, WaitsForARateMeasuredOverAsMuchXmlAsIsToCome) {
  struct TCase {
    const char* Name;
    std::vector<int64_t> ToCome;
    int64_t WorkingSetMB;
    const char* Unloaded;
  };
  const TCase cases[] = {
      {"six units to come, four measured", {1, 1, 1, 1, 1, 1}, 700, ""},
      {"the next two units would pass the limit", {1, 1, 1, 1, 1, 1}, 800, "0 1 2 3"},
      {"a large file to come whose rows alone pass it", {1, 1, 1, 3}, 700, "0 1 2 3"},
      {"as many units to come as were measured", {1, 1, 1, 1}, 700, "0 1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLoad load(1000, c.ToCome);
    EXPECT_EQ(load.Names(load.Relief.Plan(c.WorkingSetMB * kMB, load.Groups())), c.Unloaded);
  }
  TLoad load(1000, {1, 1, 1, 1, 1, 1});
  EXPECT_TRUE(load.Relief.Plan(700 * kMB, load.Groups()).empty());
  EXPECT_DOUBLE_EQ(load.Relief.PeakToComeKb(700 * kMB), 1220.0 * kMB) << "the estimate is over the limit";
}

}  // namespace
