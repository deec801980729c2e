#pragma once
// The measuring loop's sensor service, its report and the report histories of the main window.
#include "mavrel/CappedCollection.h"
#include "mavrel/monitor/MonitorService.h"
#include "mavrel/sensors/Fans.h"
#include "mavrel/sensors/SensorManager.h"
#include "mavrel/sensors/SensorVocabulary.h"

#include <QString>

#include <map>
#include <memory>

namespace mavrel {

struct SensorReport {
    std::map<QString, double> temperatureReadings;
    std::map<SensorGroup, double, SensorGroupLess> groupTemperatureReadings;
    std::map<QString, FanSensorReading> fanReadings;
    double timestamp = 0; // seconds since 1970

    bool operator==(const SensorReport&) const = default;
};

// "groupTemperatureReadings" is a flat array alternating a group's raw value and its number.
void to_json(tolvane::Json& j, const SensorReport& r);
void from_json(const tolvane::Json& j, SensorReport& r);

class SensorMonitor : public MonitorService<SensorReport> {
public:
    // Creates a manager of its own (not the one of the application's hardware models), which starts loading at
    // once.
    SensorMonitor();
    explicit SensorMonitor(std::shared_ptr<SensorManager> manager);

    std::optional<SensorReport> getUpdate(MonitorServicePropertiesCache& propertiesCache) override;
    // The report of this moment; never fails.
    SensorReport makeReport() const;
    const std::shared_ptr<SensorManager>& sensorManager() const { return sensorManager_; }

private:
    std::shared_ptr<SensorManager> sensorManager_;
};

// The last readings of every sensor, group and fan. Not thread-safe: its owner serialises access.
struct SensorReportCollector {
    static constexpr int64_t historyLength = 200;

    struct FanHistory {
        // Parentheses: braces would pick the collection's literal constructor.
        CappedCollection<int64_t> current = CappedCollection<int64_t>(historyLength);
        CappedCollection<int64_t> target = CappedCollection<int64_t>(historyLength);
        CappedCollection<float> fraction = CappedCollection<float>(historyLength);
        bool operator==(const FanHistory&) const = default;
    };

    std::map<QString, CappedCollection<double>> temperatureReadings;
    std::map<SensorGroup, CappedCollection<double>, SensorGroupLess> groupTemperatureReadings;
    std::map<QString, FanHistory> fanReadings;

    void append(const SensorReport& report);
};

} // namespace mavrel
