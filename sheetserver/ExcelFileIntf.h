// The interfaces of the spreadsheet object ExcelFile of libTabulex.so, as callers hold them:
// IExcelFile (cells, formats, sheets, search), IExcelFile2 (page header and footer),
// IExcelFile3 (pictures), IExcelFile4 (hyperlinks, extended font, defined names). Each extends
// the one before, the members in their fixed order. Callers create the object by its CLSID
// through platform/com and reach the later interfaces by QueryInterface; they never link the
// library.
//
// Every member returns an HRESULT: S_OK, or E_UNEXPECTED with the thread's error info holding
// the failure's message (source "Tabulex.ExcelFile", GUID of IExcelFile4). Texts are UTF-8;
// VARIANT_BOOL is -1 for true; rows and columns are 1-based, sheet numbers 0-based.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/Dispatch.h"
#include "platform/objects/Variant.h"

using VARIANT_BOOL = int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// The class and its ProgID.
inline constexpr const char* kExcelFileClsid = "{54100C33-4919-4C67-AA72-277668772396}";
inline constexpr const char* kExcelFileProgID = "Tabulex.ExcelFile";

// The rows one sheet holds in the binary format (.xls) and in the Excel 2007 format.
inline constexpr int32_t kBinarySheetRows = 65536;
inline constexpr int32_t kExcel2007SheetRows = 1048576;

// Whether a workbook saved under `fileName` is written in the Excel 2007 format: the
// extensions ".xlsx", ".xlsm" and ".zip", case ignored; any other name gets the binary format.
inline bool IsExcel2007FileName(std::string_view fileName) {
  const size_t dot = fileName.find_last_of('.');
  if (dot == std::string_view::npos || fileName.find_first_of("/\\", dot) != std::string_view::npos) return false;
  std::string ext(fileName.substr(dot));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return ext == ".xlsx" || ext == ".xlsm" || ext == ".zip";
}

class IExcelFile : public IDispatch {
public:
  LUMTREX_INTERFACE(IExcelFile, IDispatch, "{28CEE312-0F76-4E14-A78D-EB250B258418}")
public:
  virtual HRESULT Open(const std::string& FName, int32_t* ret) noexcept = 0;
  virtual HRESULT Close(int32_t* ret) noexcept = 0;
  virtual HRESULT Clear() noexcept = 0;
  virtual HRESULT SetColAlign(int32_t Col, int32_t HAlign, int32_t VAlign) noexcept = 0;
  virtual HRESULT InitPageSetup(int32_t PageOri, int32_t PageLeft, int32_t PageRight, int32_t PageTop,
                                int32_t PageBottom, int32_t RZoom = 100) noexcept = 0;
  virtual HRESULT SetPageBreak(int32_t SRow, int32_t SCol) noexcept = 0;
  virtual HRESULT SetMergeCell(int32_t SRow1, int32_t SCol1, int32_t SRow2, int32_t SCol2) noexcept = 0;
  virtual HRESULT PutStr(int32_t row, int32_t Col, const std::string& txt, VARIANT_BOOL Wrap = VARIANT_FALSE,
                         int32_t HAlign = 0, int32_t VAlign = 0) noexcept = 0;
  virtual HRESULT SetCellAlign(int32_t row, int32_t Col, int32_t HAlign, int32_t VAlign) noexcept = 0;
  virtual HRESULT SetCellFont(int32_t row, int32_t Col, const std::string& FName, double Size,
                              VARIANT_BOOL Blod = VARIANT_FALSE, int32_t HAlign = 0, int32_t VAlign = 0) noexcept = 0;
  virtual HRESULT SetCellBorder(int32_t row, int32_t Col, int32_t bdtTop, int32_t bdtLeft, int32_t bdtBottom,
                                int32_t bdtRight, VARIANT_BOOL Side) noexcept = 0;
  virtual HRESULT SetRangeBorder(int32_t row1, int32_t col1, int32_t row2, int32_t col2, int32_t bdtTop,
                                 int32_t bdtLeft, int32_t bdtBottom, int32_t bdtRight, int32_t InHorz,
                                 int32_t InVert, VARIANT_BOOL Side) noexcept = 0;
  virtual HRESULT AddSheet(const std::string& Name, VARIANT_BOOL* ret) noexcept = 0;
  virtual HRESULT SelectSheet(const std::string& Name, VARIANT_BOOL* ret) noexcept = 0;
  virtual HRESULT SelectSheetNum(int32_t n, VARIANT_BOOL* Value) noexcept = 0;
  virtual HRESULT FindSheet(const std::string& Name, VARIANT_BOOL* ret) noexcept = 0;
  virtual HRESULT AdjTextBreak(const std::string& s, int32_t Style, std::string* Value) noexcept = 0;
  virtual HRESULT FindText(const std::string& txt, int32_t Mode, VARIANT_BOOL* Value) noexcept = 0;
  virtual HRESULT FindNext(VARIANT_BOOL* Value) noexcept = 0;
  virtual HRESULT get_FileName(std::string* Value) noexcept = 0;
  virtual HRESULT put_FileName(const std::string& Value) noexcept = 0;
  virtual HRESULT get_RowHeights(int32_t row, double* Value) noexcept = 0;
  virtual HRESULT put_RowHeights(int32_t row, double Value) noexcept = 0;
  virtual HRESULT get_RowVAligns(int32_t row, uint32_t* Value) noexcept = 0;
  virtual HRESULT put_RowVAligns(int32_t row, uint32_t Value) noexcept = 0;
  virtual HRESULT get_RowWrapTexts(int32_t row, VARIANT_BOOL* Value) noexcept = 0;
  virtual HRESULT put_RowWrapTexts(int32_t row, VARIANT_BOOL Value) noexcept = 0;
  virtual HRESULT get_ColWidths(int32_t Col, double* Value) noexcept = 0;
  virtual HRESULT put_ColWidths(int32_t Col, double Value) noexcept = 0;
  virtual HRESULT get_SheetNames(int32_t n, std::string* Value) noexcept = 0;
  virtual HRESULT put_SheetNames(int32_t n, const std::string& Value) noexcept = 0;
  virtual HRESULT get_SheetCount(int32_t* Value) noexcept = 0;
  virtual HRESULT get_Cells(int32_t row, int32_t Col, std::string* Value) noexcept = 0;
  virtual HRESULT put_Cells(int32_t row, int32_t Col, const std::string& Value) noexcept = 0;
  virtual HRESULT get_VariantCells(int32_t row, int32_t Col, Variant* Value) noexcept = 0;
  virtual HRESULT put_VariantCells(int32_t row, int32_t Col, const Variant& Value) noexcept = 0;
  virtual HRESULT get_Formula(int32_t row, int32_t Col, std::string* Value) noexcept = 0;
  virtual HRESULT put_Formula(int32_t row, int32_t Col, const std::string& Value) noexcept = 0;
  virtual HRESULT get_RichText(int32_t row, int32_t Col, std::string* Value) noexcept = 0;
  virtual HRESULT put_RichText(int32_t row, int32_t Col, const std::string& Value) noexcept = 0;
  virtual HRESULT get_FoundRow(int32_t* Value) noexcept = 0;
  virtual HRESULT put_FoundRow(int32_t Value) noexcept = 0;
  virtual HRESULT get_FoundCol(int32_t* Value) noexcept = 0;
  virtual HRESULT put_FoundCol(int32_t Value) noexcept = 0;
  virtual HRESULT get_FirstRow(int32_t* Value) noexcept = 0;
  virtual HRESULT get_LastRow(int32_t* Value) noexcept = 0;
  virtual HRESULT get_FirstCol(int32_t* Value) noexcept = 0;
  virtual HRESULT get_LastCol(int32_t* Value) noexcept = 0;
  virtual HRESULT GetMergeCell(int32_t row, int32_t Col, std::string* Value) noexcept = 0;
  virtual HRESULT GetMergeCellEx(int32_t row, int32_t Col, int32_t* SRow1, int32_t* SCol1, int32_t* SRow2,
                                 int32_t* SCol2, int32_t* Value) noexcept = 0;
  virtual HRESULT get_NumberFormat(int32_t row, int32_t Col, std::string* Value) noexcept = 0;
  virtual HRESULT put_NumberFormat(int32_t row, int32_t Col, const std::string& Value) noexcept = 0;
  virtual HRESULT get_CellsEx(int32_t row, int32_t Col, std::string* Value) noexcept = 0;
  virtual HRESULT put_CellsEx(int32_t row, int32_t Col, const std::string& Value) noexcept = 0;

protected:
  ~IExcelFile() = default;
};

class IExcelFile2 : public IExcelFile {
public:
  LUMTREX_INTERFACE(IExcelFile2, IExcelFile, "{6C124679-0B6C-4E6F-BF12-0A964F8570CC}")
public:
  virtual HRESULT get_PageHeader(std::string* Value) noexcept = 0;
  virtual HRESULT put_PageHeader(const std::string& Value) noexcept = 0;
  virtual HRESULT get_PageFooter(std::string* Value) noexcept = 0;
  virtual HRESULT put_PageFooter(const std::string& Value) noexcept = 0;
  virtual HRESULT get_HeaderMargin(double* Value) noexcept = 0;
  virtual HRESULT put_HeaderMargin(double Value) noexcept = 0;
  virtual HRESULT get_FooterMargin(double* Value) noexcept = 0;
  virtual HRESULT put_FooterMargin(double Value) noexcept = 0;

protected:
  ~IExcelFile2() = default;
};

class IExcelFile3 : public IExcelFile2 {
public:
  LUMTREX_INTERFACE(IExcelFile3, IExcelFile2, "{2C2A8DEF-78A1-41DA-9B49-6E9BF5264490}")
public:
  virtual HRESULT InsertPicture(int32_t StartRow, int32_t StartCol, int32_t EndRow, int32_t EndCol,
                                const std::string& PictureName) noexcept = 0;
  // Buf: a byte array (varArray | varByte) with lower bound 0.
  virtual HRESULT InsertPicBuf(int32_t StartRow, int32_t StartCol, int32_t EndRow, int32_t EndCol, int32_t PicType,
                               const Variant& Buf, int32_t* Value) noexcept = 0;
  virtual HRESULT AddPicBuf(int32_t PicType, const Variant& Buf, int32_t* Value) noexcept = 0;
  virtual HRESULT InsertPicId(int32_t StartRow, int32_t StartCol, int32_t EndRow, int32_t EndCol,
                              int32_t PicId) noexcept = 0;

protected:
  ~IExcelFile3() = default;
};

class IExcelFile4 : public IExcelFile3 {
public:
  LUMTREX_INTERFACE(IExcelFile4, IExcelFile3, "{FA1B3EC3-ED07-4A54-B101-74548282E757}")
public:
  virtual HRESULT get_AsHyperlink(int32_t row, int32_t Col, std::string* Value) noexcept = 0;
  virtual HRESULT put_AsHyperlink(int32_t row, int32_t Col, const std::string& Value) noexcept = 0;
  virtual HRESULT SetCellFontEx(int32_t row, int32_t Col, const std::string& FontName, double FontSize,
                                int32_t FontStyle, int32_t FontColor, int32_t BgColor) noexcept = 0;
  virtual HRESULT AddInName(int32_t row, int32_t Col, const std::string& InName, const std::string& Define) noexcept = 0;

protected:
  ~IExcelFile4() = default;
};

// The document properties the saved file carries: its title and its creator (the program that
// made it). Reached by QueryInterface from any of the interfaces above.
class IExcelDocProps : public virtual IUnknown {
public:
  LUMTREX_INTERFACE(IExcelDocProps, IUnknown, "{6C1E2F4B-3A57-4D0E-9B8C-2E71A5D94F30}")
public:
  virtual HRESULT get_DocTitle(std::string* Value) noexcept = 0;
  virtual HRESULT put_DocTitle(const std::string& Value) noexcept = 0;
  virtual HRESULT get_DocCreator(std::string* Value) noexcept = 0;
  virtual HRESULT put_DocCreator(const std::string& Value) noexcept = 0;

protected:
  ~IExcelDocProps() = default;
};

// Which sheet cells go to. Reached by QueryInterface from any of the interfaces above.
class IExcelCurrentSheet : public virtual IUnknown {
public:
  LUMTREX_INTERFACE(IExcelCurrentSheet, IUnknown, "{8AF66B6B-2DA6-4CF6-9C35-32A2F725099B}")
public:
  // The number (0-based) of the current sheet.
  virtual HRESULT get_CurrentSheet(int32_t* Value) noexcept = 0;

protected:
  ~IExcelCurrentSheet() = default;
};

// How much memory the workbook's cells and the writing of its file may take, in bytes: beyond
// it, blocks of rows move to a scratch file of the process's own and come back when used, and
// the writers keep what waits for the end of the file in scratch buffers. Reached by
// QueryInterface from any of the interfaces above.
class IExcelMemoryLimit : public virtual IUnknown {
public:
  LUMTREX_INTERFACE(IExcelMemoryLimit, IUnknown, "{CEFDA0CC-B128-46A5-89FC-0A36FDF973AD}")
public:
  // 64 MiB unless set.
  virtual HRESULT get_MemoryLimit(int64_t* Value) noexcept = 0;
  // At least 1 MiB.
  virtual HRESULT put_MemoryLimit(int64_t Value) noexcept = 0;

protected:
  ~IExcelMemoryLimit() = default;
};
