#include "PrintMan/PrintDataSourceModule.h"

#include "PrintMan/PrintDataSourceQz.h"
#include "platform/Bindings.h"

void RegisterPrintDataSource(TBindings& bindings) {
  bindings.Bind<printman::BPrintDataSourceClass>(&printman::TPrintDataSource_QZ::Class);
}
