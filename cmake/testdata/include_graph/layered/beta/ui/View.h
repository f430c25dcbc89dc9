#pragma once

#include "beta/B.h"

int View();
