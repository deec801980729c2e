#pragma once
// What a hardware page reads when it builds its sections: the machine's identity, the hardware models and the
// measuring loop's histories, all as values or immutable snapshots taken at one moment. Pages build from a
// state and keep nothing between builds.
#include "mavrel/graphics/Display.h"
#include "mavrel/graphics/GPUDevice.h"
#include "mavrel/monitor/services/MavrelServiceManager.h"
#include "mavrel/sensors/SensorManager.h"
#include "mavrel/storage/DiskClasses.h"
#include "mavrel/support/Temperature.h"
#include "mavrel/system/Battery.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace mavrel {
class HardwareModels;
}

namespace mavrel::pages {

struct MachineIdentity {
    std::optional<QString> modelName;
    std::optional<QString> modelIdentifier;
    std::optional<QString> serialNumber;
    std::optional<QString> manufactureTimeDescription;
    QString osVersion;
    QString model;
    QString releaseDate;
    QString manufactureDate;
    QString manufactureOrigin;
    QString cpuName;
    QString ramSizeString;
    bool isAppleCPU = false;
};

struct MachineState {
    MachineIdentity identity;
    std::optional<QString> primaryGPUName;
    QString internalStorageDescription;
    std::optional<Battery> battery;
    std::vector<std::shared_ptr<const Drive>> drives;
    std::map<QString, DiskPtr> allDisks;
    std::vector<std::shared_ptr<const GPUDevice>> gpus;
    std::vector<std::shared_ptr<const DisplayDevice>> displays;
    std::shared_ptr<const SensorTables> sensors = std::make_shared<SensorTables>();
    std::shared_ptr<const MavrelServiceManager::Histories> histories = std::make_shared<MavrelServiceManager::Histories>();
    TemperatureUnitFormat temperatureUnit = TemperatureUnitFormat::celsius;
    // The drive the disk benchmark is running on; none when no benchmark runs.
    std::optional<QString> benchmarkingDriveId;

    std::shared_ptr<const Drive> drive(const QString& id) const;
    DiskPtr disk(const QString& id) const;
    std::shared_ptr<const GPUDevice> gpu(uint64_t deviceId) const;
};

// Where pages take their state from, and the announcement that it changed. `changed` is always delivered
// through the event loop (queued), never inside the measuring loop's call; a page connects while it is shown
// and disconnects when hidden, so hidden pages rebuild nothing, and a page that goes away is disconnected
// with it.
class HardwareSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual MachineState state() const = 0;
    // The pages listening now.
    int listenerCount() const { return receivers(SIGNAL(changed(std::set<int>, bool))); }
    // The owner of the disk benchmark reports the drive under test (none when it ends or is aborted); the
    // drive cards follow at once.
    void setBenchmarkingDrive(const std::optional<QString>& driveId);
    const std::optional<QString>& benchmarkingDrive() const { return benchmarkingDrive_; }
    // Keeps the per-process readings coming while held: a page that shows process lists holds it while shown.
    // Counted, so fixtures can tell; the live source also asks the measuring loop.
    std::shared_ptr<void> showProcesses();
    int processViewers() const { return *processViewers_; }

Q_SIGNALS:
    // The measuring loop's services that produced new reports (as their raw values), or the device lists.
    void changed(const std::set<int>& services, bool devicesChanged);

protected:
    // The live source's demand on the measuring loop, held with the count.
    virtual std::shared_ptr<void> demandProcesses() { return nullptr; }

private:
    std::optional<QString> benchmarkingDrive_;
    std::shared_ptr<int> processViewers_ = std::make_shared<int>(0);
};

// A state fixed at construction: fixtures, the gallery and benchmarks. `announce` stands in for a tick.
class FixedHardwareSource final : public HardwareSource {
    Q_OBJECT
public:
    explicit FixedHardwareSource(MachineState state, QObject* parent = nullptr) : HardwareSource(parent), state_(std::move(state)) {}
    MachineState state() const override
    {
        MachineState s = state_;
        if (benchmarkingDrive())
            s.benchmarkingDriveId = benchmarkingDrive();
        return s;
    }
    void setState(MachineState state) { state_ = std::move(state); }
    void announce(const std::set<DaemonService>& services, bool devicesChanged = false);

private:
    MachineState state_;
};

// The running application's machine: its hardware models and the service manager's published histories, both of
// which outlive the source. Create it on the main thread (a model the start-up block has not made yet is made
// or waited for then).
class LiveHardwareSource final : public HardwareSource {
    Q_OBJECT
public:
    LiveHardwareSource(HardwareModels& hardware, const MavrelServiceManager& histories, QObject* parent = nullptr);
    ~LiveHardwareSource() override;
    MachineState state() const override;

protected:
    std::shared_ptr<void> demandProcesses() override { return histories_.demandProcesses(); }

private:
    struct Subscriptions;
    HardwareModels& hardware_;
    const MavrelServiceManager& histories_;
    std::unique_ptr<Subscriptions> subscriptions_;
};

std::set<int> serviceRawValues(const std::set<DaemonService>& services);
bool containsAny(const std::set<int>& services, std::initializer_list<DaemonService> wanted);

} // namespace mavrel::pages
