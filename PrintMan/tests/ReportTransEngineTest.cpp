// HTML of laid-out pages: a fixture page list (sizing row, new-page rows, a 2 x 3 merge, borders,
// colours, fonts, radio, check box and QR cells) against a committed golden text. Regenerate
// the golden text with LUMTREX_UPDATE_GOLDEN=1 after an intended change of the output.
#include <gtest/gtest.h>

#include <string>

#include "PrintMan/reports/ReportTransEngine.h"
#include "base/core/settings/SysIni.h"
#include "base/core/text/TextHelpers.h"
#include "platform/text/CodePage.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/GoldenFile.h"
#include "testsupport/TestFolders.h"

namespace printman {

namespace {

// A page of `rows` x `cols` with column widths 64 and row heights 96 (base 32: 18pt and 27pt),
// every cell with the grid's default borders (single left and top).
std::unique_ptr<TPrnPage> NewPage(int rows, int cols) {
  auto page = std::make_unique<TPrnPage>();
  page->SetColCount(cols);
  page->SetRowCount(rows);
  for (int c = 1; c <= cols; ++c) page->SetColWidth(c, 64);
  for (int r = 1; r <= rows; ++r) {
    page->SetRowHeight(r, 96);
    for (int c = 1; c <= cols; ++c) {
      ::TCell* cell = page->GetCell(c, r);
      cell->Style.BLeft = grid::btSingle;
      cell->Style.BTop = grid::btSingle;
    }
  }
  page->UpdateCellPos();
  return page;
}

std::string BindDef(const char* source, const char* group = "") {
  TDataBindDef def;
  def.Source = source;
  def.Group = group;
  return def.GetXMLText();
}

void FillPages(TPrnPages& pages) {
  pages.BaseFontSize = 32;
  // Page 1: a head row with a page number, a new-page row, and a row of styled cells.
  auto p1 = NewPage(4, 4);
  p1->GetRow(1)->PageType = prtHead;
  p1->GetCell(1, 1)->Value = "第%页码%页";
  p1->GetRow(2)->PageType = prtNewPage;
  ::TCell* text = p1->GetCell(1, 3);
  text->Value = "12 m2\n<script>";
  text->Style.Horz = halCenter;
  text->Style.Vert = valTop;
  text->Color = 0x0000FF;  // red
  ::TCell* font = p1->GetCell(2, 3);
  font->Value = "黑";
  font->FontName = "黑体";
  font->FontSize = 12;
  font->FontStyle = fsBold | fsItalic;
  font->FontColor = 0xFF0000;  // blue
  ::TCell* noLines = p1->GetCell(3, 3);
  noLines->Style.BLeft = grid::btNone;
  noLines->Style.BTop = grid::btNodef;
  noLines->Value = "a";
  ::TCell* box = p1->GetCell(4, 3);
  box->SetTypeBit(ctDataBind, true);
  box->SetTypeBit(ctCheckBox, true);
  box->Value = "是";
  box->Express = "Items/Item[1]/@Ok";
  box->DataSource = BindDef("已审\"核\"");
  ::TCell* radio = p1->GetCell(1, 4);
  radio->SetTypeBit(ctDataBind, true);
  radio->SetTypeBit(ctRadio, true);
  radio->SetIsWrap(true);
  radio->Value = "1";
  radio->DataSource = BindDef("甲,乙(1,2),丙");
  ::TCell* qr = p1->GetCell(2, 4);
  qr->SetTypeBit(ctDataBind, true);
  qr->SetTypeBit(ctGraph, true);
  qr->Value = "工程 A&B";
  qr->DataSource = BindDef("QRCode");
  ::TCell* uri = p1->GetCell(3, 4);
  uri->SetTypeBit(ctDataBind, true);
  uri->SetTypeBit(ctGraph, true);
  uri->Value = "javascript:alert(1)";
  uri->DataSource = BindDef("uri");
  pages.AddItem(std::move(p1));

  // Page 2: a 2 x 3 merge whose bottom-right cell carries double right and bottom lines.
  auto p2 = NewPage(3, 4);
  ::TCell* origin = p2->GetCell(1, 1);
  origin->Value = "合并";
  origin->Style.ExtRows = 1;
  origin->Style.ExtCols = 2;
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 3; ++c)
      if (r != 1 || c != 1) {
        p2->GetCell(c, r)->Style.OftTop = 1 - r;
        p2->GetCell(c, r)->Style.OftLeft = 1 - c;
      }
  p2->GetCell(3, 2)->Style.BRight = grid::btDouble;
  p2->GetCell(3, 2)->Style.BBottom = grid::btDouble;
  pages.AddItem(std::move(p2));
  // Page 3: no rows.
  pages.AddItem(NewPage(0, 2));
}

// The QR service comes from the machine-wide settings of the test's own folders.
std::string Html(bool newPage) {
  testing_support::TempUserFolders folders;
  WriteHKLMString(kReportProgram, "System", kQrCodeUrlName, "https://qr.example/Gen/Service/QrCode.ashx?t=%s");
  TPrnPages pages;
  FillPages(pages);
  TReportTransEngine engine;
  return engine.FormHtml(&pages, "单位=元", newPage);
}

}  // namespace

TEST(ReportTransEngine, PagesGiveTheGoldenHtml) {
  // Carriage returns shown as "\r" so the golden text survives any line-end conversion.
  std::string text = "-- newPage false --\n" + Html(false) + "\n-- newPage true --\n" + Html(true);
  text = ReplaceAllStr(text, "\r", "\\r");
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/report_html.golden", text));
}

// Every line break of a cell text is one in the page: CR LF, LF, and a CR alone, which
// separates the features of a bill item.
TEST(ReportTransEngine, EveryLineBreakOfACellIsALineOfThePage) {
  TPrnPages pages;
  pages.BaseFontSize = 32;
  auto page = NewPage(1, 1);
  page->GetCell(1, 1)->Value = "土壤类别：三类土\r弃土运距：场内平衡\r\n【工作内容】\n运输；";
  pages.AddItem(std::move(page));
  TReportTransEngine engine;
  const std::string html = engine.FormHtml(&pages, "", false);
  EXPECT_NE(html.find("土壤类别：三类土<br>弃土运距：场内平衡<br>【工作内容】<br>运输；"), std::string::npos) << html;
}

TEST(ReportTransEngine, PointsOfTheMainCases) {
  const std::string html = Html(false);
  // The escaped script tag, blanks, line feeds and the superscript.
  EXPECT_NE(html.find("12&nbsp;m<sup>2</sup><br>&lt;script&gt;"), std::string::npos);
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  // Radio items at top-level commas, the second checked, values V0..V2, group RG0.
  EXPECT_NE(html.find("<label><input name=\"RG0\"  type=\"radio\" value=\"V0\" />甲</label><br>"
                      "<label><input name=\"RG0\" checked type=\"radio\" value=\"V1\" />乙(1,2)</label><br>"),
            std::string::npos);
  // QR text as UTF-8 percent-encoding; a script address is refused.
  EXPECT_NE(html.find("QrCode.ashx?t=%E5%B7%A5%E7%A8%8B%20A%26B"), std::string::npos);
  EXPECT_EQ(html.find("javascript:"), std::string::npos);
  // The merge: one cell spanning 2 rows and 3 columns with the corner's double lines.
  EXPECT_NE(html.find("<td RowSpan=2 ColSpan=3 Style=\"border-width:1px 1pt 1pt 1px\">合并</td>"), std::string::npos);
  // A page break after page 1 only, and no break style in the style block.
  EXPECT_EQ(html.find("page-break-after:always;"), std::string::npos);
  EXPECT_NE(html.find("</table>\r\n<div style=\"page-break-after: always\"></div>"), std::string::npos);
  const std::string withBreaks = Html(true);
  EXPECT_NE(withBreaks.find("\tpage-break-after:always;"), std::string::npos);
  EXPECT_EQ(withBreaks.find("<div style=\"page-break-after: always\">"), std::string::npos);
}

TEST(ReportTransEngine, ErrorsAndFile) {
  testing_support::TempUserFolders folders;
  TReportTransEngine engine;
  EXPECT_EQ(engine.FormHtml(nullptr, "", true), "");
  TPrnPages pages;
  pages.AddItem(NewPage(1, 1));
  EXPECT_EQ(MessageOf([&] { engine.FormHtml(&pages, "", true); }), kNoBaseFontSize);
  // Without a configured service a QR cell requests nothing.
  pages.BaseFontSize = 32;
  ::TCell* qr = pages.Page(0)->GetCell(1, 1);
  qr->SetTypeBit(ctDataBind, true);
  qr->SetTypeBit(ctGraph, true);
  qr->Value = "x";
  qr->DataSource = BindDef("qrcode");
  EXPECT_NE(engine.FormHtml(&pages, "", true).find("<img src=\"\""), std::string::npos);

  testing_support::TempFolder dir;
  qr->SetTypeBit(ctDataBind, false);
  qr->Value = "工程";
  engine.FormHtmlFile(dir / "a.htm", &pages, "", true);
  const std::string bytes = testing_support::ReadTextFile(dir / "a.htm");
  EXPECT_NE(bytes.find(platform::Utf8ToCp936("工程")), std::string::npos);  // code page 936
  EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");                                  // no byte-order mark
  EXPECT_ANY_THROW(engine.FormHtmlFile(dir / "none/a.htm", &pages, "", true));
}

}  // namespace printman
