/*
 * Adapts the plain C++ workbook calls of TExcelBook to COM methods that return an HRESULT and
 * never let an exception out. An interface member passes Guard a lambda that calls the book; Out
 * hands the result to the caller's pointer, and Bool and comparisons with VARIANT_FALSE convert
 * the flags. Guard then trims memory after a success, or records the message after a failure.
 * Late-bound calls enter through Invoke, which adds work of its own only for GetMergeCellEx. The
 * book keeps the current sheet and the search position between calls, so the order in which a
 * client selects, searches and writes matters.
 */
#include "sheetserver/ExcelFile.h"

#include <new>

#include "platform/com/ErrorInfo.h"

namespace sheetserver {
namespace {

// Objects may be created and released on different threads, so the count is atomic; with a plain
// integer two simultaneous updates could lose one.
std::atomic<int32_t> gLiveObjects{0};

// VARIANT_TRUE is -1, not 1, so a bool cannot simply be cast: true would arrive as 1 and fail a
// caller's comparison with VARIANT_TRUE.
VARIANT_BOOL Bool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

// T is deduced from both arguments, so pointer and value must agree exactly: an int32_t* does not
// take a size_t, which is why some getters cast first. The value is a parameter by value, so a
// string that belongs to the book is copied and only that copy is moved out.
template <class T>
void Out(T* target, T value) {
  // Thrown inside Guard, so a null result pointer reaches the caller as an ordinary failure with a
  // message.
  if (!target) throw ESheetError("A result pointer is missing");
  *target = std::move(value);
}

}  // namespace

// The body runs after the bases and FBook are built. If building them throws, neither this
// increment nor the destructor's decrement happens, and the count stays balanced.
TExcelFile::TExcelFile() { ++gLiveObjects; }
TExcelFile::~TExcelFile() { --gLiveObjects; }

// A snapshot: another thread may create or release an object right after the load.
int32_t TExcelFile::LiveObjects() noexcept { return gLiveObjects.load(); }

// The one exception guard of every member: a failure becomes E_UNEXPECTED (or the result code an
// automation failure carries) and the thread's error info, with the message as description.
template <class F>
HRESULT TExcelFile::Guard(F body) noexcept {
  HRESULT code;
  try {
    // The lambda both calls the book and writes the result, so an exception from either step is
    // caught below.
    body();
    // Runs after the result has been handed over, and only when the body succeeded; a throwing
    // body skips it and the next successful member catches up.
    FBook.KeepWithinLimit();
    // FLastFailure is not cleared here, so after a success it still holds the message of an
    // earlier failure. The HRESULT alone tells whether this call failed.
    return S_OK;
  } catch (const EComError& e) {
    // An exception may carry a code that is not a failure, for example S_FALSE (1), for which
    // FAILED is false. Passing it on would make the caller believe the call worked, so
    // E_UNEXPECTED replaces it.
    code = FAILED(e.Code()) ? e.Code() : E_UNEXPECTED;
    FLastFailure = e.what();
  } catch (const std::bad_alloc&) {
    // This handler must stay above the one for std::exception, from which std::bad_alloc derives;
    // below it, it would never be reached.
    code = E_UNEXPECTED;
    FLastFailure = "Out of memory";
  } catch (const std::exception& e) {
    code = E_UNEXPECTED;
    FLastFailure = e.what();
  } catch (...) {
    code = E_UNEXPECTED;
    FLastFailure = "Unknown failure";
  }
  // Building the error info can itself fail, for instance for lack of memory. Guard is noexcept,
  // so an escaping exception would end the process; it is swallowed, and the caller loses the
  // description but still gets the code chosen above.
  try {
    // The error names IExcelFile4 as its interface whichever member failed, those of
    // IExcelDocProps and IExcelMemoryLimit included.
    ComPtr<IErrorInfo> info(new TErrorInfo(kExcelFileProgID, FLastFailure, IExcelFile4::StaticInterface().IID()));
    platform::com::SetErrorInfo(0, info.Get());
  } catch (...) {
  }
  return code;
}

// Adds nothing to the base's lookup; one override here serves every base class that declares this
// virtual.
HRESULT TExcelFile::GetIDsOfNames(const IID& riid, const std::string* names, uint32_t count, LCID lcid,
                                  DISPID* dispIds) noexcept {
  return TDispatchObject::GetIDsOfNames(riid, names, count, lcid, dispIds);
}

// GetMergeCellEx hands its four bounds back through its arguments: late-bound callers find them
// in the argument block, in the places of SRow1 to SCol2.
HRESULT TExcelFile::Invoke(DISPID dispId, const IID& riid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                           Variant* result, EXCEPINFO* excepInfo, uint32_t* argErr) noexcept {
  constexpr DISPID kGetMergeCellEx = 0xDD;
  // Only a call with exactly six positional arguments gets the special treatment, because the
  // slots written below are fixed. With named arguments, another count or no argument block the
  // base class handles the call alone.
  if (dispId != kGetMergeCellEx || !params || params->cArgs != 6 || !params->rgvarg || params->cNamedArgs != 0)
    return TDispatchObject::Invoke(dispId, riid, lcid, flags, params, result, excepInfo, argErr);
  Variant value;
  // The base writes to a local value instead of the caller's result, since what comes back is the
  // whole array and the caller expects just the index. On failure the method returns before
  // touching the arguments or the result.
  HRESULT hr = TDispatchObject::Invoke(dispId, riid, lcid, flags, params, &value, excepInfo, argErr);
  if (hr != S_OK) return hr;
  try {
    // the member stored the bounds as an array: index, then the four bounds
    if (value.IsArray()) {
      for (int k = 0; k < 4; ++k) {
        // IDispatch stores arguments last first: with six of them, row is rgvarg[5], Col is [4],
        // SRow1 is [3] and SCol2 is [0]. So k = 0 takes element 1 into rgvarg[3], and k = 3 takes
        // element 4 into rgvarg[0]. An empty bound leaves the caller's argument as it was.
        Variant bound = value.GetElement(k + 1);
        if (!bound.IsEmpty()) params->rgvarg[3 - k] = bound;
      }
      if (result) *result = value.GetElement(0);
    }
    return S_OK;
  } catch (...) {
    // This copying happens outside Guard, so the catch is what keeps exceptions inside the
    // noexcept method. No message or error info is recorded for it.
    return E_OUTOFMEMORY;
  }
}

// ---- IExcelFile -------------------------------------------------------------------------------

HRESULT TExcelFile::Open(const std::string& FName, int32_t* ret) noexcept {
  // A file that cannot be read is not a failed call: the caller gets S_OK with -1 in ret, and has
  // to look at both.
  return Guard([&] { Out(ret, FBook.Open(FName)); });
}
HRESULT TExcelFile::Close(int32_t* ret) noexcept {
  // As with Open, a save that fails shows as -1 in ret under S_OK. Nothing is released here, so
  // the object can be used and saved again.
  return Guard([&] { Out(ret, FBook.Close()); });
}
HRESULT TExcelFile::Clear() noexcept {
  return Guard([&] { FBook.Clear(); });
}
HRESULT TExcelFile::SetColAlign(int32_t Col, int32_t HAlign, int32_t VAlign) noexcept {
  return Guard([&] { FBook.SetColAlign(Col, HAlign, VAlign); });
}
HRESULT TExcelFile::InitPageSetup(int32_t PageOri, int32_t PageLeft, int32_t PageRight, int32_t PageTop,
                                  int32_t PageBottom, int32_t RZoom) noexcept {
  // RZoom is always passed, so the default of 100 in TExcelBook never applies to calls that come
  // this way.
  return Guard([&] { FBook.InitPageSetup(PageOri, PageLeft, PageRight, PageTop, PageBottom, RZoom); });
}
HRESULT TExcelFile::SetPageBreak(int32_t SRow, int32_t SCol) noexcept {
  return Guard([&] { FBook.SetPageBreak(SRow, SCol); });
}
HRESULT TExcelFile::SetMergeCell(int32_t SRow1, int32_t SCol1, int32_t SRow2, int32_t SCol2) noexcept {
  return Guard([&] { FBook.SetMergeCell(SRow1, SCol1, SRow2, SCol2); });
}
HRESULT TExcelFile::PutStr(int32_t row, int32_t Col, const std::string& txt, VARIANT_BOOL Wrap, int32_t HAlign,
                           int32_t VAlign) noexcept {
  // Any nonzero Wrap counts as true, so callers that send 1 instead of VARIANT_TRUE are understood
  // too. The other flags coming in are tested the same way.
  return Guard([&] { FBook.PutStr(row, Col, txt, Wrap != VARIANT_FALSE, HAlign, VAlign); });
}
HRESULT TExcelFile::SetCellAlign(int32_t row, int32_t Col, int32_t HAlign, int32_t VAlign) noexcept {
  return Guard([&] { FBook.SetCellAlign(row, Col, HAlign, VAlign); });
}
HRESULT TExcelFile::SetCellFont(int32_t row, int32_t Col, const std::string& FName, double Size, VARIANT_BOOL Blod,
                                int32_t HAlign, int32_t VAlign) noexcept {
  return Guard([&] { FBook.SetCellFont(row, Col, FName, Size, Blod != VARIANT_FALSE, HAlign, VAlign); });
}
HRESULT TExcelFile::SetCellBorder(int32_t row, int32_t Col, int32_t bdtTop, int32_t bdtLeft, int32_t bdtBottom,
                                  int32_t bdtRight, VARIANT_BOOL Side) noexcept {
  return Guard([&] { FBook.SetCellBorder(row, Col, bdtTop, bdtLeft, bdtBottom, bdtRight, Side != VARIANT_FALSE); });
}
HRESULT TExcelFile::SetRangeBorder(int32_t row1, int32_t col1, int32_t row2, int32_t col2, int32_t bdtTop,
                                   int32_t bdtLeft, int32_t bdtBottom, int32_t bdtRight, int32_t InHorz,
                                   int32_t InVert, VARIANT_BOOL Side) noexcept {
  return Guard([&] {
    FBook.SetRangeBorder(row1, col1, row2, col2, bdtTop, bdtLeft, bdtBottom, bdtRight, InHorz, InVert,
                         Side != VARIANT_FALSE);
  });
}
HRESULT TExcelFile::AddSheet(const std::string& Name, VARIANT_BOOL* ret) noexcept {
  // A false answer from the book travels as VARIANT_FALSE with S_OK; only an exception gives a
  // failing result code.
  return Guard([&] { Out(ret, Bool(FBook.AddSheet(Name))); });
}
HRESULT TExcelFile::SelectSheet(const std::string& Name, VARIANT_BOOL* ret) noexcept {
  return Guard([&] { Out(ret, Bool(FBook.SelectSheet(Name))); });
}
HRESULT TExcelFile::SelectSheetNum(int32_t n, VARIANT_BOOL* Value) noexcept {
  return Guard([&] { Out(Value, Bool(FBook.SelectSheetNum(n))); });
}
HRESULT TExcelFile::FindSheet(const std::string& Name, VARIANT_BOOL* ret) noexcept {
  return Guard([&] { Out(ret, Bool(FBook.FindSheet(Name))); });
}
HRESULT TExcelFile::AdjTextBreak(const std::string& s, int32_t Style, std::string* Value) noexcept {
  return Guard([&] { Out(Value, FBook.AdjTextBreak(s, Style)); });
}
HRESULT TExcelFile::FindText(const std::string& txt, int32_t Mode, VARIANT_BOOL* Value) noexcept {
  return Guard([&] { Out(Value, Bool(FBook.FindText(txt, Mode))); });
}
HRESULT TExcelFile::FindNext(VARIANT_BOOL* Value) noexcept {
  return Guard([&] { Out(Value, Bool(FBook.FindNext())); });
}
HRESULT TExcelFile::get_FileName(std::string* Value) noexcept {
  return Guard([&] { Out(Value, FBook.GetFileName()); });
}
HRESULT TExcelFile::put_FileName(const std::string& Value) noexcept {
  return Guard([&] { FBook.SetFileName(Value); });
}
HRESULT TExcelFile::get_RowHeights(int32_t row, double* Value) noexcept {
  return Guard([&] { Out(Value, FBook.GetRowHeight(row)); });
}
HRESULT TExcelFile::put_RowHeights(int32_t row, double Value) noexcept {
  return Guard([&] { FBook.SetRowHeight(row, Value); });
}
HRESULT TExcelFile::get_RowVAligns(int32_t row, uint32_t* Value) noexcept {
  return Guard([&] { Out(Value, FBook.GetRowVAlign(row)); });
}
HRESULT TExcelFile::put_RowVAligns(int32_t row, uint32_t Value) noexcept {
  return Guard([&] { FBook.SetRowVAlign(row, Value); });
}
HRESULT TExcelFile::get_RowWrapTexts(int32_t row, VARIANT_BOOL* Value) noexcept {
  return Guard([&] { Out(Value, Bool(FBook.GetRowWrapText(row))); });
}
HRESULT TExcelFile::put_RowWrapTexts(int32_t row, VARIANT_BOOL Value) noexcept {
  return Guard([&] { FBook.SetRowWrapText(row, Value != VARIANT_FALSE); });
}
HRESULT TExcelFile::get_ColWidths(int32_t Col, double* Value) noexcept {
  return Guard([&] { Out(Value, FBook.GetColWidth(Col)); });
}
HRESULT TExcelFile::put_ColWidths(int32_t Col, double Value) noexcept {
  return Guard([&] { FBook.SetColWidth(Col, Value); });
}
HRESULT TExcelFile::get_SheetNames(int32_t n, std::string* Value) noexcept {
  return Guard([&] { Out(Value, FBook.GetSheetName(n)); });
}
HRESULT TExcelFile::put_SheetNames(int32_t n, const std::string& Value) noexcept {
  return Guard([&] { FBook.SetSheetName(n, Value); });
}
HRESULT TExcelFile::get_SheetCount(int32_t* Value) noexcept {
  return Guard([&] { Out(Value, FBook.SheetCount()); });
}
HRESULT TExcelFile::get_Cells(int32_t row, int32_t Col, std::string* Value) noexcept {
  return Guard([&] { Out(Value, FBook.GetCells(row, Col)); });
}
HRESULT TExcelFile::put_Cells(int32_t row, int32_t Col, const std::string& Value) noexcept {
  return Guard([&] { FBook.SetCells(row, Col, Value); });
}
HRESULT TExcelFile::get_VariantCells(int32_t row, int32_t Col, Variant* Value) noexcept {
  return Guard([&] { Out(Value, FBook.GetVariantCell(row, Col)); });
}
HRESULT TExcelFile::put_VariantCells(int32_t row, int32_t Col, const Variant& Value) noexcept {
  return Guard([&] { FBook.SetVariantCell(row, Col, Value); });
}
HRESULT TExcelFile::get_Formula(int32_t row, int32_t Col, std::string* Value) noexcept {
  // GetFormula does not throw, so a formula that cannot be read looks the same as none: "" with
  // S_OK.
  return Guard([&] { Out(Value, FBook.GetFormula(row, Col)); });
}
HRESULT TExcelFile::put_Formula(int32_t row, int32_t Col, const std::string& Value) noexcept {
  return Guard([&] { FBook.SetFormula(row, Col, Value); });
}
HRESULT TExcelFile::get_RichText(int32_t row, int32_t Col, std::string* Value) noexcept {
  // Unlike get_Formula, this fails for a cell that does not exist, so callers walking over sparse
  // rows must expect an error.
  return Guard([&] { Out(Value, FBook.GetRichText(row, Col)); });
}
HRESULT TExcelFile::put_RichText(int32_t row, int32_t Col, const std::string& Value) noexcept {
  return Guard([&] { FBook.SetRichText(row, Col, Value); });
}
HRESULT TExcelFile::get_FoundRow(int32_t* Value) noexcept {
  return Guard([&] { Out(Value, FBook.GetFoundRow()); });
}
HRESULT TExcelFile::put_FoundRow(int32_t Value) noexcept {
  // The book stores the position 0-based and converts in both directions: putting 5 stores 4, and
  // get_FoundRow gives 5 again.
  return Guard([&] { FBook.SetFoundRow(Value); });
}
HRESULT TExcelFile::get_FoundCol(int32_t* Value) noexcept {
  return Guard([&] { Out(Value, FBook.GetFoundCol()); });
}
HRESULT TExcelFile::put_FoundCol(int32_t Value) noexcept {
  return Guard([&] { FBook.SetFoundCol(Value); });
}
HRESULT TExcelFile::get_FirstRow(int32_t* Value) noexcept {
  return Guard([&] { Out(Value, FBook.FirstRow()); });
}
HRESULT TExcelFile::get_LastRow(int32_t* Value) noexcept {
  return Guard([&] { Out(Value, FBook.LastRow()); });
}
HRESULT TExcelFile::get_FirstCol(int32_t* Value) noexcept {
  return Guard([&] { Out(Value, FBook.FirstCol()); });
}
HRESULT TExcelFile::get_LastCol(int32_t* Value) noexcept {
  return Guard([&] { Out(Value, FBook.LastCol()); });
}
HRESULT TExcelFile::GetMergeCell(int32_t row, int32_t Col, std::string* Value) noexcept {
  return Guard([&] { Out(Value, FBook.GetMergeCell(row, Col)); });
}
HRESULT TExcelFile::GetMergeCellEx(int32_t row, int32_t Col, int32_t* SRow1, int32_t* SCol1, int32_t* SRow2,
                                   int32_t* SCol2, int32_t* Value) noexcept {
  return Guard([&] {
    // The four pointers are turned into references in the next call, before Out can examine
    // anything, so they need their own check first.
    if (!SRow1 || !SCol1 || !SRow2 || !SCol2) throw ESheetError("A result pointer is missing");
    // When no merged area holds the cell, Value is -1 and the bounds keep whatever the caller had
    // in them. Otherwise they are 0-based although row and Col are 1-based: an area over rows 2 to
    // 3 and columns 1 to 2 gives 1, 0, 2, 1.
    Out(Value, FBook.GetMergeCellEx(row, Col, *SRow1, *SCol1, *SRow2, *SCol2));
  });
}
HRESULT TExcelFile::get_NumberFormat(int32_t row, int32_t Col, std::string* Value) noexcept {
  return Guard([&] { Out(Value, FBook.GetNumberFormat(row, Col)); });
}
HRESULT TExcelFile::put_NumberFormat(int32_t row, int32_t Col, const std::string& Value) noexcept {
  return Guard([&] { FBook.SetNumberFormat(row, Col, Value); });
}
HRESULT TExcelFile::get_CellsEx(int32_t row, int32_t Col, std::string* Value) noexcept {
  // Same book call as get_Cells, so both members give the same text.
  return Guard([&] { Out(Value, FBook.GetCells(row, Col)); });
}
HRESULT TExcelFile::put_CellsEx(int32_t row, int32_t Col, const std::string& Value) noexcept {
  return Guard([&] { FBook.SetCells(row, Col, Value); });
}

// ---- IExcelDocProps ---------------------------------------------------------------------------

HRESULT TExcelFile::get_DocTitle(std::string* Value) noexcept {
  return Guard([&] { Out(Value, FBook.DocumentInfo().Title); });
}
HRESULT TExcelFile::put_DocTitle(const std::string& Value) noexcept {
  // Changes the properties held in memory; they reach the file at the next Close.
  return Guard([&] { FBook.DocumentInfo().Title = Value; });
}
HRESULT TExcelFile::get_DocCreator(std::string* Value) noexcept {
  return Guard([&] { Out(Value, FBook.DocumentInfo().Creator); });
}
HRESULT TExcelFile::put_DocCreator(const std::string& Value) noexcept {
  return Guard([&] { FBook.DocumentInfo().Creator = Value; });
}

// ---- IExcelMemoryLimit ------------------------------------------------------------------------

HRESULT TExcelFile::get_MemoryLimit(int64_t* Value) noexcept {
  return Guard([&] { Out(Value, static_cast<int64_t>(FBook.MemoryLimit())); });
}
HRESULT TExcelFile::put_MemoryLimit(int64_t Value) noexcept {
  return Guard([&] {
    // Checked while the value is still signed: a negative number cast to size_t would become a
    // huge limit. 1048576 is accepted, 1048575 is refused and the old limit stays.
    if (Value < kMinMemoryLimit) throw ESheetError("The memory limit must be at least 1 MiB");
    // Guard calls KeepWithinLimit straight after this, so a lowered limit takes effect within the
    // same call.
    FBook.SetMemoryLimit(static_cast<size_t>(Value));
  });
}

// ---- IExcelCurrentSheet -----------------------------------------------------------------------

HRESULT TExcelFile::get_CurrentSheet(int32_t* Value) noexcept {
  // The index is 0-based, so the first sheet gives 0, unlike the row and column numbers of the
  // other members.
  return Guard([&] { Out(Value, static_cast<int32_t>(FBook.CurrentSheetIndex())); });
}

// ---- IExcelFile2 to IExcelFile4 ---------------------------------------------------------------

HRESULT TExcelFile::get_PageHeader(std::string* Value) noexcept {
  // Header, footer and their margins belong to the current sheet, so a client with several sheets
  // has to select each one and set them again.
  return Guard([&] { Out(Value, FBook.GetPageHeader()); });
}
HRESULT TExcelFile::put_PageHeader(const std::string& Value) noexcept {
  return Guard([&] { FBook.SetPageHeader(Value); });
}
HRESULT TExcelFile::get_PageFooter(std::string* Value) noexcept {
  return Guard([&] { Out(Value, FBook.GetPageFooter()); });
}
HRESULT TExcelFile::put_PageFooter(const std::string& Value) noexcept {
  return Guard([&] { FBook.SetPageFooter(Value); });
}
HRESULT TExcelFile::get_HeaderMargin(double* Value) noexcept {
  return Guard([&] { Out(Value, FBook.GetHeaderMargin()); });
}
HRESULT TExcelFile::put_HeaderMargin(double Value) noexcept {
  return Guard([&] { FBook.SetHeaderMargin(Value); });
}
HRESULT TExcelFile::get_FooterMargin(double* Value) noexcept {
  return Guard([&] { Out(Value, FBook.GetFooterMargin()); });
}
HRESULT TExcelFile::put_FooterMargin(double Value) noexcept {
  return Guard([&] { FBook.SetFooterMargin(Value); });
}
HRESULT TExcelFile::InsertPicture(int32_t StartRow, int32_t StartCol, int32_t EndRow, int32_t EndCol,
                                  const std::string& PictureName) noexcept {
  return Guard([&] { FBook.InsertPicture(StartRow, StartCol, EndRow, EndCol, PictureName); });
}
HRESULT TExcelFile::InsertPicBuf(int32_t StartRow, int32_t StartCol, int32_t EndRow, int32_t EndCol, int32_t PicType,
                                 const Variant& Buf, int32_t* Value) noexcept {
  return Guard([&] { Out(Value, FBook.InsertPicBuf(StartRow, StartCol, EndRow, EndCol, PicType, Buf)); });
}
HRESULT TExcelFile::AddPicBuf(int32_t PicType, const Variant& Buf, int32_t* Value) noexcept {
  return Guard([&] { Out(Value, FBook.AddPicBuf(PicType, Buf)); });
}
HRESULT TExcelFile::InsertPicId(int32_t StartRow, int32_t StartCol, int32_t EndRow, int32_t EndCol,
                                int32_t PicId) noexcept {
  return Guard([&] { FBook.InsertPicId(StartRow, StartCol, EndRow, EndCol, PicId); });
}
HRESULT TExcelFile::get_AsHyperlink(int32_t row, int32_t Col, std::string* Value) noexcept {
  return Guard([&] { Out(Value, FBook.GetHyperlink(row, Col)); });
}
HRESULT TExcelFile::put_AsHyperlink(int32_t row, int32_t Col, const std::string& Value) noexcept {
  return Guard([&] { FBook.SetHyperlink(row, Col, Value); });
}
HRESULT TExcelFile::SetCellFontEx(int32_t row, int32_t Col, const std::string& FontName, double FontSize,
                                  int32_t FontStyle, int32_t FontColor, int32_t BgColor) noexcept {
  return Guard([&] { FBook.SetCellFontEx(row, Col, FontName, FontSize, FontStyle, FontColor, BgColor); });
}
HRESULT TExcelFile::AddInName(int32_t row, int32_t Col, const std::string& InName, const std::string& Define) noexcept {
  return Guard([&] { FBook.AddInName(row, Col, InName, Define); });
}

}  // namespace sheetserver
