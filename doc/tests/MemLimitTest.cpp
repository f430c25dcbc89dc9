#include "doc/model/MemLimit.h"

#include <gtest/gtest.h>

#include <map>

#include "DocTestSupport.h"
#include "base/core/settings/SettingsFuncs.h"
#include "base/core/settings/SysIni.h"
#include "testsupport/TestFolders.h"

namespace {

class TFakeProject : public IMemLimitProject {
public:
  std::vector<std::unique_ptr<TTestDoc>> Docs;
  std::map<TData*, std::string> Relate;
  std::vector<TData*> Committed;
  TTestDoc* Add() { return Docs.emplace_back(std::make_unique<TTestDoc>()).get(); }
  int DocCount() override { return static_cast<int>(Docs.size()); }
  TData* Doc(int i) override { return Docs[static_cast<size_t>(i)].get(); }
  std::string DocAttrib(TData* d, std::string_view) override { return Relate[d]; }
  void CommitDoc(TData* d) override { Committed.push_back(d); }
};

// Binds a working set below or far above every limit.
void BindWorkingSet(bool over) {
  Bindings().Bind<BWorkingSetProbe>([over] { return over ? int64_t{1} << 40 : 1; });
}

}  // namespace

TEST(MemLimit, CommitSkipsTheKeptDocumentsAndTheirRelations) {
  TFakeProject p;
  TTestDoc *a = p.Add(), *b = p.Add(), *bRel = p.Add(), *c = p.Add(), *cRel = p.Add();
  p.Relate[bRel] = b->UniqIDStr();  // bRel relates to b
  p.Relate[cRel] = c->UniqIDStr();
  p.Relate[a] = c->UniqIDStr();     // a (kept) relates to c: c is kept too
  {
    TScopedBindings scope;
    BindWorkingSet(false);
    CommitDocsOnMemLimit(p, a, nullptr, 0);
    EXPECT_TRUE(p.Committed.empty());
  }
  BindWorkingSet(true);
  EXPECT_EQ(FindDocByRelateGuid(c->UniqIDStr(), p), cRel);  // searched from the last
  CommitDocsOnMemLimit(p, a, bRel, 0);
  // b is skipped because its related document is the second kept one; bRel is kept; c is
  // related to by a; cRel is committed.
  EXPECT_EQ(p.Committed, std::vector<TData*>{cRel});

  p.Committed.clear();
  CommitDocsOnMemLimit(p, nullptr, nullptr, 1);  // no kept document: everything
  EXPECT_EQ(p.Committed.size(), 7u);             // b and c twice (as related and as themselves)

  p.Committed.clear();
  CommitDocOnMemLimit(p, b, a, 0);
  EXPECT_EQ(p.Committed, (std::vector<TData*>{bRel, b}));
  p.Committed.clear();
  CommitDocOnMemLimit(p, c, a, 0);  // a relates to c
  CommitDocOnMemLimit(p, a, a, 0);
  EXPECT_TRUE(p.Committed.empty());
}

// A pass over many documents reads the limit once: a setting changed during the pass counts
// from the next pass on, while every check still measures the working set.
TEST(MemLimit, PassReadsTheLimitOnceAndMeasuresEveryTime) {
  testing_support::TempUserFolders folders;
  TScopedBindings scope;
  int64_t workingSetKB = 600 * 1024;
  int measured = 0;
  Bindings().Bind<BWorkingSetProbe>([&] {
    ++measured;
    return workingSetKB;
  });
  TFakeProject p;
  TTestDoc *kept = p.Add(), *doc = p.Add();
  RegSysIni().WriteInteger("SYSTEM\\MemoryMgr", "PrnMaxMrySize", 550);
  TMemLimitPass pass(1);
  EXPECT_TRUE(pass.Over());
  RegSysIni().WriteInteger("SYSTEM\\MemoryMgr", "PrnMaxMrySize", 700);
  EXPECT_TRUE(pass.Over());  // still 550 for this pass
  CommitDocOnMemLimit(p, doc, kept, pass);
  EXPECT_EQ(p.Committed, std::vector<TData*>{doc});
  workingSetKB = 500 * 1024;
  EXPECT_FALSE(pass.Over());
  EXPECT_EQ(measured, 4);
  workingSetKB = 600 * 1024;
  EXPECT_FALSE(TMemLimitPass(1).Over());  // a new pass reads 700
  EXPECT_FALSE(TMemLimitPass(0).Over());  // "MaxMrySize", 1000 by default
  // Switched off (below 501): nothing is measured.
  RegSysIni().WriteInteger("SYSTEM\\MemoryMgr", "PrnMaxMrySize", 500);
  measured = 0;
  TMemLimitPass off(1);
  EXPECT_FALSE(off.Over());
  EXPECT_EQ(measured, 0);
  // Without a kept document nothing is committed, and the limit is not even read.
  p.Committed.clear();
  RegSysIni().WriteInteger("SYSTEM\\MemoryMgr", "PrnMaxMrySize", 550);
  TMemLimitPass unused(1);
  CommitDocOnMemLimit(p, doc, nullptr, unused);
  EXPECT_TRUE(p.Committed.empty());
  EXPECT_EQ(measured, 0);
}
