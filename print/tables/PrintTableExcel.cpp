// The spreadsheet output of cell report tables: the laid-out table is written cell by cell
// through a TOutToExcelBase writer. The head cells become merged cells with their borders,
// each body line one row, each page ends with its frame, bottom texts and a page break. Column
// 1 stays a narrow margin; the first field is column 2.
//
// Any failing writer call ends the output with the writer's error; an own writer still saves
// what was written.
#include <algorithm>
#include <filesystem>

#include "platform/ScopeExit.h"
#include "print/devices/OutToExcel.h"
#include "print/devices/PageInfo.h"
#include "print/devices/PrintProgress.h"
#include "print/tables/PrintTable.h"
#include "print/devices/PrintUnits.h"

namespace {

using print_units::Round;

constexpr int32_t kAlignCentre = -4108, kAlignLeft = -4131, kAlignRight = -4152;
constexpr int32_t kFirstExcelCol = 2;
constexpr double kMarginColWidth = 1.0;

// Adds `v` to `edges` unless present.
void AddEdge(std::vector<int32_t>& edges, int32_t v) {
  if (std::find(edges.begin(), edges.end(), v) == edges.end()) edges.push_back(v);
}

}  // namespace

double TPrintTable::ExcelWidth(int32_t w) const {
  return TextWid > 0 ? w * 2.1 / TextWid * FExcelXRate / 100 : 0;
}

double TPrintTable::ExcelHeight(int32_t h) const {
  return TextHi > 0 ? h * 13.5 / TextHi * FExcelYRate / 100 : 0;
}

std::string TPrintTable::ExcelCellName(int32_t row, int32_t col) {
  std::string letters;
  for (int32_t c = col; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
  return letters + std::to_string(row);
}

std::string TPrintTable::OwnExcelFileName() const {
  std::string name = Head.Name.empty() ? TableName : Head.Name;
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
      c = '_';
  if (name.empty() || name == "." || name == "..") name = "Report";
  return (std::filesystem::path(PrintEnv().WorkDir) / (name + ".xlsx")).string();
}

// -- The run -------------------------------------------------------------------------------------

void TPrintTable::PrintExcel(bool printRange, int32_t fromPage, int32_t toPage, TOutToExcelBase* excel) {
  std::unique_ptr<TOutToExcelBase> own;
  if (!excel) {
    own = CreateExcelWriter(OutExcelType());
    own->SetFileName(OwnExcelFileName());
    own->SetCacheSetBoard(false);
    excel = own.get();
  }
  FOutExcel = excel;
  std::unique_ptr<IPrintProgress> progress;
  auto done = platform::ScopeExit([&] {
    progress.reset();
    FOutExcel = nullptr;
  });
  auto keep = platform::ScopeFail([&] {
    // An own writer keeps what was written also when the output failed.
    if (auto* writer = dynamic_cast<TOutToExcelXLSRW2*>(own.get())) {
      try {
        writer->Save();
      } catch (const std::exception&) {
      }
    }
  });
  ExcelRow = 1;
  ExcelCol = kFirstExcelCol;
  if (ProgressFactory) progress = ProgressFactory();
  FFieldCnt = 0;
  for (const auto& f : Fields) {
    if (!f->Visible) continue;
    excel->SetColAlign(ExcelCol + FFieldCnt, f->Align);
    ++FFieldCnt;
  }
  FEndCol = ExcelCol + FFieldCnt - 1;
  excel->SetColWidths(ExcelCol - 1, kMarginColWidth);
  const int32_t ppi = FDevice ? FDevice->GetFont().PixelsPerInch : 0;
  const double c = ppi > 0 ? 72.0 / ppi : 0;
  excel->InitPageSetup(FPageOri, static_cast<int32_t>(Round(c * GetPageLeft())),
                       static_cast<int32_t>(Round(c * FPageRight)), static_cast<int32_t>(Round(c * GetPageTop())),
                       static_cast<int32_t>(Round(c * FPageBottom)),
                       static_cast<int32_t>(Round(FPageRate * 75 * FExcelPageRate / 10000)));
  if (progress) {
    progress->SetName(title);
    progress->SetPageCount(PageCount);
    progress->SetPageNum(1);
  }
  FIsPrintfirst = true;
  for (int32_t i = 1; i <= PageCount; ++i) {
    if (progress && progress->Cancelled()) break;
    if (printRange && (i < fromPage || i > toPage)) continue;
    if (progress) progress->SetPageNum(i);
    const int32_t subPages = std::max(1, static_cast<size_t>(i) <= SubPageNums.size() ? SubPageNums[size_t(i - 1)] : 1);
    for (int32_t sub = 1; sub <= subPages; ++sub) {
      PrintPageExcel(ExcelRow, i, sub);
      if (!FExcelNoPaged) excel->SetPageBreak(ExcelRow, ExcelCol);
    }
    FIsPrintfirst = false;
  }
  if (auto* writer = dynamic_cast<TOutToExcelXLSRW2*>(own.get())) writer->Save();
}

void TPrintTable::PrintPageExcel(int32_t top, int32_t page, int32_t subPage) {
  PageNum = page;
  SubPageNum = subPage;
  if (!FOutExcel || page < 1 || page > PageCount || static_cast<size_t>(page) >= PageStarts.size()) return;
  const auto k = static_cast<size_t>(page - 1);
  const int32_t first = PageStarts[k], next = PageStarts[k + 1];
  if (ReLoadTable(page, subPage)) SizeTitle();
  ExcelRow = PrintPageHead(top, page);
  if (Fields.empty()) return;
  const int32_t row = PrintPageLines(ExcelRow, page, first, next, true);
  PageRealHi = row;
  DrawEnd(row, TransText(FBotDef1.empty() ? botb1 : FBotDef1), TransText(FBotDef2.empty() ? botb2 : FBotDef2));
}

// -- Head ----------------------------------------------------------------------------------------

int32_t TPrintTable::DrawTitleExcel(int32_t top, std::string_view ts, std::string_view ts1) {
  if (FExcelNoPaged && !FIsPrintfirst) return top;
  const std::string& fontName = FLayoutSetup.TitleName;
  const int32_t s = FLayoutSetup.TitleSize;
  TransCells(Cells);
  int32_t r = 0;
  if (!title.empty()) {
    r = DrawCellsExcel(top + 2, Cells);
    FOutExcel->SetMergeCell(top, ExcelCol, top, FEndCol);
    FOutExcel->SetRowHeights(top, 2 * ExcelHeight(LineHi));
    FOutExcel->SetCellFont(top, ExcelCol, fontName, s * 2 / 100.0, true, kAlignCentre, kAlignCentre);
    FOutExcel->PutStr(top, ExcelCol, title, false, kAlignCentre, kAlignCentre);
    FOutExcel->PutStr(top + 1, ExcelCol, ts, false, kAlignLeft, kAlignCentre);
    FOutExcel->PutStr(top + 1, FEndCol, ts1, false, kAlignRight, kAlignCentre);
  } else {
    r = DrawCellsExcel(top, Cells);
  }
  TitleEndRow = r;
  return r;
}

// The column edges of the first head written are kept, so every later head uses the columns
// of the first page.
int32_t TPrintTable::DrawCellsExcel(int32_t top, TCellList& list) {
  std::vector<int32_t> x, y;
  for (const auto& c : list) {
    if (!c->Visible) continue;
    if (SaveXAixeList.empty()) {
      AddEdge(x, c->left);
      AddEdge(x, c->left + c->width);
    }
    AddEdge(y, c->top);
    AddEdge(y, c->top + c->height);
  }
  std::sort(y.begin(), y.end());
  if (!SaveXAixeList.empty()) {
    x = SaveXAixeList;
  } else {
    std::sort(x.begin(), x.end());
    SaveXAixeList = x;
  }
  FXAixeList = x;
  auto clear = platform::ScopeExit([&] { FXAixeList.clear(); });
  for (size_t i = 1; i < x.size(); ++i)
    FOutExcel->SetColWidths(ExcelCol + int32_t(i) - 1, ExcelWidth(x[i] - x[i - 1]));
  for (size_t j = 1; j < y.size(); ++j) FOutExcel->SetRowHeights(top + int32_t(j) - 1, ExcelHeight(y[j] - y[j - 1]));
  for (const auto& c : list)
    if (c->Visible) DrawCellExcel(x, y, top, *c);
  FEndCol = ExcelCol + std::max(0, static_cast<int32_t>(x.size()) - 2);
  ExcelRow = top + static_cast<int32_t>(y.size()) - 1;
  return ExcelRow;
}

namespace {

// The first edge index at or before `from` (searching down from the second-last edge) and the
// first index whose next edge is at or after `to`; -1 when missing.
void EdgeRange(const std::vector<int32_t>& e, int32_t from, int32_t to, int32_t& i1, int32_t& i2) {
  i1 = i2 = -1;
  const auto n = static_cast<int32_t>(e.size());
  for (int32_t i = n - 2; i >= 0; --i)
    if (e[size_t(i)] <= from) {
      i1 = i;
      break;
    }
  for (int32_t i = 0; i + 1 < n; ++i)
    if (e[size_t(i + 1)] >= to) {
      i2 = i;
      break;
    }
}

}  // namespace

TRect TPrintTable::GetCellRange(const std::vector<int32_t>& x, const std::vector<int32_t>& y, int32_t top,
                                const TTableCell& cell) const {
  int32_t c1, c2, r1, r2;
  EdgeRange(x, cell.left, cell.left + cell.width, c1, c2);
  EdgeRange(y, cell.top, cell.top + cell.height, r1, r2);
  if (c1 < 0 || c2 < 0 || r1 < 0 || r2 < 0) return TRect{-1, -1, -1, -1};
  return TRect{ExcelCol + c1, top + r1, ExcelCol + c2, top + r2};
}

void TPrintTable::DrawCellExcel(const std::vector<int32_t>& x, const std::vector<int32_t>& y, int32_t top,
                                const TTableCell& cell) {
  const TRect r = GetCellRange(x, y, top, cell);
  if (r.Left < 0) return;
  FOutExcel->SetMergeCell(r.Top, r.Left, r.Bottom, r.Right);
  FOutExcel->SetRangeBorder(r.Top, r.Left, r.Bottom, r.Right, cell.bdtTop, cell.bdtLeft, cell.bdtBottom,
                            cell.bdtRight, btNone, btNone);
  const int32_t h = ExcelHAlign(cell.Align);
  FOutExcel->SetCellFont(r.Top, r.Left, cell.FontName, cell.FontSize / 4.0, false, h, kAlignCentre);
  std::string text = cell.text;
  for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + 2)) text.replace(at, 1, "\r\n");
  FOutExcel->PutStr(r.Top, r.Left, text, true, h, kAlignCentre);
}

int32_t TPrintTable::GetFieldColRange(const TDataField& field, int32_t& col1, int32_t& col2) const {
  if (!FXAixeList.empty()) {
    int32_t i1, i2;
    EdgeRange(FXAixeList, field.Left, field.Left + field.Width, i1, i2);
    if (i1 >= 0 && i2 >= 0) {
      col1 = ExcelCol + i1;
      col2 = ExcelCol + i2;
      return col2;
    }
  }
  int32_t before = 0;
  bool found = false;
  for (const auto& f : Fields) {
    if (f.get() == &field) {
      found = true;
      break;
    }
    if (f->Visible) ++before;
  }
  if (!found) {
    before = 0;
    for (const auto& f : Fields) before += f->Visible ? 1 : 0;
  }
  col1 = col2 = ExcelCol + before;
  return col2;
}

// -- Lines and page end --------------------------------------------------------------------------

int32_t TPrintTable::DrawStringsExcel(int32_t top, const std::vector<std::string>& texts, bool drawBottom) {
  const int32_t h = BodyLineHeight(texts);
  for (size_t n = 0; n < Fields.size(); ++n) {
    const std::string text = n < texts.size() ? texts[n] : std::string();
    if (!Fields[n]->Visible || IsMergeText(text)) continue;
    TFieldAlign align = ftLeft;
    const int32_t a = CountMergeTexts(n, texts, align);
    const int32_t code = ExcelHAlign(align);
    int32_t col1 = 0, col2 = 0;
    GetFieldColRange(*Fields[n], col1, col2);
    if (a == 0) {
      FOutExcel->PutStr(top, col1, text, true, code, kAlignCentre);
    } else {
      FOutExcel->SetMergeCell(top, col1, top, col1 + a);
      FOutExcel->SetCellAlign(top, col1, code, kAlignCentre);
      FOutExcel->PutStr(top, col1, text, false, code, kAlignCentre);
    }
    if (!drawBottom)
      FOutExcel->SetRangeBorder(top, col1, top, col1, btNone, btNoChange, btNoChange, btNoChange, btNoChange,
                                btNoChange);
  }
  FOutExcel->SetRowHeights(top, ExcelHeight(h));
  FOutExcel->SetRowVAligns(top, kAlignCentre);
  FOutExcel->SetRowWrapTexts(top, true);
  return top + 1;
}

int32_t TPrintTable::DrawTextLineExcel(int32_t top, std::string_view text) {
  const int32_t last = ExcelCol + std::max(FFieldCnt, 1) - 1;
  FOutExcel->SetMergeCell(top, ExcelCol, top, last);
  FOutExcel->SetCellAlign(top, ExcelCol, kAlignCentre, kAlignCentre);
  FOutExcel->SetRangeBorder(top, ExcelCol, top, last, btSingle, btNoChange, btNoChange, btNoChange, btNoChange,
                            btNoChange);
  FOutExcel->PutStr(top, ExcelCol, text, false, kAlignCentre, kAlignCentre);
  FOutExcel->SetRowHeights(top, ExcelHeight(LineHi));
  return top + 1;
}

// The page's body rows ExcelRow..top - 1 get their frame; the double rules under the last body
// row and under the head are cached so they land after the frame. The bottom texts take row
// `top`, and the next page starts below them also when pages are not separated, so no bottom
// text is overwritten.
int32_t TPrintTable::DrawEndExcel(int32_t top, std::string_view s, std::string_view s1) {
  FOutExcel->SetCacheSetBoard(true);
  {
    auto off = platform::ScopeExit([&] { FOutExcel->SetCacheSetBoard(false); });
    if (top - 1 >= 1)
      FOutExcel->SetRangeBorder(top - 1, ExcelCol, top - 1, FEndCol, btNoChange, btNoChange, btDouble, btNoChange,
                                btNoChange, btNoChange);
    if (TitleEndRow - 1 >= 1)
      FOutExcel->SetRangeBorder(TitleEndRow - 1, ExcelCol, TitleEndRow - 1, FEndCol, btNoChange, btNoChange,
                                btDouble, btNoChange, btNoChange, btNoChange);
  }
  FOutExcel->SetPageEndBorder(top, ExcelRow, ExcelCol, FEndCol);
  FOutExcel->PutStr(top, ExcelCol, s, false, kAlignLeft, kAlignCentre);
  FOutExcel->PutStr(top, FEndCol, s1, false, kAlignRight, kAlignCentre);
  ++top;
  ExcelRow = top;
  return top;
}
