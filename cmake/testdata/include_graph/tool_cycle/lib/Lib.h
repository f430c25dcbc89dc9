#pragma once
#include "tools/bid/Sample.h"
