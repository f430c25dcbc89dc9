// Where a window shows a rich-text page: the page's editor view comes from the binding print/ui
// fills. The page's other code takes nothing of the process.
#include "platform/process/Bindings.h"
#include "print/tables/RichEditTable.h"

std::unique_ptr<ITableView> TRichEditTable::CreateView(ITableView* owner) {
  const auto& factory = Bindings().Get<BRichTextEditViewFactory>();
  if (!factory) return nullptr;
  return factory(owner);
}
