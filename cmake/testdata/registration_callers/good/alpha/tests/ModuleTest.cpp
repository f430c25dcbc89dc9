#include "alpha/Module.h"
void Check(TBindings& b) { InstallAlpha(b); }
