// «适应宽度» of the preview: the columns of a user-defined report fitted to the printable width
// of its paper over the report's print data. Fitting shrinks the columns or the type and never
// makes a number, a code or a word break across lines: each column keeps the width its widest
// piece that a line may not break inside needs (print/devices/LineBreaking.h), at its cells'
// type; the other columns share what is left in proportion to their widths. When the pieces
// alone are wider than the paper, the type of the table's cells (those not merged over several
// columns) is made smaller, down to kMinFitTypeSize; when that is not enough the table does not
// fit, and the template is left as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

class TPrnTable;

namespace printman {

class TUserDefReportBase;

// The smallest type fitting sets (points).
inline constexpr int32_t kMinFitTypeSize = 6;

// The width (layout units) each column needs so that no cell of the laid-out `pages` breaks a
// piece that may not break: the piece at the cell's type, with the room the printed cell
// leaves beside its text. A cell that does not wrap needs each of its lines whole. Indexed by
// column from 1 (entry 0 unused), `cols` columns; cells merged over several columns do not
// count.
std::vector<int32_t> UnbreakableWidths(const TPrnTable& pages, int32_t cols);

// Column widths (units, indexed from 1) that add up to `width`: every column at least its
// need, the others in proportion to `widths`. Empty when the needs add up to more.
std::vector<int32_t> FitWidths(const std::vector<int32_t>& widths, const std::vector<int32_t>& needs, int32_t width);

struct TFitOutcome {
  bool Fits = false;
  int32_t Width = 0;   // the paper's printable width (units)
  int32_t Needed = 0;  // what the columns need at the smallest type, when they do not fit
};

// Fits the columns of `report` to its paper over the print data `root` (none: the columns keep
// their proportions, as without data nothing needs to stay whole); the type of the table's
// cells gets smaller where the columns need it. When the table does not fit, `report` is left
// as it was.
TFitOutcome FitToPaper(TUserDefReportBase& report, platform::XmlNode root);

// What the user is told when the table does not fit its paper (`outcome` of FitToPaper).
std::string TableTooWideText(const TFitOutcome& outcome);

}  // namespace printman
