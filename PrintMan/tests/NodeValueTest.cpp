// The data-source tree built from a sample print-data document, and the option records.
#include <gtest/gtest.h>

#include <string>

#include "PrintMan/reports/NodeValue.h"
#include "PrintMan/reports/OptionRecs.h"
#include "base/core/streams/MemoryStreams.h"
#include "testsupport/ExceptionText.h"

namespace printman {

namespace {

constexpr const char* kSample = R"(<?xml version="1.0"?>
<!-- sample -->
<VqDataPacket Name="示例" _Alias="工程" _AtrAlias="名称=Name, 金额 = Amount , 没有,">
  <Head _AtrAlias="日期=Date, Title">
    <Date>2026-01-01</Date>
    <Title>标题</Title>
  </Head>
  <Items _ItemType="Item" _Alias="清单">
    <Item Mc="a" _AtrAlias="名称=Mc,Dj">
      <Dj>1</Dj>
      <Subs _ItemType="Sub"><Sub Code="x" _AtrAlias="Code"/></Subs>
    </Item>
  </Items>
</VqDataPacket>)";

platform::XmlNode Root(platform::XmlDocument& doc, const char* text) {
  doc.LoadText(text);
  return doc.DocumentElement();
}

}  // namespace

TEST(NodeValueTree, SampleGivesItemsValuesAndPaths) {
  platform::XmlDocument doc;
  TNodeValueItem root;
  root.LoadFromXml(Root(doc, kSample), "", 0);
  EXPECT_EQ(root.Name, "VqDataPacket");
  EXPECT_EQ(root.Alias, "工程");
  EXPECT_EQ(root.NodeType, nvtElement);
  EXPECT_EQ(root.Level, 0);
  // Root values: the attribute Name; "Amount" and "没有" name nothing; then Head's values.
  std::string values;
  for (int i = 0; i < root.ChildAttribs.Count(); ++i) {
    const TNodeValueItem* v = root.ChildAttribs.Node(i);
    values += v->Name + "|" + v->Alias + "|" + std::to_string(v->NodeType) + "|" + std::to_string(v->Level) + ";";
  }
  EXPECT_EQ(values, "@Name|名称|0|1;Head.Date|日期|1|1;Head.Title|Title|1|1;");

  ASSERT_EQ(root.ChildListAttribs.Count(), 1);
  TNodeValueItem* items = root.GetNode("vqdatapacket.items.item");
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->Name, "Items.Item");
  EXPECT_EQ(items->NodeType, nvtList);
  EXPECT_EQ(items->Level, 1);
  EXPECT_EQ(root.GetNodePath(items), "VqDataPacket.Items.Item");
  EXPECT_EQ(root.GetAliasPath(items), "工程/清单");
  ASSERT_NE(items->FindAttrib("名称"), nullptr);
  EXPECT_EQ(items->FindAttrib("名称")->Name, "@Mc");
  EXPECT_EQ(items->FindAttrib("dj")->Name, "Dj");
  EXPECT_EQ(root.FindAttrib("dj"), nullptr);  // values of nested items are not found from the root

  TNodeValueItem* subs = root.GetNode("VqDataPacket.Items.Item.Subs.Sub");
  ASSERT_NE(subs, nullptr);
  EXPECT_EQ(subs->Level, 2);
  EXPECT_EQ(root.GetAliasPath(subs), "工程/清单/Subs.Sub");
  EXPECT_EQ(root.GetNode("VqDataPacket.Nothing"), nullptr);
  TNodeValueItem stranger;
  EXPECT_EQ(root.GetNodePath(&stranger), "");
  EXPECT_EQ(root.GetNodePath(nullptr), "");
}

TEST(NodeValueTree, MissingListChildRaisesTheSystemsError) {
  platform::XmlDocument doc;
  TNodeValueItem root;
  const std::string message = MessageOf([&] {
    root.LoadFromXml(Root(doc, R"(<VqDataPacket><Items _ItemType="Item"><Other/></Items></VqDataPacket>)"), "", 0);
  });
  EXPECT_EQ(message, "模板定义错：列表子节点 Items.Item不存在");
}

TEST(NodeValueTree, StreamAndXmlKeepTheTree) {
  platform::XmlDocument doc;
  TNodeValueItem root;
  root.LoadFromXml(Root(doc, kSample), "", 0);
  const std::string xml = root.GetXMLText();

  TMemoryStream s;
  root.SaveToStream(s);
  TNodeValueItem back;
  const std::string bytes(s.View());
  TReadOnlyMemoryStream in(bytes);
  back.LoadFromStream(in);
  EXPECT_EQ(back.GetXMLText(), xml);

  TNodeValueItem fromXml;
  fromXml.SetXMLText(xml);
  EXPECT_EQ(fromXml.GetXMLText(), xml);
  EXPECT_EQ(fromXml.GetAliasPath(fromXml.GetNode("VqDataPacket.Items.Item.Subs.Sub")), "工程/清单/Subs.Sub");
}

TEST(OptionRecords, ValuesAreNormalisedByType) {
  struct Case {
    int32_t type;
    const char* text;
    const char* stored;
  };
  const Case cases[] = {
      {otBoolean, "是", "TRUE"}, {otBoolean, "yes", "FALSE"}, {otBoolean, "t", "TRUE"},
      {otInteger, "12.7", "13"}, {otInteger, "abc", "0"},     {otInteger, "2.5", "2"},
      {otDouble, "1.234567", "1.2346"}, {otDouble, "3.10", "3.1"}, {otString, "是", "是"},
  };
  for (const Case& c : cases) {
    TOptionTblRec rec;
    rec.SetValue(ocType, std::to_string(c.type));
    rec.SetValue(ocValue, c.text);
    rec.SetValue(ocDefault, c.text);
    EXPECT_EQ(rec.Values, c.stored) << c.type << " " << c.text;
    EXPECT_EQ(rec.GetValue(ocDefault), c.stored) << c.type << " " << c.text;
  }
  TOptionTblRec rec;
  EXPECT_EQ(rec.Values, "TRUE");
  rec.SetValue(ocType, "1");  // a Boolean turned String keeps its text
  EXPECT_EQ(rec.Values, "TRUE");
  EXPECT_EQ(rec.GetDspValue(ocType), "String");
  rec.SetValue(ocType, "x");
  EXPECT_EQ(rec.AType, otBoolean);
  EXPECT_FALSE(rec.EnableEdit(ocNumber));
  EXPECT_TRUE(rec.EnableEdit(ocPickItems));
}

TEST(OptionRecords, ListStreamAndXmlRoundTrip) {
  TAttribItems list;
  list.Name = "opts";
  list.Caption = "选项";
  auto rec = std::make_unique<TOptionTblRec>();
  rec->SetValue(ocVarName, "rate");
  rec->SetValue(ocCaption, "费率");
  rec->SetValue(ocType, "3");
  rec->SetValue(ocValue, "0.125");
  rec->SetValue(ocPickItems, "0.1\r\n0.125\r\n");
  list.AddItem(std::move(rec));

  TMemoryStream s;
  list.SaveToStream(s);
  TAttribItems back;
  const std::string bytes(s.View());
  TReadOnlyMemoryStream in(bytes);
  back.LoadFromStream(in);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.Name, "opts");
  EXPECT_EQ(back.Caption, "选项");
  EXPECT_EQ(back.Option(0)->VarName, "rate");
  EXPECT_EQ(back.Option(0)->Values, "0.125");
  EXPECT_EQ(back.Option(0)->PickItems, (std::vector<std::string>{"0.1", "0.125"}));
  EXPECT_EQ(back.GetXMLText(), list.GetXMLText());

  // A stream cut anywhere raises and leaves the list as it was.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TAttribItems target;
    target.Name = "keep";
    const std::string prefix = bytes.substr(0, n);
    TReadOnlyMemoryStream cut(prefix);
    EXPECT_ANY_THROW(target.LoadFromStream(cut)) << n;
    EXPECT_EQ(target.Name, "keep");
    EXPECT_EQ(target.Count(), 0);
  }
}

}  // namespace printman
