#pragma once
// Vocabulary of the measuring loop: the measurement services, their update frequencies, the base class of
// every monitor and the per-beat cache the monitors share.
#include "tolvane/DictionaryCoding.h"
#include "tolvane/Json.h"
#include "tolvane/Reactive.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <typeinfo>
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

// One beat's report of one service as the loop hands it on: the monitor's own value, shared and never changed,
// so receivers on any thread read it without copying or decoding. A report that came as a property dictionary
// (a monitor that only encodes) is decoded on first typed access. encoded() gives the dictionary for what is
// stored or sent to another process.
class MonitorReport {
public:
    MonitorReport() = default;
    // A dictionary-form report.
    MonitorReport(tolvane::Json dictionary) // NOLINT(google-explicit-constructor): batches are written as dictionaries in tools
        : json_(std::make_shared<const tolvane::Json>(std::move(dictionary)))
    {
    }
    template <class T>
    static MonitorReport of(std::shared_ptr<const T> value)
    {
        MonitorReport r;
        r.type_ = &typeid(T);
        r.encode_ = [](const void* p) { return tolvane::Json(*static_cast<const T*>(p)); };
        r.value_ = std::move(value);
        return r;
    }

    bool isEmpty() const { return !value_ && !json_; }
    template <class T>
    bool holds() const
    {
        return type_ && *type_ == typeid(T);
    }

    // The value as T: the shared value itself when it is one, else decoded from the dictionary (throws
    // tolvane::CodingError when it does not decode as T, or when the report holds another type).
    template <class T>
    std::shared_ptr<const T> as() const
    {
        if (holds<T>())
            return std::static_pointer_cast<const T>(value_);
        if (json_)
            return std::make_shared<const T>(tolvane::DictionaryDecoder().decode<T>(*json_));
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "report holds another type");
    }

    // The property dictionary of the report (null for an empty one).
    tolvane::Json encoded() const
    {
        if (json_)
            return *json_;
        if (value_ && encode_)
            return encode_(value_.get());
        return tolvane::Json();
    }

private:
    std::shared_ptr<const void> value_;
    const std::type_info* type_ = nullptr;
    tolvane::Json (*encode_)(const void*) = nullptr;
    std::shared_ptr<const tolvane::Json> json_;
};

// Base of every monitor. The loop takes each beat's report as a value (getReport); the property dictionary
// (getEncodedUpdate) is for tools and what leaves the process.
class MonitorServiceBase {
public:
    virtual ~MonitorServiceBase() = default;
    // The report of this beat as a property dictionary, or nothing. Encoding failures give nothing.
    virtual std::optional<tolvane::Json> getEncodedUpdate(MonitorServicePropertiesCache& cache) = 0;
    // The report of this beat, or nothing; by default the dictionary form.
    virtual std::optional<MonitorReport> getReport(MonitorServicePropertiesCache& cache)
    {
        auto encoded = getEncodedUpdate(cache);
        if (!encoded)
            return std::nullopt;
        return MonitorReport(std::move(*encoded));
    }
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

    std::optional<MonitorReport> getReport(MonitorServicePropertiesCache& cache) override
    {
        auto report = getUpdate(cache);
        if (!report)
            return std::nullopt;
        return MonitorReport::of<Report>(std::make_shared<const Report>(std::move(*report)));
    }
};

} // namespace mavrel
