// Test folders are outside the graph: a test of alpha may use beta's window.
#include "alpha/A.h"
#include "beta/ui/View.h"

int Check() { return A() + View(); }
