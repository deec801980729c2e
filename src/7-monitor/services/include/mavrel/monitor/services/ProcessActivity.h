#pragma once
// One sample of every process's resource use from /proc, summed per responsible process, and the identity
// that the process lists show. Every process is read with pread from files kept open while it lives (within a
// descriptor budget); nothing is spawned and smaps is never read.
#include "mavrel/platform/KeptFile.h"
#include "mavrel/platform/SystemRoot.h"
#include "tolvane/Json.h"
#include "tolvane/ProcessStat.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mavrel {

// The counters of one process (or group) in the units the monitors use: times in nanoseconds of CPU, sizes
// in bytes. Linux has no wired memory per process, no package-idle wakeups and no energy accounting, so those
// stay 0; interrupt wakeups count the times the scheduler ran the process, page-ins its major faults.
struct rusage_info_v4 {
    uint64_t ri_user_time = 0;
    uint64_t ri_system_time = 0;
    uint64_t ri_pkg_idle_wkups = 0;
    uint64_t ri_interrupt_wkups = 0;
    uint64_t ri_pageins = 0;
    uint64_t ri_wired_size = 0;
    uint64_t ri_resident_size = 0;
    uint64_t ri_phys_footprint = 0; // anonymous resident memory: resident − file-backed and shared
    uint64_t ri_proc_start_abstime = 0; // start time in clock ticks after boot
    uint64_t ri_diskio_bytesread = 0;
    uint64_t ri_diskio_byteswritten = 0;
    uint64_t ri_billed_energy = 0;
    uint64_t ri_serviced_energy = 0;
    bool operator==(const rusage_info_v4&) const = default;
};

// Sums the twelve group counters of `from` into `into`; a sum that would pass 64 bits keeps its old value.
void addUsage(rusage_info_v4& into, const rusage_info_v4& from);

struct TaskResourceUsageReading {
    rusage_info_v4 info;
    uint64_t machTickStamp = 0; // monotonic nanoseconds when the group's entry was made
    uint64_t startTime = 0;     // start time of the group's own process, so a reused pid reads as a new group
};

using ProcessSample = std::map<int32_t, TaskResourceUsageReading>;

struct TaskInfo {
    QString path;
    QString appPath;
    QString name;
    QString icon;   // the Icon= name of its application's desktop entry; empty without one
    bool operator==(const TaskInfo&) const = default;
};

void to_json(tolvane::Json& j, const TaskInfo& t);
void from_json(const tolvane::Json& j, TaskInfo& t);

// Identity helpers, pure.
namespace taskinfo {
// The path cut after its first ".app" (kept); the whole path when it holds none.
QString applicationPath(const QString& path);
// The name shown for a process without a desktop entry: its command name (`comm`, which the kernel cuts at
// 15 bytes), completed from the first word of its command line when that was cut, or taken from that word
// when the executable ran from memory (the kernel then names it after a descriptor). Never a path.
QString commandName(const QString& comm, const QString& argv0, bool inMemoryExecutable);
} // namespace taskinfo

// The fields of a /proc/<pid>/stat line that the sampler reads.
using ProcStat = tolvane::ProcessStat;

class ProcessActivitySampler {
public:
    struct Options {
        platform::SystemRoot root = platform::SystemRoot::current();
        // Folders holding desktop entries ("…/applications"), searched in order; the root's by default.
        QStringList applicationDirs;
        std::function<uint64_t()> clock; // monotonic nanoseconds
        // Descriptors kept open across samples at most; past it a process's files are opened for each read.
        std::optional<int> descriptorBudget;
        QString kernelName = QStringLiteral("Linux Kernel");
    };

    explicit ProcessActivitySampler(Options options);
    ~ProcessActivitySampler();
    ProcessActivitySampler(const ProcessActivitySampler&) = delete;
    ProcessActivitySampler& operator=(const ProcessActivitySampler&) = delete;

    // One sample: group pid → summed counters. With energy, also the scheduler and disk counters. Processes
    // that end while being read are left out; caches of processes no longer listed are dropped.
    std::shared_ptr<ProcessSample> getTaskActivity(bool withEnergyCounters = false);

    // The identity of a group's process, made once per process (a reused pid is a new process).
    TaskInfo taskInfo(int32_t pid);
    // The responsible process of a listed process as the last sample found it.
    std::optional<int32_t> responsiblePid(int32_t pid) const;

    size_t trackedProcessCount() const { return procs_.size(); }
    int keptDescriptors() const { return kept_; }
    // The last sample listed only the processes started since the one before.
    bool resumedListing() const { return resumed_; }

private:
    struct Proc;
    bool listPids();
    bool listFrom(int64_t offset, int64_t lastPid);
    int64_t lastPidHandedOut();
    void readListed(bool energy);
    void balanceDescriptors();
    Proc* findProc(int32_t pid) const;
    bool readProc(Proc& p, bool energy);
    bool readStat(Proc& p);
    bool readStatm(Proc& p, bool moved);
    void readEnergyCounters(Proc& p, bool schedRead, bool& ran);
    bool readSchedstat(Proc& p, bool& ran);
    bool readFile(Proc& p, platform::KeptFile& kept, const char* name, std::string_view& out, int& err);
    void assignGroups();
    int cgroupIdOf(Proc& p);
    void forgetEndedCgroups();
    QString unitOf(int32_t pid);
    struct DesktopFacts {
        QString name, icon;   // "" when the entry has none
    };
    const DesktopFacts& desktopFactsFor(const QString& applicationId);
    QString readSmallFile(int32_t pid, const char* name, size_t maxBytes);

    Options opt_;
    int procFd_ = -1;
    int listFd_ = -1; // /proc again, for listing, so its position is its own
    // On the machine's own /proc a sample lists only the pids handed out since the last one (the last pid
    // handed out is in /proc/loadavg), as long as the counter did not wrap; a full listing every 16th sample
    // and after a wrap keeps this honest.
    bool listingResumes_ = false;
    platform::KeptFile loadavg_;
    int64_t lastPidAtListing_ = -1;
    int64_t pidPlace_ = INT64_MIN; // a pid's offset in the listing less the pid, learnt by a full listing
    uint64_t fullListingAt_ = 0;
    bool resumed_ = false;
    int kept_ = 0;
    int budget_ = 0;
    // Descriptors are handed out so that every process keeps the one file read on each beat (schedstat, or
    // stat for several threads) before any keeps the files read when it ran: `keptPrimaries_` is how many
    // do as of the last sample, `reserve_` how many listed processes may still want theirs.
    int keptPrimaries_ = 0;
    int reserve_ = 0;
    uint64_t nsPerTick_ = 10'000'000;
    uint64_t pageSize_ = 4096;
    uint64_t generation_ = 0;
    std::vector<char> listing_;                // getdents64 buffer, kept
    std::vector<int32_t> pids_;                // the pids of the current listing, ascending
    std::vector<std::unique_ptr<Proc>> procs_; // the processes of the last sample, by ascending pid
    std::vector<std::unique_ptr<Proc>> nextProcs_;
    std::vector<Proc*> chain_;
    std::unordered_map<QString, int> cgroupIds_; // control-group text → small id, compared per process
    std::vector<bool> cgroupIsApplication_;      // by id: the control group is a desktop application's unit
    std::string buffer_;
    std::unordered_map<QString, DesktopFacts> desktopFacts_; // by application id
};

} // namespace mavrel
