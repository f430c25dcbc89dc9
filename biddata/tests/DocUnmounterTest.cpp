// The unmounting thread of the bid load: documents are unloaded in the order handed over, Wait
// returns only when all of them are, and a failure reaches the caller once, the documents after
// it staying loaded as a load that stopped there would leave them.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "biddata/load/DocUnmounter.h"
#include "doc/model/DataPage.h"
#include "doc/model/Doc.h"
#include "testsupport/HungLimit.h"

namespace {

using namespace std::chrono_literals;

// A page that writes a marker, or refuses to be written.
class TMarkerPage : public TDataPageBase {
public:
  TMarkerPage(TDoc* doc, bool fails) : TDataPageBase(doc), FFails(fails) {}
  void SaveToStream(TStream& s) const override {
    if (FFails) throw std::runtime_error("page refused");
    TDataPageBase::SaveToStream(s);
  }

private:
  bool FFails;
};

std::unique_ptr<TDoc> DocWithPage(bool fails = false) {
  auto doc = std::make_unique<TDoc>();
  doc->AddTable(std::make_unique<TMarkerPage>(doc.get(), fails));
  return doc;
}

TEST(DocUnmounter, UnloadsEveryDocumentBeforeWaitReturns) {
  std::vector<std::unique_ptr<TDoc>> docs;
  for (int i = 0; i < 6; ++i) docs.push_back(DocWithPage());
  TDocUnmounter unmounter;
  unmounter.Unmount({docs[0].get(), docs[1].get(), docs[2].get()});
  unmounter.Unmount({docs[3].get(), docs[1].get(), nullptr, docs[4].get(), docs[5].get()});
  unmounter.Wait();
  for (const auto& doc : docs) {
    EXPECT_FALSE(doc->LoadedTables());
    EXPECT_TRUE(doc->HasInnerData());
  }
  unmounter.Wait();  // nothing queued: returns at once
}

TEST(DocUnmounter, AFailureReachesTheCallerOnceAndStopsTheQueue) {
  auto before = DocWithPage();
  auto failing = DocWithPage(true);
  auto after = DocWithPage();
  TDocUnmounter unmounter;
  unmounter.Unmount({before.get(), failing.get(), after.get()});
  EXPECT_THROW(unmounter.Wait(), std::runtime_error);
  EXPECT_FALSE(before->LoadedTables());
  EXPECT_TRUE(failing->LoadedTables());
  EXPECT_EQ(failing->Pages().LoadedCount(), 1);  // its page kept
  EXPECT_TRUE(after->LoadedTables());
  EXPECT_NO_THROW(unmounter.Wait());
  unmounter.Unmount({after.get()});
  unmounter.Wait();
  EXPECT_FALSE(after->LoadedTables());
}

// A failure not yet collected is raised by the next hand-over, once.
TEST(DocUnmounter, TheNextHandOverRaisesAnEarlierFailure) {
  auto failing = DocWithPage(true);
  TDocUnmounter unmounter;
  unmounter.Unmount({failing.get()});
  bool raised = false;
  for (auto end = std::chrono::steady_clock::now() + testing_support::kHungAfter; !raised && std::chrono::steady_clock::now() < end;) {
    try {
      unmounter.Unmount({});
      std::this_thread::sleep_for(1ms);
    } catch (const std::runtime_error&) {
      raised = true;
    }
  }
  EXPECT_TRUE(raised);
  EXPECT_NO_THROW(unmounter.Wait());
  EXPECT_TRUE(failing->LoadedTables());
}

}  // namespace
