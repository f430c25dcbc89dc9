// The total-column list: sorted, duplicates ignored, stream round trip and refused counts.
#include <gtest/gtest.h>

#include "base/core/streams/MemoryStreams.h"
#include "biddata/model/TotalCols.h"

namespace {

TEST(TotalCols, KeepsTextsSortedWithoutDuplicates) {
  TTotalCols cols;
  for (const char* t : {"5", "12", "5", "3", "12"}) cols.Add(t);
  ASSERT_EQ(cols.Count(), 3);
  EXPECT_EQ(cols.Text(), "12\r\n3\r\n5\r\n");  // text order, as sorted string lists keep it
  EXPECT_TRUE(cols.HasCol(12));
  EXPECT_FALSE(cols.HasCol(1));
  cols.Remove("3");
  cols.Remove("99");
  EXPECT_EQ(cols.Text(), "12\r\n5\r\n");
  TTotalCols fromText;
  fromText.SetText("5\n12\r\n5");
  EXPECT_EQ(fromText, cols);
}

TEST(TotalCols, StreamRoundTripAndBadCounts) {
  TTotalCols cols;
  cols.SetText("2\r\n7");
  TMemoryStream stream;
  cols.SaveToStream(stream);
  stream.SetPosition(0);
  TTotalCols back;
  back.LoadFromStream(stream);
  EXPECT_EQ(back, cols);

  for (int32_t count : {-1, 1000}) {
    TMemoryStream bad;
    StreamWriteInt(bad, count);
    StreamWriteStr(bad, "9");
    bad.SetPosition(0);
    EXPECT_THROW(back.LoadFromStream(bad), EReadError) << count;
    EXPECT_EQ(back, cols);
  }
  // Every prefix of a good stream fails cleanly and leaves the list alone.
  const std::string bytes(stream.View());
  for (size_t n = 0; n < bytes.size(); ++n) {
    TMemoryStream cut;
    cut.WriteBuffer(bytes.data(), n);
    cut.SetPosition(0);
    EXPECT_THROW(back.LoadFromStream(cut), EReadError) << n;
    EXPECT_EQ(back, cols);
  }
}

}  // namespace
