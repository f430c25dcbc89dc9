// The start-up's step that makes the bill-of-quantities source the program's print data source.
#pragma once

#include <memory>

class TBindings;
struct TPrintEnv;

// Binds TPrintDataSource_QZ as the print data source class (BPrintDataSourceClass); until then
// the print service gets TPrintDataSourceBase, which produces no data.
void RegisterPrintDataSource(TBindings& bindings);

// The print environment of the process's stores (PrintEnvFromStores) that also names the print
// data source class bound at the time a report's print data is made. The print service the
// container makes and the tools fill their environment with this; the batch run's edge names
// the class bound when it starts, so that the run reads no binding.
std::shared_ptr<const TPrintEnv> PrintEnvWithDataSourceFromStores();
