#include "base/core/streams/Streams.h"

#include <gtest/gtest.h>

#include <functional>

#include "testsupport/AllocationProbe.h"
#include "base/core/streams/MemoryStreams.h"
#include "platform/text/CodePage.h"
#include "TestStreams.h"

namespace {

std::string StreamBytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

std::string Written(const std::function<void(TStream&)>& write) {
  TMemoryStream s;
  write(s);
  return std::string(s.View());
}

}  // namespace

TEST(StreamPrimitives, NumbersAreLittleEndian) {
  EXPECT_EQ(Written([](TStream& s) { StreamWriteInt(s, -2); }), StreamBytes({0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Written([](TStream& s) { StreamWriteLongInt(s, 0x01020304); }), StreamBytes({4, 3, 2, 1}));
  EXPECT_EQ(Written([](TStream& s) { StreamWriteWord(s, 0x1234); }), StreamBytes({0x34, 0x12}));
  EXPECT_EQ(Written([](TStream& s) { StreamWriteByte(s, 0xAB); }), StreamBytes({0xAB}));
  EXPECT_EQ(Written([](TStream& s) { StreamWriteBool(s, true); }), StreamBytes({1}));
  EXPECT_EQ(Written([](TStream& s) { StreamWriteBool(s, false); }), StreamBytes({0}));
  EXPECT_EQ(Written([](TStream& s) { StreamWriteDouble(s, 1.0); }),
            StreamBytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  EXPECT_EQ(Written([](TStream& s) { StreamWriteInt64(s, -1); }), std::string(8, '\xFF'));
}

TEST(StreamPrimitives, ReadersTakeBackWhatWritersWrote) {
  for (size_t piece : {size_t{0}, size_t{1}, size_t{3}}) {
    std::string bytes = Written([](TStream& s) {
      StreamWriteInt(s, -123456);
      StreamWriteWord(s, 65535);
      StreamWriteByte(s, 7);
      StreamWriteBool(s, true);
      StreamWriteDouble(s, 0.1 + 0.2);
      StreamWriteInt64(s, INT64_MIN);
    });
    // piece 0: from memory (direct block); else a stream that hands out few bytes per call.
    TReadOnlyMemoryStream direct(bytes);
    TChunkedStream chunked(bytes, piece ? piece : 1);
    TStream& s = piece == 0 ? static_cast<TStream&>(direct) : chunked;
    int32_t i = 0;
    uint16_t w = 0;
    uint8_t b = 0;
    bool flag = false;
    double d = 0;
    int64_t l = 0;
    StreamReadInt(s, i);
    StreamReadWord(s, w);
    StreamReadByte(s, b);
    StreamReadBool(s, flag);
    StreamReadDouble(s, d);
    StreamReadInt64(s, l);
    EXPECT_EQ(i, -123456);
    EXPECT_EQ(w, 65535);
    EXPECT_EQ(b, 7);
    EXPECT_TRUE(flag);
    EXPECT_EQ(d, 0.1 + 0.2);
    EXPECT_EQ(l, INT64_MIN);
  }
}

TEST(StreamPrimitives, AnyNonZeroByteReadsAsTrue) {
  std::string sBytes = StreamBytes({2, 0xFF, 0});
  TReadOnlyMemoryStream s(sBytes);
  bool v = false;
  StreamReadBool(s, v);
  EXPECT_TRUE(v);
  StreamReadBool(s, v);
  EXPECT_TRUE(v);
  StreamReadBool(s, v);
  EXPECT_FALSE(v);
}

TEST(CountedStrings, ShortAndLongFormsAreByteExact) {
  EXPECT_EQ(Written([](TStream& s) { StreamWriteStr(s, ""); }), StreamBytes({0, 0}));
  EXPECT_EQ(Written([](TStream& s) { StreamWriteStr(s, "A"); }), StreamBytes({1, 0, 0x41, 0}));

  std::string longest(65519, 'x');
  std::string bytes = Written([&](TStream& s) { StreamWriteStr(s, longest); });
  ASSERT_EQ(bytes.size(), 2 + 65519 + 1u);
  EXPECT_EQ(bytes.substr(0, 2), StreamBytes({0xEF, 0xFF}));
  EXPECT_EQ(bytes.back(), '\0');

  std::string first(65520, 'y');
  bytes = Written([&](TStream& s) { StreamWriteStr(s, first); });
  ASSERT_EQ(bytes.size(), 2 + 4 + 65520 + 1u);
  EXPECT_EQ(bytes.substr(0, 6), StreamBytes({0xFF, 0xFF, 0xF0, 0xFF, 0x00, 0x00}));
  EXPECT_EQ(bytes.back(), '\0');

  for (const std::string& text : {std::string(), std::string("A"), longest, first}) {
    for (bool chunked : {false, true}) {
      std::string stored = Written([&](TStream& s) {
        StreamWriteStr(s, text);
        StreamWriteInt(s, 99);
      });
      TReadOnlyMemoryStream direct(stored);
      TChunkedStream slow(stored, 1000);
      TStream& s = chunked ? static_cast<TStream&>(slow) : direct;
      std::string back = "previous";
      int32_t after = 0;
      StreamReadStr(s, back);
      StreamReadInt(s, after);
      EXPECT_EQ(back, text);
      EXPECT_EQ(after, 99);
    }
  }
}

TEST(CountedStrings, TextIsStoredInCodePage936) {
  EXPECT_EQ(Written([](TStream& s) { StreamWriteStr(s, "工程"); }),
            StreamBytes({4, 0, 0xB9, 0xA4, 0xB3, 0xCC, 0}));
  // AnsiStr keeps the bytes as they are.
  EXPECT_EQ(Written([](TStream& s) { StreamWriteAnsiStr(s, "工"); }),
            StreamBytes({3, 0, 0xE5, 0xB7, 0xA5, 0}));

  std::string stored = Written([](TStream& s) { StreamWriteStr(s, "造价\xF0\x9F\x98\x80!"); });
  TReadOnlyMemoryStream s(stored);
  std::string back;
  StreamReadStr(s, back);
  EXPECT_EQ(back, "造价?!");  // the emoji has no code in code page 936
}

// A memory stream with room converts a text straight into its memory; a stream without a
// direct block, or one whose room ends too early, goes the long way. Both give the same bytes.
TEST(CountedStrings, ConvertedInPlaceOrPieceByPieceTheBytesAgree) {
  std::string chinese;
  while (chinese.size() + 3 <= 65517) chinese += "工";
  const std::string texts[] = {
      "",
      "A",
      "工程",
      "造价\xF0\x9F\x98\x80!",       // no code: "?"
      "\xF3\xA0\x81\x81",            // a language tag, dropped: the empty text
      "\xFF\xFE" "ab\xE5\xB7",       // no UTF-8: "?" a byte
      "项目12345-0 清单编码010101001001",
      std::string(65519, 'x'),
      chinese + "xx",                // long in UTF-8, short in code page 936
      std::string(65520, 'y'),       // the long form
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 20));
    TChunkedStream slow({}, 7);
    StreamWriteStr(slow, text);
    StreamWriteInt(slow, 5);

    TMemoryStream roomy;
    roomy.SetCapacity(1 << 18);
    StreamWriteStr(roomy, text);
    StreamWriteInt(roomy, 5);
    EXPECT_EQ(std::string(roomy.View()), slow.Bytes());

    // Room for the converted text but not for the longest it could have been.
    TMemoryStream tight;
    tight.SetCapacity(1 << 18);
    const auto start = static_cast<size_t>(tight.Capacity()) - slow.Bytes().size();
    tight.WriteBuffer(std::string(start, '\0').data(), start);
    ASSERT_EQ(tight.Capacity(), 1 << 18);
    StreamWriteStr(tight, text);
    StreamWriteInt(tight, 5);
    EXPECT_EQ(std::string(tight.View().substr(start)), slow.Bytes());

    TReadOnlyMemoryStream back(roomy.View());
    std::string read;
    StreamReadStr(back, read);
    EXPECT_EQ(read, platform::Cp936ToUtf8(platform::Utf8ToCp936(text)));
  }
}

TEST(CountedStrings, TheByteAfterTheTextIsNotChecked) {
  std::string sBytes = StreamBytes({1, 0, 'A', 7, 2, 0, 'b', 'c', 0});
  TReadOnlyMemoryStream s(sBytes);
  std::string v;
  StreamReadAnsiStr(s, v);
  EXPECT_EQ(v, "A");
  StreamReadAnsiStr(s, v);
  EXPECT_EQ(v, "bc");
}

TEST(CountedStrings, RefusedLengthsRaiseTheReadStringError) {
  for (int n = 0xFFF0; n <= 0xFFFE; ++n) {
    std::string stored = StreamBytes({n & 0xFF, n >> 8, 'a', 'b', 'c'});
    TReadOnlyMemoryStream s(stored);
    std::string v = "kept";
    try {
      StreamReadStr(s, v);
      FAIL() << "length " << n << " was accepted";
    } catch (const EStreamError&) {
      FAIL() << "a refused length is not a stream error";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "读字符串错.");
    }
    EXPECT_EQ(v, "kept");
    EXPECT_EQ(s.Position(), 2);  // nothing of the text was read
  }
  // A negative long length is refused the same way.
  std::string negativeBytes = StreamBytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  TReadOnlyMemoryStream negative(negativeBytes);
  std::string v;
  EXPECT_THROW(StreamReadAnsiStr(negative, v), Exception);
}

TEST(CountedStrings, ABogusLengthFailsWithoutAllocatingIt) {
  // The long form claims 2 GiB - 1, but three bytes follow.
  std::string stored = StreamBytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'});
  for (bool chunked : {false, true}) {
    TReadOnlyMemoryStream direct(stored);
    TChunkedStream slow(stored, 4096);
    TStream& s = chunked ? static_cast<TStream&>(slow) : direct;
    std::string v = "kept";
    TAllocationProbe probe;
    EXPECT_THROW(StreamReadStr(s, v), EReadError);
    EXPECT_LT(probe.Largest(), size_t{4} << 20);
    EXPECT_EQ(v, "kept");
  }
  std::string array = StreamBytes({0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3});
  for (bool chunked : {false, true}) {
    TReadOnlyMemoryStream direct(array);
    TChunkedStream slow(array, 4096);
    TStream& s = chunked ? static_cast<TStream&>(slow) : direct;
    std::vector<int32_t> ints{5};
    TAllocationProbe probe;
    EXPECT_THROW(StreamReadIntArray(s, ints), EReadError);
    EXPECT_LT(probe.Largest(), size_t{4} << 20);
    EXPECT_EQ(ints, std::vector<int32_t>{5});
  }
  TReadOnlyMemoryStream texts(array);
  std::vector<std::string> list{"kept"};
  TAllocationProbe probe;
  EXPECT_THROW(StreamReadStrings(texts, list), EReadError);
  EXPECT_LT(probe.Largest(), size_t{4} << 20);
  EXPECT_EQ(list, std::vector<std::string>{"kept"});
}

// Every prefix of a valid record fails with the read error and leaves the targets alone.
TEST(StreamPrimitives, EveryTruncationRaisesTheReadError) {
  std::string stored = Written([](TStream& s) {
    StreamWriteInt(s, 1);
    StreamWriteStr(s, "工程量清单");
    StreamWriteDouble(s, 2.5);
    StreamWriteShortStr(s, "short");
    StreamWriteStrings(s, {"a", "", "bc"});
    StreamWriteIntArray(s, {1, 2, 3});
    StreamWriteByteArray(s, {9, 8});
    StreamWriteStr(s, std::string(70000, 'z'));
  });
  for (size_t cut = 0; cut < stored.size(); cut += (cut < 200 ? 1 : 997)) {
    TReadOnlyMemoryStream s(stored.data(), cut);
    int32_t i = -1;
    std::string text = "t", shortText = "s", longText = "l";
    double d = -1;
    std::vector<std::string> list{"x"};
    std::vector<int32_t> ints{-1};
    TBytes bytes{42};
    EXPECT_THROW(
        {
          StreamReadInt(s, i);
          StreamReadStr(s, text);
          StreamReadDouble(s, d);
          StreamReadShortStr(s, shortText);
          StreamReadStrings(s, list);
          StreamReadIntArray(s, ints);
          StreamReadByteArray(s, bytes);
          StreamReadStr(s, longText);
        },
        EReadError)
        << "cut at " << cut;
    EXPECT_EQ(longText, "l");
    if (cut < 4) {
      EXPECT_EQ(i, -1);
    }
  }
}

TEST(ShortStrings, OneLengthByteNoTerminator) {
  std::string text(255, 'q');
  std::string stored = Written([&](TStream& s) { StreamWriteShortAnsiStr(s, text); });
  ASSERT_EQ(stored.size(), 256u);
  EXPECT_EQ(static_cast<unsigned char>(stored[0]), 0xFF);
  EXPECT_EQ(Written([](TStream& s) { StreamWriteShortStr(s, "价"); }), StreamBytes({2, 0xBC, 0xDB}));

  stored += StreamBytes({2, 0xBC, 0xDB});
  TReadOnlyMemoryStream s(stored);
  std::string back;
  StreamReadShortAnsiStr(s, back);
  EXPECT_EQ(back, text);
  StreamReadShortStr(s, back);
  EXPECT_EQ(back, "价");
}

TEST(ShortStrings, LongerTextsAreCutAtACharacter) {
  // 127 Chinese characters are 254 bytes; one more would need 256.
  std::string text;
  for (int i = 0; i < 130; ++i) text += "价";
  std::string stored = Written([&](TStream& s) { StreamWriteShortStr(s, text); });
  EXPECT_EQ(static_cast<unsigned char>(stored[0]), 254);
  EXPECT_EQ(Written([](TStream& s) { StreamWriteShortAnsiStr(s, std::string(300, 'a')); }).size(),
            256u);
}

TEST(Arrays, CountThenItems) {
  EXPECT_EQ(Written([](TStream& s) { StreamWriteIntArray(s, {1, -1}); }),
            StreamBytes({2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Written([](TStream& s) { StreamWriteByteArray(s, {7, 8}); }), StreamBytes({2, 0, 0, 0, 7, 8}));
  EXPECT_EQ(Written([](TStream& s) { StreamWriteStrArray(s, {"a", ""}); }),
            StreamBytes({2, 0, 0, 0, 1, 0, 'a', 0, 0, 0}));
  EXPECT_EQ(Written([](TStream& s) { StreamWriteStrings(s, {}); }), StreamBytes({0, 0, 0, 0}));

  std::string stored = Written([](TStream& s) {
    StreamWriteIntArray(s, {3, 4, 5});
    StreamWriteByteArray(s, {});
    StreamWriteStrArray(s, {"x", "工"});
    StreamWriteStrings(s, {"", "line"});
  });
  for (bool chunked : {false, true}) {
    TReadOnlyMemoryStream direct(stored);
    TChunkedStream slow(stored, 2);
    TStream& s = chunked ? static_cast<TStream&>(slow) : direct;
    std::vector<int32_t> ints{9, 9, 9, 9};
    TBytes bytes{1};
    std::vector<std::string> texts{"old"}, lines{"old", "older"};
    StreamReadIntArray(s, ints);
    StreamReadByteArray(s, bytes);
    StreamReadStrArray(s, texts);
    StreamReadStrings(s, lines);
    EXPECT_EQ(ints, (std::vector<int32_t>{3, 4, 5}));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(texts, (std::vector<std::string>{"x", "工"}));
    EXPECT_EQ(lines, (std::vector<std::string>{"", "line"}));
  }
}

TEST(Arrays, NegativeCountIsAReadError) {
  std::string sBytes = StreamBytes({0xFF, 0xFF, 0xFF, 0xFF});
  TReadOnlyMemoryStream s(sBytes);
  TBytes v{1};
  EXPECT_THROW(StreamReadByteArray(s, v), EReadError);
  EXPECT_EQ(v, TBytes{1});
}

TEST(Arrays, CopyHelpersGiveLengthAndItems) {
  std::vector<int32_t> ints{1, 2}, intsOut{7, 7, 7};
  CopyIntArray(ints, intsOut);
  EXPECT_EQ(intsOut, ints);
  TBytes bytes{1}, bytesOut;
  CopyByteArray(bytes, bytesOut);
  EXPECT_EQ(bytesOut, bytes);
  std::vector<std::string> texts{"a", "b"}, textsOut{"z"};
  CopyStrArray(texts, textsOut);
  EXPECT_EQ(textsOut, texts);
}

TEST(StreamBase, WriteBufferRaisesWhenTheSinkIsFull) {
  TFailingSink sink(5);
  StreamWriteInt(sink, 1);
  EXPECT_THROW(StreamWriteStr(sink, "abc"), EWriteError);
}

TEST(StreamBase, CopyFromCopiesACountOrEverythingFromTheStart) {
  TMemoryStream source;
  StreamWriteAnsiStr(source, "0123456789");
  TMemoryStream dest;
  source.SetPosition(2);
  EXPECT_EQ(dest.CopyFrom(source, 3), 3);
  EXPECT_EQ(dest.View(), "012");
  EXPECT_EQ(dest.CopyFrom(source, 0), 13);
  EXPECT_EQ(dest.Size(), 16);

  TChunkedStream slow(std::string(200000, 'k'), 777);
  TMemoryStream all;
  EXPECT_EQ(all.CopyFrom(slow, 0), 200000);
  EXPECT_EQ(all.View(), std::string(200000, 'k'));
  TChunkedStream shortSource("abc");
  EXPECT_THROW(all.CopyFrom(shortSource, 10), EReadError);
}
