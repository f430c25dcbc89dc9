#include "PrintMan/sources/PrintDataSourceModule.h"

#include "PrintMan/sources/PrintDataSourceQz.h"
#include "platform/Bindings.h"

void RegisterPrintDataSource(TBindings& bindings) {
  bindings.Bind<printman::BPrintDataSourceClass>(&printman::TPrintDataSource_QZ::Class);
}
