// Test headers may include what they need.
#pragma once
#include <gsf/gsf-infile.h>
