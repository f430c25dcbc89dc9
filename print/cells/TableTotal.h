// Column totals of printed tables: the sums of chosen columns over each page (page total),
// running sums of the section up to each page (sub-total) and the grand total. The layout
// tells TTableTotal when a page starts and when a body line is added; the printing code asks
// for the text of each total line, one string per table column.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/objects/ClassInfo.h"

enum TTotalType { tttText = 0, tttDouble = 1 };

// One total definition.
struct TTotalRec {
  TTotalType tp = tttDouble;
  int32_t col = 0;  // not read by TTableTotal
  int32_t sou = 0;  // the table column (0-based) summed from and written to
  double val = 0;   // grand total since Initial
  double val2 = 0;  // section total since Initial or the last ClearSecTotal
  int32_t dec = 0;  // decimals shown
  std::string txt;     // text of the grand-total line (tttText)
  std::string pgtxt;   // text of the page-total line (tttText)
  std::string pgtxt2;  // text of the sub-total line (tttText)
};

// The sums of one page: its own sums and each definition's section total after its last line.
struct TSubTotalRec {
  explicit TSubTotalRec(size_t size) : FData(size, 0.0), FTotalData(size, 0.0) {}
  std::vector<double> FData;
  std::vector<double> FTotalData;
};

class TTableTotal {
public:
  // Removes all definitions and pages, drops the current line, both flags false.
  void Clear();
  // Appends a numeric definition summing table column `column` shown with `dec` decimals.
  void AddTotal(int32_t column, int32_t dec);
  // Appends a text definition for table column `column`.
  void AddTotalText(int32_t column, std::string txt, std::string pgtxt, std::string pgtxt2);
  // Before a layout pass: a zeroed current line, no pages, every total zeroed.
  void Initial();
  // A zeroed page starts now.
  void NewPage();
  void ClearCurLine();
  // The current line from the texts of a body line: for every numeric definition the number in
  // lines[sou] (0 when not a number, or when the line has no such column).
  void SetCurLineStrings(const std::vector<std::string>& lines);
  // The current line's value of the first numeric definition on `column`.
  void SetCurLineValue(int32_t column, double value);
  // Adds the current line to the last page and the totals. Raises Exception "Can not add line
  // on empty page" before any NewPage.
  void AddLine();
  // A new section starts: every section total becomes 0.
  void ClearSecTotal();
  // The definition, or none when `index` is out of range.
  TTotalRec* GetTotalRec(int index);
  // The grand-total line into `lines` (one entry per table column, all rewritten).
  void GetTotalStrings(std::vector<std::string>& lines) const;
  // The page-total line (sub false) or sub-total line (sub true) of page `pageNum` (1-based);
  // all entries empty for a page out of range.
  void GetSubTotalStrings(int pageNum, std::vector<std::string>& lines, bool sub) const;

  int ColCount() const noexcept { return static_cast<int>(FTotal.size()); }
  bool HaveTotal() const noexcept { return ColCount() > 0; }
  int PageCount() const noexcept { return static_cast<int>(FSubTotal.size()); }
  bool HaveSubTotal = false;   // print page totals
  bool HaveSubTotal2 = false;  // print sub-totals

private:
  // Writes one value per definition (numbers formatted, texts as given by `text`) into
  // `lines`, then spreads the last "|"-separated text over the columns.
  template <class ValueOf, class TextOf>
  void FillLines(std::vector<std::string>& lines, ValueOf value, TextOf text) const;

  std::vector<TTotalRec> FTotal;
  std::vector<TSubTotalRec> FSubTotal;
  std::unique_ptr<TSubTotalRec> FCurLine;
};
