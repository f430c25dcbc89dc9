// A source that names its folder's private header without the folder.
#include "Engine_p.h"

int Engine() { return Helper(); }
