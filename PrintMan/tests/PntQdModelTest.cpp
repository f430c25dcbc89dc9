// The bill-of-quantities print model: its XML form (what is written, in which order, with which
// containers and attributes), copies of materials and the stream form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrintMan/sources/PntQdModel.h"
#include "base/core/streams/MemoryStreams.h"
#include "platform/xml/XmlDom.h"
#include "testsupport/GoldenFile.h"
#include "testsupport/GoldenPacket.h"

namespace printman {

namespace {

// The XML text of the table without the declaration and the comment.
std::string Body(const TPntQdTable& table) {
  std::string xml = table.XMLText();
  xml.erase(0, xml.find("<VqDataPacket"));
  const std::string comment = "<!--Define by Velmoran-->";
  if (const size_t at = xml.find(comment); at != std::string::npos) xml.erase(at, comment.size());
  return xml;
}

TEST(PntQdModel, EmptyBoqItemWritesOnlyItsCaptionList) {
  TPntQdTable table;
  TPntXmItem* xm = table.XmList.Add(std::make_unique<TPntXmItem>());
  xm->AtrAlias = "never written";
  xm->QdList.Add(std::make_unique<TPntQdItem>())->AtrAlias = "编码=Bm";
  EXPECT_EQ(Body(table),
            "<VqDataPacket><XMList _ItemType=\"TPntXmItem\" _Alias=\"数据项目\"><TPntXmItem>"
            "<QDList _ItemType=\"TPntQdItem\" _Alias=\"清单\"><TPntQdItem _AtrAlias=\"编码=Bm\"/></QDList>"
            "</TPntXmItem></XMList></VqDataPacket>");
  EXPECT_EQ(table.XMLText().rfind("<?xml version=\"1.0\" encoding=\"gb2312\"?>", 0), 0u);
}

// Variables first (empty names and values left out, duplicates kept), then the caption list,
// the fields with zero reals and empty texts left out, 14 decimals where the format says so.
TEST(PntQdModel, MaterialFieldsVariablesAndFixedDecimals) {
  CLItem c;
  c.VarList = {{"Bm1", ""}, {"", "x"}, {"GR", "1"}, {"GR", "2"}};
  c.AtrAlias = "材料耗量=Clhl";
  c.Cldm = "C001";
  c.Clsl = 0;
  c.Clhl = 0.5;
  c.Cldj = 4.5;
  c.Clhj = 1.0 / 3;
  c.Cltzxs = 0.1 + 0.2;
  platform::XmlDocument doc;
  c.XMLEnCode(doc.Node().AppendElement("CLItem"));
  EXPECT_EQ(doc.Text(),
            "<CLItem _AtrAlias=\"材料耗量=Clhl\"><GR>1</GR><GR>2</GR><Cldm>C001</Cldm><Clhl>0.50000000000000</Clhl>"
            "<Cldj>4.5</Cldj><Clhj>0.33333333333333</Clhj><Cltzxs>0.3</Cltzxs></CLItem>");
}

// Every container of a BOQ item and a quota item, in order, with its attributes; the quota
// item's fee rows ("JsbList") without any.
TEST(PntQdModel, ContainersInOrderWithTheirAttributes) {
  TPntQdItem qd;
  auto add = [](TPntList<CLItem>& list) { list.Add(std::make_unique<CLItem>()); };
  for (TPntList<CLItem>* l : {&qd.CLList, &qd.RgCLList, &qd.FcCLList, &qd.ZcCLList, &qd.SbCLList, &qd.PbCLList,
                              &qd.JxCLList, &qd.JxgCLList, &qd.FxCLList, &qd.PbjxCLList, &qd.JxjxCLList,
                              &qd.ZgCLList, &qd.ZyCLList, &qd.PsCLList, &qd.QtCLList})
    add(*l);
  TPntDeItem* de = qd.DeList.Add(std::make_unique<TPntDeItem>());
  add(de->Clmx);
  add(de->QtCLList);
  de->FjfybList.Add(std::make_unique<TPntFjfybItem>())->Dj = 2;
  de->Hl = 0.25;
  qd.FjfybList.Add(std::make_unique<TPntFjfybItem>())->Fymc = "人工费";
  platform::XmlDocument doc;
  qd.XMLEnCode(doc.Node().AppendElement("TPntQdItem"));
  std::string names;
  for (platform::XmlNode n = doc.DocumentElement().FirstChild(); n; n = n.NextSibling())
    names += std::string(n.Name()) + "(" + std::string(n.AttributeValue("_ItemType")) + "," +
             std::string(n.AttributeValue("_Alias")) + ") ";
  EXPECT_EQ(names,
            "AllCLList(CLItem,全部材料) RgCLList(CLItem,人工) FcCLList(CLItem,辅材) ZcCLList(CLItem,主材) "
            "SbCLList(CLItem,设备) PbCLList(CLItem,配合) JxCLList(CLItem,机械) JxgCLList(CLItem,机械工) "
            "FxCLList(CLItem,解析材料) PbjxCLList(CLItem,配合解析) JxjxCLList(CLItem,机械解析) "
            "ZgCLList(CLItem,暂估材料) ZyCLList(CLItem,主要材料) PsCLList(CLItem,评审材料) QtCLList(CLItem,其它材料) "
            "DEList(TPntDeItem,定额) FjfybList(TPntFjfybItem,综合单价计算表) ");
  EXPECT_EQ(doc.DocumentElement().FindChild("DEList").Xml(),
            "<DEList _ItemType=\"TPntDeItem\" _Alias=\"定额\"><TPntDeItem><Hl>0.25000000000000</Hl>"
            "<Clmx _ItemType=\"CLItem\" _Alias=\"定额材料\"><CLItem/></Clmx>"
            "<QtCLList _ItemType=\"CLItem\" _Alias=\"其它材料\"><CLItem/></QtCLList>"
            "<JsbList><TPntFjfybItem><Dj>2</Dj></TPntFjfybItem></JsbList></TPntDeItem></DEList>");
}

TEST(PntQdModel, TableAttributesFieldsAndVariables) {
  TPntQdTable table;
  table.Alias = "分部分项工程量清单";
  table.AtrAlias = "工程名称=Gcmc";
  table.Gcmc = "工程";
  table.VarList = {{"Title", "标题"}};
  table.IsFxTab = true;
  EXPECT_EQ(Body(table),
            "<VqDataPacket _Alias=\"分部分项工程量清单\" _AtrAlias=\"工程名称=Gcmc\"><Title>标题</Title>"
            "<Gcmc>工程</Gcmc></VqDataPacket>");
}

// The items of one kind carry one caption list of some kilobytes: the document written keeps
// it once (every item's attribute reads the same bytes), a list of another kind or copy apart,
// and the text is what every item carrying its own copy gives.
TEST(PntQdModel, ItemsOfOneCaptionListShareItsTextInTheDocument) {
  const TPntAlias qdAlias(std::string("编码=Bm,名称=Mc,") + std::string(2000, 'q'));
  const TPntAlias deAlias(std::string("定额=De,") + std::string(2000, 'd'));
  TPntQdTable table, copies;
  for (TPntQdTable* t : {&table, &copies}) {
    TPntXmItem* xm = t->XmList.Add(std::make_unique<TPntXmItem>());
    for (int i = 0; i < 50; ++i) {
      TPntQdItem* qd = xm->QdList.Add(std::make_unique<TPntQdItem>());
      qd->Bm = std::to_string(i);
      qd->AtrAlias = t == &table ? qdAlias : TPntAlias(qdAlias.view());
      TPntDeItem* de = qd->DeList.Add(std::make_unique<TPntDeItem>());
      de->AtrAlias = t == &table ? deAlias : TPntAlias(deAlias.view());
    }
  }
  const platform::XmlDocument doc = table.GetXMLDocument();
  EXPECT_EQ(TDataPacket::XmlTextOf(doc), copies.XMLText());
  const std::vector<platform::XmlXPathItem> qds = doc.Node().SelectNodes("//TPntQdItem");
  const std::vector<platform::XmlXPathItem> des = doc.Node().SelectNodes("//TPntDeItem");
  ASSERT_EQ(qds.size(), 50u);
  ASSERT_EQ(des.size(), 50u);
  for (size_t i = 0; i < qds.size(); ++i) {
    EXPECT_EQ(qds[i].Node.AttributeValue("_AtrAlias"), qdAlias.view());
    EXPECT_EQ(qds[i].Node.AttributeValue("_AtrAlias").data(), qds[0].Node.AttributeValue("_AtrAlias").data());
    EXPECT_EQ(des[i].Node.AttributeValue("_AtrAlias"), deAlias.view());
    EXPECT_EQ(des[i].Node.AttributeValue("_AtrAlias").data(), des[0].Node.AttributeValue("_AtrAlias").data());
  }
}

// A material's copy is independent and keeps the variables; other elements copy fields only.
TEST(PntQdModel, CopiesOfMaterialsCarryTheirVariables) {
  CLItem c;
  c.Cldm = "C1";
  c.Clhl = 2;
  c.VarList = {{"A", "1"}};
  auto copy = c.Clone();
  ASSERT_EQ(copy->ClassName(), "CLItem");
  auto* m = static_cast<CLItem*>(copy.get());
  EXPECT_EQ(m->Cldm, "C1");
  EXPECT_EQ(m->Clhl, 2);
  ASSERT_EQ(m->VarList.size(), 1u);
  c.VarList[0].Value = "changed";
  EXPECT_EQ(m->VarList[0].Value, "1");

  TPntFbItem fb;
  fb.Mc = "土石方";
  fb.VarList = {{"A", "1"}};
  TPntFbXjItem xj;
  xj.AssignFrom(&fb);
  EXPECT_EQ(xj.Mc, "土石方");
  EXPECT_TRUE(xj.VarList.empty());
  xj.Clear();
  EXPECT_EQ(xj.Mc, "");
}

// The stream form round-trips the fields and lists; a truncated stream leaves the target as
// it was.
TEST(PntQdModel, StreamRoundTripAndTruncation) {
  TPntQdTable table;
  table.Alias = "A";
  table.Gcmc = "工程";
  TPntQdItem* qd = table.XmList.Add(std::make_unique<TPntXmItem>())->QdList.Add(std::make_unique<TPntQdItem>());
  qd->Bm = "010101001001";
  qd->Zhhj = 250;
  qd->DeList.Add(std::make_unique<TPntDeItem>())->Bm = "AA0001";
  qd->CLList.Add(std::make_unique<CLItem>())->Clhl = 0.5;
  TMemoryStream s;
  table.SaveToStream(s);
  const std::string bytes(s.View());

  TPntQdTable back;
  TReadOnlyMemoryStream in(bytes);
  back.LoadFromStream(in);
  EXPECT_EQ(back.XMLText(), table.XMLText());

  for (size_t n = 0; n < bytes.size(); n += 7) {
    TPntQdTable target;
    target.Gcmc = "kept";
    TReadOnlyMemoryStream part(std::string_view(bytes).substr(0, n));
    EXPECT_ANY_THROW(target.LoadFromStream(part)) << n;
    EXPECT_EQ(target.Gcmc, "kept") << n;
    EXPECT_TRUE(target.XmList.Empty()) << n;
  }
}

// Every kind of field, list and variable of the model in one table, in its stream and XML forms
// (as written and with the packet switches that write versions and default values).
TEST(PntQdModel, GoldenForms) {
  TPntQdTable table;
  table.Alias = "分部分项工程量清单";
  table.AtrAlias = "工程名称=Gcmc|标段=Bdmc";
  table.Gcmc = "某工程";
  table.Bdmc = "一标段";
  table.VarList = {{"Title", "标题"}, {"", "no name"}, {"Empty", ""}};
  table.IsQdTab = true;
  TPntXmItem* xm = table.XmList.Add(std::make_unique<TPntXmItem>());
  xm->AtrAlias = "stream only";
  xm->IsFxTab = true;
  TPntFbItem* fb = xm->FbList.Add(std::make_unique<TPntFbItem>());
  fb->Xh = "1";
  fb->Mc = "土石方工程";
  fb->Zhhj = 12345.67;
  fb->Qtfhj = -0.5;
  fb->VarList = {{"Fb", "分部"}};
  TPntFbXjItem* xj = xm->FbXjList.Add(std::make_unique<TPntFbXjItem>());
  xj->Mc = "小计";
  xj->Sjhj = 1e-7;
  xm->FirstXmList.Add(std::make_unique<TPntFirstXmItem>())->Mc = "首";
  TPntLastXmItem* last = xm->LastXmList.Add(std::make_unique<TPntLastXmItem>());
  last->Zhdj = 3;
  last->Bz = "line1\r\nline2";
  TPntQdItem* qd = xm->QdList.Add(std::make_unique<TPntQdItem>());
  qd->AtrAlias = "编码=Bm";
  qd->Bm = "010101001001";
  qd->Tz = "1.土壤类别\r\n2.运距";
  qd->Gcl = "100";
  qd->Zhdj = 25.5;
  qd->Jxzthj = 1.0 / 3;
  qd->Zyclhj = 2;
  qd->Qtclfh = 7;
  qd->Qdzgxj = 8;
  qd->Csfl = 0.035;
  qd->Grdjs = "1";
  qd->CLList.Add(std::make_unique<CLItem>())->Clhl = 1.0 / 7;
  CLItem* rg = qd->RgCLList.Add(std::make_unique<CLItem>());
  rg->Cldm = "R001";
  rg->Clhj = 2.5;
  rg->Zghj = 1e10;
  rg->VarList = {{"V", "1"}};
  qd->QtCLList.Add(std::make_unique<CLItem>())->Cltzxs = 0.1;
  qd->FjfybList.Add(std::make_unique<TPntFjfybItem>())->Fl = 0.15;
  TPntDeItem* de = qd->DeList.Add(std::make_unique<TPntDeItem>());
  de->Bm = "AA0001";
  de->Sm = "说明";
  de->Hl = 0.125;
  de->Qtjxfh = 4;
  de->Clmx.Add(std::make_unique<CLItem>())->Clmc = "水泥";
  de->FjfybList.Add(std::make_unique<TPntFjfybItem>())->Fymc = "人工费";
  xm->DeList.Add(std::make_unique<TPntDeItem>())->Mc = "独立定额";
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/pnt_qd_table.golden",
                                             testsupport::GoldenPacketForms("TPntQdTable", table)));
}

}  // namespace

}  // namespace printman
