// The stream and XML bytes of a page's own fields, fully populated, kept as golden data: a
// change in how the page base writes itself shows as a difference here (regenerate:
// testsupport/GoldenFile.h).
#include <gtest/gtest.h>

#include <string>

#include "DocTestSupport.h"
#include "base/core/records/PacketSwitches.h"
#include "doc/model/DataPage.h"
#include "testsupport/GoldenFile.h"

namespace {

void FillEveryField(TDataPageBase& p) {
  p.Head.FileID = "GOLDN";
  p.Head.Name = "分部分项工程量清单";
  p.Head.Attrib = 0x0105;
  p.SetMinVersion(2718);
  p.TableName = "FBFX_QD";
  p.SetTableType(40123);
  p.SetTableTypeSub(40124);
  p.SetStatus(0x00ABCDEF);
  p.SetGroup(0xFE);  // the top byte: an unsigned status word above 2^31
  p.SetPrintFile("reports\\清单.prt");
  p.SetPrintNum(-3);
  p.SetTag(-2147483647);
  p.SetAttrib("Color", "red & <blue>");
  p.SetAttrib("宽度", "12.5");
  p.SetViewRate(135);
  p.SetMacroList({"FUNCTION INITIAL()", "  X := \"引号\" + 'a'", "RETURN 1"});
  p.SetUniqIDStr("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
  p.SetRems("备注\r\n第二行");
}

std::string Forms(const std::string& name, const TDataPageBase& page) {
  const std::string head = "== " + name;
  TMemoryStream s;
  page.SaveToStream(s);
  std::string text = head + " stream\n" + testsupport::GoldenHex(s.View());
  text += head + " xml\n" + testsupport::GoldenLine(page.XMLText());
  TPacketSwitchGuard switches;
  PacketSwitches.XmlNoDefault = true;
  text += head + " xml with defaults\n" + testsupport::GoldenLine(page.XMLText());
  return text;
}

}  // namespace

TEST(DataPageGolden, StreamAndXmlMatchTheGoldenBytes) {
  TTestDoc doc;
  TDataPageBase full(&doc);
  FillEveryField(full);
  TDataPageBase empty(&doc);
  const std::string text = Forms("full page", full) + Forms("new page", empty);
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/data_page.golden", text));
}

TEST(DataPageGolden, XmlReadsBackEveryField) {
  TTestDoc doc;
  TDataPageBase full(&doc);
  FillEveryField(full);
  const std::string xml = full.XMLText();
  TDataPageBase read(&doc);
  read.SetXMLText(xml);
  EXPECT_EQ(read.XMLText(), xml);
  EXPECT_EQ(read.Head.FileID, "GOLDN");
  EXPECT_EQ(read.Head.Name, "分部分项工程量清单");
  EXPECT_EQ(read.Head.Attrib, 0x0105);
  EXPECT_EQ(read.MinVersion(), 2718);
  EXPECT_EQ(read.TableType(), 40123);
  EXPECT_EQ(read.TableTypeSub(), 40124);
  EXPECT_EQ(read.StatusWord(), 0xFEABCDEFu);
  EXPECT_EQ(read.PrintFile(), "reports\\清单.prt");
  EXPECT_EQ(read.PrintNum(), -3);
  EXPECT_EQ(read.Tag(), -2147483647);
  EXPECT_EQ(read.Attribs(), full.Attribs());
  EXPECT_EQ(read.ViewRate(), 135);
  EXPECT_EQ(read.MacroList(), full.MacroList());
  EXPECT_FALSE(read.MacroLoaded());  // decoding does not compile
  // An element the text leaves out stands for the empty value the writer leaves out.
  TDataPageBase partial(&doc);
  partial.SetPrintNum(9);
  partial.SetMacroList({"X := 1"});
  partial.SetXMLText("<VqData><tablename>T</tablename></VqData>");  // names ignore case
  EXPECT_EQ(partial.TableName, "T");
  EXPECT_EQ(partial.PrintNum(), 0);
  EXPECT_TRUE(partial.MacroList().empty());
}
