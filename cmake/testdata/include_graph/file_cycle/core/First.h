// Two headers of one folder that include each other.
#pragma once

#include "core/Second.h"

struct First {};
