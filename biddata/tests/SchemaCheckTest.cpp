// The structure check of bid XML: every kind of finding with its exact message and category,
// places with the dictionary's date attribute, duplicates, and the check run by the loader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <locale>
#include <optional>

#include "base/core/streams/MemoryStreams.h"
#include "biddata/load/SchemaCheck.h"
#include "biddata/tests/BidFixture.h"
#include "biddata/tests/FakeBidTables.h"
#include "testsupport/TestFolders.h"

namespace {

using testing_support::TempFolder;

// -- Schema records made in code ------------------------------------------------------------------

TXSDSchema& Decl(TXSDSchemaList& list, const std::string& name, const std::string& max = "") {
  // The reference is taken before the move, because `schema` is null once the list owns the
  // record. Callers use it to hang children, attributes and constraints on the declaration while
  // the list keeps it alive.
  auto schema = std::make_unique<TXSDSchema>();
  schema->Xsd_Name = name;
  schema->Xsd_Max = max;
  TXSDSchema& ref = *schema;
  list.AddItem(std::move(schema));
  return ref;
}

// The defaults describe a required, unnumbered child that occurs once. `max` stands last, so a
// test that wants "unbounded" has to spell out the type, the minimum and the order before it. An
// empty `order` leaves the child out of the numbering that the order check compares.
TXSDChildSchema& Child(TXSDSchema& s, const std::string& name, const std::string& type = "xs:sequence",
                       const std::string& min = "1", const std::string& order = "", const std::string& max = "1") {
  auto child = std::make_unique<TXSDChildSchema>();
  child->XsdChd_Name = name;
  child->XsdChd_Type = type;
  child->XsdChd_Min = min;
  child->XsdChd_Max = max;
  child->XsdChoice_Order = order;
  TXSDChildSchema& ref = *child;
  s.Xsd_ChildList.AddItem(std::move(child));
  return ref;
}

// With an empty `use` the attribute may be absent without a finding; only "required" makes its
// absence count in these tests. A fixed value has no parameter, so callers set XsdAtt_Fxd on the
// returned reference.
TXSDSchemaAtt& Att(TXSDSchema& s, const std::string& name, const std::string& type = "xs:string",
                   const std::string& use = "") {
  auto att = std::make_unique<TXSDSchemaAtt>();
  att->XsdAtt_Name = name;
  att->XsdAtt_Type = type;
  att->XsdAtt_Use = use;
  TXSDSchemaAtt& ref = *att;
  s.Xsd_AttList.AddItem(std::move(att));
  return ref;
}

// Each call adds one more value list to the attribute instead of extending the last one. The same
// list carries either allowed values, such as 土建 and 安装, or a facet name followed by its argument,
// such as "xs:maxLength" and "10".
void Restrict(TXSDSchemaAtt& att, std::vector<std::string> values) {
  auto r = std::make_unique<TXSDSimpleTypeList>();
  r->XsdSim_ValueList = std::move(values);
  att.XsdAtt_SimList.AddItem(std::move(r));
}

// `path` is the attribute with a leading @, which the messages drop: "@编码" is reported as 编码.
// `element` names the descendants to compare, and "*" takes those of any name.
void Unique(TXSDSchema& s, const std::string& path, const std::string& element) {
  auto u = std::make_unique<TXSDUnique>();
  u->XsdUni_Name = path;
  u->XsdUni_Type = element;
  s.Xsd_UniList.AddItem(std::move(u));
}

// A copy of the two texts of a finding, so that results outlive the list they came from. Vectors
// of it compare element by element, which makes the order of the findings part of every
// expectation.
struct TFinding {
  std::string Message;
  std::string Category;
  bool operator==(const TFinding&) const = default;
};
// GoogleTest finds this overload by argument-dependent lookup, so a failed comparison prints the
// message and category instead of raw bytes.
void PrintTo(const TFinding& f, std::ostream* os) { *os << f.Message << " / " << f.Category; }

// Besides copying, this checks the label of each finding: the project name followed by the bare
// file name in brackets, without the folder /tmp/x/. Both callers must therefore pass exactly 土建
// and a path ending in @_DW1.xml.
std::vector<TFinding> Findings(const TXMLEorConsList& findings) {
  std::vector<TFinding> out;
  for (int32_t i = 0; i < findings.Count(); ++i) {
    EXPECT_EQ(findings.Item(i)->EorPath, "土建[@_DW1.xml]");
    out.push_back({findings.Item(i)->EorMes, findings.Item(i)->EorType});
  }
  return out;
}

// The check of `xml` read a part at a time of about `partBytes`; nothing when the text is not
// read so (too small, or not plain).
std::optional<std::vector<TFinding>> CheckInParts(const TXSDSchemaList& schemas, const std::string& xml,
                                                  const TCurSetObjList* dictionary, size_t partBytes) {
  platform::XmlDocument doc;
  platform::XmlPieceReader reader(xml.size());
  reader.Add(xml);
  reader.LoadInto(doc, partBytes);
  // An empty optional says that no reading in parts took place. It must stay distinct from an
  // empty vector, which says that the check ran in parts and found nothing.
  if (!doc.InParts()) return std::nullopt;
  TXMLEorConsList findings;
  // The check gets the address of `findings` and fills it during the steps below, so the list is
  // declared first and outlives `check`.
  auto check = StartXSDPartCheck({&schemas, dictionary, &findings}, "/tmp/x/@_DW1.xml", "土建", doc.DocumentElement());
  using TKind = platform::XmlPartStep::TKind;
  // The document is pulled forward step by step until End. Open hands over an element whose
  // content arrives in later steps, Part brings a run of complete siblings, and Close ends an open
  // element. Close carries no node, so the check has to keep track of which elements are open, and
  // the steps must reach it in exactly this order.
  for (platform::XmlPartStep step = doc.NextStep(); step.Kind != TKind::End; step = doc.NextStep()) {
    if (step.Kind == TKind::Open) check->Open(step.Node);
    if (step.Kind == TKind::Close) check->Close();
    // A part step names only its first node; the rest of the run is reached through NextSibling,
    // and each node is passed on separately.
    if (step.Kind == TKind::Part)
      for (platform::XmlNode n = step.Node; n; n = n.NextSibling()) check->Part(n);
  }
  // Finish comes after the last step and before the findings are read, so that results which
  // depend on the whole document can be complete.
  check->Finish();
  return Findings(findings);
}

// The findings of the check of the whole document. The same document read a part at a time,
// in parts of every size from single elements up, gives the same findings; each run starts
// from the schema records as they were (a check clears their work marks).
std::vector<TFinding> Check(const TXSDSchemaList& schemas, const std::string& xml,
                            const TCurSetObjList* dictionary = nullptr) {
  // The records are saved before the first check touches them. Saving later would store cleared
  // marks, and the runs in parts would start from a different state than the whole check.
  TMemoryStream saved;
  schemas.SaveToStream(saved);
  platform::XmlDocument doc;
  doc.LoadText(xml);
  TXMLEorConsList findings;
  CheckXMLForXSD({&schemas, dictionary, &findings}, "/tmp/x/@_DW1.xml", "土建", doc.DocumentElement());
  std::vector<TFinding> whole = Findings(findings);
  // One byte forces the smallest parts, while 200 bytes may take in a short test document
  // entirely, in which case there may be nothing to compare for that size.
  for (size_t partBytes : {1, 8, 40, 200}) {
    // Loading leaves the stream position behind the data, so each round has to rewind before it
    // reads the records again.
    saved.SetPosition(0);
    TXSDSchemaList fresh;
    fresh.LoadFromStream(saved);
    const std::optional<std::vector<TFinding>> inParts = CheckInParts(fresh, xml, dictionary, partBytes);
    if (inParts) {
      // The whole check serves as the reference, so a difference here points at the reading in
      // parts even when the expectation of the calling test is met.
      EXPECT_EQ(*inParts, whole) << "in parts of " << partBytes << " bytes: " << xml;
    }
    // Only element children of the root count; text, such as a line break between tags, does not
    // make a document divisible.
    bool elementBelow = false;
    for (platform::XmlNode c = doc.DocumentElement().FirstChild(); c; c = c.NextSibling()) elementBelow |= c.IsElement();
    // Without this demand a reader that never split anything would skip every comparison above
    // unnoticed. At one byte, any document with an element below its root has to be read in parts;
    // a lone root element is exempt.
    if (partBytes == 1 && elementBelow) {
      EXPECT_TRUE(inParts) << "read a part at a time: " << xml;
    }
  }
  return whole;
}

// `schema` fills an empty list instead of holding one, so every row builds its own records and no
// work marks pass from one row to the next.
struct TCase {
  const char* name;
  std::function<void(TXSDSchemaList&)> schema;
  const char* xml;
  std::vector<TFinding> expected;
};

// Each row declares just enough to provoke one kind of finding, or to show that it stays away.
// Except in the row on duplicates, the root 单位工程 is undeclared and yields nothing itself. It is
// also left out of the places, which is why the messages start at 清单 and not at the root.
TEST(SchemaCheckTest, EveryKindOfFinding) {
  // Two numbered children that may repeat.
  const auto repeatingPair = [](TXSDSchemaList& l) {
    // A minimum of 0 and an unbounded maximum rule out missing and extra children, so the order
    // numbers 1 and 2 leave the sequence as the only thing that can be wrong in the rows using
    // this pair.
    auto& s = Decl(l, "清单");
    Child(s, "甲", "xs:sequence", "0", "1", "unbounded");
    Child(s, "乙", "xs:sequence", "0", "2", "unbounded");
  };
  // Several rows test both sides of a limit. Ten characters pass a maximum length of 10 where
  // twelve fail; 2024-02-29 passes where 2023-02-29 does not exist; 2024-1-2 fails for its missing
  // zeros. 9999999999 is an integer although it exceeds 32 bits, and "TRUE" is no boolean because
  // case counts there. Where two elements of a row are wrong in the same way, as with "1E5" and
  // "1e5", one finding is expected, since an equal message for the same file is kept once.
  const TCase cases[] = {
      {"missing sequence child",
       [](TXSDSchemaList& l) {
         auto& s = Decl(l, "清单");
         Child(s, "特征");
         Child(s, "内容");
       },
       R"(<单位工程><清单><特征/></清单></单位工程>)",
       {{"“清单”下缺少“内容”。", "缺少数据"}}},
      {"missing child of an element without children",
       [](TXSDSchemaList& l) {
         auto& s = Decl(l, "清单");
         Child(s, "特征");
         // A minimum of 0 makes 备注 optional, so the empty element misses 特征 alone.
         Child(s, "备注", "xs:sequence", "0");
       },
       R"(<单位工程><清单/></单位工程>)",
       {{"“清单”下缺少“特征”。", "缺少数据"}}},
      {"choice alternatives, both absent",
       [](TXSDSchemaList& l) {
         auto& s = Decl(l, "清单");
         Child(s, "甲", "xs:choice");
         // The type is written in capitals to show that its case is ignored: both children still
         // end up in one message joined by 或 instead of being missed separately.
         Child(s, "乙", "XS:CHOICE");
       },
       R"(<单位工程><清单/></单位工程>)",
       {{"“清单”下缺少“甲”或“乙”。", "缺少数据"}}},
      {"choice alternatives after exactly one present child are not collected",
       [](TXSDSchemaList& l) {
         auto& s = Decl(l, "清单");
         // 丙 is declared ahead of the alternatives and is the one child present, which keeps 甲 and
         // 乙 from being reported. The next row has the same document but declares 丙 last, and
         // there they are reported. The order of declaration therefore decides the result.
         Child(s, "丙");
         Child(s, "甲", "xs:choice");
         Child(s, "乙", "xs:choice");
       },
       R"(<单位工程><清单><丙/></清单></单位工程>)",
       {}},
      {"choice alternatives with children present",
       [](TXSDSchemaList& l) {
         auto& s = Decl(l, "清单");
         Child(s, "甲", "xs:choice");
         Child(s, "乙", "xs:choice");
         Child(s, "丙", "xs:sequence", "0");
       },
       R"(<单位工程><清单><丙/></清单></单位工程>)",
       {{"“清单”下缺少“甲”或“乙”。", "缺少数据"}}},
      {"one choice alternative present",
       [](TXSDSchemaList& l) {
         auto& s = Decl(l, "清单");
         Child(s, "甲", "xs:choice");
         Child(s, "乙", "xs:choice");
       },
       R"(<单位工程><清单><乙/></清单></单位工程>)",
       {}},
      {"extra child and a repeated one",
       [](TXSDSchemaList& l) {
         auto& s = Decl(l, "清单");
         Child(s, "特征", "xs:sequence", "1", "", "");
         // An empty maximum admits a single occurrence, so the second 内容 is extra while the first
         // is not. 杂项 is extra because no record declares it.
         Child(s, "内容", "xs:sequence", "", "", "");
       },
       R"(<单位工程><清单><特征/><内容/><内容/><杂项/></清单></单位工程>)",
       {{"“清单”下不能有“内容”。", "存在多余数据项目"}, {"“清单”下不能有“杂项”。", "存在多余数据项目"}}},
      {"children where none are declared",
       [](TXSDSchemaList& l) { Decl(l, "清单"); },
       R"(<单位工程><清单><杂项/></清单></单位工程>)",
       {{"“清单”下不能有“杂项”。", "存在多余数据项目"}}},
      {"attributes where none are declared",
       [](TXSDSchemaList& l) { Decl(l, "清单"); },
       R"(<单位工程><清单 杂项="1"/><清单 杂项="2"/><清单/></单位工程>)",
       {{"“清单”中不能有“杂项”信息。", "存在多余数据项目"}}},
      {"order",
       [](TXSDSchemaList& l) {
         auto& s = Decl(l, "清单");
         Child(s, "甲", "xs:sequence", "0", "1");
         Child(s, "乙", "xs:sequence", "0", "2");
         // The document gives the order numbers 1, 3, 2; the step back from 3 to 2 is the fault,
         // and it is reported once for the parent instead of for the child.
         Child(s, "丙", "xs:sequence", "0", "3");
       },
       R"(<单位工程><清单><甲/><丙/><乙/></清单></单位工程>)",
       {{"“清单”的子项顺序不正确。", "数据顺序错误"}}},
      {"order judged over runs of children", repeatingPair,
       R"(<单位工程><清单><甲/><甲/><乙/><乙/><甲/></清单></单位工程>)",
       {{"“清单”的子项顺序不正确。", "数据顺序错误"}}},
      {"runs of children in order", repeatingPair, R"(<单位工程><清单><甲/><甲/><乙/><乙/></清单></单位工程>)", {}},
      {"runs of a child that may not repeat and of an undeclared one",
       [](TXSDSchemaList& l) { Child(Decl(l, "清单"), "甲", "xs:sequence", "", "", ""); },
       R"(<单位工程><清单><甲/><甲/><甲/><杂项/><杂项/><甲/></清单></单位工程>)",
       {{"“清单”下不能有“甲”。", "存在多余数据项目"}, {"“清单”下不能有“杂项”。", "存在多余数据项目"}}},
      {"order not judged for unbounded elements",
       [](TXSDSchemaList& l) {
         // The children stand in the order 2, 1, which would be a finding for a bounded element.
         // The capital U shows that the word is recognised whatever its case.
         auto& s = Decl(l, "清单", "Unbounded");
         Child(s, "甲", "xs:sequence", "0", "1");
         Child(s, "乙", "xs:sequence", "0", "2");
       },
       R"(<单位工程><清单><乙/><甲/></清单></单位工程>)",
       {}},
      {"fixed value",
       [](TXSDSchemaList& l) { Att(Decl(l, "清单"), "版本").XsdAtt_Fxd = "2.0"; },
       R"(<单位工程><清单 版本="1.0"/></单位工程>)",
       {{"“清单-版本”的值“1.0”必须是标准中的值“2.0”。", "数据属性错误"}}},
      {"maximum length",
       [](TXSDSchemaList& l) { Restrict(Att(Decl(l, "清单"), "编码"), {"xs:maxLength", "10"}); },
       R"(<单位工程><清单 编码="123456789012"/><清单 编码="1234567890"/></单位工程>)",
       {{"“清单-编码”的值“123456789012”位数超过限制最大位数[10]。", "超过限制最大位数"}}},
      {"enumeration",
       [](TXSDSchemaList& l) {
         auto& a = Att(Decl(l, "清单"), "类别");
         Restrict(a, {"土建", "安装"});
         // The second list widens the choice: 市政 is accepted although the first list lacks it, and
         // 园林 is refused because it is in neither.
         Restrict(a, {"市政"});
       },
       R"(<单位工程><清单 类别="园林"/><清单 类别="市政"/></单位工程>)",
       {{"“清单-类别”的值“园林”不在默认取值范围内。", "数据属性错误"}}},
      {"dates",
       [](TXSDSchemaList& l) { Att(Decl(l, "清单"), "日期", "xs:date"); },
       R"(<单位工程><清单 日期="2024-1-2"/><清单 日期="2024-01-02"/></单位工程>)",
       {{"“清单”中“日期格式不对”。", "日期格式不对"}}},
      {"impossible and malformed dates",
       [](TXSDSchemaList& l) { Att(Decl(l, "甲"), "日期", "xs:date"); },
       R"(<单位工程><甲 日期="2023-02-29"/><甲 日期="2024/01/02"/><甲 日期="2024-02-29"/></单位工程>)",
       {{"“甲”中“日期格式不对”。", "日期格式不对"}}},
      {"scientific notation",
       [](TXSDSchemaList& l) { Att(Decl(l, "清单"), "金额", "xs:decimal"); },
       R"(<单位工程><清单 金额="1E5"/><清单 金额="1e5"/><清单 金额="12.5"/></单位工程>)",
       {{"“清单”中“金额不能使用科学计数法”。", "不能使用科学计数法"}}},
      {"not a number",
       [](TXSDSchemaList& l) { Att(Decl(l, "清单"), "金额", "xs:decimal"); },
       R"(<单位工程><清单 金额="12元"/></单位工程>)",
       {{"“清单”中“金额不为数字”。", "不为十进制数"}}},
      {"integer",
       [](TXSDSchemaList& l) { Att(Decl(l, "清单"), "数量", "xs:integer"); },
       R"(<单位工程><清单 数量="1.5"/><清单 数量="42"/><清单 数量="9999999999"/></单位工程>)",
       {{"“清单”中“数量不为整数”。", "不为整数"}}},
      {"boolean",
       [](TXSDSchemaList& l) { Att(Decl(l, "清单"), "暂估", "xs:boolean"); },
       R"(<单位工程><清单 暂估="TRUE"/><清单 暂估="true"/><清单 暂估="false"/></单位工程>)",
       {{"“清单”中“暂估不为“true”或“false””。", "与真假类型不符"}}},
      {"required and undeclared attributes",
       [](TXSDSchemaList& l) {
         auto& s = Decl(l, "清单");
         Att(s, "编码", "xs:string", "required");
         // 名称 is declared without a use, so its absence causes no finding beside the one for 编码.
         Att(s, "名称");
       },
       R"(<单位工程><清单 杂项="1"/></单位工程>)",
       {{"“清单”中无“编码”。", "缺少数据"}, {"“清单”中不能有“杂项”信息。", "存在多余数据项目"}}},
      {"duplicates ignoring case over descendants, two constraints",
       [](TXSDSchemaList& l) {
         auto& s = Decl(l, "单位工程", "unbounded");
         Child(s, "分部", "xs:sequence", "0", "", "unbounded");
         Child(s, "清单", "xs:sequence", "0", "", "unbounded");
         // This constraint compares a01 inside 分部 with A01 directly below the root, so depth does
         // not matter. The message quotes the later spelling, A01.
         Unique(s, "@编码", "清单");
         // The star takes elements of any name, and x against X repeats the comparison without
         // case for a second attribute. Its finding follows that of the first constraint.
         Unique(s, "@名称", "*");
       },
       R"(<单位工程><分部><清单 编码="a01"/></分部><清单 编码="A01" 名称="x"/><清单 编码="b" 名称="X"/></单位工程>)",
       {{"\"清单\"-编码“A01”存在重复。", "数据重复"}, {"\"清单\"-名称“X”存在重复。", "数据重复"}}},
      {"an element outside the schema: nothing, but its children are walked",
       [](TXSDSchemaList& l) { Att(Decl(l, "清单"), "数量", "xs:integer"); },
       R"(<单位工程><未声明 任意="1"><杂项/><清单 数量="x"/></未声明></单位工程>)",
       {{"“未声明-清单”中“数量不为整数”。", "不为整数"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TXSDSchemaList schemas;
    c.schema(schemas);
    EXPECT_EQ(Check(schemas, c.xml), c.expected);
  }
}

// Elements of one declaration in a row: after the first, an element whose attributes stand as
// its predecessor's did is settled in one pass; every other one still gets the full check.
TEST(SchemaCheckTest, ElementsInARowAreCheckedAlike) {
  // One list serves all the cases. It declares no children and no fixed values, so only the
  // attribute checks can produce findings.
  TXSDSchemaList schemas;
  auto& list = Decl(schemas, "清单");
  Att(list, "编码", "xs:string", "required");
  Att(list, "数量", "xs:integer");
  Att(list, "日期", "xs:date");
  // Each 清单 sits below a parent of a different name on purpose. The parent is part of the place,
  // so 甲-清单 and 乙-清单 give different messages; under one parent, equal findings would merge and a
  // skipped check could go unseen.
  const struct {
    const char* name;
    const char* xml;
    std::vector<TFinding> expected;
  } cases[] = {
      {"a bad value where a good one stood", R"(<甲><清单 编码="a" 数量="1"/></甲><乙><清单 编码="b" 数量="x"/></乙>)",
       {{"“乙-清单”中“数量不为整数”。", "不为整数"}}},
      {"the same attributes in another order",
       R"(<甲><清单 编码="a" 数量="1"/></甲><乙><清单 数量="x" 编码="b"/></乙><丙><清单 编码="c" 数量="y"/></丙>)",
       {{"“乙-清单”中“数量不为整数”。", "不为整数"}, {"“丙-清单”中“数量不为整数”。", "不为整数"}}},
      {"a required attribute missing in each", R"(<甲><清单 数量="1"/></甲><乙><清单 数量="2"/></乙><丙><清单/></丙>)",
       {{"“甲-清单”中无“编码”。", "缺少数据"}, {"“乙-清单”中无“编码”。", "缺少数据"}, {"“丙-清单”中无“编码”。", "缺少数据"}}},
      {"an impossible date after a good one",
       R"(<甲><清单 编码="a" 日期="2024-01-02"/></甲><乙><清单 编码="b" 日期="2024-02-30"/></乙>)",
       {{"“乙-清单”中“日期格式不对”。", "日期格式不对"}}},
      {"undeclared attributes after a good element",
       R"(<甲><清单 编码="a"/></甲><乙><清单 编码="b" 杂项="1"/></乙><丙><清单 编码="c" 杂项="2"/></丙>)",
       {{"“乙-清单”中不能有“杂项”信息。", "存在多余数据项目"}, {"“丙-清单”中不能有“杂项”信息。", "存在多余数据项目"}}},
      {"fewer attributes than before", R"(<甲><清单 编码="a" 数量="1"/></甲><乙><清单 编码="b"/></乙><丙><清单 数量="2"/></丙>)",
       {{"“丙-清单”中无“编码”。", "缺少数据"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases hold bare siblings, so the wrapper supplies the single root that XML requires. As
    // a project node it does not appear in the expected places.
    EXPECT_EQ(Check(schemas, std::string("<单位工程>") + c.xml + "</单位工程>"), c.expected);
  }
}

// An element's findings come before those of the elements below it, in the order of its checks
// (child order, extra and missing children, attributes, uniqueness constraint by constraint),
// whatever the walk learns only later, below it; a repeated finding keeps its first place.
TEST(SchemaCheckTest, FindingsComeInDocumentOrder) {
  TXSDSchemaList schemas;
  auto& unit = Decl(schemas, "单位工程");
  // The order numbers are 2 for 甲, 1 for 乙 and 3 for 丁, so a document with 甲 before 乙 breaks the
  // order. The empty maximum of 乙 makes its second occurrence extra, and the required 丁 never
  // appears.
  Child(unit, "甲", "xs:sequence", "1", "2", "");
  Child(unit, "乙", "xs:sequence", "", "1", "");
  Child(unit, "丁", "xs:sequence", "1", "3", "");
  Att(unit, "版本").XsdAtt_Fxd = "2";
  // The two constraints meet their duplicates at different depths: c and C on 清单 inside 甲, then n
  // on 甲 and N on 乙. Both are findings of the root, so they must precede everything reported for 甲
  // although the walk reaches those values later.
  Unique(unit, "@编码", "清单");
  Unique(unit, "@名称", "*");
  Att(Decl(schemas, "甲"), "代码", "xs:string", "required");
  Att(Decl(schemas, "清单"), "数量", "xs:integer");
  // The first 清单 yields two findings: the bad 数量, then the undeclared 编码. Declared attributes are
  // judged first even though 编码 is written first. The second 清单 repeats both messages at the same
  // place and adds none. 乙 has no declaration of its own, so its 名称 is not reported as undeclared.
  const char* xml = R"(<单位工程 版本="1"><甲 名称="n"><清单 编码="c" 数量="x"/><清单 编码="C" 数量="y"/></甲>
      <乙 名称="N"/><乙/></单位工程>)";
  EXPECT_EQ(Check(schemas, xml), (std::vector<TFinding>{
                                      {"“单位工程”的子项顺序不正确。", "数据顺序错误"},
                                      {"“单位工程”下不能有“乙”。", "存在多余数据项目"},
                                      {"“单位工程”下缺少“丁”。", "缺少数据"},
                                      {"“单位工程-版本”的值“1”必须是标准中的值“2”。", "数据属性错误"},
                                      {"\"甲-清单\"-编码“C”存在重复。", "数据重复"},
                                      {"\"乙\"-名称“N”存在重复。", "数据重复"},
                                      {"“甲”下不能有“清单”。", "存在多余数据项目"},
                                      {"“甲”中无“代码”。", "缺少数据"},
                                      {"“甲”中不能有“名称”信息。", "存在多余数据项目"},
                                      {"“甲-清单”中“数量不为整数”。", "不为整数"},
                                      {"“甲-清单”中不能有“编码”信息。", "存在多余数据项目"},
                                  }));
}

// Nested elements of one declaration: the outer one's findings come first and a duplicate the
// inner one finds again is kept once; children marked present in the stored records count so
// for the first element with children only, and the marks end empty.
TEST(SchemaCheckTest, NestedElementsOfOneDeclaration) {
  TXSDSchemaList schemas;
  auto& part = Decl(schemas, "分部", "unbounded");
  Child(part, "清单", "xs:sequence", "0", "", "unbounded");
  Child(part, "分部", "xs:sequence", "0", "", "unbounded");
  Unique(part, "@编码", "清单");
  // The outer 分部 sees a, a, A and reports the second and third values. The inner one sees only a
  // and A and reports A again with the same place and message, so two findings remain of three. 分部
  // is the root here, yet it appears in the place because it is not a project node.
  EXPECT_EQ(Check(schemas, R"(<分部><清单 编码="a"/><分部><清单 编码="a"/><清单 编码="A"/></分部></分部>)"),
            (std::vector<TFinding>{{"\"分部-分部-清单\"-编码“a”存在重复。", "数据重复"},
                                   {"\"分部-分部-清单\"-编码“A”存在重复。", "数据重复"}}));

  // Marked children without a child of their name stand as alternatives, for the outer element
  // only; the inner one, checked after it, misses each of them.
  TXSDSchemaList marked;
  auto& list = Decl(marked, "清单");
  TXSDChildSchema& feature = Child(list, "特征");
  TXSDChildSchema& content = Child(list, "内容");
  // The marks are normally working state of the check; setting them by hand imitates records that
  // were stored with marks left in them.
  feature.XSDChd_IsFind = content.XSDChd_IsFind = "1";
  Child(list, "清单", "xs:sequence", "0", "", "unbounded");
  // The outer 清单 holds only another 清单, so the marked pair is reported in one message joined by 或.
  // By the time the inner one is judged the marks are gone, and 特征 and 内容 are missed one by one,
  // after the extra 杂项.
  EXPECT_EQ(Check(marked, R"(<单位工程><清单><清单><杂项/></清单></清单></单位工程>)"),
            (std::vector<TFinding>{{"“清单”下缺少“特征”或“内容”。", "缺少数据"},
                                   {"“清单-清单”下不能有“杂项”。", "存在多余数据项目"},
                                   {"“清单-清单”下缺少“特征”。", "缺少数据"},
                                   {"“清单-清单”下缺少“内容”。", "缺少数据"}}));
  // The references point into `marked`, which only the check of the whole document works on; the
  // runs in parts use copies. What is seen here is thus the clearing done by that first check.
  EXPECT_EQ(feature.XSDChd_IsFind, "");
  EXPECT_EQ(content.XSDChd_IsFind, "");
}

// The place names each ancestor below the nearest project node, with the value of the
// dictionary's date attribute in brackets; a finding repeated for the same file is kept once.
TEST(SchemaCheckTest, PlacesAndRepeatedFindings) {
  TXSDSchemaList schemas;
  Att(Decl(schemas, "清单"), "数量", "xs:integer");
  // 序号 is declared so that its use in the document does not add findings about undeclared
  // attributes to the expected list.
  Att(*schemas.FindSchema("清单"), "序号");
  // An entry pairs an element name with the attribute whose value identifies it in a place. 分部 is
  // shown by its 编码 and 清单 by its 序号, while 分部分项 has no entry and appears by name alone.
  TCurSetObjList dictionary;
  auto entry = std::make_unique<TNodeSetRec>();
  entry->NodeName = "分部";
  entry->DateAttr = "编码";
  dictionary.AddItem(std::move(entry));
  auto own = std::make_unique<TNodeSetRec>();
  own->NodeName = "清单";
  own->DateAttr = "序号";
  dictionary.AddItem(std::move(own));
  // The first 清单 is placed as 清单[3]. The other two lack 序号, so their places carry no brackets and
  // are equal; their messages match and count once, which leaves two findings for three bad
  // values.
  const char* xml = R"(<建设项目><单项工程><单位工程><分部分项><分部 编码="0101">
      <清单 序号="3" 数量="x"/><清单 数量="x"/><清单 数量="y"/></分部></分部分项></单位工程></单项工程></建设项目>)";
  EXPECT_EQ(Check(schemas, xml, &dictionary),
            (std::vector<TFinding>{{"“分部分项-分部[0101]-清单[3]”中“数量不为整数”。", "不为整数"},
                                   {"“分部分项-分部[0101]-清单”中“数量不为整数”。", "不为整数"}}));
}

TEST(SchemaCheckTest, LocaleStaysAsItWas) {
  // The name is copied into a string because a later setlocale call may overwrite the buffer it
  // returns. The C locale and the C++ global locale are separate settings, so both are recorded.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const std::string global = std::locale().name();
  TXSDSchemaList schemas;
  // A date attribute is declared so that the check has to parse a date, the step for which a
  // locale might be switched.
  Att(Decl(schemas, "甲"), "日期", "xs:date");
  EXPECT_TRUE(Check(schemas, R"(<甲 日期="2024-01-02"/>)").empty());
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
  EXPECT_EQ(std::locale().name(), global);
}

TEST(SchemaCheckTest, SchemaRecordsRoundTrip) {
  TXSDSchemaList schemas;
  auto& s = Decl(schemas, "清单", "unbounded");
  Child(s, "特征", "xs:choice", "0", "2").XsdChd_Ref = "ref";
  // This child has a reference but no name, so the lookup at the end can succeed only through the
  // reference. 特征 above has both and is looked up by its name.
  Child(s, "", "xs:sequence", "1", "3").XsdChd_Ref = "引用";
  Child(s, "内容");
  Restrict(Att(s, "编码", "xs:string", "required"), {"xs:maxlength", "12"});
  Att(s, "名称");
  Decl(schemas, "分部");
  Unique(s, "@编码", "*");
  // The same expectations run on the binary stream and on the XML text, so a field lost by just
  // one of the two forms shows up under its trace.
  for (bool xml : {false, true}) {
    SCOPED_TRACE(xml);
    TXSDSchemaList back;
    if (xml) {
      back.SetXMLText(schemas.GetXMLText());
    } else {
      TMemoryStream stream;
      schemas.SaveToStream(stream);
      stream.SetPosition(0);
      back.LoadFromStream(stream);
    }
    TXSDSchema* r = back.FindSchema("清单");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Xsd_Max, "unbounded");
    // Find returns a pointer to a more general type, and the cast relies on this list holding
    // child records only. The assertion after it stops the test before a null pointer is used.
    auto* child = static_cast<TXSDChildSchema*>(r->Xsd_ChildList.Find("特征"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->XsdChoice_Order, "2");
    EXPECT_EQ(child->XsdChd_Ref, "ref");
    auto* att = static_cast<TXSDSchemaAtt*>(r->Xsd_AttList.Find("编码"));
    ASSERT_NE(att, nullptr);
    // The order of the values matters as much as their presence, since the facet name has to come
    // before its argument.
    EXPECT_EQ(ObjectAs<TXSDSimpleTypeList>(att->XsdAtt_SimList.GetItem(0))->XsdSim_ValueList,
              (std::vector<std::string>{"xs:maxlength", "12"}));
    EXPECT_EQ(ObjectAs<TXSDUnique>(r->Xsd_UniList.GetItem(0))->XsdUni_Type, "*");
    EXPECT_NE(back.FindSchema("分部"), nullptr);
    EXPECT_NE(r->Xsd_ChildList.Find("引用"), nullptr);  // a reference is found by its name
    EXPECT_NE(r->Xsd_ChildList.Find("内容"), nullptr);
    EXPECT_NE(r->Xsd_AttList.Find("名称"), nullptr);
  }
}

// Every prefix of a stored schema list is refused with a read error, never a crash.
TEST(SchemaCheckTest, TruncatedSchemaStreamsAreRefused) {
  TXSDSchemaList schemas;
  // The declaration carries a child, an attribute with a value list and a constraint, so the cuts
  // also fall inside each kind of nested record.
  auto& s = Decl(schemas, "清单");
  Child(s, "特征");
  Restrict(Att(s, "编码"), {"xs:maxlength", "12"});
  Unique(s, "@编码", "*");
  TMemoryStream whole;
  schemas.SaveToStream(whole);
  const std::string bytes(whole.View());
  // The lengths run from the empty stream to one byte short of the whole. The full length is left
  // out because it would load.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TMemoryStream cut;
    cut.WriteBuffer(bytes.data(), n);
    // Writing leaves the position at the end. Without the rewind every load would fail for lack of
    // data, and the test would pass without reading a single prefix.
    cut.SetPosition(0);
    TXSDSchemaList target;
    EXPECT_ANY_THROW(target.LoadFromStream(cut)) << n;
  }
}

// The loader runs the installed check on the fixture's files: the unit project's schema list
// finds what it declares, the file label names the project and the internal file.
TEST(SchemaCheckTest, RunByTheLoaderOnTheFixtureBidFile) {
  TempFolder dir;
  bid_fixture::TInstalledSystem installed(dir.Path());
  const std::string path = dir / "bid.ZWQ";
  bid_fixture::WriteFile(path, bid_fixture::BuildBidFile());
  // The state has to exist before SchemaList is asked for the unit project's list, and the
  // declarations have to be in that list before the loader runs the check.
  CreateSchemaCheckState();
  TXSDSchemaList& unit = *SchemaList(kSchemaUnit);
  Att(Decl(unit, "定额子目"), "审核人", "xs:string", "required");
  auto& qd = Decl(unit, "清单项目");
  Att(qd, "工程量", "xs:integer");
  Att(qd, "主要清单", "xs:boolean");
  TBidLoadContext context = installed.Context(path);
  // The loader reaches the check through the context, so this line is what makes loading run it.
  context.SchemaCheck = std::make_shared<TBidSchemaCheck>();
  fake_bid::TSjDoc set;
  const bool loaded = TBidLoader().Load(context, set, true);
  ASSERT_TRUE(loaded);
  TXMLEorConsList& findings = XMLEorConsList();
  std::vector<std::string> messages;
  for (int32_t i = 0; i < findings.Count(); ++i) {
    // The label uses the name of the project inside the bid, 1号楼土建, and the internal file name,
    // not the path of bid.ZWQ.
    EXPECT_EQ(findings.Item(i)->EorPath, "1号楼土建[@_DW1.xml]");
    messages.push_back(findings.Item(i)->EorMes);
  }
  // Every attribute and child the records do not declare is reported; of the declared values
  // only 主要清单="1" is wrong; the missing required attribute is named once.
  EXPECT_EQ(messages.size(), 16u);
  using ::testing::Contains;
  EXPECT_THAT(messages, Contains("“分部分项清单-分部-清单项目”中“主要清单不为“true”或“false””。"));
  EXPECT_THAT(messages, Contains("“分部分项清单-分部-清单项目-定额子目”中无“审核人”。"));
  // 定额子目 has a declaration of its own, but 清单项目 declares no children. Being known to the schema
  // does not make an element allowed below every parent.
  EXPECT_THAT(messages, Contains("“分部分项清单-分部-清单项目”下不能有“定额子目”。"));
  EXPECT_THAT(messages, Contains("“分部分项清单-分部-清单项目”中不能有“项目编码”信息。"));
  EXPECT_THAT(messages, ::testing::Not(Contains(::testing::HasSubstr("工程量不为整数"))));
  // A new project empties the list first; a kind without a list checks nothing.
  TBidSchemaCheck check;
  // This is a different object from the one the loader used, yet clearing through it empties
  // `findings`: the list is shared and does not belong to one check.
  check.ClearFindings();
  EXPECT_EQ(findings.Count(), 0);
  // No schema list exists for kind 3, so the call returns false.
  EXPECT_FALSE(check.RunSchemaCheck(path, "x", 3, {}, nullptr));
  // The release comes last because `findings` and `unit` were obtained from this state and must
  // not be used after it.
  FreeSchemaCheckState();
}

}  // namespace
