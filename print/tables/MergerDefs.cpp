#include "print/tables/MergerDefs.h"

#include <algorithm>
#include <vector>

#include "base/core/services/LogServer.h"
#include "base/core/text/TextHelpers.h"
#include "platform/text/NumberText.h"
#include "print/tables/PrintTable.h"
#include "print/devices/PrintUnits.h"

namespace {

// The join height of factor 1, in quarter units, and the bounds of the factor.
constexpr double kJoinHeight = 8;
constexpr double kMinHeightFactor = 0.5, kMaxHeightFactor = 5;

int32_t TextIntOr(std::string_view text, int32_t def) { return platform::TryStrToInt(TrimStr(text)).value_or(def); }

TDataField* FieldAt(TPrintTable& table, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(table.Fields.size())) return nullptr;
  return table.Fields[static_cast<size_t>(index)].get();
}

}  // namespace

void ApplyMergerDefs(TPrintTable& table) {
  // A directive may not change the list, but copy it so that even one that did cannot upset
  // the walk.
  const std::vector<std::string> entries = table.TitleMList();
  for (const std::string& entry : entries) {
    const size_t bar = entry.find('|');
    const std::string kind = UpperCaseAscii(std::string_view(entry).substr(0, bar));
    const std::string_view rest = bar == std::string::npos ? std::string_view{} : std::string_view(entry).substr(bar + 1);
    if (kind == "MT")
      ApplyMergerDefMT(table, rest);
    else if (kind == "FD")
      ApplyMergerDefFD(table, rest);
  }
}

void ApplyMergerDefMT(TPrintTable& table, std::string_view rest) {
  const size_t bar = rest.find('|');
  const std::string caption(rest.substr(0, bar));
  std::string_view numbers = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
  double factor = 1;
  if (const size_t second = numbers.find('|'); second != std::string_view::npos) {
    factor = platform::TryStrToFloat(TrimStr(numbers.substr(second + 1))).value_or(0);
    factor = std::clamp(factor, kMinHeightFactor, kMaxHeightFactor);
    numbers = numbers.substr(0, second);
  }
  std::vector<std::string> pieces;
  SplitStrToList(pieces, numbers, ',');
  std::vector<int32_t> cells;
  for (const std::string& piece : pieces) cells.push_back(TextIntOr(piece, 0));
  const int32_t count = static_cast<int32_t>(table.Cells.size());
  const bool valid = !cells.empty() &&
                     std::all_of(cells.begin(), cells.end(), [&](int32_t n) { return n >= 0 && n < count; });
  if (!valid) {
    TLogUtils::Warn("", "打印表", "表头合并定义的单元号无效, 已跳过: MT|" + std::string(rest));
    return;
  }
  const auto height = static_cast<int32_t>(print_units::Round(kJoinHeight * factor + 0.01));
  table.joincellN(cells, height, caption);
}

void ApplyMergerDefFD(TPrintTable& table, std::string_view rest) {
  std::vector<std::string> pieces;
  SplitStrToList(pieces, rest, ',');
  const int32_t index = pieces.empty() ? -1 : TextIntOr(pieces[0], -1);
  if (index < 0) return;
  ChangeFieldAlign(table, index, pieces.size() > 1 ? std::string_view(pieces[1]) : std::string_view{});
  if (pieces.size() > 2 && !pieces[2].empty()) ChangeFieldWidth(table, index, TextIntOr(pieces[2], -1));
}

std::string ChangeFieldAlign(TPrintTable& table, int32_t index, std::string_view letter) {
  TDataField* field = FieldAt(table, index);
  if (!field) return {};
  const std::string previous = field->Align == ftLeft ? "L" : field->Align == ftMid ? "M" : "R";
  const std::string l = UpperCaseAscii(TrimStr(letter));
  if (l == "L") field->Align = ftLeft;
  else if (l == "M") field->Align = ftMid;
  else if (l == "R") field->Align = ftRight;
  return previous;
}

int32_t ChangeFieldWidth(TPrintTable& table, int32_t index, int32_t width) {
  TDataField* field = FieldAt(table, index);
  if (!field || width < 1) return 0;
  const int32_t previous = field->FWidth;
  field->FWidth = width;
  return previous;
}

std::string FilterColonLines(std::string_view text, int32_t flags) {
  const std::string plain = ReplaceAllStr(text, "\r\n", "\n");
  std::string result;
  std::string_view rest = plain;
  while (true) {
    const size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    const size_t colon = line.find(':');
    bool keep = true;
    if ((flags & clfNeedValue) && (colon == std::string_view::npos || colon + 1 == line.size())) keep = false;
    if (keep && (flags & (clfValueOnly | clfValuesOnly))) {
      if (colon != std::string_view::npos)
        line = line.substr(colon + 1);
      else if (flags & clfValuesOnly)
        keep = false;
    }
    if (keep && !line.empty()) {
      if (!(flags & clfJoin)) result += "\r\n";
      result += line;
    }
    if (lf == std::string_view::npos) break;
    rest.remove_prefix(lf + 1);
  }
  return result;
}
