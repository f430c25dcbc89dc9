#include "beta/B.h"

int B() { return A() + 1; }
