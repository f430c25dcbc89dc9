#include "PrintMan/reports/ReportTransEngine.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "PrintMan/reports/UserDefReport.h"
#include "base/core/net/HttpClientBase.h"
#include "base/core/text/NumberHelpers.h"
#include "base/core/text/TextHelpers.h"
#include "platform/Exception.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/CodePage.h"
#include "print/tables/PrnTable.h"

namespace printman {
namespace {

constexpr const char* kCrLf = "\r\n";

bool IsLineSide(grid::TBoundType b) { return b == grid::btSingle || b == grid::btDouble; }

const char* SideWidth(grid::TBoundType b) {
  if (b == grid::btSingle) return "1px";
  if (b == grid::btDouble) return "1pt";
  return "0";
}

// "#RRGGBB" of a colour value whose low byte is red.
std::string HexColor(int32_t color) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  return buf;
}

// An address that is http(s) or relative (no scheme); anything else is refused.
bool SafeImageAddress(std::string_view uri) {
  const size_t colon = uri.find(':');
  if (colon == std::string_view::npos) return true;
  const size_t slash = uri.find_first_of("/?#");
  if (slash != std::string_view::npos && slash < colon) return true;
  const std::string scheme = platform::LowerCaseAscii(uri.substr(0, colon));
  return scheme == "http" || scheme == "https";
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string UrlQueryEncode(std::string_view text) {
  return PercentEncodeBytes(text, [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
  });
}

std::string FillUrlTemplate(std::string_view urlTemplate, std::string_view value) {
  std::string out(urlTemplate);
  if (const size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

std::vector<std::string> SplitTopLevelCommas(std::string_view text) {
  std::vector<std::string> items;
  std::string cur;
  int depth = 0;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    else if (!quoted && (c == '(' || c == '[' || c == '{')) ++depth;
    else if (!quoted && (c == ')' || c == ']' || c == '}') && depth > 0) --depth;
    if (c == ',' && !quoted && depth == 0) {
      items.push_back(std::move(cur));
      cur.clear();
      continue;
    }
    cur += c;
  }
  if (!text.empty()) items.push_back(std::move(cur));
  return items;
}

TReportTransEngine::TReportTransEngine() : FTrans(new TTransPrnStr()) {
  FQrCodeUrl = ReadHKLMString(kReportProgram, "System", kQrCodeUrlName, "");
  FBarUrl = ReadHKLMString(kReportProgram, "System", kBarUrlName, "");
}

TReportTransEngine::~TReportTransEngine() = default;

int32_t TReportTransEngine::ToPoints(int32_t length, int32_t baseFontSize) const {
  return static_cast<int32_t>(std::nearbyint(static_cast<double>(length) * DefautFontSize / baseFontSize));
}

std::string TReportTransEngine::FormHtml(const TPrnPages* pages, std::string_view transTable, bool newPage) {
  if (!pages) return {};
  if (pages->BaseFontSize == 0) throw Exception(std::string(kNoBaseFontSize));
  FRadioGroup = 0;
  FTrans->SetTransTable(transTable);
  std::string out;
  out += "<style type=\"text/css\">";
  out += kCrLf;
  out += ".myTable,.myTable td {";
  out += kCrLf;
  if (newPage) out += std::string("\tpage-break-after:always;") + kCrLf;
  out += "\tfont-family:" + DefautFontName + ";font-size:" + std::to_string(DefautFontSize) + "pt;" + kCrLf;
  for (const char* line : {"  padding-right:0.5pt;", "  padding-left:0.5pt;", "  padding-top:0.5pt;",
                           "  padding-bottom:0.5pt;", "  border-style:solid;border-width:1px 0 0 1px;", "}",
                           "</style>"})
    out += std::string(line) + kCrLf;
  for (const char* line : {"<script type=\"text/javascript\">", "\tfunction _resizeImage(element){",
                           "\t\tmaxWidth = element.parentNode.clientWidth;",
                           "\t\tmaxHeight = element.parentNode.clientHeight;",
                           "\t\tif(element.width > maxWidth || element.height > maxHeight) {",
                           "\t\t\tif(element.width / element.height > maxWidth / maxHeight) {",
                           "\t\t\t\telement.width = maxWidth;", "\t\t\t} else {", "\t\t\t\telement.height = maxHeight;",
                           "\t\t\t}", "\t\t}", "\t}", "</script>"})
    out += line;
  out += kCrLf;
  FTrans->SetPageCount(pages->Count());
  for (int32_t i = 0; i < pages->Count(); ++i) {
    TPrnPage* page = pages->Page(i);
    if (!page) continue;
    FTrans->SetPageNum(i + 1);
    bool hasNewPage = false;
    WriteTable(out, *page, pages->BaseFontSize, hasNewPage);
    if (hasNewPage && !newPage) out += std::string("<div style=\"page-break-after: always\"></div>") + kCrLf;
  }
  return out;
}

void TReportTransEngine::WriteTable(std::string& out, TPrnPage& page, int32_t base, bool& hasNewPage) {
  int32_t total = 0;
  for (int32_t c = 1; c <= page.ColCount(); ++c) total += ToPoints(page.GetColWidth(c), base);
  out += "<table cellspacing=\"0\" cellpadding=\"0\" border=\"0\" class=\"myTable\" style=\"border-width:0;width:" +
         std::to_string(total) + "pt\">" + kCrLf;
  out += "<tr style=\"height:0px\">";
  for (int32_t c = 1; c <= page.ColCount(); ++c)
    out += "<td style=\"border-width:0;width:" + std::to_string(ToPoints(page.GetColWidth(c), base) - 1) +
           "pt\"></td>" + kCrLf;
  out += kCrLf;
  for (int32_t r = 1; r <= page.RowCount(); ++r) {
    ::TCellRow* row = page.GetRow(r);
    if (!row) continue;
    if (row->PageType == prtNewPage) {
      hasNewPage = true;
      continue;
    }
    out += "<tr style=\"height:" + std::to_string(ToPoints(row->Height, base) - 2) + "pt\">" + kCrLf;
    const bool trans = row->PageType == prtTop || row->PageType == prtHead || row->PageType == prtBottom;
    for (int32_t c = 1; c <= row->ColCount(); ++c) row->Cell(c)->SetNeedTransStr(trans);
    for (int32_t c = 1; c <= row->ColCount(); ++c) {
      ::TCell* cell = row->Cell(c);
      if (cell->Style.OftTop == 0 && cell->Style.OftLeft == 0) WriteCell(out, page, *cell, base);
    }
    out += std::string("</tr>") + kCrLf;
  }
  out += std::string("</table>") + kCrLf;
}

std::string TReportTransEngine::TextContent(const ::TCell& cell) {
  std::string text = cell.NeedTransStr() ? FTrans->TransStr(cell.Value) : cell.Value;
  text = HtmlEscape(text);
  text = ReplaceAllStr(ReplaceAllStr(ReplaceAllStr(text, "\r\n", "\n"), "\r", "\n"), "\n", "<br>");
  text = ReplaceAllStr(text, " ", "&nbsp;");
  text = ReplaceAllStr(text, "m2", "m<sup>2</sup>");
  text = ReplaceAllStr(text, "m3", "m<sup>3</sup>");
  return text;
}

void TReportTransEngine::WriteCell(std::string& out, TPrnPage& page, ::TCell& cell, int32_t base) {
  TCellStyle s = cell.Style;
  const int32_t row = cell.Row, col = cell.Col;
  if (s.ExtRows > 0 || s.ExtCols > 0) {
    if (const ::TCell* corner = page.GetCell(col + s.ExtCols, row + s.ExtRows)) {
      s.BRight = corner->Style.BRight;
      s.BBottom = corner->Style.BBottom;
    }
  }
  int32_t w = 0, h = 0;
  for (int32_t c = col; c <= col + std::max(s.ExtCols, 0); ++c) w += ToPoints(page.GetColWidth(c), base);
  for (int32_t r = row; r <= row + std::max(s.ExtRows, 0); ++r) h += ToPoints(page.GetRowHeight(r), base);

  out += "<td";
  if (s.Vert != valCenter) out += std::string(" valign=\"") + (s.Vert == valTop ? "top" : "bottom") + "\"";
  if (s.Horz != halLeft) out += std::string(" align=\"") + (s.Horz == halCenter ? "center" : "right") + "\"";
  if (s.ExtRows > 0) out += " RowSpan=" + std::to_string(s.ExtRows + 1);
  if (s.ExtCols > 0) out += " ColSpan=" + std::to_string(s.ExtCols + 1);
  const bool gridDefault = s.BLeft == grid::btSingle && s.BTop == grid::btSingle && !IsLineSide(s.BRight) &&
                           !IsLineSide(s.BBottom);
  if (!gridDefault) {
    std::string widths;
    if (!IsLineSide(s.BLeft) && !IsLineSide(s.BTop) && !IsLineSide(s.BRight) && !IsLineSide(s.BBottom))
      widths = "0";
    else
      widths = std::string(SideWidth(s.BTop)) + " " + SideWidth(s.BRight) + " " + SideWidth(s.BBottom) + " " +
               SideWidth(s.BLeft);
    out += " Style=\"border-width:" + widths + "\"";
  }

  std::string content;
  const bool textCell = cell.GetTypeBit(ctProtected) || !cell.GetTypeBit(ctDataBind) || cell.GetTypeBit(ctChart);
  if (textCell) {
    content = TextContent(cell);
  } else {
    TDataBindDef def;
    def.SetXMLText(cell.DataSource);  // a text that does not parse leaves the definition empty
    out += " BindType=\"" + std::to_string(cell.DataBindType()) + "\" DataSource=\"" + HtmlEscape(cell.Express.str()) +
           "\" Values=\"" + HtmlEscape(def.Source) + "\"";
    if (def.ChkType > 0)
      out += " ChkType=\"" + std::to_string(def.ChkType) + "\" ChkExpr=\"" + HtmlEscape(def.ChkExpr) + "\" Hint=\"" +
             HtmlEscape(def.Hint) + "\" EnEmpty=\"" + BoolToStrEx(def.EnEmpty) + "\"";
    if (!TrimStr(def.UserAttribs).empty()) out += " " + ReplaceAllStr(def.UserAttribs, "\r\n", " ");

    if (cell.GetTypeBit(ctCheckBox)) {
      content = std::string("<label><input type=\"checkbox\" ") + (StrToBoolEx(cell.Value) ? "checked" : "") +
                " />" + HtmlEscape(def.Source) + "</label>";
    } else if (cell.GetTypeBit(ctRadio)) {
      const std::vector<std::string> items = SplitTopLevelCommas(def.Source);
      const double selected = StrToFloatSafe(cell.Value);
      const std::string name = def.Group.empty() ? "RG" + std::to_string(FRadioGroup) : def.Group;
      for (size_t k = 0; k < items.size(); ++k) {
        if (k > 0 && cell.IsWrap()) content += "<br>";
        content += "<label><input name=\"" + HtmlEscape(name) + "\" " +
                   (static_cast<double>(k) == selected ? "checked" : "") + " type=\"radio\" value=\"" +
                   HtmlEscape(def.ValId.empty() ? "V" + std::to_string(k) : def.ValId) + "\" />" +
                   HtmlEscape(items[k]) + "</label>";
      }
      ++FRadioGroup;
    } else if (cell.GetTypeBit(ctGraph)) {
      std::string address;
      if (platform::SameTextAscii(def.Source, "uri")) {
        if (SafeImageAddress(cell.Value)) address = cell.Value;
      } else if (platform::SameTextAscii(def.Source, "qrcode")) {
        if (!FQrCodeUrl.empty()) address = FillUrlTemplate(FQrCodeUrl, UrlQueryEncode(cell.Value));
      } else if (platform::SameTextAscii(def.Source, "bar")) {
        if (!FBarUrl.empty()) address = FillUrlTemplate(FBarUrl, UrlQueryEncode(cell.Value));
      }
      content = "<div style=\"width:" + std::to_string(w) + "pt; height: " + std::to_string(h) + "pt;\"><img src=\"" +
                HtmlEscape(address) + "\" onload=\"_resizeImage(this)\"></div>";
    }
  }

  if (cell.Color != 0) out += " bgcolor=\"" + HexColor(cell.Color) + "\"";
  out += ">";
  const bool ownName = !cell.FontName.empty() && cell.FontName != DefautFontName;
  const bool ownSize = cell.FontSize != 0 && cell.FontSize != DefautFontSize;
  if (ownName || ownSize || cell.FontStyle != 0 || cell.FontColor != 0) {
    out += "<font style=\"";
    if (ownName) out += " font-family:" + HtmlEscape(cell.FontName) + ";";
    if (ownSize) out += "font-size:" + std::to_string(cell.FontSize) + "pt;";
    if (cell.FontStyle & fsBold) out += "font-weight:bold;";
    if (cell.FontStyle & fsItalic) out += "font-style:italic;";
    out += "\"";
    if (cell.FontColor != 0) out += " color=\"" + HexColor(cell.FontColor) + "\"";
    out += ">" + content + "</font>";
  } else {
    out += content;
  }
  out += std::string("</td>") + kCrLf;
}

void TReportTransEngine::FormHtmlFile(const std::string& fileName, const TPrnPages* pages,
                                      std::string_view transTable, bool newPage) {
  const std::string bytes = platform::Utf8ToCp936(FormHtml(pages, transTable, newPage));
  if (!platform::WriteFileAtomic(fileName, bytes))
    throw EFOpenError("无法创建文件 \"" + fileName + "\": " + SystemReason(errno));
}

std::string TReportTransEngine::Trans(std::string_view sou, TUserDefReportBase* templ, std::string_view transTable,
                                      bool noPaged) {
  if (!templ) return {};
  TReportTransEngine engine;
  std::unique_ptr<TPrnTable> table = templ->CreatePrnTable(sou, true, noPaged);
  if (!table) return {};
  return engine.FormHtml(&table->Pages, transTable, true);
}

std::string TReportTransEngine::TransByFile(std::string_view sou, const std::string& templateFile,
                                            std::string_view transTable, bool noPaged) {
  TUserDefReportBase templ(nullptr);
  templ.LoadFromAloneFile(templateFile);
  return Trans(sou, &templ, transTable, noPaged);
}

}  // namespace printman
