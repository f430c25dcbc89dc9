// The Qt side of the bid data model, bound in one step of a GUI program's start-up.
#pragma once

#include "platform/process/Bindings.h"

// Binds the bid frames' view forms, the item table's view, the column property dialog, the
// table style dialog and the busy form of bid loads.
void InstallBidDataUi(TBindings& bindings);
