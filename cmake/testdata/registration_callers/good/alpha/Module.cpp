#include "alpha/Module.h"
void InstallAlpha(TBindings&) {}
