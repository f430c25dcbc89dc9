// Registration of the report module's page classes. The program's start-up calls it once;
// nothing registers itself from a static initialiser.
#pragma once

class TObjManager;

// Registers the cell grid report TGenReportBase under class ID 4023 with status 0.
void RegisterPrintManPages(TObjManager& registry);
