#include "alpha/Module.h"
struct TStep { const char* Name; void (*Run)(TBindings&); };
constexpr TStep kSteps[] = {{"alpha", InstallAlpha}};
