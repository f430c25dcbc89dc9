// Registration of the report module's page classes. The program's start-up calls it once;
// nothing registers itself from a static initialiser.
#pragma once

class TObjManager;
class IWindsorContainer;

// Registers the cell grid report TGenReportBase under class ID 4023 and the user-defined report
// template TUserDefReportBase under 1003, both with status 0, the print-report selection
// table TPrintRptsTbl under 21012 and the report option table TOptionTbl under 21610.
void RegisterPrintManPages(TObjManager& registry);

// Registers the report services: the template catalogue under "DesignReport" (IDesignReport,
// one shared instance created at the first request). A key already registered is kept.
void RegisterPrintManServices(IWindsorContainer& container);
