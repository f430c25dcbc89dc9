#include "biddata/model/ColumnPropertyEditor.h"

bool EditColumnProperties(bool typeMayChange, bool sumAllowed, TTableField* field, TColumnOptions& options) {
  TColumnPropertyEditor editor = Bindings().Get<BColumnPropertyEditor>();
  return editor && editor(typeMayChange, sumAllowed, field, options);
}
