#pragma once
// The two machine facts the SMC code steers by, read once from a system tree at start-up and handed to the
// SMC readers (see mavrel/platform/PlatformContext.h).
#include "mavrel/platform/SystemRoot.h"

namespace mavrel::platform {

struct SmcMachineFlags {
    bool isAppleCPU = false;  // temperatures are "flt " (else "sp78"); the Apple catalogue is probed
    bool isLegacySMC = false; // fan values are "fpe2" (else "flt "); readings go through the Intel table
    bool operator==(const SmcMachineFlags&) const = default;
};

// Linux on an Apple processor names the machine in the device tree ("apple," in /proc/device-tree/compatible);
// the applesmc driver binds only on Intel Macs, whose SMC gives fan values in fpe2.
SmcMachineFlags detectSmcMachineFlags(const SystemRoot& root);

} // namespace mavrel::platform
