// Start-up of the application shell module: the calls the program's start-up list makes, in
// this order.
#pragma once

#include "platform/process/Bindings.h"

// Every macro host of the program becomes an application macro host (TSourceDebugForm).
void RegisterAppMacroHost(TBindings& bindings);
// The product's macro host (TSourceDebugFormZivFiler) replaces it; the program body calls it
// after the modules' start-up.
void RegisterZivFilerMacroHost(TBindings& bindings);
// The shell's page classes (the project user-info page, type 198, and the resource lists,
// 21013 and 21015) in the class registry.
void RegisterShellPages();
