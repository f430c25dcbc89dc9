// What a print run below its edge must not use: process-wide settings, bindings and services,
// and the batch dialog. The structure checks of the batch run and of the print engine scan
// their folders for these; the edges that fill a request or a print environment may, and they
// alone call what fills a print environment from the stores.
#pragma once

#include "testsupport/SourceScan.h"

inline constexpr TForbiddenUse kForbidden[] = {
    {R"(\bBindings\s*\(\s*\))", "the binding set"},
    {R"(\b(Reg)?SysIni\s*\(\s*\))", "the settings store"},
    {R"(\bSysDir\s*\(\s*\))", "the program's folders"},
    {R"(\bWindsorContainer\s*\(\s*\))", "the service container"},
    {R"(\bMessageBoxService\s*\(\s*\))", "the message box service"},
    {R"(\bPrinterInfoService\s*\()", "the printer information service"},
    {R"(\b(Get|Set)DialogPath\s*\()", "a remembered folder"},
    {R"(\b(GetPrintLabel|GetPrintLabelRight|GetFooterText|GetTbrRightWid)\s*\()", "a print setting"},
    {R"(\b(PrintMemoryLimitMB|MemoryLimitMB|IsPrintMemoryOverLimit|IsMemoryOverLimit)\s*\()", "the memory limit setting"},
    {R"(\bCommitDocs?OnMemLimit\s*\([^;]*,\s*\d+\s*\))", "a memory check that reads its limit setting"},
    {R"(\bMakePrinterDevice\s*\()", "the bound printer"},
    {R"((^|[^>.:\w])ProcessPendingEvents\s*\(\s*\))", "the process's event pump"},
    {R"(\b(PrintEnvFromStores|PageSetupFileName|ShowPrintFailureBox)\s*\()", "what fills the print environment from the stores"},
    {R"(#\s*include\s*"print/devices/PrintEnvStores\.h")", "the header of what fills the print environment from the stores"},
    {R"(\bMacroHostEnvFromProcess\s*\(|#\s*include\s*"host/MacroHostEnvStores\.h")",
     "what fills a macro host's environment from the process"},
    {R"((^|[=(,;{}]|return)\s*ProcessBatchRequest\s*\()", "the edge"},
    {R"(\b(WholeViewActive|RebuildWholeView|WholeViewRows|CurrentDefAttribs|TickedReportRows)\s*\()", "the dialog"},
    {R"(\b(IBatchSelection|TPrintSelect)\b)", "the dialog"},
    {R"(#\s*include\s*"(base/core/settings/|platform/process/Bindings\.h|base/core/services/(WindsorContainer|UiServices)\.h|PrintMan/ui/))",
     "a header of settings, bindings, services or the dialog"},
};

