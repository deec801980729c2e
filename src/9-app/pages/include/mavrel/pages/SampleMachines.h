#pragma once
// Machines described in code for the gallery, tests and benchmarks: a notebook with a battery and two GPUs, a
// desktop with many drives, and a server without a display, each with a few minutes of readings.
#include "mavrel/pages/MachineState.h"

namespace mavrel::pages::samples {

// `ticks` readings of every history (at most the histories' length).
MachineState notebook(int ticks = 120);
MachineState desktop(int ticks = 120);
MachineState server(int ticks = 120);
// A large machine for benchmarks: `drives` drives with partitions, four GPUs, 64 cores, full histories.
MachineState large(int drives = 24);

} // namespace mavrel::pages::samples
