#pragma once
// The three process monitors: the 15 responsible processes that use the most CPU, memory and energy
// between two runs, each from one shared sample per beat.
#include "mavrel/monitor/MonitorService.h"
#include "mavrel/monitor/services/ProcessActivity.h"
#include "tolvane/Json.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace mavrel {

struct ProcessCPUReport {
    struct ProcessCPUActivity {
        double usageFraction = 0;
        TaskInfo info;
        bool operator==(const ProcessCPUActivity&) const = default;
    };
    std::vector<ProcessCPUActivity> topTasks;
    double timestamp = 0;
    bool operator==(const ProcessCPUReport&) const = default;
};

struct ProcessEnergyReport {
    struct ProcessEnergyActivity {
        double usageFraction = 0; // the energy score
        TaskInfo info;
        bool operator==(const ProcessEnergyActivity&) const = default;
    };
    std::vector<ProcessEnergyActivity> topTasks;
    double timestamp = 0;
    bool operator==(const ProcessEnergyReport&) const = default;
};

struct ProcessRAMReport {
    struct ProcessRAMActivity {
        uint64_t usageBytes = 0;
        double usageFraction = 0;
        TaskInfo info;
        bool operator==(const ProcessRAMActivity&) const = default;
    };
    std::vector<ProcessRAMActivity> memoryUsages;
    std::vector<ProcessRAMActivity> realMemoryUsages;
    double timestamp = 0;
    bool operator==(const ProcessRAMReport&) const = default;
};

void to_json(tolvane::Json& j, const ProcessCPUReport::ProcessCPUActivity& a);
void from_json(const tolvane::Json& j, ProcessCPUReport::ProcessCPUActivity& a);
void to_json(tolvane::Json& j, const ProcessCPUReport& r);
void from_json(const tolvane::Json& j, ProcessCPUReport& r);
void to_json(tolvane::Json& j, const ProcessEnergyReport::ProcessEnergyActivity& a);
void from_json(const tolvane::Json& j, ProcessEnergyReport::ProcessEnergyActivity& a);
void to_json(tolvane::Json& j, const ProcessEnergyReport& r);
void from_json(const tolvane::Json& j, ProcessEnergyReport& r);
void to_json(tolvane::Json& j, const ProcessRAMReport::ProcessRAMActivity& a);
void from_json(const tolvane::Json& j, ProcessRAMReport::ProcessRAMActivity& a);
void to_json(tolvane::Json& j, const ProcessRAMReport& r);
void from_json(const tolvane::Json& j, ProcessRAMReport& r);

// The energy parameter block: 382 zero bytes with seven little-endian 64-bit counters at fixed offsets.
using EnergyBlock = std::array<uint8_t, 382>;
void fillEnergyBlock(EnergyBlock& block, const rusage_info_v4& info);

// Energy impact, our own model, cumulative like the counters it is read from (user and system time in ns at
// offsets 132 and 140, scheduler wakeups at 148 and 156, bytes read and written at 312 and 320, page-ins at
// 328). The unit is one core's worth: after the monitor's scaling (score = 50 × 100,000 × Δimpact ÷ Δns) a
// group keeping one core busy scores 1.0, shown as 100 % like the process CPU figure, and an idle group 0. A
// wakeup counts as 50 µs of CPU (20,000 a second score 1.0), a byte of disk I/O as 1 ns (1 GB/s scores 1.0),
// a page-in as 100 µs. The monitor caps the score at the machine's logical processors (every core busy), so
// the range is 0 to that count; a group whose member ended can fall below 0 for one run.
double energyImpact(const EnergyBlock& block);

// Where the monitors get their sample and identities: the application's sampler, or a script in tests.
class ProcessActivitySource {
public:
    virtual ~ProcessActivitySource() = default;
    virtual std::shared_ptr<ProcessSample> getTaskActivity(bool withEnergyCounters) = 0;
    virtual TaskInfo taskInfo(int32_t pid) = 0;
};
// A source over one sampler; the monitors that share it share its caches and kept files.
std::shared_ptr<ProcessActivitySource> processActivityOf(std::shared_ptr<ProcessActivitySampler> sampler);

class ProcessMonitorBase {
protected:
    using Now = std::function<double()>;
    explicit ProcessMonitorBase(std::shared_ptr<ProcessActivitySource> source, Now now);
    // The beat's shared sample, taken now when no monitor has yet; a sample without the energy counters is
    // replaced by one with them when energy asks. While an energy monitor lives, samples carry them anyway.
    std::shared_ptr<ProcessSample> sample(MonitorServicePropertiesCache& cache, bool energy);

    // Readings by ascending pid, as the sample lists its groups.
    template <class Reading>
    using Readings = std::vector<std::pair<int32_t, Reading>>;
    // Makes `fresh` the last readings (the previous ones are left in `fresh`) and calls passed(pid, now, before)
    // for every group seen in both runs, by the same process, with time gone by. False when either run saw none.
    template <class Reading, class Fn>
    static bool advance(Readings<Reading>& last, Readings<Reading>& fresh, Fn&& passed)
    {
        std::swap(last, fresh);
        if (last.empty() || fresh.empty())
            return false;
        // Both ascending: one walk pairs them.
        auto before = fresh.cbegin();
        for (const auto& [pid, now] : last) {
            while (before != fresh.cend() && before->first < pid)
                ++before;
            if (before == fresh.cend())
                break;
            if (before->first != pid || before->second.startTime != now.startTime || now.tickStamp <= before->second.tickStamp)
                continue;
            passed(pid, now, before->second);
        }
        return true;
    }
    // Sorts the first 15 (highest value first) to the front; returns how many there are.
    static size_t rankTop(std::vector<std::pair<double, int32_t>>& ranked);
    // The report of the 15 highest (score, pid) pairs with their identities, stamped now.
    template <class Report>
    Report topTasksReport(std::vector<std::pair<double, int32_t>>& ranked)
    {
        const size_t keep = rankTop(ranked);
        Report report;
        report.topTasks.reserve(keep);
        for (size_t i = 0; i < keep; ++i)
            report.topTasks.push_back({ranked[i].first, source_->taskInfo(ranked[i].second)});
        report.timestamp = now_();
        return report;
    }

    std::shared_ptr<ProcessActivitySource> source_;
    Now now_;
};

class ProcessCPUManager : public MonitorService<ProcessCPUReport>, private ProcessMonitorBase {
public:
    struct Reading {
        uint64_t tickStamp = 0;
        uint64_t cpuTime = 0;
        uint64_t startTime = 0;
    };
    explicit ProcessCPUManager(std::shared_ptr<ProcessActivitySource> source, Now now = {});
    std::optional<ProcessCPUReport> getUpdate(MonitorServicePropertiesCache& cache) override;
    Readings<Reading> lastReadings;

private:
    Readings<Reading> current_;
    std::vector<std::pair<double, int32_t>> ranked_;
};

class ProcessRAMManager : public MonitorService<ProcessRAMReport>, private ProcessMonitorBase {
public:
    struct Reading {
        uint64_t tickStamp = 0;
        uint64_t footprint = 0;
        uint64_t residentSize = 0;
        uint64_t startTime = 0;
    };
    // `totalRam`: the machine's memory in bytes, the whole of each share (none: the shares are left unscaled).
    explicit ProcessRAMManager(std::shared_ptr<ProcessActivitySource> source, std::optional<uint64_t> totalRam = std::nullopt, Now now = {});
    std::optional<ProcessRAMReport> getUpdate(MonitorServicePropertiesCache& cache) override;
    uint64_t totalRam();
    Readings<Reading> lastReadings;

private:
    std::optional<uint64_t> totalRam_;
    Readings<Reading> current_;
    std::vector<std::pair<int32_t, Reading>> passed_;
};

class ProcessEnergyManager : public MonitorService<ProcessEnergyReport>, private ProcessMonitorBase {
public:
    struct Reading {
        uint64_t tickStamp = 0;
        double energyImpact = 0;
        double netEnergy = 0;
        uint64_t startTime = 0;
    };
    // `processors`: the logical processors the score is capped at; the machine's count by default.
    explicit ProcessEnergyManager(std::shared_ptr<ProcessActivitySource> source, std::optional<bool> appleCPU = std::nullopt, Now now = {}, std::optional<int> processors = std::nullopt);
    ~ProcessEnergyManager() override;
    std::optional<ProcessEnergyReport> getUpdate(MonitorServicePropertiesCache& cache) override;
    Readings<Reading> lastReadings;

private:
    bool appleCPU_;
    double maxScore_;
    EnergyBlock block_{};
    Readings<Reading> current_;
    std::vector<std::pair<double, int32_t>> ranked_;
};

} // namespace mavrel
