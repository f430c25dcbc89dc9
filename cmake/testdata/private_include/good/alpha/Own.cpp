// Includes its own folder's private header: allowed.
#include "alpha/Hidden_p.h"
