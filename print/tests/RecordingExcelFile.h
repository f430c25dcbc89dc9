// A spreadsheet object for tests that records every call it gets, one line each:
// Name(arg,arg,...) with texts in quotes (CR and LF shown as \r and \n) and byte arrays as
// <N bytes>. Sheets added or renamed are remembered so FindSheet answers truthfully; pictures
// get the ids 1, 2, ... in the order they are added. A member named in FailOn fails with
// E_FAIL, as does the call at index FailAtCall.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "sheetserver/ExcelFileIntf.h"

// Stands in for a spreadsheet server so that a test can drive code through the interface and then
// read what it asked for. The interface methods write their out-parameters first and then pass
// their name and inputs to Rec, which turns the arguments into text, appends one line to Calls and
// chooses the HRESULT. Tests set FailOn, FailAtCall and CloseResult before the run and inspect
// Calls afterwards. Only the sheet names and the picture counter carry over from one call to the
// next; cell, row and column values are logged but not kept.
class TRecordingExcelFile : public TDispatchObject, public IExcelFile3 {
  LUMTREX_CLASS(TRecordingExcelFile, TDispatchObject, IExcelFile, IExcelFile2, IExcelFile3)
public:
  std::vector<std::string> Calls;
  // Compared with the exact name handed to Rec, so a property needs its prefix: "put_Cells" makes
  // that setter fail, "Cells" matches nothing.
  std::set<std::string> FailOn;
  // Zero-based, counted from the last time Calls was emptied: 2 fails the third call. With -1 no
  // call matches, because Calls holds at least one line when the check runs.
  int FailAtCall = -1;  // the call with this index in Calls fails too
  // The value Close hands back through its out-parameter. It is separate from the HRESULT, so a
  // test can make a call that succeeds yet reports a nonzero result.
  int32_t CloseResult = 0;
  // Starts with one sheet, as a new workbook would. Names are compared exactly, including case.
  std::set<std::string> Sheets{"Sheet1"};

  // The recorded calls whose line starts with `prefix`.
  std::vector<std::string> CallsOf(const std::string& prefix) const {
    std::vector<std::string> out;
    // The match is a plain prefix test, so "InsertPic" picks up InsertPicBuf, InsertPicture and
    // InsertPicId alike, while "InsertPicBuf(" with the bracket picks just one method. An empty
    // prefix returns every line, and a line shorter than the prefix is left out.
    for (const std::string& c : Calls)
      if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
  }

  // Goes straight to the base and not through Rec, so this lookup adds no line to Calls and does
  // not shift the indexes that FailAtCall counts.
  HRESULT GetIDsOfNames(const IID& riid, const std::string* names, uint32_t count, LCID lcid,
                        DISPID* ids) noexcept override {
    return TDispatchObject::GetIDsOfNames(riid, names, count, lcid, ids);
  }
  // Forwarded like GetIDsOfNames: the dispatch call itself is not logged under the name Invoke.
  HRESULT Invoke(DISPID id, const IID& riid, LCID lcid, uint16_t flags, DISPPARAMS* params, Variant* result,
                 EXCEPINFO* info, uint32_t* argErr) noexcept override {
    return TDispatchObject::Invoke(id, riid, lcid, flags, params, result, info, argErr);
  }

  // The result is stored before Rec runs, so the caller finds CloseResult there even when the call
  // is told to fail. The pointer must not be null.
  HRESULT Close(int32_t* ret) noexcept override {
    *ret = CloseResult;
    return Rec("Close");
  }
  // Answers from Sheets as left by earlier AddSheet and put_SheetNames calls, and changes nothing
  // itself.
  HRESULT FindSheet(const std::string& Name, VARIANT_BOOL* ret) noexcept override {
    *ret = Sheets.count(Name) ? VARIANT_TRUE : VARIANT_FALSE;
    return Rec("FindSheet", Name);
  }
  // The counter moves before Rec decides on failure, so a failed call still uses up an id: if the
  // second insertion fails, the third one gets 3. The id is an output and does not appear in the
  // recorded line.
  HRESULT InsertPicBuf(int32_t StartRow, int32_t StartCol, int32_t EndRow, int32_t EndCol, int32_t PicType,
                       const Variant& Buf, int32_t* Value) noexcept override {
    *Value = ++FPictures;
    return Rec("InsertPicBuf", StartRow, StartCol, EndRow, EndCol, PicType, Buf);
  }
  // No file is touched; the name is just logged. Out sets the result to 0 first, so the caller
  // reads a defined value, and the methods below that have an out-parameter and no answer of their
  // own follow the same pattern.
  HRESULT Open(const std::string& FName, int32_t* ret) noexcept override { Out(ret); return Rec("Open", FName); }
  // Only logs the request. Calls, Sheets and the picture counter stay as they are, so a test that
  // wants a fresh log must empty Calls itself.
  HRESULT Clear() noexcept override { return Rec("Clear"); }
  HRESULT SetColAlign(int32_t Col, int32_t HAlign, int32_t VAlign) noexcept override { return Rec("SetColAlign", Col, HAlign, VAlign); }
  HRESULT InitPageSetup(int32_t PageOri, int32_t PageLeft, int32_t PageRight, int32_t PageTop, int32_t PageBottom, int32_t RZoom) noexcept override { return Rec("InitPageSetup", PageOri, PageLeft, PageRight, PageTop, PageBottom, RZoom); }
  HRESULT SetPageBreak(int32_t SRow, int32_t SCol) noexcept override { return Rec("SetPageBreak", SRow, SCol); }
  HRESULT SetMergeCell(int32_t SRow1, int32_t SCol1, int32_t SRow2, int32_t SCol2) noexcept override { return Rec("SetMergeCell", SRow1, SCol1, SRow2, SCol2); }
  // The Wrap flag is a 16-bit VARIANT_BOOL and is logged as a number, so expected lines need -1
  // for true and 0 for false, for example PutStr(1,2,'a',-1,0,0).
  HRESULT PutStr(int32_t row, int32_t Col, const std::string& txt, VARIANT_BOOL Wrap, int32_t HAlign, int32_t VAlign) noexcept override { return Rec("PutStr", row, Col, txt, Wrap, HAlign, VAlign); }
  HRESULT SetCellAlign(int32_t row, int32_t Col, int32_t HAlign, int32_t VAlign) noexcept override { return Rec("SetCellAlign", row, Col, HAlign, VAlign); }
  HRESULT SetCellFont(int32_t row, int32_t Col, const std::string& FName, double Size, VARIANT_BOOL Blod, int32_t HAlign, int32_t VAlign) noexcept override { return Rec("SetCellFont", row, Col, FName, Size, Blod, HAlign, VAlign); }
  HRESULT SetCellBorder(int32_t row, int32_t Col, int32_t bdtTop, int32_t bdtLeft, int32_t bdtBottom, int32_t bdtRight, VARIANT_BOOL Side) noexcept override { return Rec("SetCellBorder", row, Col, bdtTop, bdtLeft, bdtBottom, bdtRight, Side); }
  HRESULT SetRangeBorder(int32_t row1, int32_t col1, int32_t row2, int32_t col2, int32_t bdtTop, int32_t bdtLeft, int32_t bdtBottom, int32_t bdtRight, int32_t InHorz, int32_t InVert, VARIANT_BOOL Side) noexcept override { return Rec("SetRangeBorder", row1, col1, row2, col2, bdtTop, bdtLeft, bdtBottom, bdtRight, InHorz, InVert, Side); }
  // The insert reports whether the name was new, so adding "Sheet1" to a fresh object answers
  // VARIANT_FALSE and leaves one entry. The name is added even when Rec then returns E_FAIL.
  HRESULT AddSheet(const std::string& Name, VARIANT_BOOL* ret) noexcept override {
    *ret = Sheets.insert(Name).second ? VARIANT_TRUE : VARIANT_FALSE;
    return Rec("AddSheet", Name);
  }
  HRESULT SelectSheet(const std::string& Name, VARIANT_BOOL* ret) noexcept override { Out(ret); return Rec("SelectSheet", Name); }
  HRESULT SelectSheetNum(int32_t n, VARIANT_BOOL* Value) noexcept override { Out(Value); return Rec("SelectSheetNum", n); }
  HRESULT AdjTextBreak(const std::string& s, int32_t Style, std::string* Value) noexcept override { Out(Value); return Rec("AdjTextBreak", s, Style); }
  HRESULT FindText(const std::string& txt, int32_t Mode, VARIANT_BOOL* Value) noexcept override { Out(Value); return Rec("FindText", txt, Mode); }
  HRESULT FindNext(VARIANT_BOOL* Value) noexcept override { Out(Value); return Rec("FindNext"); }
  HRESULT get_FileName(std::string* Value) noexcept override { Out(Value); return Rec("get_FileName"); }
  HRESULT put_FileName(const std::string& Value) noexcept override { return Rec("put_FileName", Value); }
  // Reads give the zero of their type, whatever an earlier put_RowHeights stored. Code under test
  // that reads a property back gets 0 or an empty text here.
  HRESULT get_RowHeights(int32_t row, double* Value) noexcept override { Out(Value); return Rec("get_RowHeights", row); }
  HRESULT put_RowHeights(int32_t row, double Value) noexcept override { return Rec("put_RowHeights", row, Value); }
  HRESULT get_RowVAligns(int32_t row, uint32_t* Value) noexcept override { Out(Value); return Rec("get_RowVAligns", row); }
  HRESULT put_RowVAligns(int32_t row, uint32_t Value) noexcept override { return Rec("put_RowVAligns", row, Value); }
  HRESULT get_RowWrapTexts(int32_t row, VARIANT_BOOL* Value) noexcept override { Out(Value); return Rec("get_RowWrapTexts", row); }
  HRESULT put_RowWrapTexts(int32_t row, VARIANT_BOOL Value) noexcept override { return Rec("put_RowWrapTexts", row, Value); }
  HRESULT get_ColWidths(int32_t Col, double* Value) noexcept override { Out(Value); return Rec("get_ColWidths", Col); }
  HRESULT put_ColWidths(int32_t Col, double Value) noexcept override { return Rec("put_ColWidths", Col, Value); }
  HRESULT get_SheetNames(int32_t n, std::string* Value) noexcept override { Out(Value); return Rec("get_SheetNames", n); }
  HRESULT put_SheetNames(int32_t n, const std::string& Value) noexcept override {
    // Index 0 stands for the sheet present at the start. After renaming it to "Bill",
    // FindSheet("Sheet1") answers false and FindSheet("Bill") true; for other indexes the call is
    // only logged.
    if (n == 0) {
      Sheets.erase("Sheet1");
      Sheets.insert(Value);
    }
    return Rec("put_SheetNames", n, Value);
  }
  HRESULT get_SheetCount(int32_t* Value) noexcept override { Out(Value); return Rec("get_SheetCount"); }
  HRESULT get_Cells(int32_t row, int32_t Col, std::string* Value) noexcept override { Out(Value); return Rec("get_Cells", row, Col); }
  HRESULT put_Cells(int32_t row, int32_t Col, const std::string& Value) noexcept override { return Rec("put_Cells", row, Col, Value); }
  HRESULT get_VariantCells(int32_t row, int32_t Col, Variant* Value) noexcept override { Out(Value); return Rec("get_VariantCells", row, Col); }
  HRESULT put_VariantCells(int32_t row, int32_t Col, const Variant& Value) noexcept override { return Rec("put_VariantCells", row, Col, Value); }
  HRESULT get_Formula(int32_t row, int32_t Col, std::string* Value) noexcept override { Out(Value); return Rec("get_Formula", row, Col); }
  HRESULT put_Formula(int32_t row, int32_t Col, const std::string& Value) noexcept override { return Rec("put_Formula", row, Col, Value); }
  HRESULT get_RichText(int32_t row, int32_t Col, std::string* Value) noexcept override { Out(Value); return Rec("get_RichText", row, Col); }
  HRESULT put_RichText(int32_t row, int32_t Col, const std::string& Value) noexcept override { return Rec("put_RichText", row, Col, Value); }
  HRESULT get_FoundRow(int32_t* Value) noexcept override { Out(Value); return Rec("get_FoundRow"); }
  HRESULT put_FoundRow(int32_t Value) noexcept override { return Rec("put_FoundRow", Value); }
  HRESULT get_FoundCol(int32_t* Value) noexcept override { Out(Value); return Rec("get_FoundCol"); }
  HRESULT put_FoundCol(int32_t Value) noexcept override { return Rec("put_FoundCol", Value); }
  HRESULT get_FirstRow(int32_t* Value) noexcept override { Out(Value); return Rec("get_FirstRow"); }
  HRESULT get_LastRow(int32_t* Value) noexcept override { Out(Value); return Rec("get_LastRow"); }
  HRESULT get_FirstCol(int32_t* Value) noexcept override { Out(Value); return Rec("get_FirstCol"); }
  HRESULT get_LastCol(int32_t* Value) noexcept override { Out(Value); return Rec("get_LastCol"); }
  HRESULT GetMergeCell(int32_t row, int32_t Col, std::string* Value) noexcept override { Out(Value); return Rec("GetMergeCell", row, Col); }
  // The five outputs are cleared in one call and stay out of the log, so the line holds just the
  // two inputs, as in GetMergeCellEx(4,2).
  HRESULT GetMergeCellEx(int32_t row, int32_t Col, int32_t* SRow1, int32_t* SCol1, int32_t* SRow2, int32_t* SCol2, int32_t* Value) noexcept override { Out(SRow1, SCol1, SRow2, SCol2, Value); return Rec("GetMergeCellEx", row, Col); }
  HRESULT get_NumberFormat(int32_t row, int32_t Col, std::string* Value) noexcept override { Out(Value); return Rec("get_NumberFormat", row, Col); }
  HRESULT put_NumberFormat(int32_t row, int32_t Col, const std::string& Value) noexcept override { return Rec("put_NumberFormat", row, Col, Value); }
  HRESULT get_CellsEx(int32_t row, int32_t Col, std::string* Value) noexcept override { Out(Value); return Rec("get_CellsEx", row, Col); }
  HRESULT put_CellsEx(int32_t row, int32_t Col, const std::string& Value) noexcept override { return Rec("put_CellsEx", row, Col, Value); }
  HRESULT get_PageHeader(std::string* Value) noexcept override { Out(Value); return Rec("get_PageHeader"); }
  HRESULT put_PageHeader(const std::string& Value) noexcept override { return Rec("put_PageHeader", Value); }
  HRESULT get_PageFooter(std::string* Value) noexcept override { Out(Value); return Rec("get_PageFooter"); }
  HRESULT put_PageFooter(const std::string& Value) noexcept override { return Rec("put_PageFooter", Value); }
  HRESULT get_HeaderMargin(double* Value) noexcept override { Out(Value); return Rec("get_HeaderMargin"); }
  HRESULT put_HeaderMargin(double Value) noexcept override { return Rec("put_HeaderMargin", Value); }
  HRESULT get_FooterMargin(double* Value) noexcept override { Out(Value); return Rec("get_FooterMargin"); }
  HRESULT put_FooterMargin(double Value) noexcept override { return Rec("put_FooterMargin", Value); }
  HRESULT InsertPicture(int32_t StartRow, int32_t StartCol, int32_t EndRow, int32_t EndCol, const std::string& PictureName) noexcept override { return Rec("InsertPicture", StartRow, StartCol, EndRow, EndCol, PictureName); }
  HRESULT AddPicBuf(int32_t PicType, const Variant& Buf, int32_t* Value) noexcept override { Out(Value); return Rec("AddPicBuf", PicType, Buf); }
  HRESULT InsertPicId(int32_t StartRow, int32_t StartCol, int32_t EndRow, int32_t EndCol, int32_t PicId) noexcept override { return Rec("InsertPicId", StartRow, StartCol, EndRow, EndCol, PicId); }

protected:
  // An empty table: this class publishes no dispatch members of its own.
  std::span<const TDispMember> DispMembers() const override { return {}; }

private:
  // Rec picks one of these overloads by argument type. A new method with a 64-bit integer argument
  // would not compile, since the numeric overloads fit it equally well, and needs an overload of
  // its own.
  static std::string Text(int32_t v) { return std::to_string(v); }
  static std::string Text(uint32_t v) { return std::to_string(v); }
  static std::string Text(int16_t v) { return std::to_string(v); }
  static std::string Text(double v) {
    char s[32];
    // %g keeps six significant digits and drops trailing zeros: 20.0 becomes 20, 10.5 stays 10.5
    // and 1234567.0 becomes 1.23457e+06. Expected lines in tests must be written that way.
    std::snprintf(s, sizeof s, "%g", v);
    return s;
  }
  static std::string Text(const std::string& v) {
    std::string out = "'";
    // Escaping the line ends keeps each call on a single line of the log. The other bytes are
    // copied one by one, so UTF-8 text comes through unchanged, and quotes or backslashes inside
    // the text are not escaped.
    for (char c : v) out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "'";
  }
  static std::string Text(const Variant& v) { return "<" + std::to_string(v.ArrayBytes().size()) + " bytes>"; }

  template <class... A>
  HRESULT Rec(const char* name, const A&... args) {
    std::string line = std::string(name) + "(";
    // The fold below runs from left to right, and this flag leaves out the comma before the first
    // argument: Rec("X", 1, 2) gives X(1,2), and a call without arguments gives X().
    bool first = true;
    ((line += (first ? "" : ",") + Text(args), first = false), ...);
    // Logged before the failure check, so a call that fails is still visible in Calls and counts
    // towards the index.
    Calls.push_back(line + ")");
    // The line just added sits at size minus one: with two earlier lines the size is now 3, the
    // index 2, and FailAtCall = 2 fails this call.
    if (FailOn.count(name) || static_cast<int>(Calls.size()) - 1 == FailAtCall) return E_FAIL;
    return S_OK;
  }
  // Writes the default value of each pointed-to type: 0, 0.0, an empty string or VARIANT_FALSE.
  // Each pointer is written without a check, so callers must pass real ones.
  template <class... T>
  static void Out(T*... outs) {
    ((*outs = T{}), ...);
  }
  // The last id given out. It is raised before use, which makes the first id 1 and leaves 0 free.
  int32_t FPictures = 0;
};
