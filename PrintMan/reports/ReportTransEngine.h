// HTML of laid-out report pages: one HTML fragment with a style block, a small script and one
// table per page whose cells carry the page cells' texts, merges, borders, fonts and colours.
// Data-bound cells become check boxes, radio buttons or images (QR codes and bar codes are
// fetched from an image service named in the settings). The engine writes only.
//
// Texts and attribute values are escaped; the replacements of cell texts ("&nbsp;" for blanks,
// "<br>" for line feeds, "m<sup>2</sup>" and "m<sup>3</sup>") are the only markup a text makes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "print/cells/PrnCells.h"

namespace printman {

class TUserDefReportBase;

// The registry place of the image-service URL templates (program, section, values).
inline constexpr std::string_view kReportProgram = "VqReport";
inline constexpr std::string_view kQrCodeUrlName = "QrCodeUrl";
inline constexpr std::string_view kBarUrlName = "BarUrl";
// Raised when pages without a base font size are converted.
inline constexpr std::string_view kNoBaseFontSize = "页面的基本字号为0，不能换算尺寸";

class TReportTransEngine {
public:
  // The default font (9 points, "宋体") and the two URL templates from the machine-wide
  // settings (empty when not set: no image service).
  TReportTransEngine();
  ~TReportTransEngine();

  // The HTML of all pages; empty for no pages. Raises kNoBaseFontSize for a base size of 0.
  std::string FormHtml(const TPrnPages* pages, std::string_view transTable, bool newPage);
  // FormHtml written to a new file in code page 936 without byte-order mark (an existing
  // file is replaced). File errors are raised.
  void FormHtmlFile(const std::string& fileName, const TPrnPages* pages, std::string_view transTable,
                    bool newPage);

  // The HTML of the template laid out over the data text (pages broken by the style block);
  // empty without a template or when the data has no root.
  static std::string Trans(std::string_view sou, TUserDefReportBase* templ, std::string_view transTable,
                           bool noPaged);
  // Trans with a template loaded from a file (a file that does not load gives an empty one).
  static std::string TransByFile(std::string_view sou, const std::string& templateFile,
                                 std::string_view transTable, bool noPaged);

  int32_t DefautFontSize = 9;
  std::string DefautFontName = "宋体";
  std::string FQrCodeUrl;
  std::string FBarUrl;

private:
  void WriteTable(std::string& out, TPrnPage& page, int32_t baseFontSize, bool& hasNewPage);
  void WriteCell(std::string& out, TPrnPage& page, ::TCell& cell, int32_t baseFontSize);
  std::string TextContent(const ::TCell& cell);
  int32_t ToPoints(int32_t length, int32_t baseFontSize) const;

  ComPtr<ITransPrnStr> FTrans;
  int32_t FRadioGroup = 0;
};

// Escapes "&", "<", ">" and the double quote for HTML text and attribute values.
std::string HtmlEscape(std::string_view text);
// The text's UTF-8 bytes percent-encoded for a query value (unreserved characters kept).
std::string UrlQueryEncode(std::string_view text);
// The URL template with its first "%s" replaced by `value` as text.
std::string FillUrlTemplate(std::string_view urlTemplate, std::string_view value);
// Items of a list at commas outside brackets and double quotes.
std::vector<std::string> SplitTopLevelCommas(std::string_view text);

}  // namespace printman
