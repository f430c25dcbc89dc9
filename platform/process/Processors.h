// The processors a thread may run on: those of its affinity (taskset, a unit's CPUAffinity, a
// container's share), which the threads it starts inherit, not those of the machine.
#pragma once

#include <cstdint>

namespace platform {

// How many processors the calling thread may run on; at least 1.
int32_t AllowedProcessors() noexcept;

}  // namespace platform
