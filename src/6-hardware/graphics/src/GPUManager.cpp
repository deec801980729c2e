/*
 * Keeps a live list of the machine's GPUs and feeds it to two kinds of consumer. A device source
 * hands over the current devices plus a token, and reports later arrivals and removals while that
 * token lives. The base manager merges both into one list ordered by registry id and publishes it
 * through the main queue; one subclass converts the list into full device objects, the other into
 * the table that the monitors read. Jobs that hop between queues carry a weak reference to a
 * liveness flag, so a subclass has to call stop() before its own members are destroyed.
 */
#include "mavrel/graphics/GPUManager.h"

#include "mavrel/graphics/PCIDatabase.h"
#include "mavrel/platform/graphics/Graphics.h"
#include "mavrel/support/Statics.h"
#include "tolvane/Log.h"

#include <algorithm>
#include <set>

namespace mavrel {

namespace fixedMTLDeviceNotificationName {
// Matching is exact and case-sensitive. Any other text gives nullopt, on which the manager drops
// the notification.
std::optional<FixedMTLDeviceNotificationName> fromRawValue(const QString& raw)
{
    if (raw == QLatin1String("MTLDeviceWasAdded"))
        return FixedMTLDeviceNotificationName::wasAdded;
    if (raw == QLatin1String("MTLDeviceWasRemoved"))
        return FixedMTLDeviceNotificationName::wasRemoved;
    if (raw == QLatin1String("MTLDeviceRemovalRequested"))
        return FixedMTLDeviceNotificationName::removalRequested;
    return std::nullopt;
}
QString rawValue(FixedMTLDeviceNotificationName name)
{
    switch (name) {
    case FixedMTLDeviceNotificationName::wasAdded: return QStringLiteral("MTLDeviceWasAdded");
    case FixedMTLDeviceNotificationName::wasRemoved: return QStringLiteral("MTLDeviceWasRemoved");
    case FixedMTLDeviceNotificationName::removalRequested: return QStringLiteral("MTLDeviceRemovalRequested");
    }
    return {};
}
} // namespace fixedMTLDeviceNotificationName

// ---------------------------------------------------------------------------------------------------------

FixedGPUDeviceSource::FixedGPUDeviceSource(std::vector<GPUDeviceHandle> devices) : devices_(std::move(devices)) {}

// The token owns the handler while the source keeps just a weak reference, so dropping the token
// is what unsubscribes. Registration and the copy of the list happen under one lock.
std::vector<GPUDeviceHandle> FixedGPUDeviceSource::copyAllDevicesWithObserver(Handler handler, std::shared_ptr<void>& token)
{
    auto h = std::make_shared<Handler>(std::move(handler));
    token = h;
    std::lock_guard lock(mutex_);
    handlers_.push_back(h);
    return devices_;
}

void FixedGPUDeviceSource::notify(const GPUDeviceHandle& device, const QString& notificationName)
{
    // Live handlers are collected under the lock but called after its release, so a handler may
    // subscribe to this source again without deadlocking. The shared pointers keep a handler alive
    // through its call even if its token is dropped meanwhile.
    std::vector<std::shared_ptr<Handler>> live;
    {
        std::lock_guard lock(mutex_);
        for (auto& w : handlers_)
            if (auto h = w.lock())
                live.push_back(h);
    }
    for (auto& h : live)
        (*h)(device, notificationName);
}

namespace {

// The machine's DRM cards. Cards are named when they arrive; a removal reports the handle that arrived.
class MachineGPUDeviceSource final : public GPUDeviceSource {
public:
    explicit MachineGPUDeviceSource(std::shared_ptr<PCIDatabase> names) : names_(std::move(names)) {}

    std::vector<GPUDeviceHandle> copyAllDevicesWithObserver(Handler handler, std::shared_ptr<void>& token) override
    {
        platform::graphics::registerGraphicsRegistryProvider();
        // Owned through the token. The monitor is declared last and is therefore destroyed first,
        // while the map and mutex that its callback uses still exist.
        struct Watch {
            std::mutex mutex;
            std::map<QString, GPUDeviceHandle> known; // by card name
            std::unique_ptr<platform::UdevMonitor> monitor;
        };
        auto watch = std::make_shared<Watch>();
        const platform::graphics::GraphicsSource source;
        std::vector<GPUDeviceHandle> devices;
        for (const auto& card : source.cards()) {
            auto h = GPUDeviceHandle::fromCard(card, *names_);
            watch->known[card.drmName] = h;
            devices.push_back(h);
        }
        // The watch owns the monitor and the monitor's callback refers to the watch; a strong
        // capture here would form a cycle that outlives the token.
        std::weak_ptr<Watch> weak = watch;
        if (source.root().isRealMachine())
            watch->monitor = platform::graphics::watchDrm([weak, handler, names = names_](const QString& action, const QString& sysName) {
                auto w = weak.lock();
                // Lets card0 through, but neither renderD128 nor a connector such as
                // card0-HDMI-A-1.
                if (!w || !sysName.startsWith(QLatin1String("card")) || sysName.contains(QLatin1Char('-')))
                    return; // connectors are the displays' business
                std::optional<GPUDeviceHandle> device;
                QString name;
                if (action == QLatin1String("add")) {
                    // The event carries a name and no details, so the card is looked up afresh. If
                    // that finds nothing, device stays empty and no arrival is reported.
                    if (auto card = platform::graphics::GraphicsSource().card(sysName)) {
                        device = GPUDeviceHandle::fromCard(*card, *names);
                        std::lock_guard lock(w->mutex);
                        w->known[sysName] = *device;
                    }
                    name = fixedMTLDeviceNotificationName::rawValue(FixedMTLDeviceNotificationName::wasAdded);
                } else if (action == QLatin1String("remove")) {
                    std::lock_guard lock(w->mutex);
                    // The card may already be gone from the system, so the stored handle supplies
                    // the registry id that the manager matches on. A name that is not in the map
                    // is ignored.
                    if (auto it = w->known.find(sysName); it != w->known.end()) {
                        device = it->second;
                        w->known.erase(it);
                    }
                    name = fixedMTLDeviceNotificationName::rawValue(FixedMTLDeviceNotificationName::wasRemoved);
                }
                // The locks above end with their branches, so the handler runs unlocked. Actions
                // other than add and remove leave device empty and stop here.
                if (device)
                    handler(*device, name);
            });
        token = watch;
        return devices;
    }

private:
    std::shared_ptr<PCIDatabase> names_;
};

} // namespace

std::shared_ptr<GPUDeviceSource> GPUDeviceSource::machine(std::shared_ptr<PCIDatabase> names)
{
    return std::make_shared<MachineGPUDeviceSource>(std::move(names));
}

// ---------------------------------------------------------------------------------------------------------

GPUManager::GPUManager(std::shared_ptr<GPUDeviceSource> source)
    : queue_(statics::makeQueue(statics::gpuManagerQueue))
{
    if (!source)
        source = std::make_shared<FixedGPUDeviceSource>();
    std::weak_ptr<bool> weak = alive_;
    auto current = source->copyAllDevicesWithObserver(
        [this, weak](const GPUDeviceHandle& device, const QString& notification) {
            auto name = fixedMTLDeviceNotificationName::fromRawValue(notification);
            if (!name || !weak.lock())
                return;
            gpuConnectEvent({device}, *name);
        },
        observerToken_);
    // The first list takes the same path as an arrival. A device announced before this job runs is
    // not doubled, because the merge compares registry ids.
    queue_->async([this, weak, current] {
        if (weak.lock())
            gpuConnectEvent(current, FixedMTLDeviceNotificationName::wasAdded);
    });
}

GPUManager::~GPUManager() { stop(); }

// The order matters: clearing the flag disarms jobs that check it, dropping the token ends the
// subscription, and the empty sync job waits for work already on the serial queue. A second call
// merely waits again, so a subclass destructor and the base destructor can both call it.
void GPUManager::stop()
{
    alive_.reset();
    observerToken_.reset();
    if (queue_)
        queue_->sync([] {});
}

// Merges one change into latest_ and publishes the result. With ids 1 and 3 known, an arrival of 3
// and 2 appends just 2, and sorting gives 1, 2, 3; a removal of 3 then leaves 1 and 2.
void GPUManager::gpuConnectEvent(const std::vector<GPUDeviceHandle>& changed, FixedMTLDeviceNotificationName name)
{
    std::vector<GPUDeviceHandle> next;
    {
        std::lock_guard lock(eventMutex_);
        next = latest_;
        std::set<uint64_t> ids;
        for (const auto& d : latest_)
            ids.insert(d.registryID);
        switch (name) {
        case FixedMTLDeviceNotificationName::wasAdded:
            for (const auto& d : changed)
                if (!ids.count(d.registryID))
                    next.push_back(d);
            break;
        case FixedMTLDeviceNotificationName::wasRemoved:
            next.erase(std::remove_if(next.begin(), next.end(),
                                      [&](const GPUDeviceHandle& d) {
                                          return std::any_of(changed.begin(), changed.end(),
                                                             [&](const GPUDeviceHandle& c) { return c.registryID == d.registryID; });
                                      }),
                       next.end());
            break;
        // The device is still present at this point, so the list stays as it is until wasRemoved
        // arrives.
        case FixedMTLDeviceNotificationName::removalRequested:
            break;
        }
        std::stable_sort(next.begin(), next.end(), [](const auto& a, const auto& b) { return a.registryID < b.registryID; });
        latest_ = next;
    }
    // After stop() the flag is null, so this weak reference is empty and the posted job returns at
    // once.
    std::weak_ptr<bool> weak = alive_;
    tolvane::mainAsync([this, weak, next] {
        if (!weak.lock())
            return;
        devices = next;
        devicesAssigned(next);
    });
}

// ---------------------------------------------------------------------------------------------------------

MavrelGPUManager::MavrelGPUManager(std::shared_ptr<GPUDeviceSource> source, std::shared_ptr<PCIDatabase> names,
                                   MachineMemory machineMemory)
    : GPUManager(std::move(source)), names_(std::move(names))
{
    std::weak_ptr<bool> weak = alive_;
    auto namesRef = names_;
    auto memory = std::move(machineMemory);
    tolvane::SerialQueue* q = &queue();
    devices.publisher()
        .sink([this, weak, q, namesRef, memory](const std::vector<GPUDeviceHandle>& list) {
            // Registry lookups and device construction run on the manager's queue; the job works
            // on captured copies and touches this object only in the last step, after checking the
            // flag.
            q->async([this, weak, list, namesRef, memory] {
                std::vector<std::shared_ptr<const GPUDevice>> converted;
                for (const auto& d : list) {
                    const GPUPropertyPair p = IOServiceGPUProperties(d.registryID);
                    converted.push_back(std::make_shared<const GPUDevice>(d, p.accelerator, p.pciDevice, *namesRef, memory));
                }
                tolvane::mainAsync([this, weak, converted] {
                    if (weak.lock())
                        gpus = converted;
                });
            });
        })
        .store(cancellables_);
}

MavrelGPUManager::~MavrelGPUManager()
{
    // Subscriptions go first so that no further conversion is queued. stop() must run here because
    // gpus is destroyed before the base destructor starts.
    cancellables_.clear();
    stop();
}

// Picks among non-removable GPUs: one that is not low-power beats one that is, whatever their
// memory, and within the same class the larger vram wins. A low-power GPU with 16 GB thus loses to
// a regular one with 8 GB. Unknown vram counts as 0, and a tie keeps the earlier entry.
std::optional<QString> MavrelGPUManager::primaryGPUName() const
{
    const auto list = gpus.value();
    const GPUDevice* best = nullptr;
    for (const auto& g : list) {
        if (!g || g->isRemovable)
            continue;
        if (!best) {
            best = g.get();
            continue;
        }
        const bool betterPower = best->isLowPower && !g->isLowPower;
        const bool samePower = best->isLowPower == g->isLowPower;
        if (betterPower || (samePower && g->vram.value_or(0) > best->vram.value_or(0)))
            best = g.get();
    }
    if (!best)
        return std::nullopt;
    return best->name;
}

// ---------------------------------------------------------------------------------------------------------

MonitorServiceGPUObserver::MonitorServiceGPUObserver(MonitorServicePropertiesCache& cache, tolvane::SerialQueue& monitorQueue,
                                                     std::shared_ptr<GPUDeviceSource> source, MachineMemory machineMemory)
    : GPUManager(std::move(source)), cache_(cache), monitorQueue_(monitorQueue), machineMemory_(std::move(machineMemory))
{
}

MonitorServiceGPUObserver::~MonitorServiceGPUObserver()
{
    stop();
    // On the monitors' own queue, so it never overlaps a read of the table.
    auto* cache = &cache_;
    monitorQueue_.sync([cache] { cache->gpus.clear(); });
}

void MonitorServiceGPUObserver::devicesAssigned(const std::vector<GPUDeviceHandle>& list)
{
    std::weak_ptr<bool> weak = alive_;
    auto* cache = &cache_;
    monitorQueue_.async([weak, cache, list, memory = machineMemory_] {
        const auto alive = weak.lock();
        if (!alive)
            return;
        std::map<uint64_t, std::shared_ptr<GPUDeviceInfo>> table;
        for (const auto& d : list) {
            auto info = std::make_shared<GPUDeviceInfo>(makeGPUDeviceInfo(d, memory));
            table[info->id] = info;
        }
        // The table is built in full and then replaces the old one, so GPUs missing from the new
        // list disappear.
        cache->gpus = std::move(table);
    });
}

} // namespace mavrel
