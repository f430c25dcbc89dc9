// Reads a binary workbook (BIFF8: the "Workbook" stream of a compound file) into a workbook:
// the shared texts (continued over CONTINUE records) and the cell records (texts, rich texts,
// numbers, Booleans, errors, blanks, formulas with their saved values, shared formulas), fonts,
// number formats, cell formats and the palette, merged areas, rows and columns, page setup,
// header and footer, page breaks, hyperlinks, defined names and pictures. Formulas are
// decompiled back to the model's formula text.
#pragma once

#include <string>
#include <string_view>

#include "sheetserver/book/SheetLog.h"
#include "sheetserver/book/Workbook.h"

namespace sheetserver {

// The largest workbook stream read.
inline constexpr uint64_t kMaxWorkbookStream = uint64_t{512} << 20;

// Reads the binary workbook `fileName` into the scratch workbook `book` (emptied first; on
// failure it holds part of the file). Raises ESheetError naming the record and its position when
// the stream is damaged, and for workbooks of the older binary formats (BIFF5/BIFF7) and
// encrypted ones. What the model does not hold (charts, comments, data validation, conditional
// formats, sheet-level names, array formulas, formulas the decompiler cannot read, other
// drawings) is left out (formula cells keep their values) and counted in `notes`.
void ReadXls(const std::string& fileName, TWorkbook& book, TReadNotes& notes);

// The same from the bytes of a workbook stream (`fileName` names it in messages).
void ReadXlsStream(std::string_view stream, const std::string& fileName, TWorkbook& book, TReadNotes& notes);

}  // namespace sheetserver
