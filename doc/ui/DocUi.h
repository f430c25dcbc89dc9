// The Qt side of the document layer, bound in one step of a GUI program's start-up.
#pragma once

#include "platform/process/Bindings.h"

// Binds the template dialog ("保存为模板") as the document layer's template-name query.
void InstallDocUi(TBindings& bindings);
