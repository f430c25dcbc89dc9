#include "base/core/records/PacketXml.h"
#include "base/core/records/XmlValues.h"

#include <gtest/gtest.h>

#include "testsupport/AllocationProbe.h"
#include "platform/text/Base64.h"
#include "platform/text/CodePage.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/records/PacketSwitches.h"
#include "TestRecords.h"
#include "platform/objects/Variant.h"

namespace {

// A document with one root element `r` holding `inner`.
struct Doc {
  explicit Doc(std::string_view inner = {}) {
    doc.LoadText("<r>" + std::string(inner) + "</r>");
    root = doc.DocumentElement();
  }
  XmlDocument doc;
  XmlNode root;
};

std::string InnerXml(XmlNode node) {
  std::string xml = node.Xml();
  size_t open = xml.find('>') + 1;
  if (xml.substr(open - 2, 2) == "/>") return {};
  return xml.substr(open, xml.rfind('<') - open);
}

}  // namespace

TEST(XmlValues, ReadersTakeElementsInDocumentOrderIgnoringCase) {
  Doc d("<ID>7</ID><id>8</id>");
  int32_t v = 0;
  XmlReadInt(d.root, "ID", v);
  EXPECT_EQ(v, 7);
  XmlReadInt(d.root, "Id", v);
  EXPECT_EQ(v, 8);
  XmlReadInt(d.root, "ID", v);
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(d.root.FirstChild());
}

TEST(XmlValues, NumbersReadLeniently) {
  Doc d("<A>abc</A><B>4294967297</B><C>300</C><D>-1</D><E>1.5e3</E><F>x</F><G>9223372036854775807</G>"
        "<H>4294967295</H>");
  int32_t a = 5, b = 0;
  uint8_t c = 0;
  uint16_t dd = 0;
  double e = 0, f = 1;
  int64_t g = 0;
  uint32_t h = 0;
  XmlReadInt(d.root, "A", a);
  XmlReadInt(d.root, "B", b);
  XmlReadByte(d.root, "C", c);
  XmlReadWord(d.root, "D", dd);
  XmlReadFloat(d.root, "E", e);
  XmlReadFloat(d.root, "F", f);
  XmlReadInt64(d.root, "G", g);
  XmlReadCardinal(d.root, "H", h);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);  // low 32 bits of the 64-bit value
  EXPECT_EQ(c, 44);
  EXPECT_EQ(dd, 65535);
  EXPECT_EQ(e, 1500);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(g, INT64_MAX);
  EXPECT_EQ(h, 4294967295u);
}

TEST(XmlValues, DefaultsAreLeftOutUnlessXmlNoDefault) {
  auto writeAll = [](XmlNode n) {
    XmlWriteInt(n, "I", 0);
    XmlWriteStr(n, "S", "");
    XmlWriteBool(n, "B", false);
    XmlWriteFloat(n, "F", 0);
    XmlWriteBytes(n, "Y", {});
    XmlWriteStrings(n, "L", {});
    XmlWriteAttrInt(n, "ai", 0);
    XmlWriteAttrDateTime(n, "ad", 0);
    XmlWriteVariant(n, "V", Variant());
  };
  Doc off;
  writeAll(off.root);
  EXPECT_EQ(off.root.Xml(), "<r/>");
  TPacketSwitchGuard guard;
  PacketSwitches.XmlNoDefault = true;
  Doc on;
  writeAll(on.root);
  EXPECT_EQ(on.root.Xml(), "<r ai=\"0\"><I>0</I><S/><B>FALSE</B><F>0</F><Y/><L/></r>");
}

TEST(XmlValues, TextsDropControlCharactersAndReadWithCrLf) {
  Doc d;
  XmlWriteStr(d.root, "T", std::string("a\fb\0c\td\r\ne", 11));
  EXPECT_EQ(d.root.Xml(), "<r><T>abc\td\r\ne</T></r>");
  Doc back(std::string("<T>l1\nl2\rl3\r\nl4</T>"));
  std::string text;
  XmlReadStr(back.root, "t", text);
  EXPECT_EQ(text, "l1\r\nl2\r\nl3\r\nl4");
  XmlReadStr(back.root, "t", text);
  EXPECT_EQ(text, "");
}

TEST(XmlValues, BooleansAndDates) {
  Doc d("<A>t</A><B>是</B><C>yes</C><D>True</D><E>2024-3-5 08:07:09</E><F></F><G>2024-13-1</G>");
  bool a = false, b = false, c = true, dd = false;
  XmlReadBool(d.root, "A", a);
  XmlReadBool(d.root, "B", b);
  XmlReadBool(d.root, "C", c);
  XmlReadBool(d.root, "D", dd);
  EXPECT_TRUE(a && b && dd);
  EXPECT_FALSE(c);
  TDateTime e = 0, f = 3, absent = 4, g = 5;
  XmlReadDateTime(d.root, "E", e);
  EXPECT_EQ(platform::DateTimeToStr(e), "2024-3-5 08:07:09");
  XmlReadDateTime(d.root, "F", f);
  XmlReadDateTime(d.root, "Missing", absent);
  EXPECT_EQ(f, 3);
  EXPECT_EQ(absent, 4);
  EXPECT_THROW(XmlReadDateTime(d.root, "G", g), EConvertError);
  EXPECT_EQ(g, 5);

  Doc w;
  XmlWriteDateTime(w.root, "Midnight", *platform::TryStrToDateTime("2024-3-5"));
  XmlWriteBool(w.root, "Yes", true);
  EXPECT_EQ(InnerXml(w.root), "<Midnight>2024-3-5</Midnight><Yes>TRUE</Yes>");
}

TEST(XmlValues, IntArrays) {
  struct Case {
    const char* text;
    std::vector<int32_t> expected;
  } cases[] = {{"0", {}}, {"3,5", {5, 0, 0}}, {"2,1,2,3", {1, 2}}, {"x,1", {}}, {"", {}}, {"2,a,7", {0, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Doc d(std::string("<A>") + c.text + "</A>");
    std::vector<int32_t> v{9};
    XmlReadIntArray(d.root, "A", v);
    EXPECT_EQ(v, c.expected);
  }
  Doc w;
  XmlWriteIntArray(w.root, "E", {});
  XmlWriteIntArray(w.root, "A", {4, -2});
  EXPECT_EQ(InnerXml(w.root), "<E>0</E><A>2,4,-2</A>");

  Doc neg("<A>-2,1,2</A>");
  std::vector<int32_t> keep{1};
  try {
    XmlReadIntArray(neg.root, "A", keep);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "数据格式错误\r\n1,2");
  }
  EXPECT_EQ(keep, std::vector<int32_t>{1});
  Doc huge("<A>2000000000,1</A>");
  TAllocationProbe probe;
  EXPECT_THROW(XmlReadIntArray(huge.root, "A", keep), Exception);
  EXPECT_LT(probe.Largest(), 1u << 20);
}

TEST(XmlValues, StringListsAndTextArrays) {
  Doc w;
  XmlWriteStrings(w.root, "L", {"一", "", "three"});
  XmlWriteStrArray(w.root, "A", {"x", "", "乙"});
  XmlWriteStrArray(w.root, "E", {});
  EXPECT_EQ(platform::Base64Decode(w.root.FindChild("L").Text()), platform::Utf8ToCp936("一\r\n\r\nthree\r\n"));
  EXPECT_EQ(platform::Base64Decode(w.root.FindChild("A").Text()), platform::Utf8ToCp936("3\nx\n\n乙"));
  EXPECT_EQ(w.root.FindChild("E").Text(), "MA==");
  std::vector<std::string> lines, items{"old"}, empty{"old"};
  XmlReadStrings(w.root, "L", lines);
  XmlReadStrArray(w.root, "A", items);
  XmlReadStrArray(w.root, "E", empty);
  EXPECT_EQ(lines, (std::vector<std::string>{"一", "", "three"}));
  EXPECT_EQ(items, (std::vector<std::string>{"x", "", "乙"}));
  EXPECT_TRUE(empty.empty());
  Doc missing(std::string("<A>") + platform::Base64Encode("3\nonly", false) + "</A>");
  XmlReadStrArray(missing.root, "A", items);
  EXPECT_EQ(items, (std::vector<std::string>{"only", "", ""}));
}

TEST(XmlValues, BytesInElementsAndAttributes) {
  TBytes bytes(200);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  Doc w;
  XmlWriteBytes(w.root, "B", bytes);
  XmlWriteAttrBytes(w.root, "ab", bytes);
  EXPECT_NE(w.root.FindChild("B").Text().find("\r\n"), std::string::npos);  // MIME lines
  EXPECT_EQ(w.root.AttributeValue("ab").find_first_of("\r\n"), std::string::npos);
  TBytes a, b;
  XmlReadBytes(w.root, "b", a);
  XmlReadAttrBytes(w.root, "ab", b);
  EXPECT_EQ(a, bytes);
  EXPECT_EQ(b, bytes);
  Doc spaced("<B> AAEC\n  Aw== </B>");
  spaced.root.SetAttribute("a", " AAEC Aw== ");
  XmlReadBytes(spaced.root, "B", a);
  XmlReadAttrBytes(spaced.root, "a", b);
  EXPECT_EQ(a, (TBytes{0, 1, 2, 3}));
  EXPECT_EQ(b, a);
}

TEST(XmlValues, Variants) {
  Doc w;
  XmlWriteVariant(w.root, "I", Variant(int32_t{5}));
  XmlWriteVariant(w.root, "W", Variant::FromByte(200));
  XmlWriteVariant(w.root, "L", Variant(int64_t{1} << 40));
  XmlWriteVariant(w.root, "D", Variant(0.1 + 0.2));
  XmlWriteVariant(w.root, "T", Variant::FromDate(*platform::TryStrToDateTime("2024-3-5 1:02:03")));
  XmlWriteVariant(w.root, "S", Variant("文字"));
  XmlWriteVariant(w.root, "B", Variant(false));
  XmlWriteVariant(w.root, "N", Variant::Null());
  EXPECT_EQ(InnerXml(w.root),
            "<I type=\"int\">5</I><W type=\"word\">200</W><L type=\"int64\">1099511627776</L>"
            "<D type=\"double\">0.3</D><T type=\"date\">2024-3-5 01:02:03</T><S type=\"string\">文字</S>"
            "<B type=\"boolean\">FALSE</B><N type=\"unknow\"/>");
  Variant v;
  XmlReadVariant(w.root, "I", v);
  EXPECT_EQ(v.VarType(), varInteger);
  XmlReadVariant(w.root, "W", v);
  EXPECT_EQ(v.VarType(), varWord);
  XmlReadVariant(w.root, "L", v);
  EXPECT_EQ(v.AsInt64(), int64_t{1} << 40);
  XmlReadVariant(w.root, "D", v);
  EXPECT_EQ(v.VarType(), varDouble);
  XmlReadVariant(w.root, "T", v);
  EXPECT_EQ(v.VarType(), varDate);
  XmlReadVariant(w.root, "S", v);
  EXPECT_EQ(v.AsString(), "文字");
  XmlReadVariant(w.root, "B", v);
  EXPECT_EQ(v.VarType(), varBoolean);
  EXPECT_FALSE(v.AsBoolean());
  XmlReadVariant(w.root, "Missing", v);
  EXPECT_TRUE(v.IsEmpty());

  Doc odd("<A>abc</A><B type=\"int\">abc</B><C type=\"double\">x</C><D type=\"date\">x</D><E type=\"odd\">1</E>");
  XmlReadVariant(odd.root, "A", v);
  EXPECT_EQ(v.VarType(), varOleStr);
  XmlReadVariant(odd.root, "B", v);
  EXPECT_EQ(v.AsInt64(), 0);
  EXPECT_THROW(XmlReadVariant(odd.root, "C", v), EConvertError);
  EXPECT_THROW(XmlReadVariant(odd.root, "D", v), EConvertError);
  XmlReadVariant(odd.root, "E", v);
  EXPECT_EQ(v.AsString(), "1");
}

TEST(XmlValues, VariantArrays) {
  Variant a = Variant::CreateArray(0, 2, varVariant);
  a.SetElement(0, Variant(int32_t{1}));
  a.SetElement(2, Variant(int32_t{3}));
  Doc w;
  XmlWriteVariantArray(w.root, "A", a);
  XmlWriteVariantArray(w.root, "E", Variant::CreateArray(0, -1, varVariant));
  EXPECT_EQ(InnerXml(w.root), "<A><V0 type=\"int\">1</V0><V2 type=\"int\">3</V2></A><E/>");
  Variant back;
  XmlReadVariantArray(w.root, "a", back);
  ASSERT_EQ(back.ArrayHighBound(), 1);
  EXPECT_EQ(back.GetElement(0).AsInteger(), 1);
  EXPECT_EQ(back.GetElement(1).AsInteger(), 3);
  EXPECT_TRUE(w.root.FindChild("A"));  // left in place
  XmlReadVariantArray(w.root, "Missing", back);
  EXPECT_EQ(back.ArrayHighBound(), -1);
  // Indentation text nodes count as items.
  Doc indented("<A>\n  <V0 type=\"int\">1</V0>\n</A>");
  XmlReadVariantArray(indented.root, "A", back);
  EXPECT_EQ(back.ArrayHighBound(), 2);
  EXPECT_EQ(back.GetElement(1).AsInteger(), 1);
}

TEST(XmlValues, NestedPackets) {
  TTestItem item(3, "n", 1.5);
  Doc w;
  XmlWritePacket(w.root, "Item", item);
  TTestItem back;
  XmlReadPacket(w.root, "item", back);
  EXPECT_EQ(back.FName, "n");
  EXPECT_TRUE(w.root.FindChild("Item"));
  XmlReadPacket(w.root, "Missing", back);
  EXPECT_EQ(back.FName, "");
  EXPECT_EQ(back.ID(), 0);
}

TEST(XmlValues, AttributesAndNodeText) {
  Doc w;
  XmlWriteAttr(w.root, "s", std::string("a\x01" "b\r\nc", 6));
  XmlWriteAttrInt(w.root, "i", -3);
  XmlWriteAttrByte(w.root, "b", 7);
  XmlWriteAttrWord(w.root, "w", 65000);
  XmlWriteAttrInt64(w.root, "l", -5000000000LL);
  XmlWriteAttrFloat(w.root, "f", 2.5);
  XmlWriteAttrBool(w.root, "t", true);
  XmlWriteAttrDateTime(w.root, "d", *platform::TryStrToDateTime("2024-1-2 3:04:05"));
  XmlWriteAttrInt(w.root, "i", 4);  // replaces
  std::string s;
  int32_t i = 0;
  uint8_t b = 0;
  uint16_t wd = 0;
  int64_t l = 0;
  double f = 0;
  bool t = false;
  TDateTime dt = 0, kept = 9;
  XmlReadAttr(w.root, "s", s);
  XmlReadAttrInt(w.root, "i", i);
  XmlReadAttrByte(w.root, "b", b);
  XmlReadAttrWord(w.root, "w", wd);
  XmlReadAttrInt64(w.root, "l", l);
  XmlReadAttrFloat(w.root, "f", f);
  XmlReadAttrBool(w.root, "t", t);
  XmlReadAttrDateTime(w.root, "d", dt);
  XmlReadAttrDateTime(w.root, "missing", kept);
  EXPECT_EQ(s, "ab\r\nc");
  EXPECT_EQ(i, 4);
  EXPECT_EQ(b, 7);
  EXPECT_EQ(wd, 65000);
  EXPECT_EQ(l, -5000000000LL);
  EXPECT_EQ(f, 2.5);
  EXPECT_TRUE(t);
  EXPECT_EQ(platform::DateTimeToStr(dt), "2024-1-2 03:04:05");
  EXPECT_EQ(kept, 9);
  EXPECT_EQ(XmlReadAttr(w.root, "S"), "");  // attribute names are exact

  Doc n;
  XmlNode e = n.root.AppendElement("e");
  XmlSetNodeInt(e, 0);
  EXPECT_EQ(e.Xml(), "<e/>");
  XmlSetNodeInt(e, 12);
  EXPECT_EQ(XmlGetNodeInt(e), 12);
  EXPECT_EQ(XmlGetNodeInt64(e), 12);
  XmlSetNodeFloat(e, 0.5);
  EXPECT_EQ(XmlGetNodeFloat(e), 0.5);
  XmlSetNodeBool(e, true);
  EXPECT_TRUE(XmlGetNodeBool(e));
  XmlSetNodeStr(e, "x\ny");
  EXPECT_EQ(XmlGetNodeStr(e), "x\r\ny");
}

TEST(XmlValues, DocumentHelpers) {
  XmlDocument doc = NewXMLDocument();
  XmlNode root = XmlAddChild(doc.Node(), "root");
  XmlNode a = XmlAddChild(root, "A");
  XmlAddChild(a, "B");
  XmlAddChild(root, "C").SetText("t");
  EXPECT_EQ(XmlFindChild(root, "c").Text(), "t");
  EXPECT_FALSE(XmlFindChild(root, "D"));
  XmlFormat(root);
  EXPECT_EQ(doc.Text(), "<root>\r\n\t<A>\r\n\t\t<B/>\r\n\t</A>\r\n\t<C>t</C>\r\n</root>");

  DeclareUtf8OrGb2312(root, "UTF-8");
  EXPECT_EQ(doc.Text().substr(0, 38), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  DeclareUtf8OrGb2312(root, "GB2312");
  EXPECT_EQ(doc.Text().substr(0, 39), "<?xml version=\"1.0\" encoding=\"GB2312\"?>");
  DeclareUtf8OrGb2312(root, "latin1");
  EXPECT_EQ(doc.Text().substr(0, 6), "<root>");
}

TEST(XmlValues, Base64Helpers) {
  TBytes bytes{1, 2, 3};
  EXPECT_EQ(BytesToBase64(bytes), "AQID");
  EXPECT_EQ(Base64ToBytes("AQID"), bytes);
  EXPECT_EQ(AnsiToBase64("\xD4\xEC"), "1Ow=");
  EXPECT_EQ(Base64ToAnsi("1Ow="), "\xD4\xEC");
  EXPECT_EQ(StrToBase64Utf8("造"), "6YCg");
  EXPECT_EQ(Base64Utf8ToStr("6YCg"), "造");
  TMemoryStream s;
  EXPECT_EQ(StreamToBase64(s), "");
  Base64ToStream("AQID", s);
  EXPECT_EQ(s.Size(), 3);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(StreamToBase64(s), "AQID");
  Base64ToStream("", s);
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(BytesToBase64(TBytes(100, 0)).substr(76, 2), "\r\n");
}

// Reading the fields of a wide record in the reverse of their order, with most of the asked
// names absent, still answers every look-up from the name index.
TEST(XmlValues, WideRecordsReadInAnyOrder) {
  Doc d;
  const int kFields = 2000;
  for (int i = 0; i < kFields; ++i) XmlWriteInt(d.root, "F" + std::to_string(i), i + 1);
  for (int i = kFields - 1; i >= 0; --i) {
    int32_t v = 0, absent = 5;
    XmlReadInt(d.root, "f" + std::to_string(i), v);
    XmlReadInt(d.root, "Missing" + std::to_string(i), absent);
    ASSERT_EQ(v, i + 1);
    ASSERT_EQ(absent, 0);
  }
  EXPECT_FALSE(d.root.FirstChild());
}
