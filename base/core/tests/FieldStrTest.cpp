// The compact text of record fields: in place up to seven bytes, in a block beyond, the same
// text either way; copies, moves, appends, texts taken from the field itself, and the stream
// and XML forms of a record with such fields.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/core/records/FieldStr.h"
#include "base/core/records/RecordFields.h"
#include "base/core/streams/MemoryStreams.h"

namespace {

TEST(FieldStr, HoldsEveryLengthAcrossThePlaceLimit) {
  EXPECT_EQ(sizeof(TFieldStr), sizeof(void*));
  // Up to 1 KiB a text lies in the row arena, beyond in a block of its own.
  std::vector<std::string> texts = {"", "1", "m3", "2.5", "1523.45", "12345678", "挖一般土方", std::string("a\0b", 3),
                                    std::string(300, 'x'), std::string(1020, 'y'), std::string(1021, 'z'),
                                    std::string(5000, 'w')};
  // Every length held in place, each byte different (high bytes and NUL among them), so that a
  // byte put in the wrong place or lost shows.
  const std::string distinct("\xE6\x8C\x96\0\xFFq7", 7);
  for (size_t n = 1; n <= distinct.size(); ++n) texts.push_back(distinct.substr(0, n));
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    TFieldStr f(t);
    EXPECT_EQ(f.view(), t);
    EXPECT_EQ(f.size(), t.size());
    EXPECT_EQ(f.empty(), t.empty());
    EXPECT_EQ(std::string(f), t);
    TFieldStr copy = f;
    EXPECT_EQ(copy, f);
    TFieldStr moved = std::move(copy);
    EXPECT_EQ(moved.view(), t);
    EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from field is empty
    f = "";
    EXPECT_TRUE(f.empty());
  }
}

TEST(FieldStr, AppendsAndTakesItsOwnText) {
  TFieldStr f("土壤");
  f += "类别";
  f += '=';
  EXPECT_EQ(f, "土壤类别=");
  TFieldStr small("ab");
  small += "cdefg";
  EXPECT_EQ(small, "abcdefg");
  small += "h";
  EXPECT_EQ(small, "abcdefgh");
  // A part of the field's own text, in place and in a block.
  small = small.view().substr(1, 3);
  EXPECT_EQ(small, "bcd");
  TFieldStr long_("0123456789abcdef");
  long_ = long_.view().substr(4);
  EXPECT_EQ(long_, "456789abcdef");
  long_ += long_.view();
  EXPECT_EQ(long_, "456789abcdef456789abcdef");

  EXPECT_EQ(TFieldStr("C") + "001", "C001");
  EXPECT_EQ("编码" + TFieldStr("01"), "编码01");
  EXPECT_EQ(std::string("x") + TFieldStr("y") + std::string("z"), "xyz");
  EXPECT_LT(TFieldStr("a"), TFieldStr("b"));
  EXPECT_NE(TFieldStr("a"), "ab");
}

// The fields of the two records below, one with compact texts and one with plain ones.
template <class R, class V>
void TextFields(V& v) {
  v.Elem("Short", &R::Short);
  v.Elem("Long", &R::Long);
  v.Attr("Empty", &R::Empty);
}

class TSlimRec : public TFieldRecord<TSlimRec> {
  LUMTREX_CLASS(TSlimRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) { TextFields<Self>(v); }
  TFieldStr Short;
  TFieldStr Long;
  TFieldStr Empty;
};

class TPlainRec : public TFieldRecord<TPlainRec> {
  LUMTREX_CLASS(TPlainRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) { TextFields<Self>(v); }
  std::string Short, Long, Empty;
};

// The stream and XML forms are those of std::string fields.
TEST(FieldStr, RecordFormsMatchPlainTexts) {
  TSlimRec slim;
  slim.Short = "2.5";
  slim.Long = "按设计图示尺寸以体积计算";
  TPlainRec plain;
  plain.Short = "2.5";
  plain.Long = "按设计图示尺寸以体积计算";
  TMemoryStream a, b;
  slim.SaveToStream(a);
  plain.SaveToStream(b);
  EXPECT_EQ(a.View(), b.View());
  EXPECT_EQ(slim.GetXMLText(), plain.GetXMLText());

  a.SetPosition(0);
  TSlimRec back;
  back.LoadFromStream(a);
  EXPECT_EQ(back.Short, "2.5");
  EXPECT_EQ(back.Long, slim.Long);
  TSlimRec fromXml;
  fromXml.SetXMLText(slim.GetXMLText());
  EXPECT_EQ(fromXml.Long, slim.Long);
  EXPECT_TRUE(fromXml.Empty.empty());
  TSlimRec copy;
  copy.AssignFrom(&slim);
  EXPECT_EQ(copy.Short, "2.5");
  copy.Clear();
  EXPECT_TRUE(copy.Short.empty() && copy.Long.empty());
}

}  // namespace
