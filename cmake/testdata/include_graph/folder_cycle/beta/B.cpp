#include "beta/B.h"

#include "alpha/A.h"

int B() { return 2; }
int UsesA() { return A(); }
