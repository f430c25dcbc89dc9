// Registration of the report module's page classes. The program's start-up calls it once;
// nothing registers itself from a static initialiser.
#pragma once

class IWindsorContainer;
class TBindings;
class TObjManager;

// Registers the cell grid report TGenReportBase under class ID 4023 and the user-defined report
// template TUserDefReport under 1003, both with status 0, the print-report selection
// table TPrintRptsTbl under 21012 and the report option table TOptionTbl under 21610.
void RegisterPrintManPages(TObjManager& registry);

// The print module's start-up: registers the report pages (RegisterPrintManPages), the
// printable table of user-defined reports (21600), the report trees (21006), the print data
// source class, and the services "UserPrint1"
// (IPrint, transient) and "IPrintManager1" (IPrintManager, singleton), and binds the report
// folder of the catalogue and the preview's template lookup. Services already in the
// container stay; so it may run more than once (batch tests call it directly).
void InitPrintManModule(TBindings& bindings);

// Registers the report services: the template catalogue under "DesignReport" (IDesignReport,
// one shared instance created at the first request). A key already registered is kept.
void RegisterPrintManServices(IWindsorContainer& container);
