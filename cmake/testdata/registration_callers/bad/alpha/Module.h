#pragma once
class TBindings;
// Binds the module's slots.
void InstallAlpha(TBindings& bindings);
