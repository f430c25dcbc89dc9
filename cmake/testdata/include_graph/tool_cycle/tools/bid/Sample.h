#pragma once
#include "lib/Lib.h"
