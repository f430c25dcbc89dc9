// A header private to alpha/.
#pragma once
