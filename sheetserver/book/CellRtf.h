// The text of a rich-text cell as an RTF document, and an RTF document as a cell's text and
// runs: fonts (name, size), bold, italic, underline, strike-out and colour by run, paragraphs
// and line breaks as LF, tabs. Texts outside ASCII are written as \uN with their code page 936
// bytes as the fallback; reading takes \'hh (and 8-bit bytes) as code page 936 and \uN as
// Unicode, so a text outside GBK keeps its characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheetserver/book/CellStyles.h"

namespace sheetserver {

// A piece of a cell's text in one font: from byte `Start` of the text to the next run.
struct TRtfRun {
  size_t Start = 0;
  TXlsFont Font;
};

// The largest RTF document read, and how deep its groups may nest.
inline constexpr size_t kMaxRtfSize = size_t{16} << 20;
inline constexpr int kMaxRtfDepth = 256;

// Reads `rtf` into the text (UTF-8, paragraphs and line breaks as LF) and its runs (ordered, the
// first at 0 unless the text is empty; characters take `base` where the document sets nothing).
// Raises ESheetError "RTF格式错误" with the byte offset and the fault for a document that is
// no RTF, is cut off, has unbalanced braces, nests deeper than kMaxRtfDepth or is larger than
// kMaxRtfSize.
void ReadCellRtf(std::string_view rtf, const TXlsFont& base, std::string& text, std::vector<TRtfRun>& runs);

// The RTF document of a text and its runs (ordered, inside the text; characters before the
// first run are in `runs`' first font too).
std::string WriteCellRtf(std::string_view text, const std::vector<TRtfRun>& runs);

}  // namespace sheetserver
