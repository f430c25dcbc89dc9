#include "alpha/A.h"

int A() { return 1; }
