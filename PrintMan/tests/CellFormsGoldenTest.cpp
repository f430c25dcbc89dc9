// The stored forms of the two kinds of cells, kept as golden data: the cells of laid-out pages
// (the page files) and the cells of cell grid reports (".GPT"), in their stream and XML forms.
#include <gtest/gtest.h>

#include <string>

#include "PrintMan/reports/ReportCells.h"
#include "base/core/streams/MemoryStreams.h"
#include "platform/xml/XmlDom.h"
#include "print/cells/PrnCells.h"
#include "testsupport/GoldenFile.h"
#include "testsupport/GoldenPacket.h"

namespace {

TCellStyle SampleCellStyle() {
  TCellStyle style;
  style.BLeft = grid::btSingle;
  style.BTop = grid::btDouble;
  style.BRight = grid::btDot;
  style.BBottom = grid::btDash;
  style.BLTRB = grid::btNone;
  style.BLBRT = grid::btNoChange;
  style.Vert = valBottom;
  style.Horz = halRight;
  style.ExtRows = 2;
  style.ExtCols = 3;
  return style;
}

std::string ReportCellForms(const printman::TCell& cell) {
  TMemoryStream s;
  cell.SaveToStream(s);
  platform::XmlDocument doc;
  cell.XMLEnCode(doc.Node().AppendElement("TCell"));
  return "== report cell stream\n" + testsupport::GoldenHex(s.View()) + "== report cell xml\n" +
         testsupport::GoldenLine(doc.Text());
}

TEST(CellForms, MatchTheGoldenBytes) {
  TCell page;
  page.Express = "=A1";
  page.DataSource = "项目";
  page.Value = "挖土方\r\n第二行";
  page.Format = "0.00";
  page.Color = 0x123456;
  page.CellType = (1 << ctWrap) | (1 << ctDataBind);
  page.Style = SampleCellStyle();
  page.FontName = "黑体";
  page.FontSize = 12;
  page.FontColor = 0xFF;
  page.FontStyle = fsBold | fsItalic;
  std::string text = testsupport::GoldenPacketForms("PageCell", page);
  text += testsupport::GoldenPacketForms("EmptyPageCell", TCell());

  printman::TCell report;
  report.SetValue("=B1*3");
  report.SetFormat(".##");
  report.SetColor(0x00FF00);
  report.SetCellType(5);
  report.SetStyle(SampleCellStyle());
  TFont font;
  font.Name = "楷体";
  font.SetSize(14);
  font.Color = 0x0000FF;
  font.Style = fsUnderline | fsStrikeOut;
  report.SetFont(font);
  text += ReportCellForms(report);
  text += ReportCellForms(printman::TCell());
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/cell_forms.golden", text));
}

}  // namespace
