#pragma once
// What the process sampler keeps of one process between samples, shared by its source files.
#include "mavrel/monitor/services/ProcessActivity.h"

namespace mavrel {

constexpr uint32_t processFlagKernelThread = 0x00200000; // PF_KTHREAD in /proc/<pid>/stat

struct ProcessActivitySampler::Proc {
    int32_t pid = 0;
    uint64_t starttime = 0;
    uint64_t seen = 0;
    uint64_t movedAt = 0; // the sample that last read more than the process's cheapest file
    platform::KeptFile stat, statm, schedstat, io;
    bool ioDenied = false;
    ProcStat st;
    rusage_info_v4 usage;
    // What the slower files were last read at: CPU ticks and resident pages (statm), CPU ticks (energy).
    uint64_t statmTicks = 0, statmRss = 0, energyTicks = 0;
    bool statmRead = false, energyRead = false;
    // Run time (ns) and slices of /proc/<pid>/schedstat when last read.
    uint64_t schedRun = 0, schedSlices = 0;
    bool schedKnown = false;
    uint64_t sharedPages = 0;
    QString cgroup;
    bool cgroupRead = false;
    int cgroupId = -1; // the interned cgroup text, -1 until interned
    int32_t group = -1;
    uint64_t groupGeneration = 0;
    std::optional<TaskInfo> info;

    int keptCount() const { return int(stat.isOpen()) + int(statm.isOpen()) + int(schedstat.isOpen()) + int(io.isOpen()); }
    // The file read on every beat: schedstat tells whether a process of one thread ran; for several
    // threads (schedstat counts the first only) and before stat was ever read, stat.
    const platform::KeptFile& primary() const { return st.threads == 1 ? schedstat : stat; }
    // Closes the kept files other than the primary one; gives how many were open.
    int closeSecondaries()
    {
        int closed = 0;
        for (platform::KeptFile* f : {&stat, &statm, &schedstat, &io}) {
            if (f != &primary() && f->isOpen()) {
                f->close();
                ++closed;
            }
        }
        return closed;
    }
};

} // namespace mavrel
