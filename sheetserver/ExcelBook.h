// The members of the spreadsheet object as plain calls on its workbook: what each member does
// to the cells, formats, sheets, page setup, pictures and names, with 1-based rows and columns
// as the interface gives them. Failures raise ESheetError (or another Exception) with the
// message the caller sees; the COM layer turns them into result codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/objects/Variant.h"
#include "sheetserver/book/SheetTypes.h"
#include "sheetserver/book/Workbook.h"

namespace sheetserver {

class TExcelBook {
public:
  TExcelBook();

  // -- file and workbook
  // Reads the file into the workbook, in the format its content shows (binary or Excel 2007),
  // makes sheet 0 current, resets the search and sets the file name and the file's format:
  // 0. A missing file only sets the file name: 0. A file that cannot be read leaves the
  // workbook as it was and logs the reason: -1.
  int32_t Open(const std::string& fileName);
  // Writes the workbook to its file name: 0, or -1 when that fails (the reason is logged and
  // no partial file is left; when the file system refused the file, errno holds its error
  // number on return, as after a failed system call, else 0). A name ending in ".xlsx", ".xlsm" or ".zip" switches the
  // workbook to the Excel 2007 format for this and every later save; until then the binary
  // format (BIFF8) is written, whatever the name.
  int32_t Close();
  // Empties the workbook and gives it its initial state; file name and format stay.
  void Clear();
  const std::string& GetFileName() const noexcept { return FBook.FileName; }
  void SetFileName(const std::string& name) { FBook.FileName = name; }
  // The document properties written with the file.
  TDocumentInfo& DocumentInfo() noexcept { return FBook.Info; }
  std::string AdjTextBreak(std::string_view s, int32_t style) const;

  // -- sheets
  bool AddSheet(const std::string& name);
  bool SelectSheet(std::string_view name);
  bool SelectSheetNum(int32_t n);
  bool FindSheet(std::string_view name) const;
  std::string GetSheetName(int32_t n) const;
  void SetSheetName(int32_t n, const std::string& name);
  int32_t SheetCount() const noexcept { return static_cast<int32_t>(FBook.SheetCount()); }

  // -- page (current sheet)
  void InitPageSetup(int32_t pageOri, int32_t left, int32_t right, int32_t top, int32_t bottom, int32_t zoom = 100);
  void SetPageBreak(int32_t sRow, int32_t sCol);
  std::string GetPageHeader() const { return Current().PageSetup.Header; }
  void SetPageHeader(const std::string& text) { Current().PageSetup.Header = text; }
  std::string GetPageFooter() const { return Current().PageSetup.Footer; }
  void SetPageFooter(const std::string& text) { Current().PageSetup.Footer = text; }
  double GetHeaderMargin() const { return Current().PageSetup.HeaderMargin; }
  void SetHeaderMargin(double inches);
  double GetFooterMargin() const { return Current().PageSetup.FooterMargin; }
  void SetFooterMargin(double inches);

  // -- rows and columns
  double GetRowHeight(int32_t row) const;
  void SetRowHeight(int32_t row, double points);
  double GetColWidth(int32_t col) const;
  void SetColWidth(int32_t col, double chars);
  uint32_t GetRowVAlign(int32_t row) const;
  void SetRowVAlign(int32_t row, uint32_t value);
  bool GetRowWrapText(int32_t row) const;
  void SetRowWrapText(int32_t row, bool wrap);
  void SetColAlign(int32_t col, int32_t hAlign, int32_t vAlign);

  // -- cells
  void PutStr(int32_t row, int32_t col, std::string_view txt, bool wrap = false, int32_t hAlign = 0,
              int32_t vAlign = 0);
  void SetCellAlign(int32_t row, int32_t col, int32_t hAlign, int32_t vAlign);
  void SetCellFont(int32_t row, int32_t col, const std::string& fontName, double size, bool bold = false,
                   int32_t hAlign = 0, int32_t vAlign = 0);
  void SetCellFontEx(int32_t row, int32_t col, const std::string& fontName, double size, int32_t style,
                     int32_t fontColor, int32_t bgColor);
  void SetCellBorder(int32_t row, int32_t col, int32_t top, int32_t left, int32_t bottom, int32_t right, bool side);
  void SetRangeBorder(int32_t row1, int32_t col1, int32_t row2, int32_t col2, int32_t top, int32_t left,
                      int32_t bottom, int32_t right, int32_t inHorz, int32_t inVert, bool side);
  void SetMergeCell(int32_t row1, int32_t col1, int32_t row2, int32_t col2);
  std::string GetCells(int32_t row, int32_t col) const;
  void SetCells(int32_t row, int32_t col, std::string_view text);
  Variant GetVariantCell(int32_t row, int32_t col) const;
  void SetVariantCell(int32_t row, int32_t col, const Variant& value);
  // The formula of the cell, "" when it has none or cannot be read.
  std::string GetFormula(int32_t row, int32_t col) const noexcept;
  void SetFormula(int32_t row, int32_t col, std::string_view formula);
  // The cell's text with its runs of fonts as an RTF document; a missing cell fails.
  std::string GetRichText(int32_t row, int32_t col) const;
  // Makes the cell a rich text of the RTF document's text and runs, keeping its format; RTF
  // that cannot be read fails with "RTF格式错误" and leaves the cell as it was.
  void SetRichText(int32_t row, int32_t col, std::string_view rtf);
  std::string GetNumberFormat(int32_t row, int32_t col);
  void SetNumberFormat(int32_t row, int32_t col, std::string_view format);
  std::string GetHyperlink(int32_t row, int32_t col) const;
  void SetHyperlink(int32_t row, int32_t col, const std::string& address);
  std::string GetMergeCell(int32_t row, int32_t col) const;
  // Index of the first merged area holding the cell, -1 when none; the bounds (0-based) are
  // written only when one is found.
  int32_t GetMergeCellEx(int32_t row, int32_t col, int32_t& sRow1, int32_t& sCol1, int32_t& sRow2,
                         int32_t& sCol2) const;
  int32_t FirstRow() const;
  int32_t LastRow() const;
  int32_t FirstCol() const;
  int32_t LastCol() const;

  // -- search
  bool FindText(std::string_view txt, int32_t mode = 0);
  bool FindNext();
  int32_t GetFoundRow() const noexcept { return FSearchRow + 1; }
  void SetFoundRow(int32_t value) noexcept { FSearchRow = value - 1; }
  int32_t GetFoundCol() const noexcept { return FSearchCol + 1; }
  void SetFoundCol(int32_t value) noexcept { FSearchCol = value - 1; }

  // -- names and pictures
  void AddInName(int32_t row, int32_t col, const std::string& name, const std::string& definition);
  void InsertPicture(int32_t startRow, int32_t startCol, int32_t endRow, int32_t endCol, const std::string& fileName);
  int32_t InsertPicBuf(int32_t startRow, int32_t startCol, int32_t endRow, int32_t endCol, int32_t picType,
                       const Variant& buf);
  int32_t AddPicBuf(int32_t picType, const Variant& buf);
  void InsertPicId(int32_t startRow, int32_t startCol, int32_t endRow, int32_t endCol, int32_t picId);

  // The workbook and the current sheet's index, for the writers and tests.
  const TWorkbook& Workbook() const noexcept { return FBook; }
  size_t CurrentSheetIndex() const noexcept { return FCurrent; }

  // -- memory
  // Moves what the workbook holds beyond its store's limit out of memory (TWorkbook::
  // KeepWithinLimit); the object calls it after every member.
  void KeepWithinLimit() noexcept { FBook.KeepWithinLimit(FCurrent); }
  // The memory the workbook's cells and its writers may take (TWorkbook::MemoryLimit).
  size_t MemoryLimit() const noexcept { return FBook.MemoryLimit(); }
  void SetMemoryLimit(size_t bytes) { FBook.SetMemoryLimit(bytes); }

private:
  TSheet& Current() { return FBook.Sheet(FCurrent); }
  const TSheet& Current() const { return FBook.Sheet(FCurrent); }
  // The cell at 1-based (row, col) of the current sheet, created when missing.
  TCell& Take(int32_t row, int32_t col);
  const TCell* Find(int32_t row, int32_t col) const;
  // Gives the cell the format `change` makes of its present one.
  template <class F>
  void ChangeFormat(TCell& cell, F change);
  void ApplyAlignment(TCellFormat& format, int32_t hAlign, int32_t vAlign) const;
  void ApplyBorderSide(TCellFormat& format, TBorderSide side, int32_t kind) const;
  void ResetSearch() noexcept;
  bool Scan();
  bool Matches(const std::string& cellText) const;
  std::string CellText(const TCell* cell) const;
  void CheckSheetName(const std::string& name, int32_t except) const;

  TWorkbook FBook;
  bool FFormatChosenByClose = false;  // a Close switched to the Excel 2007 format for good
  size_t FCurrent = 0;
  int32_t FSearchMode = 0;
  int32_t FSearchRow = 0, FSearchCol = 0;  // 0-based
  std::string FSearchText;
};

// The least memory limit the object takes.
inline constexpr int64_t kMinMemoryLimit = int64_t(1) << 20;

// 0-based index from a 1-based row or column; raises ESheetError outside the sheet.
int32_t RowIndex(int32_t row);
int32_t ColIndex(int32_t col);

}  // namespace sheetserver
