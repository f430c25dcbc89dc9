#include "beta/ui/View.h"

int View() { return B(); }
