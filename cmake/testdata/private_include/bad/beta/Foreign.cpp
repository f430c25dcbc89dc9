// Includes the private header of another folder: refused by the check.
#include "alpha/Hidden_p.h"
