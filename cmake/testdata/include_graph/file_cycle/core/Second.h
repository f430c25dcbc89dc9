#pragma once

#include "core/First.h"

struct Second {};
