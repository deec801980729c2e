#pragma once
// Processor load of the measuring loop: per-processor tick counters read at each due beat and turned into the
// share of busy time since the previous reading.
#include "mavrel/monitor/MonitorService.h"
#include "mavrel/platform/KeptFile.h"
#include "mavrel/platform/SystemRoot.h"
#include "tolvane/Json.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mavrel {

// One processor's tick counters; they only grow and wrap at 2^32.
struct processor_cpu_load_info {
    std::array<uint32_t, 4> cpu_ticks{};
    bool operator==(const processor_cpu_load_info&) const = default;
};
inline constexpr int CPU_STATE_USER = 0;
inline constexpr int CPU_STATE_SYSTEM = 1;
inline constexpr int CPU_STATE_IDLE = 2;
inline constexpr int CPU_STATE_NICE = 3;
inline constexpr int PROCESSOR_CPU_LOAD_INFO = 2;

struct CPUUsageSample {
    uint64_t user = 0;
    uint64_t system = 0;
    uint64_t idle = 0;
    uint64_t nice = 0;
    double userFraction = 0;
    double systemFraction = 0;
    double idleFraction = 0;
    double niceFraction = 0;
    double usageFraction = 0;

    CPUUsageSample() = default;
    // Niced work is busy time: it counts in the denominator and in the usage.
    CPUUsageSample(uint64_t user, uint64_t system, uint64_t idle, uint64_t nice);
    bool operator==(const CPUUsageSample&) const = default;
};

struct CPUUsageReport {
    std::vector<CPUUsageSample> cores;
    CPUUsageSample total;
    double timestamp = 0; // seconds since 1970

    CPUUsageReport() = default;
    CPUUsageReport(std::vector<CPUUsageSample> cores, double timestamp);
    bool operator==(const CPUUsageReport&) const = default;
};

void to_json(tolvane::Json& j, const CPUUsageSample& s);
void from_json(const tolvane::Json& j, CPUUsageSample& s);
void to_json(tolvane::Json& j, const CPUUsageReport& r);
void from_json(const tolvane::Json& j, CPUUsageReport& r);

// The per-processor counters of a /proc/stat text, in processor order: user, system (+ irq, softirq),
// idle (+ iowait), nice; none when the text holds no processor line or a malformed one.
std::optional<std::vector<processor_cpu_load_info>> parseProcStat(const QByteArray& text);

class CPUManager : public MonitorService<CPUUsageReport> {
public:
    explicit CPUManager(platform::SystemRoot root = platform::SystemRoot::current());

    std::optional<QString> model;
    std::optional<std::vector<processor_cpu_load_info>> lastTicks;

    std::optional<CPUUsageReport> getUpdate(MonitorServicePropertiesCache& propertiesCache) override;
    virtual std::optional<std::vector<processor_cpu_load_info>> getCPULoadInfo(int flavor);

    // Elapsed ticks between two readings of one counter, across one wrap.
    static uint64_t elapsed(uint32_t previous, uint32_t current);

private:
    platform::SystemRoot root_;
    // /proc/stat stays open and is read again from its start on every due beat.
    platform::KeptFile stat_;
    std::string buffer_;
};

} // namespace mavrel
