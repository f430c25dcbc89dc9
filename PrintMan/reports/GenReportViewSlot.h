// The view a cell grid report shows itself in. The window side binds a maker of the report's
// own grid (cell fonts, styles, check and radio cells, sizes dragged back into the report);
// without one the report takes the plain grid view of every grid table.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "tables/grid/GridView.h"

using TGenReportViewFactory = std::function<std::unique_ptr<IGridView>(ITableView* owner)>;
struct BGenReportViewFactory {
  using Type = TGenReportViewFactory;
  static constexpr std::string_view Name = "GenReportViewFactory";
  static Type Default() { return {}; }
};
