#include "alpha/A.h"

#include "beta/B.h"

int A() { return B() + 1; }
