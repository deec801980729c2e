#pragma once
// Finds, once per instance, which temperature keys and fans the SMC has; keeps them named, grouped and
// ordered; reads their values on demand. Tables are immutable snapshots replaced whole by load().
#include "mavrel/sensors/Fans.h"
#include "mavrel/sensors/SMCManager.h"
#include "mavrel/sensors/SensorVocabulary.h"
#include "mavrel/sensors/TemperatureCatalogues.h"
#include "tolvane/Reactive.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace mavrel {

using SubgroupedKeys = std::map<SensorSubgroup, std::vector<QString>, SensorSubgroupLess>;

// Everything load() finds, published as one immutable value.
struct SensorTables {
    std::map<QString, TemperatureSensor> temperatureSensors;
    std::map<QString, LegacyTemperatureSensor> legacyTemperatureSensors;
    std::vector<FanDevice> fanDevices;
    std::vector<std::pair<SensorGroup, SubgroupedKeys>> subGroupedTemperatureSensors;
    std::map<SensorGroup, std::vector<QString>, SensorGroupLess> groupedTemperatureSensors;
    std::vector<QString> sortedTemperatureSensorIDs;
    std::map<QString, HardwareFanUnit> fanUnits;
};

class SensorManager : public std::enable_shared_from_this<SensorManager> {
public:
    // A manager of the machine's SMC with the current machine flags; its load starts on a worker thread.
    static std::shared_ptr<SensorManager> create();
    // A manager of the given transport. With startLoading the load starts on a worker thread at once;
    // without it the caller runs load() when it wants.
    static std::shared_ptr<SensorManager> create(std::shared_ptr<platform::SmcTransport> transport, SMCMachineFlags flags,
                                                 bool startLoading = true);

    SensorManager(const SensorManager&) = delete;
    SensorManager& operator=(const SensorManager&) = delete;

    bool isLoaded() const { return isLoaded_.value(); }
    // The current value on subscription, then every change, on the thread that made it.
    tolvane::Publisher<bool> isLoadedPublisher() const { return isLoaded_.publisher(); }
    const SMCManager& smcManager() const { return smcManager_; }
    const SMCMachineFlags& machineFlags() const { return smcManager_.machineFlags(); }

    std::shared_ptr<const SensorTables> tables() const;
    std::map<QString, TemperatureSensor> temperatureSensors() const { return tables()->temperatureSensors; }
    std::map<QString, LegacyTemperatureSensor> legacyTemperatureSensors() const { return tables()->legacyTemperatureSensors; }
    std::vector<FanDevice> fanDevices() const { return tables()->fanDevices; }
    std::vector<std::pair<SensorGroup, SubgroupedKeys>> subGroupedTemperatureSensors() const { return tables()->subGroupedTemperatureSensors; }
    std::map<SensorGroup, std::vector<QString>, SensorGroupLess> groupedTemperatureSensors() const { return tables()->groupedTemperatureSensors; }
    std::vector<QString> sortedTemperatureSensorIDs() const { return tables()->sortedTemperatureSensorIDs; }
    std::map<QString, HardwareFanUnit> fanUnits() const { return tables()->fanUnits; }

    // The sensors with the given ids, in that order; unknown ids are skipped.
    std::vector<TemperatureSensor> sensors(const std::vector<QString>& ids) const;
    std::vector<TemperatureSensor> sortedTemperatureSensors() const;

    // Probes the SMC and replaces the tables, then sets isLoaded. Runs once per instance; later calls do nothing.
    void load();
    // Degrees Celsius of every sensor read now, keeping only 5 < t < 200.
    std::map<QString, double> getTemperatureSensorReadings() const;
    std::map<QString, FanSensorReading> getFanSensorReadings() const;

private:
    SensorManager(std::shared_ptr<platform::SmcTransport> transport, SMCMachineFlags flags);
    void scheduleLoad();

    SMCManager smcManager_;
    tolvane::Published<bool> isLoaded_{false};
    mutable std::mutex tablesMutex_;
    std::shared_ptr<const SensorTables> tables_;
    std::once_flag loadOnce_;
};

} // namespace mavrel
