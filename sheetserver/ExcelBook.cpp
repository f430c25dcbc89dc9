/*
 * Presents one workbook to callers who count rows and columns from 1, on top of a model that
 * counts from 0. Setters convert the address with RowIndex and ColIndex and take a cell, row or
 * column record from the current sheet. They then store a value or an index into the workbook's
 * shared style table. Open and Close move the whole workbook between file and memory and report
 * failure as -1, while most editing methods raise ESheetError. The selected sheet and the search
 * position are state shared between calls, so whatever changes the sheet also resets the search.
 */
#include "sheetserver/ExcelBook.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <sys/stat.h>

#include "sheetserver/book/CellRtf.h"
#include "sheetserver/ExcelFileIntf.h"
#include "sheetserver/book/FormulaSyntax.h"
#include "sheetserver/book/Pictures.h"
#include "sheetserver/book/SheetLog.h"
#include "sheetserver/book/TextRules.h"
#include "sheetserver/WorkbookReader.h"
#include "sheetserver/xls/XlsWriter.h"
#include "sheetserver/xlsx/XlsxWriter.h"
#include "sheetserver/book/XmlText.h"

namespace sheetserver {
namespace {

// Callers size their sheets by the interface's row count of the binary format; the writer
// holds the format's own.
static_assert(kBinarySheetRows == kXlsRows);

// The largest picture file InsertPicture reads.
constexpr std::streamoff kMaxPictureFile = 256 << 20;

// Any argument other than the three named ones centres, and so does xlJustify when justifyAllowed
// is false, as it is for column formats.
THorzAlign HorzFor(int32_t arg, bool justifyAllowed) {
  switch (arg) {
    case xlLeft: return THorzAlign::Left;
    case xlRight: return THorzAlign::Right;
    case xlJustify: return justifyAllowed ? THorzAlign::Justify : THorzAlign::Center;
    default: return THorzAlign::Center;
  }
}

// Has no case for xlJustify, which therefore becomes Center here; SetRowVAlign has its own switch
// because a row can be justified.
TVertAlign VertFor(int32_t arg) {
  switch (arg) {
    case xlTop: return TVertAlign::Top;
    case xlBottom: return TVertAlign::Bottom;
    default: return TVertAlign::Center;
  }
}

// A dot before the last slash belongs to a folder, so "a.b/book" has no extension, while
// "a/Book.XLS" gives ".xls". The dot stays in the result, and only ASCII letters are lowered,
// whatever the locale.
std::string LowerExtension(const std::string& fileName) {
  size_t slash = fileName.find_last_of("/\\");
  size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = fileName.substr(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return ext;
}

// Removes one leading equals sign at most: "=A1" and "A1" both give "A1", and "==A1" gives "=A1",
// which is left to the syntax check.
std::string StripEquals(std::string_view formula) {
  if (!formula.empty() && formula[0] == '=') formula.remove_prefix(1);
  return std::string(formula);
}

// The saved result of a formula as the Cells get shows it; formulas are not computed here, so
// a formula without one shows the empty text.
std::string ResultText(const TFormulaResult& r) {
  switch (r.Kind) {
    case TCellKind::Number: return NumberToText(r.Number);
    case TCellKind::Text: return r.Text;
    case TCellKind::Boolean: return r.Boolean ? "TRUE" : "FALSE";
    case TCellKind::Error: return CellErrorText(r.Error);
    default: return "";
  }
}

// The isfinite test is needed because NaN is neither below 0 nor above 49 and would pass the two
// comparisons.
void CheckMargin(double value, const char* what) {
  if (!std::isfinite(value) || value < 0 || value > 49)
    throw ESheetError(std::string("The ") + what + " margin must lie between 0 and 49 inches");
}

}  // namespace

// Turns a caller's row into the model's index, so 1 becomes 0 and kMaxRows becomes kMaxRows - 1.
// Some methods call it for the check alone and drop the result.
int32_t RowIndex(int32_t row) {
  if (row < 1 || row > kMaxRows)
    throw ESheetError("Row " + std::to_string(row) + " is outside the sheet (1 to " + std::to_string(kMaxRows) + ")");
  return row - 1;
}

int32_t ColIndex(int32_t col) {
  if (col < 1 || col > kMaxCols)
    throw ESheetError("Column " + std::to_string(col) + " is outside the sheet (1 to " + std::to_string(kMaxCols) + ")");
  return col - 1;
}

TExcelBook::TExcelBook() = default;

// Both coordinates are checked before the sheet is touched, so a bad column cannot leave anything
// behind in a good row. The reference lasts only until another cell is taken, since that may move
// this one.
TCell& TExcelBook::Take(int32_t row, int32_t col) {
  int32_t r = RowIndex(row), c = ColIndex(col);
  return Current().TakeCell(r, c);
}

// The reading counterpart of Take: an address outside the sheet gives null instead of an error and
// no cell is made, so GetCells answers it with the empty text.
const TCell* TExcelBook::Find(int32_t row, int32_t col) const {
  if (row < 1 || row > kMaxRows || col < 1 || col > kMaxCols) return nullptr;
  return Current().FindCell(row - 1, col - 1);
}

// A cell holds only an index into the style table, and other cells may hold the same one. The
// change is therefore made on a copy, which is interned to get the index for this cell; editing
// the table entry itself would restyle the others too.
template <class F>
void TExcelBook::ChangeFormat(TCell& cell, F change) {
  TCellFormat format = FBook.Styles().Format(cell.Format);
  change(format);
  cell.Format = FBook.Styles().InternFormat(format);
}

// Zero means "keep what the format has", so a caller can set one direction without disturbing the
// other.
void TExcelBook::ApplyAlignment(TCellFormat& format, int32_t hAlign, int32_t vAlign) const {
  if (hAlign != 0) format.HAlign = HorzFor(hAlign, true);
  if (vAlign != 0) format.VAlign = VertFor(vAlign);
}

// ---- file and workbook ------------------------------------------------------------------------

// The workbook is read into a scratch one and swapped in only when the whole file was read.
int32_t TExcelBook::Open(const std::string& fileName) {
  // Any failure of stat is taken as a workbook still to be created: the name is remembered for
  // Close to write to, and the call succeeds.
  struct stat st{};
  if (::stat(fileName.c_str(), &st) != 0) {
    FBook.FileName = fileName;
    FBook.CodePage = 936;
    return 0;
  }
  try {
    TWorkbook scratch;
    TReadNotes notes;
    scratch.Xlsx = ReadWorkbookFile(fileName, scratch, notes);
    scratch.FileName = fileName;
    scratch.CodePage = 936;
    notes.Log(fileName);
    // From here on nothing of the old workbook remains in use: the scratch object takes it over
    // and frees it on leaving the block. The selected sheet and the search position refer to the
    // old sheets, so both start again below. An exception earlier skips all this and leaves the
    // open workbook as it was.
    FBook.Swap(scratch);
    FFormatChosenByClose = false;
    FCurrent = 0;
    ResetSearch();
    return 0;
  } catch (const std::exception& e) {
    LogWarning("Open", e.what());
    return -1;
  }
}

// The format written follows the file name where that decides it; a name that meets neither test
// below leaves Xlsx as it stood. The workbook stays in memory afterwards, and failures of any
// standard exception type end as -1 with a log entry.
int32_t TExcelBook::Close() {
  try {
    if (FBook.FileName.empty()) throw ESheetError("The workbook has no file name");
    std::string ext = LowerExtension(FBook.FileName);
    if (IsExcel2007FileName(FBook.FileName)) {
      FBook.Xlsx = true;
      FFormatChosenByClose = true;
    } else if (ext == ".xls" && !FFormatChosenByClose) {
      FBook.Xlsx = false;  // a package read from a file is saved under an .xls name as one
    }
    if (FBook.Xlsx) WriteXlsx(FBook, FBook.FileName, ext == ".xlsm");
    else WriteXls(FBook, FBook.FileName);
    return 0;
  } catch (const std::exception& e) {
    LogWarning("Close", e.what());
    // The caller, one call away in the same thread, reads the system's reason from errno.
    const auto* system = dynamic_cast<const TSystemErrorCode*>(&e);
    // Set after logging, because the logging call could itself change errno. An error that carries
    // no system code sets 0, so the caller does not read a stale reason from some earlier call.
    errno = system ? system->SystemError() : 0;
    return -1;
  }
}

void TExcelBook::Clear() {
  FBook.Clear();
  FCurrent = 0;
  ResetSearch();
}

// Only xtlbsLF selects the second argument false, the same choice PutStr makes for text it stores;
// any other style gives true.
std::string TExcelBook::AdjTextBreak(std::string_view s, int32_t style) const {
  return AdjustLineBreaks(s, style != xtlbsLF);
}

// ---- sheets -----------------------------------------------------------------------------------

void TExcelBook::CheckSheetName(const std::string& name, int32_t except) const {
  // The parameter except is the index of a sheet whose own name does not count as a clash, or -1
  // for none. SetSheetName passes the sheet being renamed, so "total" can become "Total".
  if (std::string fault = SheetNameFault(name); !fault.empty()) throw ESheetError(fault);
  for (size_t i = 0; i < FBook.SheetCount(); ++i)
    if (static_cast<int32_t>(i) != except && SameTextIgnoreCase(FBook.Sheet(i).Name(), name))
      throw ESheetError("A sheet named \"" + FBook.Sheet(i).Name() + "\" already exists");
}

// Each sheet comes with a defined name for its first cell: the first sheet "Data" brings _TAG0,
// the next sheet _TAG1. The number is the sheet count before adding. All checks run before the
// workbook changes, so a refusal adds neither sheet nor name.
bool TExcelBook::AddSheet(const std::string& name) {
  CheckSheetName(name, -1);
  TDefinedName tag{"_TAG" + std::to_string(FBook.SheetCount()), QuotedSheetName(name) + "!$A$1"};
  for (const TDefinedName& n : FBook.Names)
    if (SameTextIgnoreCase(n.Name, tag.Name)) throw ESheetError("The name \"" + n.Name + "\" already exists");
  // Makes room before the sheet is added, so the push_back below needs no memory and cannot fail
  // with the sheet already in place but its name missing.
  FBook.Names.reserve(FBook.Names.size() + 1);
  TSheet& sheet = FBook.AddSheet(name);
  sheet.Zoom = 100;
  FBook.Names.push_back(std::move(tag));
  return true;
}

// Compares names exactly, unlike CheckSheetName, which ignores case: "data" does not select
// "Data", yet it could not be added beside it. Without a match the selection and the search
// position stay.
bool TExcelBook::SelectSheet(std::string_view name) {
  for (size_t i = 0; i < FBook.SheetCount(); ++i) {
    if (FBook.Sheet(i).Name() == name) {
      FCurrent = i;
      ResetSearch();
      return true;
    }
  }
  return false;
}

// Counts sheets from 0, unlike rows and columns. A number out of range is answered with false
// here, whereas GetSheetName and SetSheetName raise an error for it.
bool TExcelBook::SelectSheetNum(int32_t n) {
  if (n < 0 || n >= SheetCount()) return false;
  FCurrent = static_cast<size_t>(n);
  ResetSearch();
  return true;
}

bool TExcelBook::FindSheet(std::string_view name) const {
  for (size_t i = 0; i < FBook.SheetCount(); ++i)
    if (FBook.Sheet(i).Name() == name) return true;
  return false;
}

std::string TExcelBook::GetSheetName(int32_t n) const {
  if (n < 0 || n >= SheetCount()) throw ESheetError("List index out of bounds (" + std::to_string(n) + ")");
  return FBook.Sheet(static_cast<size_t>(n)).Name();
}

// Defined names that point into the sheet by its quoted name follow the new name, so they do
// not point to a sheet that no longer exists.
void TExcelBook::SetSheetName(int32_t n, const std::string& name) {
  if (n < 0 || n >= SheetCount()) throw ESheetError("List index out of bounds (" + std::to_string(n) + ")");
  CheckSheetName(name, n);
  TSheet& sheet = FBook.Sheet(static_cast<size_t>(n));
  // The exclamation mark is part of the compared prefix, so renaming "Data" does not touch a
  // reference into "Data2". Both strings are built before SetName runs, since the old name is gone
  // after it. Only a reference at the very start of a definition is replaced.
  std::string oldRef = QuotedSheetName(sheet.Name()) + "!", newRef = QuotedSheetName(name) + "!";
  for (TDefinedName& d : FBook.Names)
    if (d.Definition.compare(0, oldRef.size(), oldRef) == 0) d.Definition.replace(0, oldRef.size(), newRef);
  sheet.SetName(name);
}

// ---- page -------------------------------------------------------------------------------------

void TExcelBook::InitPageSetup(int32_t pageOri, int32_t left, int32_t right, int32_t top, int32_t bottom,
                               int32_t zoom) {
  // Margins arrive in 72nds of an inch and are stored in inches, so 36 becomes 0.5. The division
  // is by 72.0 because integer division would cut 36 / 72 to 0. Every orientation other than
  // potPortrait counts as landscape.
  TPageSetup& p = Current().PageSetup;
  p.Landscape = pageOri != potPortrait;
  p.PaperSize = 9;
  p.Resolution = 600;
  p.LeftMargin = left / 72.0;
  p.RightMargin = right / 72.0;
  p.TopMargin = top / 72.0;
  p.BottomMargin = bottom / 72.0;
  p.Scale = zoom;
}

void TExcelBook::SetPageBreak(int32_t sRow, int32_t sCol) {
  RowIndex(sRow);
  int32_t c = ColIndex(sCol);
  Current().RowBreaks().push_back(TPageBreak{sRow - 2, c, c});
}

void TExcelBook::SetHeaderMargin(double inches) {
  CheckMargin(inches, "header");
  Current().PageSetup.HeaderMargin = inches;
}

void TExcelBook::SetFooterMargin(double inches) {
  CheckMargin(inches, "footer");
  Current().PageSetup.FooterMargin = inches;
}

// ---- rows and columns -------------------------------------------------------------------------

double TExcelBook::GetRowHeight(int32_t row) const {
  const TRowRecord* r = Current().FindRow(RowIndex(row));
  return (r ? r->Height : kDefaultRowHeightTwips) / 20.0;
}

void TExcelBook::SetRowHeight(int32_t row, double points) {
  if (!std::isfinite(points) || points < 0 || points > 409)
    throw ESheetError("A row height must lie between 0 and 409 points");
  TRowRecord& r = Current().TakeRow(RowIndex(row));
  // Rounds to the nearest twentieth, so 15.52 points become 310 and read back as 15.5. The upper
  // limit of 409 points is 8180 units.
  r.Height = static_cast<int32_t>(std::lround(points * 20));
  // Setting exactly the default height clears the mark again, so such a row counts as having no
  // height of its own.
  r.CustomHeight = r.Height != kDefaultRowHeightTwips;
}

// Widths are stored in 1/256 of a character. A width of 8.43 is kept as 2158 and reads back as
// 8.4296875, so callers should not expect the exact number they set.
double TExcelBook::GetColWidth(int32_t col) const {
  const TColRecord* c = Current().FindCol(ColIndex(col));
  return (c ? c->Width : kDefaultColWidth) / 256.0;
}

void TExcelBook::SetColWidth(int32_t col, double chars) {
  if (!std::isfinite(chars) || chars < 0 || chars > 255)
    throw ESheetError("A column width must lie between 0 and 255 characters");
  Current().TakeCol(ColIndex(col)).Width = static_cast<int32_t>(std::lround(chars * 256));
}

uint32_t TExcelBook::GetRowVAlign(int32_t row) const {
  const TRowRecord* r = Current().FindRow(RowIndex(row));
  // Format is meaningful only when HasFormat is set; otherwise the row shows the alignment of
  // format 0, the one SetRowVAlign also starts from.
  TVertAlign v = FBook.Styles().Format(r && r->HasFormat ? r->Format : 0).VAlign;
  int32_t value = v == TVertAlign::Top ? xlTop : v == TVertAlign::Bottom ? xlBottom
                  : v == TVertAlign::Justify ? xlJustify : xlCenter;
  return static_cast<uint32_t>(value);
}

void TExcelBook::SetRowVAlign(int32_t row, uint32_t value) {
  TRowRecord& r = Current().TakeRow(RowIndex(row));
  TCellFormat format = FBook.Styles().Format(r.HasFormat ? r.Format : 0);
  // The cast undoes the one in GetRowVAlign, so a value read from one row can be set on another
  // and still match the constants.
  switch (static_cast<int32_t>(value)) {
    case xlTop: format.VAlign = TVertAlign::Top; break;
    case xlJustify: format.VAlign = TVertAlign::Justify; break;
    case xlBottom: format.VAlign = TVertAlign::Bottom; break;
    default: format.VAlign = TVertAlign::Center; break;
  }
  r.Format = FBook.Styles().InternFormat(format);
  // Without this mark the getters would ignore the index just stored. Only the row record changes;
  // cells already in the row keep their own formats.
  r.HasFormat = true;
}

bool TExcelBook::GetRowWrapText(int32_t row) const {
  const TRowRecord* r = Current().FindRow(RowIndex(row));
  return FBook.Styles().Format(r && r->HasFormat ? r->Format : 0).Wrap;
}

// Starts from the row's own format if it has one, so an alignment set earlier by SetRowVAlign
// survives, and the other way round.
void TExcelBook::SetRowWrapText(int32_t row, bool wrap) {
  TRowRecord& r = Current().TakeRow(RowIndex(row));
  TCellFormat format = FBook.Styles().Format(r.HasFormat ? r.Format : 0);
  format.Wrap = wrap;
  r.Format = FBook.Styles().InternFormat(format);
  r.HasFormat = true;
}

// Zero keeps a direction, as in ApplyAlignment, but horizontal justification is not allowed for a
// column and ends as Center. Existing cells of the column are not restyled.
void TExcelBook::SetColAlign(int32_t col, int32_t hAlign, int32_t vAlign) {
  TColRecord& c = Current().TakeCol(ColIndex(col));
  TCellFormat format = FBook.Styles().Format(c.HasFormat ? c.Format : 0);
  if (hAlign != 0) format.HAlign = HorzFor(hAlign, false);
  if (vAlign != 0) format.VAlign = VertFor(vAlign);
  c.Format = FBook.Styles().InternFormat(format);
  c.HasFormat = true;
}

// ---- cells ------------------------------------------------------------------------------------

void TExcelBook::PutStr(int32_t row, int32_t col, std::string_view txt, bool wrap, int32_t hAlign, int32_t vAlign) {
  RowIndex(row);
  ColIndex(col);
  // The number format is guessed from the text. An empty result or "@" means the text is stored as
  // text; any other format means it is stored as a number and shown in that format.
  std::string format = NumberFormatOfText(txt);
  bool number = !format.empty() && format != "@";
  // Parsed before the cell is taken, so a conversion that raises an error does not leave an empty
  // cell behind.
  double value = number ? TextToDouble(txt) : 0;
  TCell& cell = Take(row, col);
  // An empty text leaves the content the cell already has; only wrapping, number format and
  // alignment are applied.
  if (!txt.empty()) {
    if (number) {
      Current().SetNumber(cell, value);
    } else if (txt.find('\r') != std::string_view::npos) {
      // Only a text with a carriage return needs its breaks adjusted; one with plain line feeds is
      // stored as given.
      Current().SetText(cell, AdjustLineBreaks(txt, false));
    } else {
      Current().SetText(cell, txt);
    }
  }
  uint32_t numFmt = FBook.Styles().InternNumFmt(format);
  ChangeFormat(cell, [&](TCellFormat& f) {
    f.Wrap = wrap;
    f.NumFmt = numFmt;
    ApplyAlignment(f, hAlign, vAlign);
  });
}

void TExcelBook::SetCellAlign(int32_t row, int32_t col, int32_t hAlign, int32_t vAlign) {
  ChangeFormat(Take(row, col), [&](TCellFormat& f) { ApplyAlignment(f, hAlign, vAlign); });
}

// Builds a new font and replaces the cell's font as a whole, so an italic or underlined cell loses
// those traits unless they are the defaults of TXlsFont.
void TExcelBook::SetCellFont(int32_t row, int32_t col, const std::string& fontName, double size, bool bold,
                             int32_t hAlign, int32_t vAlign) {
  TXlsFont font;
  font.Name = fontName;
  font.Height = FontHeightOf(size);
  font.Bold = bold;
  uint32_t index = FBook.Styles().InternFont(font);
  ChangeFormat(Take(row, col), [&](TCellFormat& f) {
    f.Font = index;
    ApplyAlignment(f, hAlign, vAlign);
  });
}

void TExcelBook::SetCellFontEx(int32_t row, int32_t col, const std::string& fontName, double size, int32_t style,
                               int32_t fontColor, int32_t bgColor) {
  // The style is a set of bits: 1 bold, 2 italic, 4 struck out, 8 single underline, 16 double
  // underline. A style of 9 is bold with a single underline; with both underline bits, as in 24,
  // the single one wins. A fontColor of 0 or less keeps the default colour of a new font.
  TXlsFont font;
  font.Name = fontName;
  font.Height = FontHeightOf(size);
  font.Bold = (style & 1) != 0;
  font.Italic = (style & 2) != 0;
  font.StrikeOut = (style & 4) != 0;
  font.Underline = (style & 8) ? TUnderline::Single : (style & 16) ? TUnderline::Double : TUnderline::None;
  if (fontColor > 0) font.Color = NearestPaletteIndex(static_cast<uint32_t>(fontColor));
  uint32_t index = FBook.Styles().InternFont(font);
  ChangeFormat(Take(row, col), [&](TCellFormat& f) {
    f.Font = index;
    if (bgColor > 0) {
      // Unlike fontColor, which is matched to the nearest palette entry, bgColor is itself taken
      // as an index and only its low byte is kept. A value of 0 or less leaves the fill as it is.
      f.FillColor = static_cast<uint8_t>(bgColor & 255);
      if (f.FillColor != kColorAuto) f.SolidFill = true;
    }
  });
}

// A kind outside the listed ones changes nothing, so a caller can set one side and pass
// cbtNoChange for the rest.
void TExcelBook::ApplyBorderSide(TCellFormat& format, TBorderSide side, int32_t kind) const {
  switch (kind) {
    case cbtSingle: format.Border[side] = TBorderLine::Thin; break;
    case cbtDouble: format.Border[side] = TBorderLine::Double; break;
    case cbtMedium: format.Border[side] = TBorderLine::Medium; break;
    case cbtThick: format.Border[side] = TBorderLine::Thick; break;
    case cbtNone: format.Border[side] = TBorderLine::None; break;
    default: break;  // cbtNoChange
  }
}

// An edge between two rows can be drawn by the upper cell's bottom or by the lower cell's top.
// Removing it from one cell alone could leave the line visible, so with side set, cbtNone for top
// or bottom also clears the facing edge of the neighbour. Left and right neighbours are not
// touched.
void TExcelBook::SetCellBorder(int32_t row, int32_t col, int32_t top, int32_t left, int32_t bottom, int32_t right,
                               bool side) {
  TCell* cell = &Take(row, col);
  ChangeFormat(*cell, [&](TCellFormat& f) {
    ApplyBorderSide(f, bsLeft, left);
    ApplyBorderSide(f, bsRight, right);
    ApplyBorderSide(f, bsTop, top);
  });
  // For row 5 this clears the bottom edge of row 4 in the same column. Row 1 has no row above, and
  // Take would raise an error for row 0.
  if (top == cbtNone && side && row > 1) {
    ChangeFormat(Take(row - 1, col), [](TCellFormat& f) {
      f.Border[bsBottom] = TBorderLine::None;
      f.BorderColor[bsBottom] = kColorAuto;
    });
    cell = &Take(row, col);  // taking another cell of the same row may move this one
  }
  ChangeFormat(*cell, [&](TCellFormat& f) { ApplyBorderSide(f, bsBottom, bottom); });
  if (bottom == cbtNone && side && row < kMaxRows) {
    ChangeFormat(Take(row + 1, col), [](TCellFormat& f) {
      f.Border[bsTop] = TBorderLine::None;
      f.BorderColor[bsTop] = kColorAuto;
    });
    cell = &Take(row, col);
  }
  // Runs over all sides, including those passed as cbtNoChange, so a line that stays loses a
  // colour set earlier.
  ChangeFormat(*cell, [](TCellFormat& f) {
    for (uint8_t& c : f.BorderColor) c = kColorAuto;
  });
}

void TExcelBook::SetRangeBorder(int32_t row1, int32_t col1, int32_t row2, int32_t col2, int32_t top, int32_t left,
                                int32_t bottom, int32_t right, int32_t inHorz, int32_t inVert, bool side) {
  // Outer kinds go to the rim and inner kinds everywhere else. For rows 2 to 4, row 2 gets top
  // above and inHorz below, row 3 gets inHorz on both edges, and row 4 gets bottom below. A single
  // cell gets the four outer kinds, and a range with its ends reversed does nothing. An address
  // error part way leaves the cells before it changed.
  for (int32_t i = row1; i <= row2; ++i)
    for (int32_t j = col1; j <= col2; ++j)
      SetCellBorder(i, j, i == row1 ? top : inHorz, j == col1 ? left : inVert, i == row2 ? bottom : inHorz,
                    j == col2 ? right : inVert, side);
}

void TExcelBook::SetMergeCell(int32_t row1, int32_t col1, int32_t row2, int32_t col2) {
  TCellArea area{RowIndex(row1), ColIndex(col1), RowIndex(row2), ColIndex(col2)};
  Current().Merges().push_back(area);
}

// The text a reader sees, used by GetCells, by the search and for the rich text of cells that hold
// no text. A missing cell and a blank one both give the empty text.
std::string TExcelBook::CellText(const TCell* cell) const {
  if (!cell) return "";
  switch (cell->Kind) {
    case TCellKind::Text: return Current().TextOf(*cell);
    case TCellKind::Number: return NumberToText(cell->Number);
    case TCellKind::Boolean: return cell->Boolean ? "TRUE" : "FALSE";
    case TCellKind::Error: return CellErrorText(cell->Error);
    case TCellKind::Formula: return ResultText(Current().FormulaResultOf(*cell));
    case TCellKind::Blank: return "";
  }
  return "";
}

std::string TExcelBook::GetCells(int32_t row, int32_t col) const { return CellText(Find(row, col)); }

// Stores the text as it is, with no guess at a number and no change of format: "12" stays text
// here, whereas PutStr may store a number.
void TExcelBook::SetCells(int32_t row, int32_t col, std::string_view text) {
  TCell& cell = Take(row, col);
  Current().SetText(cell, text);
}

// Keeps the type that CellText flattens: a number stays a number and an error stays an error. A
// missing cell, a blank one and a formula without a saved result all give an empty Variant.
Variant TExcelBook::GetVariantCell(int32_t row, int32_t col) const {
  const TCell* cell = Find(row, col);
  if (!cell) return Variant();
  switch (cell->Kind) {
    case TCellKind::Text: return Variant(Current().TextOf(*cell));
    case TCellKind::Number: return Variant(cell->Number);
    case TCellKind::Boolean: return Variant(cell->Boolean);
    case TCellKind::Error: return Variant::FromError(cell->Error);
    case TCellKind::Formula: {
      const TFormulaResult& r = Current().FormulaResultOf(*cell);
      switch (r.Kind) {
        case TCellKind::Number: return Variant(r.Number);
        case TCellKind::Text: return Variant(r.Text);
        case TCellKind::Boolean: return Variant(r.Boolean);
        case TCellKind::Error: return Variant::FromError(r.Error);
        default: return Variant();
      }
    }
    case TCellKind::Blank: return Variant();
  }
  return Variant();
}

// Each branch converts the value before it takes the cell, so a value that cannot be converted or
// stored leaves the sheet unchanged. Empty and null both blank the cell's content.
void TExcelBook::SetVariantCell(int32_t row, int32_t col, const Variant& value) {
  RowIndex(row);
  ColIndex(col);
  TVarType t = value.VarType();
  if (t == varEmpty || t == varNull) {
    Current().SetBlank(Take(row, col));
  } else if (t == varBoolean) {
    bool b = value.AsBoolean();
    Current().SetBoolean(Take(row, col), b);
  } else if (value.IsText()) {
    std::string text = value.AsString();
    Current().SetText(Take(row, col), text);
  } else if (value.IsNumeric()) {
    double d = value.AsDouble();
    // Checked before SetNumber, so infinities and NaN never reach a cell through this method.
    if (!std::isfinite(d)) throw ESheetError("A cell cannot hold an infinite or undefined number");
    Current().SetNumber(Take(row, col), d);
  } else {
    throw ESheetError("A value of the kind " + VarTypeName(t) + " cannot be stored in a cell");
  }
}

// Being noexcept, it must catch everything itself, since an exception that escaped would end the
// program. A bad address, a missing cell and a cell without a formula all give the empty text.
std::string TExcelBook::GetFormula(int32_t row, int32_t col) const noexcept {
  try {
    const TCell* cell = Find(row, col);
    if (!cell || cell->Kind != TCellKind::Formula) return "";
    return Current().FormulaOf(*cell);
  } catch (...) {
    return "";
  }
}

// The formula is checked before the cell is taken, so a refused one leaves the old content. It is
// stored without its leading equals sign.
void TExcelBook::SetFormula(int32_t row, int32_t col, std::string_view formula) {
  std::string text = StripEquals(formula);
  if (std::string fault = FormulaSyntaxFault(text); !fault.empty()) throw ESheetError(fault);
  TCell& cell = Take(row, col);
  Current().SetFormula(cell, text);
}

// A cell's text with its runs; the characters before the first run, and every character of a
// cell that is no text, are in the font of the cell's format.
std::string TExcelBook::GetRichText(int32_t row, int32_t col) const {
  const int32_t r = RowIndex(row), c = ColIndex(col);
  const TCell* cell = Current().FindCell(r, c);
  // Unlike GetCells, a missing cell is an error here; the message names it in reference form, for
  // which the zero-based indexes are needed.
  if (!cell) {
    std::string name;
    AppendCellRef(name, r, c);
    throw ESheetError("There is no cell " + name + " to read as rich text");
  }
  const TStyleTable& styles = FBook.Styles();
  std::vector<TRtfRun> runs{TRtfRun{0, styles.Font(styles.Format(cell->Format).Font)}};
  if (cell->Kind != TCellKind::Text) return WriteCellRtf(CellText(cell), runs);
  for (const TRichRun& run : Current().RunsOf(*cell)) {
    // A run that starts at 0 replaces the base run, which would otherwise cover no characters. If
    // the first run starts at 3, the base run stays and covers characters 0 to 2.
    if (run.Start == 0) runs.clear();
    runs.push_back(TRtfRun{run.Start, styles.Font(run.Font)});
  }
  return WriteCellRtf(Current().TextOf(*cell), runs);
}

// The document is read before the cell is taken, so malformed RTF leaves the cell alone.
void TExcelBook::SetRichText(int32_t row, int32_t col, std::string_view rtf) {
  RowIndex(row);
  ColIndex(col);
  const TCell* existing = Find(row, col);
  // Text without a font of its own in the RTF falls back on the cell's present font, or on that of
  // format 0 when there is no cell. The name base may refer into the font table, so use it only
  // before the loop below, which interns fonts and can make that table grow.
  const TXlsFont& base = FBook.Styles().Font(FBook.Styles().Format(existing ? existing->Format : 0).Font);
  std::string text;
  std::vector<TRtfRun> parsed;
  ReadCellRtf(rtf, base, text, parsed);
  std::vector<TRichRun> runs;
  runs.reserve(parsed.size());
  for (const TRtfRun& run : parsed)
    runs.push_back(TRichRun{static_cast<uint32_t>(run.Start), FBook.Styles().InternFont(run.Font)});
  Current().SetRichText(Take(row, col), text, std::move(runs));
}

// Goes through Take rather than Find, so an address outside the sheet raises an error; this is
// also why the method is not const.
std::string TExcelBook::GetNumberFormat(int32_t row, int32_t col) {
  return FBook.Styles().NumFmt(FBook.Styles().Format(Take(row, col).Format).NumFmt);
}

void TExcelBook::SetNumberFormat(int32_t row, int32_t col, std::string_view format) {
  TCell& cell = Take(row, col);
  uint32_t numFmt = FBook.Styles().InternNumFmt(format);
  ChangeFormat(cell, [&](TCellFormat& f) { f.NumFmt = numFmt; });
}

// When several links cover the cell, the first in the list wins, which is also the one
// SetHyperlink changes.
std::string TExcelBook::GetHyperlink(int32_t row, int32_t col) const {
  if (row < 1 || col < 1) return "";
  for (const THyperlink& link : Current().Hyperlinks)
    if (link.Area.Contains(row - 1, col - 1)) return link.Address;
  return "";
}

void TExcelBook::SetHyperlink(int32_t row, int32_t col, const std::string& address) {
  int32_t r = RowIndex(row), c = ColIndex(col);
  THyperlink* link = nullptr;
  for (THyperlink& l : Current().Hyperlinks)
    if (l.Area.Contains(r, c)) {
      link = &l;
      break;
    }
  if (!link) link = &Current().Hyperlinks.emplace_back();
  // A link that is reused is narrowed to this one cell, so the other cells of a wider link no
  // longer have it.
  link->Area = TCellArea{r, c, r, c};
  link->Address = address;
  link->Kind = HyperlinkKindOfAddress(address);
  link->ScreenTip = link->Kind == THyperlinkKind::Workbook ? "#" + address : "";
}

// Writes the area as row,column pairs in the numbers GetMergeCellEx returns, for example
// "0,0:1,2", and gives the empty text for a cell in no merge.
std::string TExcelBook::GetMergeCell(int32_t row, int32_t col) const {
  int32_t r1, c1, r2, c2;
  if (GetMergeCellEx(row, col, r1, c1, r2, c2) < 0) return "";
  return std::to_string(r1) + "," + std::to_string(c1) + ":" + std::to_string(r2) + "," + std::to_string(c2);
}

// The address passed in counts from 1, while the four results are the stored indexes, which count
// from 0. The return value is the merge's position in the list, or -1, in which case the four
// results are left unset.
int32_t TExcelBook::GetMergeCellEx(int32_t row, int32_t col, int32_t& sRow1, int32_t& sCol1, int32_t& sRow2,
                                   int32_t& sCol2) const {
  const auto& merges = Current().Merges();
  for (size_t i = 0; i < merges.size(); ++i) {
    if (merges[i].Contains(row - 1, col - 1)) {
      sRow1 = merges[i].Row1;
      sCol1 = merges[i].Col1;
      sRow2 = merges[i].Row2;
      sCol2 = merges[i].Col2;
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

// An empty sheet reports the empty range 1..0, so loops from first to last do nothing.
int32_t TExcelBook::FirstRow() const {
  int32_t r1, c1, r2, c2;
  return Current().UsedRange(r1, c1, r2, c2) ? r1 + 1 : 1;
}
int32_t TExcelBook::LastRow() const {
  int32_t r1, c1, r2, c2;
  return Current().UsedRange(r1, c1, r2, c2) ? r2 + 1 : 0;
}
int32_t TExcelBook::FirstCol() const {
  int32_t r1, c1, r2, c2;
  return Current().UsedRange(r1, c1, r2, c2) ? c1 + 1 : 1;
}
int32_t TExcelBook::LastCol() const {
  int32_t r1, c1, r2, c2;
  return Current().UsedRange(r1, c1, r2, c2) ? c2 + 1 : 0;
}

// ---- search -----------------------------------------------------------------------------------

void TExcelBook::ResetSearch() noexcept {
  // The position belongs to the sheet searched, so it must not outlive a change of sheet. The
  // search text is kept; mode 0 compares whole texts without regard to case.
  FSearchMode = 0;
  FSearchRow = 0;
  FSearchCol = 0;
}

bool TExcelBook::FindText(std::string_view txt, int32_t mode) {
  FSearchMode = mode;
  // The pattern is folded once here for the wildcard and substring modes; Matches folds it itself
  // for the others. Changing one place without the other would break searches that ignore case.
  bool fold = !(mode & fmCaseSensitive) && (mode & (fmLike | fmInclude));
  FSearchText = fold ? UpperText(txt) : std::string(txt);
  int32_t r1, c1, r2, c2;
  if (!Current().UsedRange(r1, c1, r2, c2)) {
    r1 = c1 = 0;
    r2 = c2 = -1;
  }
  // A backward search starts at the last corner of the used range and a forward one at the first.
  // Scan includes the starting position, so a match in that corner is found.
  if (mode & fmBackward) {
    FSearchRow = r2;
    FSearchCol = c2;
  } else {
    FSearchRow = r1;
    FSearchCol = c1;
  }
  return Scan();
}

bool TExcelBook::FindNext() { return Scan(); }

// The modes are tried in a fixed order, so fmLike wins over fmInclude, and that over fmAtStart and
// fmAtEnd; with none of them the whole text must be equal. Searching "tot" with fmAtStart finds
// "Total" unless fmCaseSensitive is set.
bool TExcelBook::Matches(const std::string& t) const {
  const std::string& s = FSearchText;
  bool exact = (FSearchMode & fmCaseSensitive) != 0;
  if (FSearchMode & fmLike) return MatchWildcard(exact ? t : UpperText(t), s);
  if (FSearchMode & fmInclude) return (exact ? t : UpperText(t)).find(s) != std::string::npos;
  std::string tt = exact ? t : UpperText(t), ss = exact ? s : UpperText(s);
  if (FSearchMode & fmAtStart) return tt.size() >= ss.size() && tt.compare(0, ss.size(), ss) == 0;
  // The size test must come first: for a text shorter than the pattern the subtraction would wrap
  // round to a huge position and compare would throw.
  if (FSearchMode & fmAtEnd) return tt.size() >= ss.size() && tt.compare(tt.size() - ss.size(), ss.size(), ss) == 0;
  return tt == ss;
}

// Walks the used range from the search position in the order the mode asks for. Positions
// without a cell hold the empty text; they are visited one by one only when the empty text
// matches (then the first of them ends the walk), otherwise the walk jumps from cell to cell,
// so a sparse sheet is searched in the time its cells take.
bool TExcelBook::Scan() {
  const TSheet& sheet = Current();
  int32_t r1, c1, r2, c2;
  if (!sheet.UsedRange(r1, c1, r2, c2)) return false;
  bool backward = (FSearchMode & fmBackward) != 0;
  bool byCol = (FSearchMode & fmByCol) != 0;
  // Major and minor coordinates of the walk, and their bounds.
  int32_t& major = byCol ? FSearchCol : FSearchRow;
  // Both names are references to the search members, so moving them in the walk moves the stored
  // position itself. By rows the major coordinate is the row, by columns it is the column.
  int32_t& minor = byCol ? FSearchRow : FSearchCol;
  int32_t majorLo = byCol ? c1 : r1, majorHi = byCol ? c2 : r2;
  int32_t minorLo = byCol ? r1 : c1, minorHi = byCol ? r2 : c2;
  int32_t step = backward ? -1 : 1;
  auto inRange = [&] { return major >= majorLo && major <= majorHi; };
  // Steps along the minor coordinate and wraps to the next major one. Walking forward by rows over
  // columns 1 to 3, the position (5, 3) is followed by (6, 1); backward, (6, 1) is followed by (5,
  // 3).
  auto advance = [&] {
    minor += step;
    if (minor < minorLo || minor > minorHi) {
      major += step;
      minor = backward ? minorHi : minorLo;
    }
  };
  auto cellAt = [&](int32_t maj, int32_t min) { return byCol ? sheet.FindCell(min, maj) : sheet.FindCell(maj, min); };

  // True for an empty search text in substring mode, for instance. A position without a cell then
  // counts as a match, so the walk cannot jump over the gaps.
  if (Matches("")) {
    for (; inRange(); advance()) {
      if (minor < minorLo || minor > minorHi) continue;
      const TCell* cell = cellAt(major, minor);
      if (!cell || Matches(CellText(cell))) return true;
    }
    return false;
  }
  // Only cells can match: visit them in walk order, starting at the position.
  if (!inRange()) return false;
  if (!byCol) {
    const auto& rows = sheet.Rows();
    if (!backward) {
      // Only the row the search stands in is entered part way, at the first cell at or after the
      // search column. Later rows are read from their first cell. The binary search relies on each
      // row's cells being sorted by column.
      for (auto it = rows.lower_bound(FSearchRow); it != rows.end(); ++it) {
        const auto& cells = it->second.Cells;
        auto c = it->first == FSearchRow
                     ? std::lower_bound(cells.begin(), cells.end(), FSearchCol,
                                        [](const TCell& x, int32_t v) { return x.Col < v; })
                     : cells.begin();
        for (; c != cells.end(); ++c)
          if (Matches(CellText(&*c))) {
            FSearchRow = it->first;
            FSearchCol = c->Col;
            return true;
          }
      }
      // One row past the used range: for rows 0 to 9 the position becomes 10, which the range test
      // refuses next time.
      FSearchRow = r2 + 1;
      FSearchCol = c1;
    } else {
      // A reverse iterator made from upper_bound points at the last row not after the position.
      // With rows 2, 5 and 9 and the position at 5, upper_bound finds 9 and the walk begins at 5.
      // The same trick is used for the cells within that row.
      for (auto it = std::make_reverse_iterator(rows.upper_bound(FSearchRow)); it != rows.rend(); ++it) {
        const auto& cells = it->second.Cells;
        auto c = it->first == FSearchRow
                     ? std::make_reverse_iterator(std::upper_bound(
                           cells.begin(), cells.end(), FSearchCol, [](int32_t v, const TCell& x) { return v < x.Col; }))
                     : cells.rbegin();
        for (; c != cells.rend(); ++c)
          if (Matches(CellText(&*c))) {
            FSearchRow = it->first;
            FSearchCol = c->Col;
            return true;
          }
      }
      FSearchRow = r1 - 1;
      FSearchCol = c2;
    }
    return false;
  }
  const auto& order = sheet.CellsByColumn();  // (col, row)
  // The column stands first in the pair because the list is ordered by column and then row, and
  // the binary searches below must compare in that same order.
  std::pair<int32_t, int32_t> from{FSearchCol, FSearchRow};
  if (!backward) {
    for (auto it = std::lower_bound(order.begin(), order.end(), from); it != order.end(); ++it)
      if (Matches(CellText(sheet.FindCell(it->second, it->first)))) {
        FSearchCol = it->first;
        FSearchRow = it->second;
        return true;
      }
    FSearchCol = c2 + 1;
    FSearchRow = r1;
  } else {
    // As in the walk by rows, this begins at the last entry not after the position and goes down
    // from there.
    for (auto it = std::make_reverse_iterator(std::upper_bound(order.begin(), order.end(), from)); it != order.rend();
         ++it)
      if (Matches(CellText(sheet.FindCell(it->second, it->first)))) {
        FSearchCol = it->first;
        FSearchRow = it->second;
        return true;
      }
    FSearchCol = c1 - 1;
    FSearchRow = r2;
  }
  return false;
}

// ---- names and pictures -----------------------------------------------------------------------

void TExcelBook::AddInName(int32_t, int32_t, const std::string& name, const std::string& definition) {
  // The two numbers in front are ignored. The name, its uniqueness regardless of case and the
  // formula are all checked before the list is changed, and the definition is stored without its
  // leading equals sign.
  if (std::string fault = DefinedNameFault(name); !fault.empty()) throw ESheetError(fault);
  for (const TDefinedName& n : FBook.Names)
    if (SameTextIgnoreCase(n.Name, name)) throw ESheetError("The name \"" + n.Name + "\" already exists");
  std::string text = StripEquals(definition);
  if (std::string fault = FormulaSyntaxFault(text); !fault.empty()) throw ESheetError(fault);
  FBook.Names.push_back(TDefinedName{name, std::move(text)});
}

int32_t TExcelBook::AddPicBuf(int32_t picType, const Variant& buf) {
  if (buf.VarType() != (varArray | varByte) || buf.ArrayLowBound() != 0)
    throw ESheetError("A picture must be given as a byte array with lower bound 0");
  const std::vector<uint8_t>& bytes = buf.ArrayBytes();
  if (bytes.empty()) throw ESheetError("The picture is empty");
  TStoredPicture picture;
  // Types 3, 4 and 5 select Emf, Png and Jpeg; any other number means a device-independent bitmap,
  // which is the one kind checked here.
  picture.Type = picType == 3 ? TPictureType::Emf : picType == 4 ? TPictureType::Png
               : picType == 5 ? TPictureType::Jpeg : TPictureType::Dib;
  picture.Bytes.assign(bytes.begin(), bytes.end());
  if (picture.Type == TPictureType::Dib) (void)DibToBmpFile(picture.Bytes);  // refuses what is no bitmap
  FBook.Pictures.push_back(std::move(picture));
  // The id is the position in the list plus one, so the first picture has id 1. Sheets refer to
  // pictures by this number, so removing or reordering entries would make placed pictures show
  // another image.
  return static_cast<int32_t>(FBook.Pictures.size());
}

// Only places a picture already stored, so one id can be placed several times, on several sheets,
// without another copy of its bytes.
void TExcelBook::InsertPicId(int32_t startRow, int32_t startCol, int32_t endRow, int32_t endCol, int32_t picId) {
  if (picId < 1 || static_cast<size_t>(picId) > FBook.Pictures.size())
    throw ESheetError("There is no picture with the id " + std::to_string(picId));
  TSheetPicture p = DecodePictureAnchor(startRow, startCol, endRow, endCol);
  p.PicId = static_cast<uint32_t>(picId);
  p.FillColor = 0xFFFFFF;
  Current().Pictures.push_back(p);
}

int32_t TExcelBook::InsertPicBuf(int32_t startRow, int32_t startCol, int32_t endRow, int32_t endCol, int32_t picType,
                                 const Variant& buf) {
  DecodePictureAnchor(startRow, startCol, endRow, endCol);  // refuse a bad place before storing
  int32_t id = AddPicBuf(picType, buf);
  // Decodes the same anchor a second time; as the first call accepted it, the picture just stored
  // does not stay behind without a place.
  InsertPicId(startRow, startCol, endRow, endCol, id);
  return id;
}

void TExcelBook::InsertPicture(int32_t startRow, int32_t startCol, int32_t endRow, int32_t endCol,
                               const std::string& fileName) {
  // The result is dropped: the call serves to refuse a bad place before the file is read and
  // stored.
  DecodePictureAnchor(startRow, startCol, endRow, endCol);
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw ESheetError("Cannot open the picture file \"" + fileName + "\"");
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // A failed tellg returns -1 and is refused here too. The test must precede the allocation below,
  // which takes the size as given; the limit is 268435456 bytes.
  if (size <= 0 || size > kMaxPictureFile) throw ESheetError("The picture file \"" + fileName + "\" is empty or too large");
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), size)) throw ESheetError("Cannot read the picture file \"" + fileName + "\"");
  TStoredPicture picture;
  // The type comes from the bytes and not from the file's extension, so a PNG named .bmp is judged
  // by its content.
  picture.Type = DetectPictureType(bytes);
  picture.Bytes = PictureBytesForStore(picture.Type, std::move(bytes));
  if (picture.Type == TPictureType::Dib) (void)DibToBmpFile(picture.Bytes);
  FBook.Pictures.push_back(std::move(picture));
  InsertPicId(startRow, startCol, endRow, endCol, static_cast<int32_t>(FBook.Pictures.size()));
}

}  // namespace sheetserver
