// Tests may keep their own setters.
#pragma once

void SetFakeService(int value);
