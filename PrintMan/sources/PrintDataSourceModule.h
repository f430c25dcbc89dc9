// The start-up's step that makes the bill-of-quantities source the program's print data source.
#pragma once

class TBindings;

// Binds TPrintDataSource_QZ as the print data source class (BPrintDataSourceClass); until then
// the print service gets TPrintDataSourceBase, which produces no data.
void RegisterPrintDataSource(TBindings& bindings);
