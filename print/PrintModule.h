// Start-up of the print module: its page classes and its shared drawing styles. The program's
// start-up calls InitPrintModule once; nothing registers itself from a static initialiser.
#pragma once

#include <string>

#include "platform/process/Bindings.h"

class TObjManager;

// Registers the general grid print table (PGRID) under class ID 1000 and the general paged
// print table (PGEN) under 1001, the rich-text page under 4007; the class registry by name gets
// the rich-text print table TP_RichText and its alias "PRTBL4001".
void RegisterPrintPages(TObjManager& registry);

// Loads the shared line styles ("LineType.txt") and colour schemes ("DefaultColor.def") from
// `systemFolder` (names found ignoring case) and binds them in `bindings` (BLineTypeManager,
// BColorManager); they live as long as that binding set. A missing file gives an empty list;
// a broken colour file empties the colour list, and the fault is logged.
void LoadDrawingStyles(TBindings& bindings, const std::string& systemFolder);

// The print module's start-up step: RegisterPrintPages on the global class registry and
// LoadDrawingStyles from the system folder.
void InitPrintModule(TBindings& bindings);
