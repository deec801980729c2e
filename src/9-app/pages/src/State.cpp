/*
 * Gathers hardware data into MachineState snapshots and tells listeners when a new one is worth
 * fetching. The live source turns publisher and display callbacks into queued changed signals; a
 * listener then calls state() to read the current values. Service updates carry their raw numbers
 * with the device flag off, while device changes carry an empty set with the flag on. The fixed
 * source sends the same signal on request.
 */
#include "mavrel/pages/MachineState.h"

#include "mavrel/graphics/DisplayManager.h"
#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/graphics/GPUManager.h"
#include "mavrel/monitor/data/WidgetDataFormat.h"
#include "mavrel/storage/StorageManager.h"
#include "mavrel/system/Power.h"
#include "mavrel/system/SystemInfo.h"

#include <QMetaObject>
#include <QPointer>

namespace mavrel::pages {

// Compares ids one by one and skips null entries. An unknown id gives null, so callers must check
// the result.
std::shared_ptr<const Drive> MachineState::drive(const QString& id) const
{
    for (const auto& d : drives)
        if (d && d->id() == id)
            return d;
    return nullptr;
}

// Looks in the index first, which can hold partitions too, and then among the drives, so a whole
// drive is found even when the index lacks it. The cast drops const because the result type is
// non-const.
DiskPtr MachineState::disk(const QString& id) const
{
    const auto it = allDisks.find(id);
    if (it != allDisks.end())
        return it->second;
    for (const auto& d : drives)
        if (d && d->id() == id)
            return std::const_pointer_cast<Drive>(d);
    return nullptr;
}

std::shared_ptr<const GPUDevice> MachineState::gpu(uint64_t deviceId) const
{
    for (const auto& g : gpus)
        if (g && g->mtlDeviceID == deviceId)
            return g;
    return nullptr;
}

// Turns the services into plain integers, the form that the changed signal carries and containsAny
// expects.
std::set<int> serviceRawValues(const std::set<DaemonService>& services)
{
    std::set<int> out;
    for (DaemonService s : services)
        out.insert(int(s));
    return out;
}

// Stops at the first match. An empty set on either side gives false.
bool containsAny(const std::set<int>& services, std::initializer_list<DaemonService> wanted)
{
    for (DaemonService s : wanted)
        if (services.count(int(s)))
            return true;
    return false;
}

void HardwareSource::setBenchmarkingDrive(const std::optional<QString>& driveId)
{
    // Setting the same drive again sends no signal, so repeated calls don't trigger needless
    // rebuilds.
    if (driveId == benchmarkingDrive_)
        return;
    benchmarkingDrive_ = driveId;
    QPointer<HardwareSource> self(this);
    // The value is stored before the signal is queued, so a listener that reads the state sees the
    // new drive. Queuing also lets the caller finish first.
    QMetaObject::invokeMethod(this, [self] {
        if (self)
            Q_EMIT self->changed({}, true);
    }, Qt::QueuedConnection);
}

// Returns a token that counts one viewer and holds the demand for process data until its last copy
// is released.
std::shared_ptr<void> HardwareSource::showProcesses()
{
    // The counter is held weakly because the token may outlive this source; the deleter then skips
    // the decrement but still releases the demand.
    std::weak_ptr<int> count = processViewers_;
    ++*processViewers_;
    return std::shared_ptr<void>(new std::shared_ptr<void>(demandProcesses()), [count](std::shared_ptr<void>* demand) {
        delete demand;
        if (auto c = count.lock())
            --*c;
    });
}

// The set is converted before queuing, so the caller's set needn't outlive this call.
void FixedHardwareSource::announce(const std::set<DaemonService>& services, bool devicesChanged)
{
    const auto raw = serviceRawValues(services);
    QMetaObject::invokeMethod(this, [this, raw, devicesChanged] { Q_EMIT changed(raw, devicesChanged); }, Qt::QueuedConnection);
}

namespace {

// Display listener calls arrive queued on the GUI thread; the source is held weakly, so a listener that
// outlives it does nothing.
class SourceDisplayListener final : public DisplayListener {
public:
    explicit SourceDisplayListener(LiveHardwareSource* source) : source_(source) {}
    void displaysAppeared(const std::vector<DisplayDevicePtr>&) override { poke(); }
    void displaysDisappeared(const std::vector<DisplayDevicePtr>&) override { poke(); }
    void displaysUpdated(const std::vector<DisplayDevicePtr>&) override { poke(); }

private:
    void poke()
    {
        QPointer<LiveHardwareSource> source = source_;
        if (source)
            QMetaObject::invokeMethod(source, [source] {
                if (source)
                    Q_EMIT source->changed({}, true);
            }, Qt::QueuedConnection);
    }
    QPointer<LiveHardwareSource> source_;
};

} // namespace

// The listener is kept here because the destructor needs the same pointer to remove it.
struct LiveHardwareSource::Subscriptions {
    std::vector<tolvane::Cancellable> handles;
    std::shared_ptr<SourceDisplayListener> displayListener;
};

// Subscribes to the service, storage, GPU and battery publishers and to the displays. The
// callbacks hold the source weakly and check it again when the queued call runs, since it may be
// gone by then.
LiveHardwareSource::LiveHardwareSource(HardwareModels& hardware, const MavrelServiceManager& histories, QObject* parent)
    : HardwareSource(parent), hardware_(hardware), histories_(histories), subscriptions_(std::make_unique<Subscriptions>())
{
    QPointer<LiveHardwareSource> self(this);
    auto devices = [self](const auto&) {
        QMetaObject::invokeMethod(self, [self] {
            if (self)
                Q_EMIT self->changed({}, true);
        }, Qt::QueuedConnection);
    };
    auto& h = subscriptions_->handles;
    h.push_back(histories_.updatePublisher().sink([self](const std::set<DaemonService>& services) {
        const auto raw = serviceRawValues(services);
        QMetaObject::invokeMethod(self, [self, raw] {
            if (self)
                Q_EMIT self->changed(raw, false);
        }, Qt::QueuedConnection);
    }));
    h.push_back(hardware_.storage().drives.changes().sink(devices));
    h.push_back(hardware_.storage().allDisks.changes().sink(devices));
    h.push_back(hardware_.gpus().gpus.changes().sink(devices));
    h.push_back(hardware_.power().battery.changes().sink(devices));
    subscriptions_->displayListener = std::make_shared<SourceDisplayListener>(this);
    hardware_.displays().addListener(subscriptions_->displayListener);
}

LiveHardwareSource::~LiveHardwareSource()
{
    hardware_.displays().removeListener(subscriptions_->displayListener);
}

// Builds a fresh snapshot on each call from the managers' current values, with no caching here.
// The sensors object must exist, as it is dereferenced.
MachineState LiveHardwareSource::state() const
{
    MachineState s;
    const SystemInfo& info = hardware_.systemInfo();
    auto& id = s.identity;
    id.modelName = info.modelName;
    id.modelIdentifier = info.modelIdentifier;
    id.serialNumber = info.serialNumber;
    id.manufactureTimeDescription = info.manufactureTimeDescription;
    id.osVersion = info.osVersion;
    id.model = info.model;
    id.releaseDate = info.releaseDate;
    id.manufactureDate = info.manufactureDate;
    id.manufactureOrigin = info.manufactureOrigin;
    id.cpuName = info.cpuName;
    id.ramSizeString = info.ramSizeString;
    id.isAppleCPU = info.isAppleCPU;
    auto& storage = hardware_.storage();
    s.internalStorageDescription = storage.internalCapacityDescription();
    for (const auto& d : storage.drives.value())
        s.drives.push_back(d);
    s.allDisks = storage.allDisks.value();
    s.gpus = hardware_.gpus().gpus.value();
    s.primaryGPUName = hardware_.gpus().primaryGPUName();
    s.displays = hardware_.displays().allDevices();
    s.battery = hardware_.power().battery.value();
    s.sensors = hardware_.sensors()->tables();
    s.histories = histories_.histories();
    s.temperatureUnit = widgetDataFormat::temperatureUnitFormat();
    s.benchmarkingDriveId = benchmarkingDrive();
    return s;
}

} // namespace mavrel::pages
