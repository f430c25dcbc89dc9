// TExcelFile: the COM object ExcelFile. One object owns one workbook (TExcelBook); the four
// interfaces share one vtable, so a query for any of them gives the same pointer. Every member
// runs inside one guard that turns a failure into E_UNEXPECTED and the thread's error info.
// Late binding (IDispatch) reaches the same members by their dispatch identifiers.
#pragma once

#include <atomic>

#include "sheetserver/ExcelBook.h"
#include "sheetserver/ExcelFileIntf.h"

namespace sheetserver {

// The COM face of one TExcelBook: it holds no spreadsheet logic, just the book and the last
// failure message. Members are noexcept because COM callers cannot receive C++ exceptions, so a
// new member must also run its work through Guard. Calls on one object must not overlap, as only
// the count of live objects is atomic.
class TExcelFile : public TDispatchObject,
                   public IExcelFile4,
                   public IExcelDocProps,
                   public IExcelCurrentSheet,
                   public IExcelMemoryLimit {
  // IExcelFile, IExcelFile2 and IExcelFile3 are listed although they are not direct bases; their
  // members arrive through IExcelFile4. The other three interfaces appear both here and as bases,
  // so keep the two lists in step.
  LUMTREX_CLASS(TExcelFile, TDispatchObject, IExcelFile, IExcelFile2, IExcelFile3, IExcelFile4, IExcelDocProps,
                IExcelCurrentSheet, IExcelMemoryLimit)
public:
  // Constructor and destructor keep the count behind LiveObjects.
  TExcelFile();
  ~TExcelFile() override;

  // The number of ExcelFile objects alive in this library.
  static int32_t LiveObjects() noexcept;

  // -- IDispatch
  HRESULT GetIDsOfNames(const IID& riid, const std::string* names, uint32_t count, LCID lcid,
                        DISPID* dispIds) noexcept override;
  // Overridden for GetMergeCellEx alone, whose bounds must go back into the caller's argument
  // block; other identifiers pass to the base unchanged.
  HRESULT Invoke(DISPID dispId, const IID& riid, LCID lcid, uint16_t flags, DISPPARAMS* params, Variant* result,
                 EXCEPINFO* excepInfo, uint32_t* argErr) noexcept override;

  // -- IExcelFile
  HRESULT Open(const std::string& FName, int32_t* ret) noexcept override;
  // Saves to the current file name, so Open or put_FileName has to come first. Open serves for new
  // files too: for a missing one it sets the name and returns 0, and Close then writes there.
  HRESULT Close(int32_t* ret) noexcept override;
  // Keeps the file name, so a Close afterwards writes the emptied workbook over the same file.
  HRESULT Clear() noexcept override;
  HRESULT SetColAlign(int32_t Col, int32_t HAlign, int32_t VAlign) noexcept override;
  HRESULT InitPageSetup(int32_t PageOri, int32_t PageLeft, int32_t PageRight, int32_t PageTop, int32_t PageBottom,
                        int32_t RZoom) noexcept override;
  HRESULT SetPageBreak(int32_t SRow, int32_t SCol) noexcept override;
  HRESULT SetMergeCell(int32_t SRow1, int32_t SCol1, int32_t SRow2, int32_t SCol2) noexcept override;
  // The interface spells out each argument; the defaults that TExcelBook gives for wrapping and
  // alignment are not available here.
  HRESULT PutStr(int32_t row, int32_t Col, const std::string& txt, VARIANT_BOOL Wrap, int32_t HAlign,
                 int32_t VAlign) noexcept override;
  HRESULT SetCellAlign(int32_t row, int32_t Col, int32_t HAlign, int32_t VAlign) noexcept override;
  HRESULT SetCellFont(int32_t row, int32_t Col, const std::string& FName, double Size, VARIANT_BOOL Blod,
                      int32_t HAlign, int32_t VAlign) noexcept override;
  HRESULT SetCellBorder(int32_t row, int32_t Col, int32_t bdtTop, int32_t bdtLeft, int32_t bdtBottom,
                        int32_t bdtRight, VARIANT_BOOL Side) noexcept override;
  HRESULT SetRangeBorder(int32_t row1, int32_t col1, int32_t row2, int32_t col2, int32_t bdtTop, int32_t bdtLeft,
                         int32_t bdtBottom, int32_t bdtRight, int32_t InHorz, int32_t InVert,
                         VARIANT_BOOL Side) noexcept override;
  HRESULT AddSheet(const std::string& Name, VARIANT_BOOL* ret) noexcept override;
  // Decides which sheet the cell, row, column and page members work on until another is selected,
  // so call it before them.
  HRESULT SelectSheet(const std::string& Name, VARIANT_BOOL* ret) noexcept override;
  HRESULT SelectSheetNum(int32_t n, VARIANT_BOOL* Value) noexcept override;
  HRESULT FindSheet(const std::string& Name, VARIANT_BOOL* ret) noexcept override;
  HRESULT AdjTextBreak(const std::string& s, int32_t Style, std::string* Value) noexcept override;
  HRESULT FindText(const std::string& txt, int32_t Mode, VARIANT_BOOL* Value) noexcept override;
  // Takes no text because it goes on with the search that FindText left in the book. Opening a
  // file resets that search.
  HRESULT FindNext(VARIANT_BOOL* Value) noexcept override;
  HRESULT get_FileName(std::string* Value) noexcept override;
  // Only stores the name; no file is read or written until Open or Close.
  HRESULT put_FileName(const std::string& Value) noexcept override;
  HRESULT get_RowHeights(int32_t row, double* Value) noexcept override;
  HRESULT put_RowHeights(int32_t row, double Value) noexcept override;
  HRESULT get_RowVAligns(int32_t row, uint32_t* Value) noexcept override;
  HRESULT put_RowVAligns(int32_t row, uint32_t Value) noexcept override;
  HRESULT get_RowWrapTexts(int32_t row, VARIANT_BOOL* Value) noexcept override;
  HRESULT put_RowWrapTexts(int32_t row, VARIANT_BOOL Value) noexcept override;
  HRESULT get_ColWidths(int32_t Col, double* Value) noexcept override;
  HRESULT put_ColWidths(int32_t Col, double Value) noexcept override;
  HRESULT get_SheetNames(int32_t n, std::string* Value) noexcept override;
  HRESULT put_SheetNames(int32_t n, const std::string& Value) noexcept override;
  HRESULT get_SheetCount(int32_t* Value) noexcept override;
  HRESULT get_Cells(int32_t row, int32_t Col, std::string* Value) noexcept override;
  HRESULT put_Cells(int32_t row, int32_t Col, const std::string& Value) noexcept override;
  HRESULT get_VariantCells(int32_t row, int32_t Col, Variant* Value) noexcept override;
  HRESULT put_VariantCells(int32_t row, int32_t Col, const Variant& Value) noexcept override;
  HRESULT get_Formula(int32_t row, int32_t Col, std::string* Value) noexcept override;
  HRESULT put_Formula(int32_t row, int32_t Col, const std::string& Value) noexcept override;
  HRESULT get_RichText(int32_t row, int32_t Col, std::string* Value) noexcept override;
  // Replaces the text and its font runs but keeps the cell's format. RTF that cannot be read gives
  // a failing result and an unchanged cell.
  HRESULT put_RichText(int32_t row, int32_t Col, const std::string& Value) noexcept override;
  HRESULT get_FoundRow(int32_t* Value) noexcept override;
  HRESULT put_FoundRow(int32_t Value) noexcept override;
  HRESULT get_FoundCol(int32_t* Value) noexcept override;
  HRESULT put_FoundCol(int32_t Value) noexcept override;
  HRESULT get_FirstRow(int32_t* Value) noexcept override;
  HRESULT get_LastRow(int32_t* Value) noexcept override;
  HRESULT get_FirstCol(int32_t* Value) noexcept override;
  HRESULT get_LastCol(int32_t* Value) noexcept override;
  HRESULT GetMergeCell(int32_t row, int32_t Col, std::string* Value) noexcept override;
  // Has five outputs, and all five pointers are required. Late-bound callers get the same data
  // through Invoke: the index as the result, the bounds in their arguments.
  HRESULT GetMergeCellEx(int32_t row, int32_t Col, int32_t* SRow1, int32_t* SCol1, int32_t* SRow2, int32_t* SCol2,
                         int32_t* Value) noexcept override;
  HRESULT get_NumberFormat(int32_t row, int32_t Col, std::string* Value) noexcept override;
  HRESULT put_NumberFormat(int32_t row, int32_t Col, const std::string& Value) noexcept override;
  HRESULT get_CellsEx(int32_t row, int32_t Col, std::string* Value) noexcept override;
  // Does the same as put_Cells, so a change in how text is stored belongs in TExcelBook::SetCells,
  // where it reaches both.
  HRESULT put_CellsEx(int32_t row, int32_t Col, const std::string& Value) noexcept override;

  // -- IExcelFile2
  HRESULT get_PageHeader(std::string* Value) noexcept override;
  HRESULT put_PageHeader(const std::string& Value) noexcept override;
  HRESULT get_PageFooter(std::string* Value) noexcept override;
  HRESULT put_PageFooter(const std::string& Value) noexcept override;
  HRESULT get_HeaderMargin(double* Value) noexcept override;
  HRESULT put_HeaderMargin(double Value) noexcept override;
  HRESULT get_FooterMargin(double* Value) noexcept override;
  HRESULT put_FooterMargin(double Value) noexcept override;

  // -- IExcelFile3
  HRESULT InsertPicture(int32_t StartRow, int32_t StartCol, int32_t EndRow, int32_t EndCol,
                        const std::string& PictureName) noexcept override;
  HRESULT InsertPicBuf(int32_t StartRow, int32_t StartCol, int32_t EndRow, int32_t EndCol, int32_t PicType,
                       const Variant& Buf, int32_t* Value) noexcept override;
  HRESULT AddPicBuf(int32_t PicType, const Variant& Buf, int32_t* Value) noexcept override;
  HRESULT InsertPicId(int32_t StartRow, int32_t StartCol, int32_t EndRow, int32_t EndCol,
                      int32_t PicId) noexcept override;

  // -- IExcelFile4
  HRESULT get_AsHyperlink(int32_t row, int32_t Col, std::string* Value) noexcept override;
  HRESULT put_AsHyperlink(int32_t row, int32_t Col, const std::string& Value) noexcept override;
  HRESULT SetCellFontEx(int32_t row, int32_t Col, const std::string& FontName, double FontSize, int32_t FontStyle,
                        int32_t FontColor, int32_t BgColor) noexcept override;
  HRESULT AddInName(int32_t row, int32_t Col, const std::string& InName, const std::string& Define) noexcept override;

  // -- IExcelDocProps
  HRESULT get_DocTitle(std::string* Value) noexcept override;
  HRESULT put_DocTitle(const std::string& Value) noexcept override;
  HRESULT get_DocCreator(std::string* Value) noexcept override;
  HRESULT put_DocCreator(const std::string& Value) noexcept override;

  // -- IExcelMemoryLimit
  HRESULT get_MemoryLimit(int64_t* Value) noexcept override;
  // The limit is in bytes and must be at least kMinMemoryLimit (1048576); a smaller value fails
  // and changes nothing.
  HRESULT put_MemoryLimit(int64_t Value) noexcept override;

  // -- IExcelCurrentSheet
  HRESULT get_CurrentSheet(int32_t* Value) noexcept override;

  // The message of the last failure of a member (for late-bound callers).
  const std::string& LastFailure() const noexcept { return FLastFailure; }

protected:
  std::span<const TDispMember> DispMembers() const override;
  // The same string that Guard puts into its error info, so both ways of reporting name one
  // source.
  std::string DispSource() const override { return kExcelFileProgID; }

private:
  // Declared here but defined in the source file, which works because the members that use it are
  // defined there too. A member written inline in this header could not instantiate it elsewhere.
  template <class F>
  HRESULT Guard(F body) noexcept;

  // Held by value: the workbook lives exactly as long as the object, and two objects never share
  // sheets, search position or memory limit.
  TExcelBook FBook;
  // Written by Guard on failure and left alone on success, so read it only after a member has
  // returned a failing code.
  std::string FLastFailure;
};

}  // namespace sheetserver
