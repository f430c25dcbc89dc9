// Registration of the print module's page classes. The program's start-up calls it once;
// nothing registers itself from a static initialiser.
#pragma once

class TObjManager;

// Registers the general grid print table (PGRID) under class ID 1000 and the general paged
// print table (PGEN) under 1001, the rich-text page under 4007; the class registry by name gets
// the rich-text print table TP_RichText and its alias "PRTBL4001".
void RegisterPrintPages(TObjManager& registry);
