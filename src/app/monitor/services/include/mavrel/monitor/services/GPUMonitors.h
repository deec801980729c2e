#pragma once
// The two GPU services of the measuring loop over a small measurement interface. The report types keep the
// names and keys the graphics model gives them, so its own monitors and reports can take their place.
#include "mavrel/CappedCollection.h"
#include "mavrel/monitor/MonitorService.h"
#include "tolvane/Json.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace mavrel {

struct GPUUsageSample {
    double usageFraction = 0;
    std::optional<double> memoryUsedFraction;
    std::optional<double> memoryUsed; // bytes
    double coreClockUsedFraction = 0;
    double memoryClockUsedFraction = 0;
    std::optional<int64_t> temperature; // degrees Celsius
    bool operator==(const GPUUsageSample&) const = default;
};

struct GPUUsageReport {
    std::map<uint64_t, GPUUsageSample> samples; // by GPU registry identifier
    double timestamp = 0;
    bool operator==(const GPUUsageReport&) const = default;
};

// Performance statistics by name, per GPU registry identifier.
struct GPUStatisticsReport {
    std::map<uint64_t, std::map<QString, int64_t>> statistics;
    double timestamp = 0;
    bool operator==(const GPUStatisticsReport&) const = default;
};

void to_json(tolvane::Json& j, const GPUUsageSample& s);
void from_json(const tolvane::Json& j, GPUUsageSample& s);
void to_json(tolvane::Json& j, const GPUUsageReport& r);
void from_json(const tolvane::Json& j, GPUUsageReport& r);
void to_json(tolvane::Json& j, const GPUStatisticsReport& r);
void from_json(const tolvane::Json& j, GPUStatisticsReport& r);

// What the GPU services read on a beat; the graphics model provides the real one.
class GPUMeasurement {
public:
    virtual ~GPUMeasurement() = default;
    virtual std::map<uint64_t, GPUUsageSample> usageSamples(MonitorServicePropertiesCache& cache) = 0;
    virtual std::map<uint64_t, std::map<QString, int64_t>> statistics(MonitorServicePropertiesCache& cache) = 0;
};

// The measurement the loop's GPU monitors use when none is given (none until the graphics model registers
// one): it sees no GPU.
std::shared_ptr<GPUMeasurement> defaultGPUMeasurement();
void setDefaultGPUMeasurement(std::shared_ptr<GPUMeasurement> measurement);

class GPUUsageMonitor : public MonitorService<GPUUsageReport> {
public:
    explicit GPUUsageMonitor(std::shared_ptr<GPUMeasurement> measurement = defaultGPUMeasurement());
    std::optional<GPUUsageReport> getUpdate(MonitorServicePropertiesCache& cache) override;

private:
    std::shared_ptr<GPUMeasurement> measurement_;
};

class GPUStatisticsMonitor : public MonitorService<GPUStatisticsReport> {
public:
    explicit GPUStatisticsMonitor(std::shared_ptr<GPUMeasurement> measurement = defaultGPUMeasurement());
    std::optional<GPUStatisticsReport> getUpdate(MonitorServicePropertiesCache& cache) override;

private:
    std::shared_ptr<GPUMeasurement> measurement_;
};

// Bounded per-GPU histories of the two reports. Not thread-safe: its owner serialises access.
struct GPUReportCollector {
    static constexpr int64_t historyLength = 200;
    struct Histories {
        CappedCollection<GPUUsageSample> usage = CappedCollection<GPUUsageSample>(historyLength);
        std::map<QString, CappedCollection<int64_t>> statistics;
    };
    std::map<uint64_t, Histories> gpus;

    void append(const GPUUsageReport& report);
    void append(const GPUStatisticsReport& report);
};

} // namespace mavrel
