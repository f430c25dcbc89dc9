// Inside platform/com only: the host this copy of the layer forwards to, when it is the copy
// inside a server library.
#pragma once

#include "platform/com/ComServer.h"

namespace platform::com::detail {

// The host set by AttachToHost; null in the loading program itself.
const TComHostServices* AttachedHost() noexcept;

// The services of this copy, handed to every server library it loads.
const TComHostServices& OwnServices() noexcept;

// Writes one line to the layer's log (see ComRegistry.h, BComLogHandler).
void Log(int level, const std::string& message);

}  // namespace platform::com::detail
