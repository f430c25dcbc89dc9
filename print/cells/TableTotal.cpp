#include "print/cells/TableTotal.h"

#include <algorithm>

#include "base/core/text/NumberHelpers.h"
#include "platform/Exception.h"

namespace {

// The width the sums are formatted with (the blanks it pads with are removed).
constexpr int kTotalWidth = 15;

}  // namespace

void TTableTotal::Clear() {
  FTotal.clear();
  FSubTotal.clear();
  FCurLine.reset();
  HaveSubTotal = false;
  HaveSubTotal2 = false;
}

void TTableTotal::AddTotal(int32_t column, int32_t dec) {
  TTotalRec rec;
  rec.tp = tttDouble;
  rec.sou = column;
  rec.dec = dec;
  FTotal.push_back(std::move(rec));
}

void TTableTotal::AddTotalText(int32_t column, std::string txt, std::string pgtxt,
                               std::string pgtxt2) {
  TTotalRec rec;
  rec.tp = tttText;
  rec.sou = column;
  rec.txt = std::move(txt);
  rec.pgtxt = std::move(pgtxt);
  rec.pgtxt2 = std::move(pgtxt2);
  FTotal.push_back(std::move(rec));
}

void TTableTotal::Initial() {
  FCurLine = std::make_unique<TSubTotalRec>(FTotal.size());
  FSubTotal.clear();
  for (TTotalRec& rec : FTotal) rec.val = rec.val2 = 0;
}

void TTableTotal::NewPage() { FSubTotal.emplace_back(FTotal.size()); }

void TTableTotal::ClearCurLine() {
  if (!FCurLine || FCurLine->FData.size() != FTotal.size())
    FCurLine = std::make_unique<TSubTotalRec>(FTotal.size());
  std::fill(FCurLine->FData.begin(), FCurLine->FData.end(), 0.0);
}

void TTableTotal::SetCurLineStrings(const std::vector<std::string>& lines) {
  ClearCurLine();
  for (size_t i = 0; i < FTotal.size(); ++i) {
    const TTotalRec& rec = FTotal[i];
    if (rec.tp != tttDouble) continue;
    // A column the line does not have adds 0.
    if (rec.sou < 0 || static_cast<size_t>(rec.sou) >= lines.size()) continue;
    FCurLine->FData[i] = StrToFloatSafe(lines[rec.sou]);
  }
}

void TTableTotal::SetCurLineValue(int32_t column, double value) {
  if (!FCurLine || FCurLine->FData.size() != FTotal.size()) ClearCurLine();
  for (size_t i = 0; i < FTotal.size(); ++i)
    if (FTotal[i].tp == tttDouble && FTotal[i].sou == column) {
      FCurLine->FData[i] = value;
      return;
    }
}

void TTableTotal::AddLine() {
  if (FSubTotal.empty()) throw Exception("Can not add line on empty page");
  if (!FCurLine || FCurLine->FData.size() != FTotal.size()) ClearCurLine();
  TSubTotalRec& page = FSubTotal.back();
  // Definitions added after the page started get their sums from now on.
  if (page.FData.size() < FTotal.size()) {
    page.FData.resize(FTotal.size(), 0.0);
    page.FTotalData.resize(FTotal.size(), 0.0);
  }
  for (size_t i = 0; i < FTotal.size(); ++i) {
    TTotalRec& rec = FTotal[i];
    if (rec.tp != tttDouble) continue;
    const double v = FCurLine->FData[i];
    page.FData[i] += v;
    rec.val += v;
    rec.val2 += v;
    page.FTotalData[i] = rec.val2;
  }
}

void TTableTotal::ClearSecTotal() {
  for (TTotalRec& rec : FTotal) rec.val2 = 0;
}

TTotalRec* TTableTotal::GetTotalRec(int index) {
  if (index < 0 || index >= ColCount()) return nullptr;
  return &FTotal[index];
}

template <class ValueOf, class TextOf>
void TTableTotal::FillLines(std::vector<std::string>& lines, ValueOf value, TextOf text) const {
  const TTotalRec* lastText = nullptr;
  for (size_t i = 0; i < FTotal.size(); ++i) {
    const TTotalRec& rec = FTotal[i];
    // A definition on a column the line does not have is skipped.
    if (rec.sou < 0 || static_cast<size_t>(rec.sou) >= lines.size()) continue;
    if (rec.tp == tttDouble) {
      lines[rec.sou] = FormatFloatEx(kTotalWidth, rec.dec, value(i));
    } else {
      lines[rec.sou] = text(rec);
      lastText = &rec;
    }
  }
  if (!lastText) return;
  // A text with as many "|" as the line has columns is spread over them: piece i goes to
  // column i when it is not empty, and always to the text's own column.
  const std::string& spread = text(*lastText);
  if (static_cast<size_t>(std::count(spread.begin(), spread.end(), '|')) != lines.size()) return;
  size_t start = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t bar = spread.find('|', start);
    std::string piece = spread.substr(start, bar - start);
    start = bar + 1;
    if (!piece.empty() || static_cast<int32_t>(i) == lastText->sou) lines[i] = std::move(piece);
  }
}

void TTableTotal::GetTotalStrings(std::vector<std::string>& lines) const {
  std::fill(lines.begin(), lines.end(), std::string());
  FillLines(
      lines, [&](size_t i) { return FTotal[i].val; },
      [](const TTotalRec& rec) -> const std::string& { return rec.txt; });
}

void TTableTotal::GetSubTotalStrings(int pageNum, std::vector<std::string>& lines,
                                     bool sub) const {
  std::fill(lines.begin(), lines.end(), std::string());
  if (pageNum < 1 || pageNum > PageCount()) return;
  const TSubTotalRec& page = FSubTotal[pageNum - 1];
  FillLines(
      lines, [&](size_t i) { return sub ? page.FTotalData[i] : page.FData[i]; },
      [sub](const TTotalRec& rec) -> const std::string& { return sub ? rec.pgtxt2 : rec.pgtxt; });
}
