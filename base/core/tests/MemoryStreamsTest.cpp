#include "base/core/streams/MemoryStreams.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TestStreams.h"

TEST(TMyMemoryStream, GrowsInStepsFromTheSize) {
  TMyMemoryStream s;
  s.WriteBuffer(std::string(100, 'a').data(), 100);
  s.WriteBuffer(std::string(100, 'b').data(), 100);
  // 100 bytes growing to 200: step 65536, (200 + 65535) with the low 16 bits cleared.
  EXPECT_EQ(s.Capacity(), 65536);

  TMyMemoryStream big;
  big.SetSize(100000);
  big.SetPosition(100000);
  std::string more(100001, 'c');
  big.WriteBuffer(more.data(), more.size());
  // Step (2 x 100000) & ~0xFFFF = 196608; (200001 + 196607) & -196608 = 262144.
  EXPECT_EQ(big.Capacity(), 262144);
  EXPECT_EQ(big.Size(), 200001);
}

TEST(TMyMemoryStream, StepIsCappedAt32MiB) {
  TMyMemoryStream s;
  s.SetSize(40 << 20);  // from empty: step 64 KiB, capacity exactly 40 MiB
  EXPECT_EQ(s.Capacity(), 40 << 20);
  // At 40 MiB the step would be 80 MiB and is cut to 32 MiB: (40 MiB + 32 MiB) & -32 MiB.
  s.SetSize((40 << 20) + 1);
  EXPECT_EQ(s.Capacity(), 64 << 20);
}

TEST(TMemoryStream, CapacityRisesIn8KiBSteps) {
  TMemoryStream s;
  StreamWriteInt(s, 1);
  EXPECT_EQ(s.Capacity(), 8192);
  s.SetSize(8193);
  EXPECT_EQ(s.Capacity(), 16384);
  // Setting the size to itself trims the block to it.
  s.SetSize(8193);
  EXPECT_EQ(s.Capacity(), 8193);
  s.Clear();
  EXPECT_EQ(s.Capacity(), 0);
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
}

TEST(TMemoryStream, RefusedMemoryIsTheStreamError) {
  TMemoryStream s;
  StreamWriteInt(s, 7);
  try {
    s.SetSize(int64_t{1} << 50);
    FAIL();
  } catch (const EStreamError& e) {
    EXPECT_STREQ(e.what(), "Out of memory while expanding memory stream");
  }
  EXPECT_EQ(s.Size(), 4);  // unchanged
}

TEST(TMemoryStream, SeekPastTheEndThenWriteFillsZeros) {
  TMemoryStream s;
  StreamWriteByte(s, 1);
  s.SetPosition(4);
  EXPECT_EQ(s.Size(), 1);
  uint8_t b;
  EXPECT_THROW(StreamReadByte(s, b), EReadError);
  StreamWriteByte(s, 2);
  EXPECT_EQ(s.View(), std::string("\x01\0\0\0\x02", 5));
  EXPECT_THROW(s.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
  EXPECT_EQ(s.Seek(-2, TSeekOrigin::soEnd), 3);
}

TEST(TMemoryStream, SetSizeZerosNewBytesAndKeepsThePositionInside) {
  TMemoryStream s;
  StreamWriteInt(s, -1);
  s.SetSize(6);
  EXPECT_EQ(s.View(), std::string("\xFF\xFF\xFF\xFF\0\0", 6));
  EXPECT_EQ(s.Position(), 4);
  s.SetSize(2);
  EXPECT_EQ(s.Position(), 2);
}

TEST(TMemoryStream, LoadFromStreamTakesEverything) {
  // Whatever the stream held before (nothing, more, less), afterwards it holds the source.
  for (const std::string before : {"", "0123456789abcdef", "xy"}) {
    TReadOnlyMemoryStream source("abcdef");
    source.SetPosition(3);
    TMemoryStream s;
    s.WriteBuffer(before.data(), before.size());
    s.LoadFromStream(source);
    EXPECT_EQ(s.View(), "abcdef") << before;
    EXPECT_EQ(s.Position(), 0) << before;
    s.LoadFromStream(s);  // itself: unchanged
    EXPECT_EQ(s.View(), "abcdef") << before;
  }
}

TEST(TMemoryStream, LoadFromAShortSourceFailsAndKeepsNoStaleBytes) {
  // The source's size promises more bytes than its reads give.
  class TShortSource : public TChunkedStream {
  public:
    using TChunkedStream::TChunkedStream;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
      const int64_t at = TChunkedStream::Seek(offset, origin);
      return origin == TSeekOrigin::soEnd ? at + 10 : at;
    }
  };
  TShortSource source("abc");
  TMemoryStream s;
  s.WriteBuffer("old bytes", 9);
  EXPECT_THROW(s.LoadFromStream(source), EReadError);
  EXPECT_EQ(s.Size(), 0);
}

TEST(TReadOnlyMemoryStream, ReadsBorrowedBytesAndRefusesWrites) {
  std::string bytes("\x05\0\0\0", 4);
  TReadOnlyMemoryStream s(bytes);
  EXPECT_EQ(s.Size(), 4);
  EXPECT_THROW(StreamWriteInt(s, 1), EWriteError);
  int32_t v = 0;
  StreamReadInt(s, v);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(bytes, std::string("\x05\0\0\0", 4));
  EXPECT_EQ(s.Read(&v, 4), 0u);
}

// Many small writes: the reported capacity still follows the 8 KiB steps, but the block
// underneath is reallocated only a logarithmic number of times (a 1 MiB inflate used to copy
// the buffer at every step).
TEST(TMemoryStream, GrowsTheBlockGeometricallyUnderTheReportedCapacity) {
  TMemoryStream s;
  const std::string chunk(100, 'c');
  std::set<int64_t> blockSizes;
  while (s.Size() < (1 << 20)) {
    s.WriteBuffer(chunk.data(), chunk.size());
    EXPECT_EQ(s.Capacity(), (s.Size() + 0x1FFF) / 0x2000 * 0x2000);
    ASSERT_GE(s.AllocatedSize(), s.Capacity());
    blockSizes.insert(s.AllocatedSize());
  }
  EXPECT_LE(blockSizes.size(), 10u);
  // Trimming to the size gives the memory back.
  s.SetCapacity(s.Size());
  EXPECT_EQ(s.AllocatedSize(), s.Size());
  EXPECT_EQ(std::string(s.View().substr(0, 100)), chunk);
}
