// The start-up of the GUI program: the headless steps, then the Qt side of each layer.
#pragma once

#include <span>

#include "startup/Startup.h"

// The steps: the headless start-up, then base_ui, doc_ui, tables_ui, print_ui, biddata_ui.
// Run on the GUI thread after the QApplication exists.
std::span<const TStartupStep> GuiStartup();
