// The node stack and the expression engine of template layout: data fields by alias, innermost
// node first, their paths below the data root, and the row numbers of GENXH.
#include <gtest/gtest.h>

#include <string>

#include "PrintMan/reports/PageExpress.h"
#include "testsupport/ExceptionText.h"

namespace printman {

namespace {

constexpr const char* kPageSample = R"(<VqDataPacket Name="P" _AtrAlias="名称=Name">
  <Items _ItemType="Item"><Item Mc="m" _AtrAlias="名称=Mc,单价=Dj,数量=Sl,备注=Memo"><Dj>1</Dj><Sl>1</Sl><Memo><b>x</b></Memo></Item></Items>
</VqDataPacket>)";

constexpr const char* kData = R"(<VqDataPacket Name="工程一">
  <Items><Item Mc="甲" Sl="9"><Dj>2.5</Dj><Sl>4</Sl><Memo><b>粗</b></Memo></Item><!-- c --><Item Mc="乙"><Dj>3</Dj></Item></Items>
</VqDataPacket>)";

struct Fixture {
  Fixture() {
    sample.LoadText(kPageSample);
    tree.LoadFromXml(sample.DocumentElement(), "", 0);
    data.LoadText(kData);
    root = data.DocumentElement();
    stack.Push({root, &tree, ""});
  }
  platform::XmlDocument sample, data;
  TNodeValueItem tree;
  platform::XmlNode root;
  TNodeStack stack;
};

}  // namespace

TEST(NodeStack, FieldsByAliasInnermostFirst) {
  Fixture f;
  std::string v, path;
  ASSERT_TRUE(f.stack.GetVarValue("名称", v));
  EXPECT_EQ(v, "工程一");
  TNodeValueItem* items = f.tree.GetNode("VqDataPacket.Items.Item");
  ASSERT_NE(items, nullptr);
  platform::XmlNode second = SelectFirst(f.root, "Items/*[2]").Node;
  ASSERT_TRUE(second);
  // The second Item is the third child of Items (the comment counts).
  f.stack.Push({second, items, "Items/Item[3]/"});
  ASSERT_TRUE(f.stack.GetVarValue("名称", v));
  EXPECT_EQ(v, "乙");
  ASSERT_TRUE(f.stack.GetVarPath("名称", path));
  EXPECT_EQ(path, "Items/Item[3]/@Mc");
  ASSERT_TRUE(f.stack.GetVarPath("单价", path));
  EXPECT_EQ(path, "Items/Item[3]/Dj");
  // The path a printed cell holds reads the same, for each node the name is found on.
  TCellPath cellPath;
  ASSERT_TRUE(f.stack.GetVarPath(f.stack.FieldName("单价"), cellPath));
  EXPECT_EQ(cellPath, "Items/Item[3]/Dj");
  ASSERT_TRUE(f.stack.GetVarPath(f.stack.FieldName("名称"), cellPath));
  EXPECT_EQ(cellPath, "Items/Item[3]/@Mc");
  EXPECT_FALSE(f.stack.GetVarPath(f.stack.FieldName("数量"), cellPath));
  // A field the inner data lacks is not found there; nothing outside has it either.
  EXPECT_FALSE(f.stack.GetVarValue("数量", v));
  f.stack.Pop();
  platform::XmlNode first = SelectFirst(f.root, "Items/Item").Node;
  f.stack.Push({first, items, "Items/Item[1]/"});
  ASSERT_TRUE(f.stack.GetVarValue("数量", v));
  EXPECT_EQ(v, "4");  // the element Sl: the attribute Sl is not a field
  ASSERT_TRUE(f.stack.GetVarPath(f.stack.FieldName("名称"), cellPath));
  EXPECT_EQ(cellPath, "Items/Item[1]/@Mc");
  ASSERT_TRUE(f.stack.GetVarValue("备注", v));
  EXPECT_EQ(v.find("<b>粗</b>") != std::string::npos, true);  // markup when the first child is an element
  f.stack.Pop();
  f.stack.Pop();
  EXPECT_EQ(MessageOf([&] { f.stack.Pop(); }), "空栈");
  EXPECT_FALSE(SelectFirst(f.root, "Items/[bad"));  // an invalid path finds nothing
}

TEST(PageExpress, VariablesAndRowNumbers) {
  Fixture f;
  TNodeValueItem* items = f.tree.GetNode("VqDataPacket.Items.Item");
  f.stack.Push({SelectFirst(f.root, "Items/Item").Node, items, "Items/Item[1]/"});
  TPageExpress e(f.stack);
  Variant v;
  ASSERT_TRUE(e.Cal("[单价]*[数量]", v));
  EXPECT_EQ(v.AsString(), "10");
  ASSERT_TRUE(e.Cal("[名称]", v));
  EXPECT_EQ(v.AsString(), "甲");

  struct Step {
    const char* expr;
    const char* result;
  };
  const Step steps[] = {
      {"GENXH(\"A\")", "1"},          {"GENXH(\"A\")", "2"},
      {"GENXH(\"a\",\"No.\",4)", "No.0003"}, {"GENXH(\"B\")", "1"},
      {"GENXH()", "1"},               {"GENXH(\"B\",\"\",20)", "0000000000002"},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(e.Cal(s.expr, v)) << s.expr;
    EXPECT_EQ(v.AsString(), s.result) << s.expr;
  }
  e.ClearXhs();
  EXPECT_EQ(e.GenXh("A", "", 0), "1");
  // The last `width` characters of twelve zeros and the number: a width short of the number
  // keeps its last digits.
  for (int i = 2; i <= 11; ++i) e.GenXh("A", "", 0);
  const struct {
    const char* prefix;
    int32_t width;
    const char* result;
  } widths[] = {{"P", 1, "P2"}, {"", 12, "000000000013"}, {"", 2, "14"}, {"", 3, "015"},
                {"", -1, "16"}, {"N", 14, "N00000000000017"}, {"", 40, "00000000000018"}};
  for (const auto& w : widths) EXPECT_EQ(e.GenXh("a", w.prefix, w.width), w.result) << w.width;
}

}  // namespace printman
