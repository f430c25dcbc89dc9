#include "biddata/model/ColumnPropertyEditor.h"

#include <atomic>

namespace {
std::atomic<TColumnPropertyEditor> gEditor{nullptr};
}

void SetColumnPropertyEditor(TColumnPropertyEditor editor) noexcept { gEditor = editor; }

bool EditColumnProperties(bool typeMayChange, bool sumAllowed, TTableField* field, TColumnOptions& options) {
  TColumnPropertyEditor editor = gEditor;
  return editor && editor(typeMayChange, sumAllowed, field, options);
}
