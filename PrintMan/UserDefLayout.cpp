// The layout steps of user-defined report templates that prepare the page model.
#include <string>
#include <vector>

#include "PrintMan/UserDefReport.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "print/PrnTable.h"

namespace printman {
namespace {

struct TotalColDef {
  int32_t Col = 0;
  int32_t Dec = 0;
  THorzAlign Align = halLeft;
};

const char* AlignLetter(THorzAlign a) {
  switch (a) {
    case halCenter: return "M";
    case halRight: return "R";
    default: return "L";
  }
}

}  // namespace

void TUserDefReportBase::InitialLevel() {
  int32_t level = 0;
  for (int32_t r = 1; r <= GetRowCount(); ++r) {
    TCellRowRpt* row = RowRpt(r);
    if (!row) continue;
    if (!row->DataSource.empty()) level = row->Level;
    else row->Level = level;
    row->DefNode = ResolveDefNode(r);
    if (!row->DefNode)
      throw Exception(std::string(kDataSourceDefError) + std::to_string(r) + " : " + row->DataSource);
  }
}

void TUserDefReportBase::AnsysTotal(TPrnTable& pages) {
  std::vector<TotalColDef> totals;
  std::string totalText, subTotalText;
  bool haveSubTotal = false;
  // The text of a total row: "@" for covered cells and merge origins, the value, then "|".
  auto rowText = [this](int32_t r, auto&& valueOf) {
    std::string text;
    for (int32_t c = 1; c <= GetRow(r)->ColCount(); ++c) {
      const TCell* cell = GetCell(c, r);
      if (cell->InMerge()) text += "@";
      else text += (cell->IsExtCell() ? "@" : "") + valueOf(c);
      text += "|";
    }
    return text;
  };
  for (int32_t r = 1; r <= GetRowCount(); ++r) {
    if (RowRpt(r)->PageType != tptTotal) continue;
    totals.clear();
    totalText = rowText(r, [&](int32_t c) {
      std::string v = GetCellValue(c, r);
      if (!v.empty() && v.front() == '[') {
        const std::string inner = v.size() >= 2 ? v.substr(1, v.size() - 2) : std::string();
        totals.push_back({c, platform::TryStrToInt(inner).value_or(0), GetCell(c, r)->AlignH()});
        v.clear();
      }
      return v;
    });
  }
  for (int32_t r = 1; r <= GetRowCount(); ++r) {
    if (RowRpt(r)->PageType != tptSubTotal) continue;
    haveSubTotal = true;
    subTotalText = rowText(r, [&](int32_t c) {
      for (const TotalColDef& t : totals)
        if (t.Col == c) return std::string();
      return GetCellValue(c, r);
    });
  }
  pages.Total.Clear();
  if (totals.empty()) return;
  size_t textCol = totals.size();
  for (size_t i = 1; i <= totals.size(); ++i)
    if (static_cast<int32_t>(i) < totals[i - 1].Col) {
      textCol = i;
      break;
    }
  for (const TotalColDef& t : totals) {
    pages.SetFieldAlign(t.Col - 1, AlignLetter(t.Align));
    pages.Total.AddTotal(t.Col - 1, t.Dec);
  }
  pages.Total.AddTotalText(static_cast<int32_t>(textCol) - 1, totalText, subTotalText, totalText);
  pages.Total.HaveSubTotal = haveSubTotal;
  pages.Total.HaveSubTotal2 = IsTotal2();
  pages.Options = UseTotalFmtDef() ? (pages.Options | kUseTotalFmtDef) : (pages.Options & ~kUseTotalFmtDef);
}

}  // namespace printman
