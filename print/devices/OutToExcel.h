// The cell-by-cell spreadsheet writer of cell report tables. TOutToExcelBase names every cell
// operation the export needs and keeps a cache of range borders that are drawn after the frame
// of a page block; TOutToExcelXLSRW2 writes through the spreadsheet server's IExcelFile.
//
// Rows and columns are 1-based. HAlign and VAlign are the spreadsheet's codes: -4131 left,
// -4108 centre, -4152 right, -4160 top, -4107 bottom; 0 leaves the alignment as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "print/devices/ExcelServer.h"
#include "print/devices/PrintDevice.h"
#include "sheetserver/book/SheetTypes.h"

// Border kinds of print tables.
enum TBoundType : int32_t { btNone = 0, btDouble = 1, btSingle = 2, btNoChange = 3, btMedium = 4, btThick = 5 };

// The spreadsheet's alignment codes of a field alignment: ftLeft left, ftMid centre, any other
// right; ftTop top, ftCenter centre, any other bottom.
int32_t ExcelHAlign(TFieldAlign align) noexcept;
int32_t ExcelVAlign(TFieldAlign align) noexcept;

class TOutToExcelBase {
public:
  TOutToExcelBase() = default;
  virtual ~TOutToExcelBase() = default;
  TOutToExcelBase(const TOutToExcelBase&) = delete;
  TOutToExcelBase& operator=(const TOutToExcelBase&) = delete;

  virtual double GetRowHeights(int32_t row) = 0;  // points
  virtual void SetRowHeights(int32_t row, double height) = 0;
  virtual double GetColWidths(int32_t col) = 0;  // characters
  virtual void SetColWidths(int32_t col, double width) = 0;
  virtual int32_t GetRowVAligns(int32_t row) = 0;
  virtual void SetRowVAligns(int32_t row, int32_t code) = 0;
  virtual bool GetRowWrapTexts(int32_t row) = 0;
  virtual void SetRowWrapTexts(int32_t row, bool wrap) = 0;
  // Default alignment of a column: ftLeft left, ftMid centre, any other value right.
  virtual void SetColAlign(int32_t col, TFieldAlign align) = 0;
  // Orientation (0 portrait, 1 landscape), margins in points, scale in percent.
  virtual void InitPageSetup(int32_t PageOri, int32_t PageLeft, int32_t PageRight, int32_t PageTop,
                             int32_t PageBottom, int32_t RZoom) = 0;
  virtual void SetPageBreak(int32_t Row, int32_t Col) = 0;
  virtual void SetMergeCell(int32_t srow1, int32_t scol1, int32_t srow2, int32_t scol2) = 0;
  virtual void PutStr(int32_t row, int32_t col, std::string_view txt, bool Wrap, int32_t HAlign,
                      int32_t VAlign) = 0;
  virtual void SetCellAlign(int32_t row, int32_t col, int32_t HAlign, int32_t VAlign) = 0;
  // Size is a factor of 12 points (1 gives 12 points, 0.75 gives 9).
  virtual void SetCellFont(int32_t row, int32_t col, std::string_view FName, double Size, bool Blod,
                           int32_t align, int32_t VAlign) = 0;
  virtual void DoSetPageEndBorder(int32_t top, int32_t ExcelRow, int32_t ExcelCol, int32_t FEndCol) = 0;
  // The frame of a finished page block (rows ExcelRow .. top - 1, columns ExcelCol .. FEndCol),
  // then the cached range borders in the order they were recorded; empties the cache.
  virtual void SetPageEndBorder(int32_t top, int32_t ExcelRow, int32_t ExcelCol, int32_t FEndCol);
  virtual void SetCellBorder(int32_t row, int32_t col, TBoundType bdtTop, TBoundType bdtLeft,
                             TBoundType bdtBottom, TBoundType bdtRight) = 0;
  virtual void DoSetRangeBorder(int32_t row1, int32_t col1, int32_t row2, int32_t col2, TBoundType bdtTop,
                                TBoundType bdtLeft, TBoundType bdtBottom, TBoundType bdtRight,
                                TBoundType InHorz, TBoundType InVert) = 0;
  // DoSetRangeBorder at once, or only recorded while CacheSetBoard is on.
  virtual void SetRangeBorder(int32_t row1, int32_t col1, int32_t row2, int32_t col2, TBoundType bdtTop,
                              TBoundType bdtLeft, TBoundType bdtBottom, TBoundType bdtRight,
                              TBoundType InHorz, TBoundType InVert);
  virtual void AddSheet(std::string_view) {}
  virtual void SelectSheet(std::string_view) {}
  // Renames sheet `index` (0-based).
  virtual void SetSheetName(int32_t, std::string_view) {}
  virtual void PutRictText(int32_t, int32_t, std::string_view) {}

  bool CacheSetBoard() const noexcept { return FCacheSetBoard; }
  void SetCacheSetBoard(bool on) noexcept { FCacheSetBoard = on; }
  // True while cached borders are replayed (the server's border-cache flag).
  bool InApplayBorderCache() const noexcept { return FInApplayBorderCache; }
  const std::string& FileName() const noexcept { return FFileName; }
  void SetFileName(std::string name) { FFileName = std::move(name); }
  // The range borders recorded and not yet replayed.
  size_t CachedBorders() const noexcept { return FSaveRangeBorad.size(); }

protected:
  std::string FFileName;

private:
  struct TRangeBorder {
    int32_t Row1, Col1, Row2, Col2;
    TBoundType Top, Left, Bottom, Right, InHorz, InVert;
  };
  std::vector<TRangeBorder> FSaveRangeBorad;
  bool FCacheSetBoard = false;
  bool FInApplayBorderCache = false;
};

// The writer over the spreadsheet server. Every failing server call raises. The caller sets
// FileName, writes and calls Save; a writer released unsaved writes nothing.
class TOutToExcelXLSRW2 : public TOutToExcelBase {
public:
  // Creates the server's ExcelFile object, after the server's set-up when given; raises
  // kNoExcelClass when it cannot.
  explicit TOutToExcelXLSRW2(const std::function<void()>& serverSetup = {});
  // Writes through `xls` (an object the caller made).
  explicit TOutToExcelXLSRW2(ComPtr<IExcelFile> xls);
  ~TOutToExcelXLSRW2() override;

  double GetRowHeights(int32_t row) override;
  void SetRowHeights(int32_t row, double height) override;
  double GetColWidths(int32_t col) override;
  void SetColWidths(int32_t col, double width) override;
  int32_t GetRowVAligns(int32_t row) override;
  void SetRowVAligns(int32_t row, int32_t code) override;
  bool GetRowWrapTexts(int32_t row) override;
  void SetRowWrapTexts(int32_t row, bool wrap) override;
  void SetColAlign(int32_t col, TFieldAlign align) override;
  void InitPageSetup(int32_t PageOri, int32_t PageLeft, int32_t PageRight, int32_t PageTop, int32_t PageBottom,
                     int32_t RZoom) override;
  void SetPageBreak(int32_t Row, int32_t Col) override;
  void SetMergeCell(int32_t srow1, int32_t scol1, int32_t srow2, int32_t scol2) override;
  void PutStr(int32_t row, int32_t col, std::string_view txt, bool Wrap, int32_t HAlign, int32_t VAlign) override;
  void SetCellAlign(int32_t row, int32_t col, int32_t HAlign, int32_t VAlign) override;
  void SetCellFont(int32_t row, int32_t col, std::string_view FName, double Size, bool Blod, int32_t align,
                   int32_t VAlign) override;
  // Rows ExcelRow .. top - 1: single top and inner lines, double left, bottom and right;
  // without rows, a double top line on row ExcelRow only.
  void DoSetPageEndBorder(int32_t top, int32_t ExcelRow, int32_t ExcelCol, int32_t FEndCol) override;
  void SetCellBorder(int32_t row, int32_t col, TBoundType bdtTop, TBoundType bdtLeft, TBoundType bdtBottom,
                     TBoundType bdtRight) override;
  void DoSetRangeBorder(int32_t row1, int32_t col1, int32_t row2, int32_t col2, TBoundType bdtTop,
                        TBoundType bdtLeft, TBoundType bdtBottom, TBoundType bdtRight, TBoundType InHorz,
                        TBoundType InVert) override;
  void AddSheet(std::string_view Name) override;
  void SelectSheet(std::string_view Name) override;
  void SetSheetName(int32_t index, std::string_view Name) override;
  void PutRictText(int32_t row, int32_t col, std::string_view txt) override;

  // Writes the workbook to FileName (aside, then renamed); raises ExcelSaveFailed(FileName).
  void Save();
  IExcelFile& ExcelFile() const noexcept { return *FXLS; }

private:
  ComPtr<IExcelFile> FXLS;
  bool FSaved = false;
};
