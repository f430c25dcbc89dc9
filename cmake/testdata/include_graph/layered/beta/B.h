#pragma once

#include "alpha/A.h"

int B();
