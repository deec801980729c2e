#pragma once
// Vocabulary of the measuring loop: the measurement services, their update frequencies, the base class of
// every monitor and the per-beat cache the monitors share.
#include "tolvane/Json.h"
#include "tolvane/Reactive.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mavrel {

enum class DaemonService : int {
    battery = 0,
    power = 1,
    gpuStatistics = 2,
    gpuUsage = 3,
    ram = 4,
    cpu = 5,
    processCPUUsage = 6,
    processRAMUsage = 7,
    processEnergyUsage = 8,
    storageSmart = 9,
    storageStatistics = 10,
    storageUsage = 11,
    sensors = 12,
    networkService = 13,
};

namespace daemonService {
std::optional<DaemonService> fromRawValue(int raw);
const std::array<DaemonService, 14>& allCases();
QString title(DaemonService service);
} // namespace daemonService

enum class StatisticUpdateFrequency : int {
    veryFast = 0,
    fast = 1,
    medium = 2,
    slow = 3,
    verySlow = 4,
    superSlow = 5,
    ultraSlow = 6,
};

namespace statisticUpdateFrequency {
std::optional<StatisticUpdateFrequency> fromRawValue(int raw);
const std::array<StatisticUpdateFrequency, 7>& allCases();
int cycleCount(StatisticUpdateFrequency f);
QString description(StatisticUpdateFrequency f);
double cycleDuration();
void setCycleDuration(double seconds);
// Least common multiple of every cycle count (48), computed once.
int fullCycleCount();
} // namespace statisticUpdateFrequency

void to_json(tolvane::Json& j, StatisticUpdateFrequency f);
void from_json(const tolvane::Json& j, StatisticUpdateFrequency& f);

// Types owned by the measuring subsystems; the cache only holds them.
class Drive;
class NetworkInterface;
namespace smart {
class SmartReport;
}
struct TaskResourceUsageReading;
struct GPUDeviceInfo;
enum class DiskStatisticsType : int;
enum class GPUPerformanceStatisticType : int;

// What the monitors share during one beat, and the device lists that outlive a beat. Used on the measuring
// loop's queue only (or on the thread of whoever made a private cache).
class MonitorServicePropertiesCache {
public:
    MonitorServicePropertiesCache() = default;
    MonitorServicePropertiesCache(const MonitorServicePropertiesCache&) = delete;
    MonitorServicePropertiesCache& operator=(const MonitorServicePropertiesCache&) = delete;

    std::map<uint64_t, tolvane::Json> gpuProperties;
    std::map<uint64_t, std::map<GPUPerformanceStatisticType, int64_t>> gpuStatistics;
    std::map<QString, std::map<DiskStatisticsType, uint64_t>> storageStatistics;
    std::map<QString, std::shared_ptr<const smart::SmartReport>> storageSmart;
    std::shared_ptr<std::map<int32_t, TaskResourceUsageReading>> processStatistics;
    bool processStatisticsWithEnergy = false; // the sample holds the scheduler and disk counters too
    tolvane::Published<std::vector<std::shared_ptr<Drive>>> drives;
    tolvane::Published<std::vector<std::shared_ptr<NetworkInterface>>> networkInterfaces;
    std::map<uint64_t, std::shared_ptr<GPUDeviceInfo>> gpus;

    // Drops the per-beat readings; the device lists stay.
    void empty()
    {
        gpuProperties.clear();
        gpuStatistics.clear();
        storageStatistics.clear();
        storageSmart.clear();
        processStatistics.reset();
        processStatisticsWithEnergy = false;
    }
};

// Base of every monitor, with the report coded as a property dictionary so the loop can treat all alike.
class MonitorServiceBase {
public:
    virtual ~MonitorServiceBase() = default;
    // The report of this beat as a property dictionary, or nothing. Encoding failures give nothing.
    virtual std::optional<tolvane::Json> getEncodedUpdate(MonitorServicePropertiesCache& cache) = 0;
};

template <class Report>
class MonitorService : public MonitorServiceBase {
public:
    using Update = Report;
    MonitorService() = default;

    virtual std::optional<Report> getUpdate(MonitorServicePropertiesCache& propertiesCache)
    {
        Q_ASSERT_X(false, "MonitorService", "Service must implement update retrieval!");
        return std::nullopt;
    }

    std::optional<tolvane::Json> getEncodedUpdate(MonitorServicePropertiesCache& cache) override
    {
        auto report = getUpdate(cache);
        if (!report)
            return std::nullopt;
        try {
            tolvane::Json j = *report;
            tolvane::requireFinite(j);
            if (!j.is_object())
                return std::nullopt;
            return j;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
};

} // namespace mavrel
