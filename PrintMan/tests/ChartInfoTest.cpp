// The chart records: stream and XML round trips, the XML element order and what is left out,
// and a copy that carries the second series.
#include <gtest/gtest.h>

#include "PrintMan/reports/ChartInfo.h"
#include "base/core/streams/MemoryStreams.h"

namespace {

void FillSample(TChartInfo& c) {
  c.ChartType = "Bar";
  c.Title = "工程造价";
  c.TitleX = "center";
  c.ShowLb = true;
  c.DataGroupType = 2;
  c.Xnode = "Items.Name";
  c.Xname = "项目";
  c.Rotate = 45;
  c.Ynode = "Items.Sum";
  c.Showlegend = true;
  c.LegendX = "right";
  c.LegendY = "bottom";
  c.LineBarInfo.DataSource2 = "Items2";
  c.LineBarInfo.GroupType2 = 1;
  c.LineBarInfo.Ynode2 = "Items2.Sum";
  c.SvrURL = "http://127.0.0.1/chart";
}

void ExpectSame(const TChartInfo& a, const TChartInfo& b) {
  EXPECT_EQ(a.ChartType, b.ChartType);
  EXPECT_EQ(a.Title, b.Title);
  EXPECT_EQ(a.TitleX, b.TitleX);
  EXPECT_EQ(a.ShowLb, b.ShowLb);
  EXPECT_EQ(a.DataGroupType, b.DataGroupType);
  EXPECT_EQ(a.Xnode, b.Xnode);
  EXPECT_EQ(a.Xname, b.Xname);
  EXPECT_EQ(a.Rotate, b.Rotate);
  EXPECT_EQ(a.Ynode, b.Ynode);
  EXPECT_EQ(a.Showlegend, b.Showlegend);
  EXPECT_EQ(a.LegendX, b.LegendX);
  EXPECT_EQ(a.LegendY, b.LegendY);
  EXPECT_EQ(a.LineBarInfo.DataSource2, b.LineBarInfo.DataSource2);
  EXPECT_EQ(a.LineBarInfo.GroupType2, b.LineBarInfo.GroupType2);
  EXPECT_EQ(a.LineBarInfo.Ynode2, b.LineBarInfo.Ynode2);
  EXPECT_EQ(a.SvrURL, b.SvrURL);
}

}  // namespace

TEST(ChartInfo, StreamXmlAndCopyRoundTrips) {
  TChartInfo c;
  FillSample(c);
  TMemoryStream stream;
  c.SaveToStream(stream);
  stream.SetPosition(0);
  TChartInfo fromStream;
  fromStream.LoadFromStream(stream);
  ExpectSame(fromStream, c);

  TChartInfo fromXml;
  fromXml.SetXMLText(c.XMLText());
  ExpectSame(fromXml, c);

  TChartInfo copy;
  copy.AssignFrom(&c);
  ExpectSame(copy, c);
  copy.Clear();
  EXPECT_EQ(copy.LineBarInfo.DataSource2, "");
  EXPECT_EQ(copy.Rotate, 0);
}

TEST(ChartInfo, XmlElementsInOrderWithoutEmptyValues) {
  TChartInfo c;
  FillSample(c);
  const std::string xml = c.XMLText();
  size_t at = 0;
  for (const char* tag : {"<ChartType>Bar", "<Title>工程造价", "<TitleX>center", "<ShowLb>TRUE", "<DataGroupType>2",
                          "<Xnode>", "<Xname>", "<Rotate>45", "<Ynode>", "<Showlegend>TRUE", "<LegendX>right",
                          "<LegendY>bottom", "<LineBarInfo", "<DataSource2>Items2", "<GroupType2>1", "<Ynode2>",
                          "<SvrURL>"}) {
    const size_t found = xml.find(tag, at);
    ASSERT_NE(found, std::string::npos) << tag << "\n" << xml;
    at = found;
  }
  for (const char* absent : {"<SubTitle", "<TitleY", "<DataSource>", "<Width", "<Height", "<Yname>", "<Yname2"})
    EXPECT_EQ(xml.find(absent), std::string::npos) << absent;
}
