// Reading a file ahead on a thread of its own: what the read gives, its failure, and a read
// stopped in flight.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "biddata/load/ReadAhead.h"

namespace {

// Reads "<e n="INDEX"/>", after noting what the recycled document held.
struct TTextRead {
  std::string Recycled;
  void operator()(size_t index, platform::XmlDocument& doc, platform::XmlDocument* recycle, const std::atomic<bool>&) {
    Recycled = recycle && recycle->DocumentElement() ? std::string(recycle->DocumentElement().Name()) : "";
    doc.LoadBytes("<e n=\"" + std::to_string(index) + "\"/>");
  }
};

TEST(ReadAhead, TakeGivesTheReadDocumentAndHoldsNothingAfterwards) {
  TTextRead read;
  TReadAhead ahead([&read](size_t i, platform::XmlDocument& d, platform::XmlDocument* r, const std::atomic<bool>& s) {
    read(i, d, r, s);
  });
  EXPECT_FALSE(ahead.Holds(0));
  platform::XmlDocument before;
  before.LoadText("<previous/>");
  ASSERT_TRUE(ahead.Start(7, std::move(before)));
  EXPECT_TRUE(ahead.Holds(7));
  EXPECT_FALSE(ahead.Holds(8));
  EXPECT_GT(ahead.HeldTextBytes(), 0u);
  platform::XmlDocument doc = ahead.Take();
  EXPECT_EQ(std::string(doc.DocumentElement().AttributeValue("n")), "7");
  EXPECT_EQ(read.Recycled, "previous");  // the read had the memory of the document before
  EXPECT_FALSE(ahead.Holds(7));
  EXPECT_EQ(ahead.HeldTextBytes(), 0u);

  // A second start drops what the first read and nobody took.
  ASSERT_TRUE(ahead.Start(1, platform::XmlDocument()));
  ASSERT_TRUE(ahead.Start(2, platform::XmlDocument()));
  EXPECT_FALSE(ahead.Holds(1));
  EXPECT_EQ(std::string(ahead.Take().DocumentElement().AttributeValue("n")), "2");
}

TEST(ReadAhead, TheReadsFailureIsRaisedByTakeOnce) {
  TReadAhead ahead([](size_t index, platform::XmlDocument& doc, platform::XmlDocument*, const std::atomic<bool>&) {
    if (index == 1) throw std::runtime_error("damaged entry");
    doc.LoadText("<ok/>");
  });
  ASSERT_TRUE(ahead.Start(1, platform::XmlDocument()));
  EXPECT_EQ(ahead.HeldTextBytes(), 0u);
  try {
    (void)ahead.Take();
    ADD_FAILURE() << "no failure raised";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "damaged entry");
  }
  EXPECT_FALSE(ahead.Holds(1));
  ASSERT_TRUE(ahead.Start(2, platform::XmlDocument()));
  EXPECT_EQ(std::string(ahead.Take().DocumentElement().Name()), "ok");
}

// A read that only ends when asked to: dropping it, or the reader's end, stops it and waits.
TEST(ReadAhead, ARunningReadIsStoppedByDropAndByTheEnd) {
  std::atomic<int> started{0}, stopped{0};
  auto endless = [&](size_t, platform::XmlDocument&, platform::XmlDocument*, const std::atomic<bool>& stop) {
    started.fetch_add(1);
    while (!stop.load()) std::this_thread::yield();
    stopped.fetch_add(1);
    throw std::runtime_error("stopped");
  };
  {
    TReadAhead ahead(endless);
    ASSERT_TRUE(ahead.Start(3, platform::XmlDocument()));
    while (started.load() == 0) std::this_thread::yield();
    ahead.Drop();
    EXPECT_EQ(stopped.load(), 1);
    EXPECT_FALSE(ahead.Holds(3));
    ASSERT_TRUE(ahead.Start(4, platform::XmlDocument()));
  }
  EXPECT_EQ(stopped.load(), 2);
}

}  // namespace
