#include "platform/process/MemoryPolicy.h"
#include "platform/text/Base64.h"
#include "platform/text/CodePage.h"
#include "platform/xml/XmlAttributeText.h"
#include "platform/xml/XmlDom.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <functional>
#include <random>

using namespace platform;

TEST(Base64, EncodesWithAndWithoutMimeLines) {
  EXPECT_EQ(Base64Encode("", false), "");
  EXPECT_EQ(Base64Encode("f", false), "Zg==");
  EXPECT_EQ(Base64Encode("fo", false), "Zm8=");
  EXPECT_EQ(Base64Encode("foo", false), "Zm9v");
  std::string long_(100, 'x');
  std::string plain = Base64Encode(long_, false);
  std::string mime = Base64Encode(long_, true);
  EXPECT_EQ(plain.find('\r'), std::string::npos);
  ASSERT_EQ(mime.size(), plain.size() + 2);
  EXPECT_EQ(mime.substr(76, 2), "\r\n");
  EXPECT_EQ(Base64Encode(std::string(57, 'x'), true).find('\r'), std::string::npos);  // exactly 76
}

TEST(Base64, DecoderSkipsWhitespaceAndForeignCharacters) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  EXPECT_EQ(Base64Decode(Base64Encode(bytes, true)), bytes);
  EXPECT_EQ(Base64Decode(" Zm9v\r\n Y\tmFy "), "foobar");
  EXPECT_EQ(Base64Decode("Zg=="), "f");
  EXPECT_EQ(Base64Decode("Zg==Zm9v"), "f");  // decoding stops at the padding
  EXPECT_EQ(Base64Decode("Z"), "");
  EXPECT_EQ(Base64Decode("!!"), "");
  std::vector<uint8_t> v;
  Base64Decode("AAEC", v);
  EXPECT_EQ(v, (std::vector<uint8_t>{0, 1, 2}));
}

TEST(Base64, CodesOverAnotherAlphabet) {
  // The standard alphabet reversed: each character stands for 63 minus its standard value.
  constexpr Base64Alphabet reversed{
      "/+9876543210zyxwvutsrqponmlkjihgfedcbaZYXWVUTSRQPONMLKJIHGFEDCBA"};
  EXPECT_EQ(Base64Encode("foo", false, reversed), "mZCQ");
  EXPECT_EQ(Base64Encode("f", false, reversed), "mf==");
  EXPECT_EQ(Base64Decode("mZCQ", reversed), "foo");
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  EXPECT_EQ(Base64Decode(Base64Encode(bytes, false, reversed), reversed), bytes);
}

TEST(XmlDom, BuildsAndSerialisesWithoutIndentation) {
  XmlDocument doc;
  XmlNode root = doc.Node().AppendElement("VqDataPacket");
  root.AppendChild(XmlNodeType::Comment, "Define by Velmoran");
  root.AppendElement("ID").SetText("7");
  root.AppendElement("Name").SetText("a<b & \"c\"");
  root.AppendElement("FDataList");
  root.SetAttribute("Title", "x\"y\r\nz");
  EXPECT_EQ(doc.Text(),
            "<VqDataPacket Title=\"x&quot;y&#13;&#10;z\"><!--Define by Velmoran--><ID>7</ID>"
            "<Name>a&lt;b &amp; \"c\"</Name><FDataList/></VqDataPacket>");
  XmlDocument back;
  back.LoadText(doc.Text());
  EXPECT_EQ(back.DocumentElement().AttributeValue("Title"), "x\"y\r\nz");
  EXPECT_EQ(back.DocumentElement().FindChild("Name").Text(), "a<b & \"c\"");
}

TEST(XmlDom, KeepsWhitespaceNodesAndReadsNestedText) {
  XmlDocument doc;
  doc.LoadText("<?xml version=\"1.0\" encoding=\"gb2312\"?><a>\r\n\t<b>x<![CDATA[y]]><c>z</c></b>\r\n</a>");
  XmlNode a = doc.DocumentElement();
  EXPECT_EQ(a.Name(), "a");
  EXPECT_EQ(a.FirstChild().Type(), XmlNodeType::Text);
  EXPECT_EQ(a.FirstChild().Value(), "\n\t");  // line ends normalised by the parser
  EXPECT_EQ(a.FindChild("b").Text(), "xyz");
  EXPECT_EQ(doc.Node().FirstChild().Type(), XmlNodeType::Declaration);
  // Only a node whose one child is text reads it alone; the text read replaces the one held.
  doc.LoadText("<a><t>文字</t><d><![CDATA[<x>]]></d><m>x<e/></m><e><f/></e><n/><w>\n</w></a>");
  const struct {
    const char* name;
    bool read;
    const char* text;
  } cases[] = {{"t", true, "文字"}, {"d", true, "<x>"}, {"m", false, "kept"}, {"e", false, "kept"},
               {"n", false, "kept"}, {"w", true, "\n"}, {"missing", false, "kept"}};
  for (const auto& c : cases) {
    std::string text = "kept";
    EXPECT_EQ(doc.DocumentElement().FindChild(c.name).ReadSingleText(text), c.read) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    if (c.read) {
      EXPECT_EQ(text, doc.DocumentElement().FindChild(c.name).Text()) << c.name;
    }
  }
}

// What a parse failure says, in the program's words: a text cut short (an element or a tag still
// open where the text ends), an empty text, and what is wrong where, for text and for bytes
// (garbage that merely lacks a ">" among them).
TEST(XmlDom, ParseErrorsSayWhatIsWrongAndWhere) {
  const struct {
    std::string Bytes;
    std::string Message;
  } cases[] = {
      {"", "XML文件是空的"},
      {"  \r\n", "XML格式错误：没有根元素"},
      {"<单位工程><分部分项清单>", "XML数据不完整：在末尾中断"},
      {"<单位工程><分部分项清单 名称=\"土方", "XML数据不完整：在末尾中断"},
      {"<a><b></c></b></a>", "XML格式错误：起始标记与结束标记不匹配，在第9字节"},
      {"<a <<>> x</a>", "XML格式错误：起始标记有误，在第4字节"},
      // Garbage with no ">" at all is no text cut short: its second "<" starts no tag.
      {"<<<< not xml", "XML格式错误：无法识别的标记，在第2字节"},
      {"<a>1 < 2", "XML格式错误：无法识别的标记，在第7字节"},
      {"<?xml version=\"1.0\"?><a>\xC0</a>", "XML格式错误：不是UTF-8编码的文字，在第25字节"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    XmlDocument doc;
    try {
      doc.LoadBytes(c.Bytes);
      ADD_FAILURE() << "loaded";
    } catch (const EXmlParseError& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
}

TEST(XmlDom, ParseErrorsRaiseWithOffsetAndLeaveTheDocumentEmpty) {
  XmlDocument doc;
  doc.LoadText("<a/>");
  try {
    doc.LoadText("<a><b></a>");
    FAIL();
  } catch (const EXmlParseError& e) {
    EXPECT_GT(e.Offset(), 0u);
  }
  EXPECT_FALSE(doc.DocumentElement());
  EXPECT_FALSE(doc.TryLoadText("<"));
  EXPECT_TRUE(doc.TryLoadText("<ok/>"));
}

TEST(XmlDom, FindChildNoCaseTakesTheFirstInDocumentOrderAndFollowsRemovals) {
  XmlDocument doc;
  doc.LoadText("<r><!--c--><ID>1</ID><Name>n</Name><id>2</id><Other/></r>");
  XmlNode r = doc.DocumentElement();
  XmlNode id = r.FindChildNoCase("Id");
  EXPECT_EQ(id.Text(), "1");
  EXPECT_TRUE(r.RemoveChild(id));
  EXPECT_EQ(r.FindChildNoCase("ID").Text(), "2");
  EXPECT_EQ(r.FindChildNoCase("NAME").Text(), "n");
  EXPECT_FALSE(r.FindChildNoCase("Missing"));
  r.RemoveChild(r.FindChildNoCase("id"));
  EXPECT_FALSE(r.FindChildNoCase("ID"));
  // A change made another way is seen by the next look-up.
  r.AppendElement("iD").SetText("3");
  EXPECT_EQ(r.FindChildNoCase("id").Text(), "3");
  r.RemoveChild(r.FindChild("Name"));
  EXPECT_FALSE(r.FindChildNoCase("name"));
  EXPECT_EQ(r.Xml(), "<r><!--c--><Other/><iD>3</iD></r>");
}

TEST(XmlDom, IndexesOfSeveralElementsStayCorrectWhenInterleaved) {
  XmlDocument doc;
  XmlNode root = doc.Node().AppendElement("root");
  std::vector<XmlNode> items;
  for (int i = 0; i < 20; ++i) {
    XmlNode item = root.AppendElement("Item");
    for (int f = 0; f < 30; ++f) item.AppendElement("F" + std::to_string(f)).SetText(std::to_string(i * 100 + f));
    items.push_back(item);
  }
  // Read the fields of all items column by column, so every look-up switches elements.
  for (int f = 29; f >= 0; --f)
    for (int i = 0; i < 20; ++i) {
      XmlNode c = items[i].FindChildNoCase("f" + std::to_string(f));
      ASSERT_EQ(c.Text(), std::to_string(i * 100 + f));
      items[i].RemoveChild(c);
    }
  for (XmlNode item : items) EXPECT_FALSE(item.FirstChild());
}

TEST(XmlDom, AttributesAreSetReplacedAndRemovedByExactName) {
  XmlDocument doc;
  XmlNode e = doc.Node().AppendElement("e");
  for (int i = 0; i < 50; ++i) e.SetAttribute("A" + std::to_string(i), std::to_string(i));
  e.SetAttribute("A7", "seven");
  EXPECT_EQ(e.AttributeValue("A7"), "seven");
  EXPECT_FALSE(e.HasAttribute("a7"));
  EXPECT_EQ(e.AttributeValue("A49"), "49");
  EXPECT_TRUE(e.RemoveAttribute("A0"));
  EXPECT_FALSE(e.HasAttribute("A0"));
  EXPECT_EQ(e.FirstAttribute().Name(), "A1");
  int count = 0;
  for (XmlAttribute a = e.FirstAttribute(); a; a = a.Next()) ++count;
  EXPECT_EQ(count, 49);
}

// A value many elements carry alike is kept once: every copy reads the same bytes, the document
// serialises and parses as with SetAttribute, and later edits of one copy leave the others.
TEST(XmlDom, SharedAttributesKeepOneTextAndReadAsSetAttribute) {
  const std::string values[] = {
      std::string("名称=Mc,编码=Bm,单位=Dw") + std::string(3000, 'x'),
      "a & b < c > d \"quoted\" 'single'",
      "line\r\nbreak\ttab  two spaces\n",
      " ",
      "&amp; stays as written",
  };
  for (const std::string& value : values) {
    SCOPED_TRACE(value.substr(0, 40));
    XmlDocument shared, plain;
    XmlNode sharedRoot = shared.Node().AppendElement("Items");
    XmlNode plainRoot = plain.Node().AppendElement("Items");
    XmlAttribute like;
    std::vector<XmlNode> items;
    for (int i = 0; i < 200; ++i) {
      XmlNode item = sharedRoot.AppendElement("Item");
      item.SetAttribute("Mc", std::to_string(i));
      like = item.SetSharedAttribute("_AtrAlias", value, like);
      ASSERT_TRUE(like);
      items.push_back(item);
      XmlNode p = plainRoot.AppendElement("Item");
      p.SetAttribute("Mc", std::to_string(i));
      p.SetAttribute("_AtrAlias", value);
    }
    EXPECT_EQ(shared.Text(), plain.Text());
    for (XmlNode item : items) {
      EXPECT_EQ(item.AttributeValue("_AtrAlias"), value);
      EXPECT_EQ(item.AttributeValue("_AtrAlias").data(), items[0].AttributeValue("_AtrAlias").data());
      EXPECT_EQ(item.LastChild(), XmlNode());  // the fragment the text was parsed from is gone
    }
    XmlDocument reread;
    reread.LoadText(shared.Text());
    EXPECT_EQ(reread.DocumentElement().FirstChild().AttributeValue("_AtrAlias"), value);
    items[1].SetAttribute("_AtrAlias", "changed");
    EXPECT_EQ(items[1].AttributeValue("_AtrAlias"), "changed");
    EXPECT_EQ(items[0].AttributeValue("_AtrAlias"), value);
    EXPECT_EQ(items[2].AttributeValue("_AtrAlias"), value);
  }
}

// Where the text cannot be kept apart (a name that is no XML name, a value with a NUL, an
// attribute already there, a handle of another value or document), the attribute is set as
// SetAttribute sets it.
TEST(XmlDom, SharedAttributesFallBackToAPlainAttribute) {
  XmlDocument doc, other;
  XmlNode root = doc.Node().AppendElement("r");
  XmlNode a = root.AppendElement("a");
  XmlAttribute made = a.SetSharedAttribute("x=\"1\" y", "v");
  EXPECT_EQ(a.AttributeValue("x=\"1\" y"), "v");
  EXPECT_FALSE(a.HasAttribute("x"));
  EXPECT_EQ(made.Name(), "x=\"1\" y");
  XmlNode b = root.AppendElement("b");
  b.SetSharedAttribute("n", std::string_view("a\0b", 3));
  EXPECT_EQ(b.AttributeValue("n"), std::string_view("a\0b", 3).substr(0, 1));
  XmlNode c = root.AppendElement("c");
  c.SetAttribute("n", "old");
  c.SetSharedAttribute("n", "new");
  EXPECT_EQ(c.AttributeValue("n"), "new");
  int count = 0;
  for (XmlAttribute at = c.FirstAttribute(); at; at = at.Next()) ++count;
  EXPECT_EQ(count, 1);
  XmlNode d = root.AppendElement("d");
  XmlAttribute first = d.SetSharedAttribute("n", "one");
  XmlNode e = root.AppendElement("e");
  e.SetSharedAttribute("n", "two", first);
  EXPECT_EQ(e.AttributeValue("n"), "two");
  XmlNode f = other.Node().AppendElement("f");
  f.SetSharedAttribute("n", "one", first);
  EXPECT_EQ(f.AttributeValue("n"), "one");
  EXPECT_EQ(doc.Text(), "<r><a x=\"1\" y=\"v\"/><b n=\"a\"/><c n=\"new\"/><d n=\"one\"/><e n=\"two\"/></r>");
}

TEST(XmlDom, LoadsAndSavesBytesInTheDeclaredEncoding) {
  const std::string chinese = "造价";
  XmlDocument doc;
  ReplaceXmlDeclaration(doc.Node(), "gb2312");
  doc.Node().AppendElement("r").SetText(chinese);
  std::string bytes = doc.Bytes();
  EXPECT_EQ(bytes, "<?xml version=\"1.0\" encoding=\"gb2312\"?><r>" + Utf8ToCp936(chinese) + "</r>");
  XmlDocument back;
  back.LoadBytes(bytes);
  EXPECT_EQ(back.DocumentElement().Text(), chinese);

  back.LoadBytes("\xEF\xBB\xBF<r>" + chinese + "</r>");
  EXPECT_EQ(back.DocumentElement().Text(), chinese);
  back.LoadBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>" + chinese + "</r>");
  EXPECT_EQ(back.DocumentElement().Text(), chinese);
  std::u16string u = u"<r>造</r>";
  std::string le("\xFF\xFE");
  for (char16_t c : u) { le.push_back(char(c & 0xFF)); le.push_back(char(c >> 8)); }
  back.LoadBytes(le);
  EXPECT_EQ(back.DocumentElement().Text(), "造");

  ReplaceXmlDeclaration(doc.DocumentElement(), "utf-8");
  EXPECT_EQ(doc.Bytes(), "<?xml version=\"1.0\" encoding=\"utf-8\"?><r>" + chinese + "</r>");
  RemoveXmlDeclaration(doc.Node());
  EXPECT_EQ(doc.Text(), "<r>" + chinese + "</r>");
}

// Bytes that are not UTF-8 in a document read as UTF-8 are a parse error at their offset, not
// text read wrongly; other declared encodings are read as before.
TEST(XmlDom, BytesNotValidInUtf8AreAParseError) {
  const std::string gb = Utf8ToCp936("造价");
  struct Case {
    std::string bytes;
    size_t offset;  // npos: loads
  };
  const std::string ascii(40, 'a');
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>" + gb + "</r>", 41},
      {"<r>" + gb + "</r>", 3},
      {"<r a=\"" + ascii + "\">\xE9\x80</r>", 48},           // a sequence cut short after a long ASCII run
      {"<r>\xED\xA0\x80</r>", 3},                         // a surrogate
      {"<r>\xC0\xAF</r>", 3},                              // an overlong form
      {"<?xml version=\"1.0\" encoding=\"GBK\"?><r>" + gb + "</r>", std::string::npos},
      {"<r a=\"" + ascii + "\">造价</r>", std::string::npos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    XmlDocument doc;
    doc.LoadBytes("<old/>");
    if (c.offset == std::string::npos) {
      EXPECT_NO_THROW(doc.LoadBytes(c.bytes));
      continue;
    }
    try {
      doc.LoadBytes(c.bytes);
      ADD_FAILURE() << "loaded";
    } catch (const EXmlParseError& e) {
      EXPECT_EQ(e.Offset(), c.offset);
    }
  }
  EXPECT_EQ(FirstInvalidUtf8(std::string(1000, 'x') + "\x80"), 1000u);
  EXPECT_EQ(FirstInvalidUtf8("造价"), std::string_view::npos);
}

// A converted document is parsed in its converted text: it edits, saves, fails and loads again
// like any other.
TEST(XmlDom, ConvertedDocumentsEditFailAndReload) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";
  XmlDocument doc;
  doc.LoadBytes(head + Utf8ToCp936("<清单 名称=\"平整场地\"><特征>三类土</特征></清单>"));
  XmlNode root = doc.DocumentElement();
  root.SetAttribute("名称", "挖一般土方（机械）");
  root.SetAttribute("单位", "m3");
  root.FirstChild().SetText("土");
  EXPECT_EQ(doc.Text(), head + "<清单 名称=\"挖一般土方（机械）\" 单位=\"m3\"><特征>土</特征></清单>");
  EXPECT_THROW(doc.LoadBytes(head + Utf8ToCp936("<清单><特征></清单>")), EXmlParseError);
  EXPECT_FALSE(doc.DocumentElement());
  doc.LoadBytes(head + Utf8ToCp936("<甲/>"));
  EXPECT_EQ(doc.DocumentElement().Name(), "甲");
  XmlDocument moved = std::move(doc);
  EXPECT_EQ(moved.DocumentElement().Name(), "甲");
  moved.Clear();
  EXPECT_FALSE(moved.DocumentElement());
}

// The walker visits the elements of a subtree only, in document order with their depths, past
// text, comments and instructions, and reads each one's attributes when asked.
TEST(XmlDom, ElementWalkerVisitsASubtreeInDocumentOrder) {
  XmlDocument doc;
  doc.LoadText(R"(<r><a x="1" y="2">t<b/><!--c--><c z="3"><d/></c>t</a><?p i?><e w=""/><f/></r>)");
  const XmlNode a = doc.DocumentElement().FirstChild();
  struct TSeen {
    std::string Name;
    size_t Depth;
    std::string Attributes;
    bool operator==(const TSeen&) const = default;
  };
  auto walk = [](XmlNode top, bool readAttributes) {
    std::vector<TSeen> seen;
    XmlElementWalker w(top);
    while (w.Next()) {
      EXPECT_EQ(w.Node().Name(), w.Name());
      std::string atts;
      if (readAttributes)
        for (const XmlAttributeText& t : w.Attributes()) atts += std::string(t.Name) + "=" + t.Value + ";";
      seen.push_back({w.Name(), w.Depth(), atts});
    }
    EXPECT_FALSE(w.Next());
    return seen;
  };
  EXPECT_EQ(walk(a, true), (std::vector<TSeen>{{"a", 0, "x=1;y=2;"}, {"b", 1, ""}, {"c", 1, "z=3;"}, {"d", 2, ""}}));
  EXPECT_EQ(walk(doc.DocumentElement(), false),
            (std::vector<TSeen>{{"r", 0, ""}, {"a", 1, ""}, {"b", 2, ""}, {"c", 2, ""}, {"d", 3, ""}, {"e", 1, ""},
                                {"f", 1, ""}}));
  EXPECT_EQ(walk(a.NextSibling().NextSibling(), true), (std::vector<TSeen>{{"e", 0, "w=;"}}));
  EXPECT_TRUE(walk(a.FirstChild(), true).empty());  // a text node
  EXPECT_TRUE(walk(doc.Node(), true).empty());
  EXPECT_TRUE(walk(XmlNode(), true).empty());
}

// One buffer serves element after element: a longer list grows it, a shorter one answers only
// its own attributes, and the texts are the document's own (a repeated name twice, in order).
TEST(XmlDom, AttributeTextsReadAnElementAtOnceIntoOneBuffer) {
  XmlDocument doc;
  doc.LoadText(R"(<r><a/><b x="1" y="" 名="值"/><c p="1" q="2" r="3" s="4" t="5" u="6" v="7" w="8" x="9" y="10" z="11" p="12" q="13" r="14" s="15" t="16" u="17"/><d k="v"/>t</r>)");
  auto text = [](std::span<const XmlAttributeText> atts) {
    std::string s;
    for (const XmlAttributeText& t : atts) s += std::string(t.Name) + "=" + t.Value + ";";
    return s;
  };
  std::vector<XmlAttributeText> buffer;
  const XmlNode r = doc.DocumentElement();
  const struct {
    XmlNode Element;
    const char* Expected;
  } cases[] = {
      {r.FirstChild(), ""},
      {r.FirstChild().NextSibling(), "x=1;y=;名=值;"},
      {r.FirstChild().NextSibling().NextSibling(),
       "p=1;q=2;r=3;s=4;t=5;u=6;v=7;w=8;x=9;y=10;z=11;p=12;q=13;r=14;s=15;t=16;u=17;"},
      {r.LastChild().PreviousSibling(), "k=v;"},
      {r.LastChild(), ""},  // a text node
      {XmlNode(), ""},
  };
  for (const auto& c : cases) {
    const auto read = ReadAttributeTexts(c.Element, buffer);
    EXPECT_EQ(text(read), c.Expected);
    // The texts are where the document keeps them: the same as the handles answer.
    size_t i = 0;
    for (auto a = c.Element.FirstAttribute(); a; a = a.Next(), ++i) {
      ASSERT_LT(i, read.size());
      EXPECT_EQ(read[i].Name, a.Name().data());
      EXPECT_EQ(read[i].Value, a.Value().data());
    }
    EXPECT_EQ(i, read.size());
  }
}

// An attribute's name compared with a name answers as strcmp does, whatever the lengths (one
// to three bytes, a word or less, two words or less, longer), for a name that is a prefix of
// the other or differs in its first, a middle or its last byte, for attributes of a parsed text
// (blanks around "=" or not, either quote, an escaped value) and of a document built in memory.
TEST(XmlDom, AttributeNamesCompareAsStrcmp) {
  const std::vector<std::string> names = {"a", "ab", "abc", "abcd", "编码", "abcdefg", "abcdefgh", "项目编码", "项目编码名称",
                                          "abcdefghijklmnop", "项目编码名称a", "综合单价构成文件", "abcdefghijklmnopqrstuvwxyz0123"};
  std::vector<std::string> candidates;
  for (const std::string& n : names) {
    candidates.push_back(n);
    candidates.push_back(n + "x");
    candidates.push_back(n.substr(0, n.size() - 1));
    for (size_t at : {size_t{0}, n.size() / 2, n.size() - 1}) {
      std::string other = n;
      other[at] = static_cast<char>(other[at] ^ 1);
      candidates.push_back(other);
    }
  }
  std::string text = "<r>";
  const char* layouts[] = {"%s=\"v\"", "%s = \"v\"", "%s='v'", "%s=\"a&amp;b\"", "%s=\"\""};
  for (const char* layout : layouts) {
    text += "<e";
    for (const std::string& n : names) {
      std::string attribute = layout;
      attribute.replace(attribute.find("%s"), 2, n);
      text += " " + attribute;
    }
    text += "/>";
  }
  text += "</r>";
  XmlDocument parsed;
  parsed.LoadText(text);
  XmlDocument built;
  XmlNode e = built.Node().AppendElement("e");
  for (const std::string& n : names) e.SetAttribute(n, "v");
  std::vector<XmlNode> elements{e};
  for (XmlNode c = parsed.DocumentElement().FirstChild(); c; c = c.NextSibling()) elements.push_back(c);
  ASSERT_EQ(elements.size(), std::size(layouts) + 1);
  std::vector<XmlAttributeText> buffer;
  for (XmlNode element : elements)
    for (const XmlAttributeText& a : ReadAttributeTexts(element, buffer)) {
      SCOPED_TRACE(a.Name);
      for (const std::string& c : candidates) EXPECT_EQ(HasName(a, c), std::strcmp(a.Name, c.c_str()) == 0) << c;
    }
}

TEST(XmlDom, EmptyHandlesAnswerEmpty) {
  XmlNode none;
  EXPECT_EQ(none.Type(), XmlNodeType::Null);
  EXPECT_EQ(none.Text(), "");
  EXPECT_FALSE(none.FindChildNoCase("x"));
  EXPECT_FALSE(none.AppendElement("x"));
  EXPECT_FALSE(none.RemoveChild(none));
  none.SetAttribute("a", "b");
  EXPECT_EQ(none.AttributeValue("a"), "");
}

namespace {

TEST(XmlDomXPath, SelectsNodesAndAttributesRelativeToTheContextInDocumentOrder) {
  platform::XmlDocument doc;
  doc.LoadText(R"(<r><Items><Item id="a">1</Item><Item id="b">2</Item></Items><Item>x</Item></r>)");
  platform::XmlNode items = doc.DocumentElement().FirstChild();
  auto found = items.SelectNodes("Item");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].Node.Text(), "2");
  auto attr = items.SelectSingleNode("Item[2]/@id");
  ASSERT_TRUE(attr && attr.Attribute);
  EXPECT_EQ(attr.Attribute.Value(), "b");
  EXPECT_EQ(attr.Parent, found[1].Node);
  EXPECT_FALSE(items.SelectSingleNode("Nothing"));
  EXPECT_THROW(items.SelectNodes("Item["), platform::EXmlXPathError);
  EXPECT_TRUE(platform::XmlNode().SelectNodes("a").empty());
}

TEST(XmlDomXPath, CompiledQueryGivesTheFirstMatchForEveryContext) {
  platform::XmlDocument doc;
  doc.LoadText(R"(<r><Item id="a"><V>1</V><V>2</V></Item><Item id="b"/><Item><V>3</V></Item></r>)");
  const platform::XmlXPath value("V"), id("@id");
  std::string seen;
  for (platform::XmlNode item = doc.DocumentElement().FirstChild(); item; item = item.NextSibling()) {
    const platform::XmlXPathItem v = value.SelectFirst(item), a = id.SelectFirst(item);
    seen += (v ? v.Node.Text() : std::string("-")) + "/" + (a ? std::string(a.Attribute.Value()) : "-") + " ";
    if (a) {
      EXPECT_EQ(a.Parent, item);
    }
  }
  EXPECT_EQ(seen, "1/a -/b 3/- ");
  EXPECT_FALSE(value.SelectFirst(platform::XmlNode()));
  EXPECT_THROW(platform::XmlXPath("V["), platform::EXmlXPathError);
}

// Paths of plain names are walked over the children without the query engine: every context
// gives what the engine selects first (document order, elements only, backtracking over a
// first step whose element lacks the rest), and other paths still go to the engine.
TEST(XmlDomXPath, CompiledPlainPathsSelectWhatTheEngineSelects) {
  platform::XmlDocument doc;
  doc.LoadText(R"(<r>text<!--a--><?a pi?><b x="1"/><a><c y="0">0</c></a><a n="1" n2="2"><b>1</b><c y="2">2</c>)"
               R"(<c y="3"/></a><a/><数据 名="中"><值>九</值></数据><a><c><d>deep</d></c></a></r>)");
  const char* paths[] = {"a",   "a/c",  "a/c/@y", "@x",    "b/@x",   "a/b",    "a/c/d",   "数据/值", "数据/@名",
                         "@n2", "zz",   "a/zz",   "a/@zz", "a[2]/c", "a/c[2]", "*/c",     "..",      "a//d",
                         "/r",  "text()", "a/c/text()", "@*"};
  const platform::XmlNode r = doc.DocumentElement();
  std::vector<platform::XmlNode> contexts{doc.Node(), r};
  for (platform::XmlNode c = r.FirstChild(); c; c = c.NextSibling()) contexts.push_back(c);
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    const platform::XmlXPath compiled(path);
    for (const platform::XmlNode& context : contexts) {
      const platform::XmlXPathItem walked = compiled.SelectFirst(context), engine = context.SelectSingleNode(path);
      EXPECT_EQ(bool(walked), bool(engine));
      EXPECT_EQ(walked.Node, engine.Node);
      EXPECT_TRUE(walked.Attribute == engine.Attribute);
      EXPECT_EQ(walked.Parent, engine.Parent);
    }
  }
}

TEST(XmlDomXPath, MoveKeepsHandlesAndRefusesCyclesCopyCrossesDocuments) {
  platform::XmlDocument doc, other;
  doc.LoadText("<r><a><b/></a><c/></r>");
  other.LoadText("<o/>");
  platform::XmlNode r = doc.DocumentElement(), a = r.FirstChild(), b = a.FirstChild();
  EXPECT_FALSE(b.AppendMove(a)) << "an ancestor cannot move below its descendant";
  EXPECT_FALSE(other.DocumentElement().AppendMove(a)) << "moves stay inside one document";
  ASSERT_TRUE(r.AppendMove(b));
  EXPECT_EQ(doc.Text(), "<r><a/><c/><b/></r>");
  EXPECT_EQ(b.Parent(), r);
  platform::XmlNode copy = other.DocumentElement().AppendCopy(a);
  EXPECT_EQ(other.Text(), "<o><a/></o>");
  EXPECT_NE(copy, a);
  EXPECT_FALSE(a.AppendCopy(r)) << "no copy into its own subtree";
}

}  // namespace

// A file read in pieces, split anywhere, gives the document (or the parse error) that reading
// it whole gives, in every encoding LoadBytes knows; a document handed in for its memory is
// emptied.
TEST(XmlDom, PieceReaderReadsAsLoadBytes) {
  const std::string gbHead = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";
  std::string le("\xFF\xFE");
  for (char16_t c : std::u16string(u"<r>造</r>")) {
    le.push_back(char(c & 0xFF));
    le.push_back(char(c >> 8));
  }
  const std::string files[] = {
      gbHead + Utf8ToCp936("<清单 名称=\"平整场地\" 单价=\"2.5\"><特征>三类土</特征></清单>"),
      gbHead + "<r a=\"x\xB9\">\x80</r>",                           // a lone lead byte, the euro sign
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>造价</r>",
      "\xEF\xBB\xBF<r>造价</r>",
      le,
      "<r>" + Utf8ToCp936("造价") + "</r>",                          // not UTF-8: an error at its offset
      gbHead + Utf8ToCp936("<清单><特征></清单>"),                    // malformed
      "<?xml version=\"1.0\"",                                      // a declaration without its end
      "",
  };
  auto outcome = [](auto load) {
    XmlDocument doc;
    try {
      load(doc);
      return doc.Text();
    } catch (const EXmlParseError& e) {
      return "error at " + std::to_string(e.Offset());
    }
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string whole = outcome([&](XmlDocument& doc) { doc.LoadBytes(file); });
    for (size_t step : {size_t{1}, size_t{2}, size_t{3}, size_t{7}}) {
      XmlDocument previous;
      previous.LoadBytes(gbHead + Utf8ToCp936("<旧/>"));
      EXPECT_EQ(outcome([&](XmlDocument& doc) {
                  XmlPieceReader reader(file.size() / 2, &previous);
                  for (size_t i = 0; i < file.size(); i += step) reader.Add(std::string_view(file).substr(i, step));
                  EXPECT_EQ(reader.Size(), file.size());
                  reader.LoadInto(doc);
                }),
                whole)
          << "pieces of " << step;
      EXPECT_FALSE(previous.DocumentElement());
    }
  }
}

// Files read one after the other, each into the memory of the one before (as a load reads the
// files of a bid archive): smaller and larger ones, and one whose text outgrows its size hint,
// each give the document that reading it alone gives.
TEST(XmlDom, PieceReaderRecyclesBlocksOfEverySize) {
  const std::string gbHead = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";
  auto file = [&](size_t rows) {
    std::string xml = gbHead + "<单位>";
    for (size_t i = 0; i < rows; ++i) xml += "<清单 编码=\"" + std::to_string(i) + "\" 名称=\"挖土方\"/>";
    return xml + "</单位>";
  };
  XmlDocument previous;
  for (size_t rows : {size_t{3}, size_t{200}, size_t{10}, size_t{1200}, size_t{500}, size_t{2000}}) {
    SCOPED_TRACE(rows);
    const std::string bytes = Utf8ToCp936(file(rows));
    XmlDocument alone;
    alone.LoadBytes(bytes);
    XmlDocument doc;
    for (size_t hint : {bytes.size(), bytes.size() / 4}) {
      XmlPieceReader reader(hint, &previous);
      for (size_t i = 0; i < bytes.size(); i += 4096) reader.Add(std::string_view(bytes).substr(i, 4096));
      reader.LoadInto(doc);
      EXPECT_EQ(doc.Text(), alone.Text()) << "size hint " << hint;
      EXPECT_FALSE(previous.DocumentElement());
      previous = std::move(doc);
    }
  }
}

// The files of a project are of much the same size: one a few rows larger than the file before
// is written into that file's block as it is (neither given back nor grown), not into a fresh
// block while the given-back one stays in the heap.
TEST(XmlDom, PieceReaderWritesAFileALittleLargerIntoTheBlockBefore) {
  KeepWorkingSets();  // as the program runs
  const std::string gbHead = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";
  auto file = [&](size_t rows) {
    std::string xml = gbHead + "<单位>";
    for (size_t i = 0; i < rows; ++i) xml += "<清单 编码=\"" + std::to_string(100000 + i) + "\" 名称=\"挖土方\"/>";
    return Utf8ToCp936(xml + "</单位>");
  };
  auto read = [](const std::string& bytes, XmlDocument* recycle, size_t step) {
    XmlDocument doc;
    XmlPieceReader reader(bytes.size(), recycle);
    for (size_t i = 0; i < bytes.size(); i += step) reader.Add(std::string_view(bytes).substr(i, step));
    reader.LoadInto(doc);
    return doc;
  };
  // The block a document's text lies in (its element's name follows the declaration and "<").
  auto block = [&](const XmlDocument& doc) {
    return const_cast<char*>(doc.DocumentElement().Name().data() - gbHead.size() - 1);
  };
  // In pieces as an archive entry is inflated, small and large: the block is not grown for the
  // worst case of a piece near its end either.
  for (size_t step : {size_t{4096}, size_t{65536}}) {
    SCOPED_TRACE(step);
    XmlDocument previous = read(file(6000), nullptr, step);
    char* const first = block(previous);
    const size_t room = ::malloc_usable_size(first);
    EXPECT_LT(room, file(6000).size() * 3 / 2 + 4096);
    // 5 % more rows: within a sixteenth of the block's bound.
    for (size_t rows : {size_t{6300}, size_t{6000}, size_t{6300}}) {
      SCOPED_TRACE(rows);
      const std::string bytes = file(rows);
      XmlDocument alone;
      alone.LoadBytes(bytes);
      XmlDocument doc = read(bytes, &previous, step);
      EXPECT_EQ(doc.Text(), alone.Text());
      EXPECT_EQ(block(doc), first);
      EXPECT_EQ(::malloc_usable_size(block(doc)), room);
      previous = std::move(doc);
    }
  }
}

// -- Reading a part at a time ---------------------------------------------------------------------

namespace {

// Every element below and including `e`, a line each: its depth, name, attributes and the texts
// of its children that are not blank.
void ListElements(XmlNode e, size_t depth, std::vector<std::string>& out) {
  std::string line = std::string(depth, ' ') + std::string(e.Name());
  for (XmlAttribute a = e.FirstAttribute(); a; a = a.Next()) line += " " + std::string(a.Name()) + "=[" + std::string(a.Value()) + "]";
  for (XmlNode c = e.FirstChild(); c; c = c.NextSibling())
    if ((c.Type() == XmlNodeType::Text || c.Type() == XmlNodeType::CData) &&
        c.Value().find_first_not_of(" \t\r\n") != std::string_view::npos)
      line += " |" + std::string(c.Value());
  out.push_back(line);
  for (XmlNode c = e.FirstChild(); c; c = c.NextSibling())
    if (c.IsElement()) ListElements(c, depth + 1, out);
}

// The same lines from the steps of a document read a part at a time. The nodes of each part
// answer Parent() with the element opened last, and an opened element has its own parent.
std::vector<std::string> ListSteps(XmlDocument& doc) {
  std::vector<std::string> out;
  std::vector<XmlNode> open{doc.DocumentElement()};
  ListElements(open.back(), 0, out);
  using TKind = XmlPartStep::TKind;
  for (XmlPartStep step = doc.NextStep(); step.Kind != TKind::End; step = doc.NextStep()) {
    switch (step.Kind) {
      case TKind::Open:
        EXPECT_EQ(step.Node.Parent(), open.back());
        EXPECT_FALSE(step.Node.FirstChild()) << "an opened element's children come in the steps";
        ListElements(step.Node, open.size(), out);
        open.push_back(step.Node);
        break;
      case TKind::Part:
        EXPECT_TRUE(step.Node);
        for (XmlNode n = step.Node; n; n = n.NextSibling()) {
          EXPECT_EQ(n.Parent(), open.back());
          if (n.IsElement()) ListElements(n, open.size(), out);
        }
        break;
      case TKind::Close:
        EXPECT_EQ(step.Node, open.back());
        open.pop_back();
        break;
      case TKind::End: break;
    }
  }
  EXPECT_EQ(open.size(), 1u);
  EXPECT_EQ(doc.NextStep().Kind, TKind::End);
  return out;
}

// What reading `xml` gives: its elements, or the parse error. `partBytes` 0 reads it whole.
// A text of UTF-8 and of 96 bytes and more is read into a block of exactly its size, so that
// under the sanitizers a read past its end is caught.
std::string Outcome(const std::string& xml, size_t partBytes, bool* inParts = nullptr) {
  XmlDocument doc;
  XmlPieceReader reader(0);
  reader.Add(xml);
  try {
    reader.LoadInto(doc, partBytes);
  } catch (const EXmlParseError& e) {
    return std::string("error: ") + e.what();
  }
  if (inParts) *inParts = doc.InParts();
  std::vector<std::string> lines;
  if (doc.InParts()) lines = ListSteps(doc);
  else ListElements(doc.DocumentElement(), 0, lines);
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// A document of random shape: nested elements (texts, CDATA and entities in the innermost
// ones), attributes in either quotes, comments and white space between elements, a prolog and
// an epilog or not.
std::string RandomDocument(std::mt19937& random) {
  auto pick = [&](std::initializer_list<const char*> items) { return std::string(items.begin()[random() % items.size()]); };
  std::string xml;
  if (random() % 2) xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  if (random() % 3 == 0) xml += "<!-- 头 -->\n";
  std::function<void(int)> element = [&](int depth) {
    const std::string name = depth == 0 ? "单位工程" : pick({"分部", "清单项目", "a-b.c", "_x:y", "定额"});
    xml += "<" + name;
    for (unsigned i = random() % 4; i > 0; --i) {
      const std::string q = random() % 2 ? "\"" : "'";
      xml += pick({" ", "\n\t", "  "}) + pick({"编码", "名称", "v", "单价", "项目编码名称", "清单a-1项", "综合单价构成文件"}) +
             pick({"=", " = "}) + q +
             pick({"1", "a &amp; b", "&lt;x&gt;", "造价", "多 空  格", "\t跳", "&#x4E2D;", "x\r\ny", "",
                   "挖一般土方，运距四十五公里以内（含装卸）", "0123456789.0123456789"}) +
             q;
    }
    const unsigned children = depth < 5 ? random() % 7 : 0;
    if (children == 0 && random() % 2) {
      xml += pick({"/>", " />"});
      return;
    }
    xml += ">";
    if (children == 0) xml += pick({"文字", "a &amp; b\r\nc", "<![CDATA[<不是>]]>", "", "  "});
    for (unsigned i = 0; i < children; ++i) {
      xml += pick({"", "\n", "\r\n  ", "<!-- 注 -->", " <!---->\n"});
      element(depth + 1);
    }
    xml += "</" + name + pick({">", " >", "\n>"});
  };
  element(0);
  xml += pick({"", "\n", "\n<!-- 尾 -->\n"});
  return xml;
}

}  // namespace

// A plain document read a part at a time, in parts of every size from single elements up,
// gives the elements, attributes and texts of the whole parse, each part below the element it
// lies in; one no larger than a part is parsed whole.
TEST(XmlDomParts, PartsGiveTheElementsOfTheWholeParse) {
  std::mt19937 random(20261216);
  int parted = 0;
  for (int round = 0; round < 60; ++round) {
    const std::string xml = RandomDocument(random);
    SCOPED_TRACE(xml);
    const std::string whole = Outcome(xml, 0);
    ASSERT_EQ(whole.find("error"), std::string::npos) << whole;
    for (size_t partBytes : {size_t{1}, size_t{16}, size_t{100}, size_t{1000}, size_t{1} << 20}) {
      bool inParts = false;
      EXPECT_EQ(Outcome(xml, partBytes, &inParts), whole) << "parts of " << partBytes;
      parted += inParts;
      if (partBytes >= xml.size()) {
        EXPECT_FALSE(inParts);
      }
    }
  }
  EXPECT_GT(parted, 100);
}

// A text the quick scan cannot tell parses (declarations and instructions inside, a document
// type) or one that is damaged anywhere is parsed whole, and one with "<" in an attribute value
// (which pugixml takes) read in parts: the same document,
// or the same error with its message and offset, as reading it whole gives.
TEST(XmlDomParts, OtherTextsAreParsedWholeErrorsAndAll) {
  const std::string rows = "<行 a=\"1\"><项/></行><行 a=\"2\"><项/></行><行 a=\"3\"><项/></行>";
  const std::string cases[] = {
      "<!DOCTYPE 表><表>" + rows + "</表>",
      "<表><?pi 指令?>" + rows + "</表>",
      "<表>" + rows + "<?xml version=\"1.0\"?></表>",
      "<表 a=\"<\">" + rows + "</表>",
      "<表>" + rows + "</表>文字",
      "<表>" + rows + "</表><表/>",
      "<表>" + rows + "</表x>",
      "<表>" + rows + "</行></表>",
      "<表>" + rows,
      "<表>" + rows + "<行 a=\"1></行></表>",
      "<表>" + rows + "<行 a=\"1\"b=\"2\"/></表>",
      "<表>" + rows + "<1行/></表>",
      "<表>" + rows + "<行 项目编码名称#=\"1\"/></表>",
      "<表>" + rows + "<行 项目编码名称 =\"1\" 综合单价构成文件='JZ'/></表>",
      "<表>" + rows + "<行 a=\"挖一般土方挖一般土方挖一般土方挖一般土方/></表>",
      "<表>" + rows + "<!-- 未完</表>",
      "<表>" + rows + "<![CDATA[ 未完</表>",
      "<表>" + rows + "<行>&bogus;</行></表>",
      "<表>" + rows + "<行>" + '\0' + "</行></表>",
      "  <?xml version=\"1.0\"?><表>" + rows + "</表>",
  };
  for (const std::string& xml : cases) {
    SCOPED_TRACE(xml);
    const std::string whole = Outcome(xml, 0);
    for (size_t partBytes : {size_t{1}, size_t{8}, size_t{30}}) EXPECT_EQ(Outcome(xml, partBytes), whole);
  }
}

// The quick scan looks at 16 and at 64 bytes at a time for the ends of names, values and end
// tags' names. Names of 6 to 19 bytes (Chinese, some with an ASCII name character or a blank
// before "="), values of 0 to 35 bytes ending on either side of those bytes' edges, end tags of
// 15 to 21 bytes and a text ending within 64 bytes of a tag are read in parts as whole; and
// wherever one byte of it is damaged (a quote, "<", ">", "=", a blank or a letter in its place,
// or left out) or the text is cut, the parts give what reading it whole gives, the same
// document or the same error at the same offset.
TEST(XmlDomParts, AttributesAtTheEdgesOfTheScansLooksAreScannedAsParsed) {
  std::string xml = "<单位工程 名称=\"大\">";
  const char* names[] = {"项目编码", "编码", "项目编码名称", "项目编码a", "名称", "项目编码名称a",
                         "综合单价", "项目编码ab", "单位", "项目编码 ", "数量"};
  const char* elements[] = {"分部分项工", "分部分项工a", "分部分项工ab", "分部分项工程量"};  // 15, 16, 17, 21 bytes
  for (int e = 0; e < 4; ++e) {
    const std::string element = elements[e];
    xml += "<" + element;
    for (size_t n = 0; n < std::size(names); ++n)
      xml += " " + std::string(names[n]) + "=\"" + std::string(static_cast<size_t>(e * 7 + n * 5) % 36, '7') + "\"";
    xml += e == 3 ? "/>" : "><行 值=\"1\"/></" + element + ">";
  }
  xml += "</单位工程>";
  const std::string whole = Outcome(xml, 0);
  ASSERT_EQ(whole.find("error"), std::string::npos) << whole;
  bool parted = false;
  EXPECT_EQ(Outcome(xml, 64, &parted), whole);
  EXPECT_TRUE(parted);
  // A damaged text may hold text beside elements opened on their own, which parts leave out.
  auto withoutTexts = [](std::string outcome) {
    for (size_t line = 0, text; (text = outcome.find(" |", line)) != std::string::npos; line = text + 1) {
      const size_t end = outcome.find('\n', text);
      outcome.erase(text, end - text);
    }
    return outcome;
  };
  for (size_t at = 0; at < xml.size(); ++at) {
    SCOPED_TRACE(at);
    const std::string cut = xml.substr(0, at);
    EXPECT_EQ(Outcome(cut, 64), Outcome(cut, 0));
    for (char c : {'"', '<', '>', '=', ' ', 'a', '\0'}) {
      std::string damaged = xml;
      if (c == '\0') damaged.erase(at, 1);
      else damaged[at] = c;
      EXPECT_EQ(withoutTexts(Outcome(damaged, 64)), withoutTexts(Outcome(damaged, 0))) << damaged;
    }
  }
}

// The quick scan reads 16 and 64 bytes at a time only where the text has them. A text whose
// last element's names (of Chinese and of two- and four-byte characters), values (empty to 20
// bytes, with full-width quotes and signs) and end tags lie at every distance up to 80 bytes
// from its end is read in parts as whole, in UTF-8 and in GB2312; cut anywhere from that
// element on, it gives the error of the whole parse, in the program's words. The UTF-8 texts
// lie in blocks of exactly their size (see Outcome).
TEST(XmlDomParts, TheScanReadsNothingPastTheTextsEnd) {
  std::string head = "<单位工程 名称=\"大\">";
  for (int i = 0; i < 4; ++i) head += "<行 值=\"" + std::to_string(i) + "\"/>";
  head += "<分部分项工a 名称=\"土方\">";  // an end tag's name of 16 bytes
  const std::string end = "/></分部分项工a></单位工程>";
  int parted = 0, cuts = 0;
  for (bool gb2312 : {false, true}) {
    const std::string declaration =
        std::string("<?xml version=\"1.0\" encoding=\"") + (gb2312 ? "GB2312" : "UTF-8") + "\"?>\n";
    for (size_t value = 0; value <= 20; ++value) {
      std::string last = "<清单项目 项目编码=\"" + std::string(value, '7') + "\" 名·称=\"＂＜挖土＞＝\" 单位=\"";
      last += gb2312 ? "m3\" 数量=\"\"" : "m³\" 𠮷=\"\"";
      for (size_t blanks = 0; blanks <= 80; ++blanks) {
        const std::string utf8 = declaration + head + last + end + std::string(blanks, '\n');
        const std::string xml = gb2312 ? Utf8ToCp936(utf8) : utf8;
        SCOPED_TRACE(utf8);
        const std::string whole = Outcome(xml, 0);
        ASSERT_NE(whole.find("名·称=[＂＜挖土＞＝]"), std::string::npos) << whole;
        bool inParts = false;
        EXPECT_EQ(Outcome(xml, 16, &inParts), whole);
        parted += inParts;
      }
      if (gb2312) continue;
      const std::string xml = declaration + head + last + end;
      for (size_t at = declaration.size() + head.size(); at < xml.size(); ++at) {
        const std::string cut = xml.substr(0, at);
        SCOPED_TRACE(cut);
        const std::string whole = Outcome(cut, 0);
        EXPECT_TRUE(whole.starts_with("error: XML格式错误：") || whole.starts_with("error: XML数据不完整：")) << whole;
        EXPECT_EQ(Outcome(cut, 16), whole);
        ++cuts;
      }
    }
  }
  EXPECT_EQ(parted, 2 * 21 * 81);
  EXPECT_GT(cuts, 21 * 90);
}

// A document of several huge pages read a part at a time that gives back the text of the parts
// it is done with still gives every part whole: the text given back lies before the part.
TEST(XmlDomParts, TextGivenBackLiesBeforeThePart) {
  std::string xml = "<单位工程 名称=\"大\">";
  for (int t = 0; t < 3; ++t) {
    xml += "<表 号=\"" + std::to_string(t) + "\">";
    for (int r = 0; r < 25000; ++r)
      xml += "\n  <行 编码=\"" + std::to_string(r) + "\" 名称=\"挖一般土方 " + std::to_string(r * 7) + "\"><项 值=\"a&amp;b\">文字</项></行>";
    xml += "</表>";
  }
  xml += "</单位工程>";
  ASSERT_GT(xml.size(), size_t{6} << 20) << "several huge pages";
  const std::string whole = Outcome(xml, 0);
  for (size_t partBytes : {size_t{4} << 10, size_t{256} << 10}) {
    for (bool finely : {false, true}) {
      XmlDocument doc;
      XmlPieceReader reader(xml.size());
      reader.Add(xml);
      reader.LoadInto(doc, partBytes);
      ASSERT_TRUE(doc.InParts());
      doc.ReleaseDoneText(finely);
      std::string text;
      for (const std::string& l : ListSteps(doc)) text += l + "\n";
      EXPECT_EQ(text, whole) << "parts of " << partBytes << (finely ? ", given back in pages" : "");
      EXPECT_STREQ(doc.DocumentElement().AttributeValue("名称").data(), "大");
    }
  }
}

// What a reader of the steps has still to walk: the whole text before the first step, then
// less at every step down to the last part's text; a document read whole answers its text.
TEST(XmlDomParts, TextToWalkShrinksStepByStep) {
  std::string xml = "<单位工程 名称=\"大\">";
  for (int r = 0; r < 2000; ++r) xml += "<行 编码=\"" + std::to_string(r) + "\" 名称=\"挖一般土方\"/>";
  xml += "</单位工程>";
  XmlDocument doc;
  XmlPieceReader reader(xml.size());
  reader.Add(xml);
  reader.LoadInto(doc, 4096);
  ASSERT_TRUE(doc.InParts());
  EXPECT_EQ(doc.TextBytesToWalk(), doc.TextBytes());
  EXPECT_GE(doc.TextBytes(), xml.size());
  size_t last = doc.TextBytesToWalk(), parts = 0;
  for (XmlPartStep step = doc.NextStep(); step.Kind != XmlPartStep::TKind::End; step = doc.NextStep()) {
    if (step.Kind != XmlPartStep::TKind::Part) continue;
    ++parts;
    EXPECT_LT(doc.TextBytesToWalk(), last) << "part " << parts;
    last = doc.TextBytesToWalk();
  }
  EXPECT_GT(parts, 10u);
  EXPECT_GT(last, 0u);
  EXPECT_LT(last, size_t{8192}) << "the last part's text and the end tag";

  XmlDocument whole;
  whole.LoadText(xml);
  EXPECT_EQ(whole.TextBytesToWalk(), whole.TextBytes());
}

// Before the first step the text can still be parsed whole; the document is then the whole
// parse, and a document emptied or loaded again leaves its parts.
TEST(XmlDomParts, LoadWholeBeforeTheFirstStep) {
  std::mt19937 random(7);
  std::string xml;
  for (bool inParts = false; !inParts;) Outcome(xml = RandomDocument(random), 1, &inParts);
  const std::string whole = Outcome(xml, 0);
  XmlDocument doc;
  XmlPieceReader reader(xml.size());
  reader.Add(xml);
  reader.LoadInto(doc, 1);
  ASSERT_TRUE(doc.InParts());
  EXPECT_FALSE(doc.DocumentElement().FirstChild());
  doc.LoadWhole();
  EXPECT_FALSE(doc.InParts());
  std::vector<std::string> lines;
  ListElements(doc.DocumentElement(), 0, lines);
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  EXPECT_EQ(text, whole);
  EXPECT_EQ(doc.NextStep().Kind, XmlPartStep::TKind::End);

  XmlPieceReader again(xml.size(), &doc);
  again.Add(xml);
  again.LoadInto(doc, 1);
  ASSERT_TRUE(doc.InParts());
  ASSERT_EQ(doc.NextStep().Kind != XmlPartStep::TKind::End, true);
  EXPECT_THROW(doc.LoadWhole(), Exception);
  doc.Clear();
  EXPECT_FALSE(doc.InParts());
  EXPECT_EQ(doc.NextStep().Kind, XmlPartStep::TKind::End);
}
