/*
 * Maps each cell operation of a report export to one call on the spreadsheet server object, where
 * Check turns a failed result into an exception. Borders take a longer path: while caching is on,
 * SetRangeBorder only records them, and SetPageEndBorder draws the block's frame before replaying
 * the records over it. A flag shared by base and writer tells the server which border calls belong
 * to that replay. Cell contents live in the server object until Save writes them to FFileName, so
 * the file name must be set before Save.
 */
#include "print/devices/OutToExcel.h"

#include "base/core/services/LogServer.h"
#include "platform/Exception.h"
#include "platform/ScopeExit.h"

using excel_server::Check;

namespace {

// VARIANT_TRUE is -1, not 1, so a bool has to be translated rather than cast.
VARIANT_BOOL Flag(bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

int32_t ExcelHAlign(TFieldAlign a) noexcept {
  return a == ftLeft ? sheetserver::xlLeft : a == ftMid ? sheetserver::xlCenter : sheetserver::xlRight;
}

int32_t ExcelVAlign(TFieldAlign a) noexcept {
  return a == ftTop ? sheetserver::xlTop : a == ftCenter ? sheetserver::xlCenter : sheetserver::xlBottom;
}

void TOutToExcelBase::SetRangeBorder(int32_t row1, int32_t col1, int32_t row2, int32_t col2, TBoundType bdtTop,
                                     TBoundType bdtLeft, TBoundType bdtBottom, TBoundType bdtRight,
                                     TBoundType InHorz, TBoundType InVert) {
  // Switching the cache off does not flush it: borders already recorded wait for the next
  // SetPageEndBorder, while new ones are drawn at once.
  if (FCacheSetBoard)
    FSaveRangeBorad.push_back({row1, col1, row2, col2, bdtTop, bdtLeft, bdtBottom, bdtRight, InHorz, InVert});
  else
    DoSetRangeBorder(row1, col1, row2, col2, bdtTop, bdtLeft, bdtBottom, bdtRight, InHorz, InVert);
}

// The frame goes first so that cached borders are applied after it on shared edges. If drawing the
// frame raises, the cache is still untouched.
void TOutToExcelBase::SetPageEndBorder(int32_t top, int32_t ExcelRow, int32_t ExcelCol, int32_t FEndCol) {
  DoSetPageEndBorder(top, ExcelRow, ExcelCol, FEndCol);
  if (FSaveRangeBorad.empty()) return;
  // The cache is taken first: a failing call leaves it empty, as a finished replay does.
  std::vector<TRangeBorder> cached;
  cached.swap(FSaveRangeBorad);
  // The flag is raised only after the frame is drawn, so the frame goes out as an ordinary border.
  // The scope guard lowers it on an exception too; otherwise later direct borders would be sent as
  // replayed ones.
  FInApplayBorderCache = true;
  auto replay = platform::ScopeExit([this] { FInApplayBorderCache = false; });
  // Replay calls DoSetRangeBorder directly, because SetRangeBorder would record the entries again
  // while caching is on.
  for (const TRangeBorder& b : cached)
    DoSetRangeBorder(b.Row1, b.Col1, b.Row2, b.Col2, b.Top, b.Left, b.Bottom, b.Right, b.InHorz, b.InVert);
}

TOutToExcelXLSRW2::TOutToExcelXLSRW2(const std::function<void()>& serverSetup)
    : FXLS(excel_server::CreateExcelFile(kNoExcelClass, serverSetup)) {}

TOutToExcelXLSRW2::TOutToExcelXLSRW2(ComPtr<IExcelFile> xls) : FXLS(std::move(xls)) {
  // The member is tested because the parameter has been moved from. Raising here means the
  // destructor does not run, so no unsaved warning is logged.
  if (!FXLS) throw Exception(kNoExcelClass);
}

// Only logs; nothing is written on release.
TOutToExcelXLSRW2::~TOutToExcelXLSRW2() {
  if (!FSaved) TLogUtils::Warn("", "Excel", "电子表格未保存即释放: " + FFileName);
}

double TOutToExcelXLSRW2::GetRowHeights(int32_t row) {
  double v = 0;
  Check(FXLS->get_RowHeights(row, &v));
  return v;
}

void TOutToExcelXLSRW2::SetRowHeights(int32_t row, double height) { Check(FXLS->put_RowHeights(row, height)); }

double TOutToExcelXLSRW2::GetColWidths(int32_t col) {
  double v = 0;
  Check(FXLS->get_ColWidths(col, &v));
  return v;
}

void TOutToExcelXLSRW2::SetColWidths(int32_t col, double width) { Check(FXLS->put_ColWidths(col, width)); }

int32_t TOutToExcelXLSRW2::GetRowVAligns(int32_t row) {
  uint32_t v = 0;
  Check(FXLS->get_RowVAligns(row, &v));
  // The server carries the signed code as unsigned: -4108 travels as 4294963188 and this cast
  // restores it.
  return static_cast<int32_t>(v);
}

void TOutToExcelXLSRW2::SetRowVAligns(int32_t row, int32_t code) {
  Check(FXLS->put_RowVAligns(row, static_cast<uint32_t>(code)));
}

bool TOutToExcelXLSRW2::GetRowWrapTexts(int32_t row) {
  VARIANT_BOOL v = VARIANT_FALSE;
  Check(FXLS->get_RowWrapTexts(row, &v));
  return v != VARIANT_FALSE;
}

void TOutToExcelXLSRW2::SetRowWrapTexts(int32_t row, bool wrap) { Check(FXLS->put_RowWrapTexts(row, Flag(wrap))); }

void TOutToExcelXLSRW2::SetColAlign(int32_t col, TFieldAlign align) {
  // The vertical code 0 keeps the column's vertical alignment unchanged.
  Check(FXLS->SetColAlign(col, ExcelHAlign(align), 0));
}

void TOutToExcelXLSRW2::InitPageSetup(int32_t PageOri, int32_t PageLeft, int32_t PageRight, int32_t PageTop,
                                      int32_t PageBottom, int32_t RZoom) {
  // Any orientation other than kLandscape, such as 2, is sent as portrait.
  Check(FXLS->InitPageSetup(PageOri == kLandscape ? kLandscape : kPortrait, PageLeft, PageRight, PageTop, PageBottom,
                            RZoom));
}

void TOutToExcelXLSRW2::SetPageBreak(int32_t Row, int32_t Col) { Check(FXLS->SetPageBreak(Row, Col)); }

void TOutToExcelXLSRW2::SetMergeCell(int32_t srow1, int32_t scol1, int32_t srow2, int32_t scol2) {
  Check(FXLS->SetMergeCell(srow1, scol1, srow2, scol2));
}

void TOutToExcelXLSRW2::PutStr(int32_t row, int32_t col, std::string_view txt, bool Wrap, int32_t HAlign,
                               int32_t VAlign) {
  Check(FXLS->PutStr(row, col, std::string(txt), Flag(Wrap), HAlign, VAlign));
}

void TOutToExcelXLSRW2::SetCellAlign(int32_t row, int32_t col, int32_t HAlign, int32_t VAlign) {
  Check(FXLS->SetCellAlign(row, col, HAlign, VAlign));
}

void TOutToExcelXLSRW2::SetCellFont(int32_t row, int32_t col, std::string_view FName, double Size, bool Blod,
                                    int32_t align, int32_t VAlign) {
  // Size is a ratio, not points: 0.875 reaches the server as 10.5.
  Check(FXLS->SetCellFont(row, col, std::string(FName), Size * 12, Flag(Blod), align, VAlign));
}

void TOutToExcelXLSRW2::DoSetPageEndBorder(int32_t top, int32_t ExcelRow, int32_t ExcelCol, int32_t FEndCol) {
  // With ExcelRow 5 and top 11 the frame covers rows 5 to 10; with top also 5 the block is empty
  // and the range is row 5 alone.
  if (ExcelRow < top)
    DoSetRangeBorder(ExcelRow, ExcelCol, top - 1, FEndCol, btSingle, btDouble, btDouble, btDouble, btSingle, btSingle);
  else
    DoSetRangeBorder(ExcelRow, ExcelCol, top, FEndCol, btDouble, btNone, btNone, btNone, btSingle, btNone);
}

void TOutToExcelXLSRW2::SetCellBorder(int32_t row, int32_t col, TBoundType bdtTop, TBoundType bdtLeft,
                                      TBoundType bdtBottom, TBoundType bdtRight) {
  // The enum values are passed to the server as plain numbers, so renumbering TBoundType would
  // change the borders drawn.
  Check(FXLS->SetCellBorder(row, col, bdtTop, bdtLeft, bdtBottom, bdtRight, Flag(InApplayBorderCache())));
}

void TOutToExcelXLSRW2::DoSetRangeBorder(int32_t row1, int32_t col1, int32_t row2, int32_t col2, TBoundType bdtTop,
                                         TBoundType bdtLeft, TBoundType bdtBottom, TBoundType bdtRight,
                                         TBoundType InHorz, TBoundType InVert) {
  // The flag is read at each call, which lets this one method serve direct borders, the page frame
  // and the replay.
  Check(FXLS->SetRangeBorder(row1, col1, row2, col2, bdtTop, bdtLeft, bdtBottom, bdtRight, InHorz, InVert,
                             Flag(InApplayBorderCache())));
}

void TOutToExcelXLSRW2::AddSheet(std::string_view Name) {
  VARIANT_BOOL done = VARIANT_FALSE;
  Check(FXLS->AddSheet(std::string(Name), &done));
}

void TOutToExcelXLSRW2::SelectSheet(std::string_view Name) {
  VARIANT_BOOL found = VARIANT_FALSE;
  Check(FXLS->SelectSheet(std::string(Name), &found));
}

void TOutToExcelXLSRW2::SetSheetName(int32_t index, std::string_view Name) {
  Check(FXLS->put_SheetNames(index, std::string(Name)));
}

void TOutToExcelXLSRW2::PutRictText(int32_t row, int32_t col, std::string_view txt) {
  Check(FXLS->put_RichText(row, col, std::string(txt)));
}

void TOutToExcelXLSRW2::Save() {
  excel_server::Save(*FXLS, FFileName);
  // Reached only when saving did not raise, so a failed save still leads to the destructor's
  // warning.
  FSaved = true;
}
