#include "base/core/streams/ZStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <zlib.h>

#include <random>

#include "base/core/streams/MemoryStreams.h"
#include "TestStreams.h"

namespace {

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

std::string Samples(size_t i) {
  switch (i) {
    case 0: return {};
    case 1: return "A";
    case 2: return std::string(300000, 'z');
    case 3: return RandomBytes(150000, 7);
    default: {
      std::string text;
      for (int k = 0; k < 20000; ++k) text += "工程量清单 " + std::to_string(k) + "\n";
      return text;
    }
  }
}

}  // namespace

TEST(ZStreams, RoundTripsAtEveryLevel) {
  for (size_t i = 0; i < 5; ++i) {
    std::string data = Samples(i);
    for (int level : {zcNone, zcFastest, zcDefault, zcMax}) {
      std::string packed = ZCompressBytes(data, level);
      EXPECT_EQ(ZDecompressBytes(packed), data) << "sample " << i << " level " << level;
    }
  }
}

TEST(ZStreams, AgreeWithZlibItself) {
  std::string data = Samples(4);
  std::string packed = ZCompressBytes(data, zcFastest);
  EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78);
  EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x01);  // the fastest level's header
  std::string back(data.size(), '\0');
  uLongf backSize = back.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &backSize,
                       reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
            Z_OK);
  EXPECT_EQ(back, data);

  std::string theirs(compressBound(data.size()), '\0');
  uLongf theirsSize = theirs.size();
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(theirs.data()), &theirsSize,
                      reinterpret_cast<const Bytef*>(data.data()), data.size(), 9),
            Z_OK);
  theirs.resize(theirsSize);
  EXPECT_EQ(ZDecompressBytes(theirs), data);
}

TEST(ZStreams, FieldsReadThroughTheDecompressor) {
  TMemoryStream packed;
  {
    TZCompressionStream z(packed, zcFastest);
    for (int i = 0; i < 50000; ++i) {
      StreamWriteInt(z, i);
      StreamWriteStr(z, "行" + std::to_string(i));
      StreamWriteDouble(z, i * 0.5);
    }
    z.Finish();
    EXPECT_EQ(z.Size(), z.Position());
  }
  packed.SetPosition(0);
  TZDecompressionStream z(packed);
  for (int i = 0; i < 50000; ++i) {
    int32_t v = 0;
    std::string text;
    double d = 0;
    StreamReadInt(z, v);
    StreamReadStr(z, text);
    StreamReadDouble(z, d);
    ASSERT_EQ(v, i);
    ASSERT_EQ(text, "行" + std::to_string(i));
    ASSERT_EQ(d, i * 0.5);
  }
  uint8_t b;
  EXPECT_THROW(StreamReadByte(z, b), EReadError);
}

// After the zlib stream the source stands right after it, however the source is read.
TEST(ZStreams, SourceStopsRightAfterTheCompressedBytes) {
  std::string data = Samples(3);
  std::string packed = ZCompressBytes(data, zcDefault);
  std::string stored = packed + "TAIL";
  for (int kind = 0; kind < 3; ++kind) {
    TReadOnlyMemoryStream memory(stored);
    TChunkedStream chunked(stored, 5000);
    TReadOnlyMemoryStream inner(stored);
    TForwardReadStream forward(inner);
    TStream& source = kind == 0 ? static_cast<TStream&>(memory)
                      : kind == 1 ? static_cast<TStream&>(chunked)
                                  : static_cast<TStream&>(forward);
    TMemoryStream out;
    EXPECT_EQ(ZDecompressStream(source, out), static_cast<int64_t>(data.size()));
    EXPECT_EQ(out.View(), data);
    EXPECT_EQ(source.Position(), static_cast<int64_t>(packed.size())) << "source kind " << kind;
    char tail[4];
    source.ReadBuffer(tail, 4);
    EXPECT_EQ(std::string(tail, 4), "TAIL");
  }
}

TEST(ZStreams, OutputPastTheCapIsRefused) {
  std::string packed = ZCompressBytes(std::string(1 << 20, '\0'), zcMax);
  EXPECT_LT(packed.size(), 2000u);
  EXPECT_EQ(ZDecompressBytes(packed, 1 << 20).size(), size_t{1} << 20);
  try {
    ZDecompressBytes(packed, (1 << 20) - 1);
    FAIL();
  } catch (const EZDecompressionError& e) {
    EXPECT_STREQ(e.what(), "Decompressed data exceeds the limit of 1048575 bytes");
  }
  EXPECT_THROW(ZDecompressBytes(packed, 0), EZDecompressionError);
  EXPECT_EQ(ZDecompressBytes(ZCompressBytes(""), 0), "");
  // No cap at all: the largest one does not overflow.
  EXPECT_EQ(ZDecompressBytes(packed, INT64_MAX).size(), size_t{1} << 20);
}

TEST(ZStreams, DamagedAndTruncatedDataAreErrors) {
  std::string packed = ZCompressBytes(Samples(4), zcDefault);
  for (size_t cut = 0; cut < packed.size(); cut += (cut < 64 ? 1 : 1009))
    EXPECT_THROW(ZDecompressBytes(std::string_view(packed).substr(0, cut)), EZDecompressionError)
        << "cut at " << cut;
  std::string damaged = packed;
  damaged[0] = 0x12;  // not a zlib header
  EXPECT_THROW(ZDecompressBytes(damaged), EZDecompressionError);
  damaged = packed;
  damaged[packed.size() - 2] ^= 0x55;  // the checksum no longer matches
  EXPECT_THROW(ZDecompressBytes(damaged), EZDecompressionError);
}

TEST(ZStreams, WholeStreamHelpers) {
  std::string data = Samples(2);
  TChunkedStream source(data, 4096);
  TMemoryStream packed;
  ZCompressStream(source, packed, zcFastest);
  packed.SetPosition(0);
  TChunkedStream out("", 1 << 20);
  EXPECT_EQ(ZDecompressStream(packed, out), static_cast<int64_t>(data.size()));
  EXPECT_EQ(out.Bytes(), data);
}

// Writes of every size mixed, as a record's fields and its large blocks come: the bytes come
// back in order, the position counts them all, and the output is zlib's own for that input.
TEST(ZStreams, SmallAndLargeWritesMixed) {
  const std::string big = Samples(3);
  std::string expected;
  TMemoryStream packed;
  TZCompressionStream z(packed, zcFastest);
  for (int k = 0; k < 3000; ++k) {
    const size_t n = static_cast<size_t>(k % 9);
    z.WriteBuffer(big.data() + k, n);
    expected.append(big, static_cast<size_t>(k), n);
    if (k % 1000 == 999) {  // larger than the input block, then exactly its size
      const size_t large = k == 999 ? big.size() : 65536;
      z.WriteBuffer(big.data(), large);
      expected.append(big, 0, large);
    }
    ASSERT_EQ(z.Position(), static_cast<int64_t>(expected.size()));
  }
  EXPECT_EQ(z.Size(), static_cast<int64_t>(expected.size()));
  z.Finish();
  EXPECT_THROW(z.WriteBuffer("x", 1), EZCompressionError);
  EXPECT_EQ(ZDecompressBytes(std::string(packed.View())), expected);
  EXPECT_EQ(std::string(packed.View()), ZCompressBytes(expected, zcFastest));
}

TEST(ZStreams, CompressionStreamOnlyAnswersItsPosition) {
  TMemoryStream packed;
  TZCompressionStream z(packed);
  EXPECT_THROW(z.Seek(0, TSeekOrigin::soBeginning), EStreamError);
  uint8_t b;
  EXPECT_THROW(StreamReadByte(z, b), EReadError);
  TFailingSink full(3);
  TZCompressionStream failing(full, zcNone);
  EXPECT_THROW(
      {
        failing.WriteBuffer(Samples(3).data(), 150000);
        failing.Finish();
      },
      EWriteError);
}

TEST(TForwardReadStream, ReadsForwardWithinItsLimit) {
  std::string data = RandomBytes(200000, 3);
  TChunkedStream source(data, 999);
  TForwardReadStream s(source, 150001);
  uint8_t b = 0;
  StreamReadByte(s, b);
  EXPECT_EQ(b, static_cast<uint8_t>(data[0]));
  EXPECT_EQ(s.Position(), 1);
  EXPECT_EQ(s.Seek(100000, TSeekOrigin::soCurrent), 100001);
  EXPECT_THROW(s.Seek(5, TSeekOrigin::soBeginning), EStreamError);
  EXPECT_THROW(s.Seek(0, TSeekOrigin::soEnd), EStreamError);
  std::string rest(50000, '\0');
  s.ReadBuffer(rest.data(), rest.size());
  EXPECT_EQ(rest, data.substr(100001, 50000));
  EXPECT_THROW(StreamReadByte(s, b), EReadError);  // the limit is reached
  EXPECT_EQ(s.Seek(10, TSeekOrigin::soCurrent), 150001);
  EXPECT_THROW(StreamWriteByte(s, 1), EWriteError);
}
