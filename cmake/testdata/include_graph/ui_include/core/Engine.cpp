// A file outside every ui folder that includes a window's header.
#include "core/ui/View.h"

int Engine() { return View(); }
