/*
 * Runs the system monitors on one serial heartbeat queue and hands their reports to receivers in
 * batches. A subscription or demand change is queued, applySubscriptions turns it into a set of
 * wanted services, creates or drops monitors to match, and starts, restarts or stops the timer.
 * Each tick works out which update frequencies are due, runs every due service once, and builds
 * one batch per subscriber from the shared results. Subscribers, monitors, demand counts and the
 * properties cache are changed on that queue, so they need no lock; the receiver list has its own
 * mutex because it is changed from other threads.
 */
#include "mavrel/monitor/services/ServiceManager.h"

#include "mavrel/support/Statics.h"

#include "mavrel/RepeatingTimer.h"
#include "mavrel/graphics/GPUManager.h"
#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/network/NetworkManager.h"
#include "mavrel/network/NetworkServiceMonitor.h"
#include "mavrel/monitor/services/PowerMonitor.h"
#include "mavrel/monitor/services/ProcessMonitors.h"
#include "mavrel/monitor/services/RAMMonitor.h"
#include "mavrel/sensors/SensorMonitor.h"
#include "mavrel/storage/StorageManager.h"
#include "mavrel/storage/StorageServices.h"
#include "mavrel/storagesmart/DriveHealthSmartReader.h"
#include "mavrel/system/CPUUsage.h"
#include "mavrel/system/Power.h"
#include "mavrel/system/SystemInfo.h"

#include <algorithm>
#include <numeric>

namespace mavrel {

namespace freq = statisticUpdateFrequency;

namespace {
// The main-thread work the receivers asked for during the beat that runs on this thread, if one does.
thread_local std::vector<std::function<void()>>* beatMainWork = nullptr;

// Collects what receivers send to the main thread while a beat is handed on, and sends it as one delivery.
class BeatMainDelivery {
public:
    // Publishes this object's list for the current thread and remembers the previous one, so
    // deliveries can nest.
    BeatMainDelivery() : outer_(beatMainWork) { beatMainWork = &work_; }
    // Sends the collected work when the scope ends, in the order it was added. A nested delivery
    // sends its own work and does not merge it into the outer one.
    ~BeatMainDelivery()
    {
        // Restored before the list is moved away, so that nothing can be added to a list that has
        // already been sent.
        beatMainWork = outer_;
        if (work_.empty())
            return;
        // The list moves into the closure because this object is gone by the time the main thread
        // runs it.
        tolvane::mainAsync([work = std::move(work_)] {
            // Empty functions are skipped: calling one would throw and lose the rest of the list.
            for (const auto& w : work)
                if (w)
                    w();
        });
    }
    // The thread-local pointer holds the address of this object's own list, so a copy would not be
    // the one published.
    BeatMainDelivery(const BeatMainDelivery&) = delete;
    BeatMainDelivery& operator=(const BeatMainDelivery&) = delete;

private:
    // Null for the outermost delivery, which makes mainAfterBeat post directly again once it ends.
    std::vector<std::function<void()>>* outer_;
    std::vector<std::function<void()>> work_;
};

// Adapts RepeatingTimer to the HeartbeatTimer interface, so that the loop can be driven by another
// timer through the factory.
class RepeatingHeartbeat final : public HeartbeatTimer {
public:
    RepeatingHeartbeat(double interval, tolvane::SerialQueue& queue, double leeway)
        : timer_(RepeatingTimer::make(interval, &queue, leeway))
    {
    }
    void setEventHandler(std::function<void()> handler) override { timer_->setEventHandler(std::move(handler)); }
    void resume() override { timer_->resume(); }
    void suspend() override { timer_->suspend(); }

private:
    std::shared_ptr<RepeatingTimer> timer_;
};
} // namespace

// Joins the running delivery only when called on the thread that opened it; a call from any other
// thread finds a null pointer and posts at once, even during a beat.
void mainAfterBeat(std::function<void()> work)
{
    if (beatMainWork)
        beatMainWork->push_back(std::move(work));
    else
        tolvane::mainAsync(std::move(work));
}

HeartbeatTimerFactory repeatingHeartbeatTimers()
{
    return [](double interval, tolvane::SerialQueue& queue, double leeway) -> std::shared_ptr<HeartbeatTimer> {
        return std::make_shared<RepeatingHeartbeat>(interval, queue, leeway);
    };
}

// The closures below hold the hardware models by reference, so the models must outlive the
// environment and the manager that takes it.
ServiceManagerEnvironment ServiceManagerEnvironment::application(HardwareModels& hardware, std::shared_ptr<ProcessActivitySource> processes)
{
    ServiceManagerEnvironment env;
    env.timers = repeatingHeartbeatTimers();
    env.monitors = [&hardware, processes = std::move(processes)](DaemonService s) { return ServiceManager::serviceType(s, hardware, processes); };
    env.drives = [&hardware] { return hardware.storage().drives.publisher(); };
    env.interfaces = [&hardware] { return hardware.network().interfaces.publisher(); };
    // Only the number of services is passed on; updateObservers uses it as a gate, not as data.
    env.networkServiceCount = [&hardware] {
        return hardware.network().services.publisher().map([](const std::vector<NetworkServicePtr>& l) { return int(l.size()); });
    };
    env.gpuObserver = [&hardware](MonitorServicePropertiesCache& cache, tolvane::SerialQueue& queue) -> std::shared_ptr<void> {
        return std::make_shared<MonitorServiceGPUObserver>(cache, queue, GPUDeviceSource::machine(hardware.pciNames()),
                                                           [&hardware] { return uint64_t(hardware.machineMemory()); });
    };
    return env;
}

// Makes a new monitor that the caller owns. Without a process source the three process services
// give null, and applySubscriptions then leaves them without a monitor.
std::unique_ptr<MonitorServiceBase> ServiceManager::serviceType(DaemonService service, HardwareModels& hardware,
                                                               const std::shared_ptr<ProcessActivitySource>& processes)
{
    switch (service) {
    case DaemonService::battery: return std::make_unique<TempBatteryMonitor>(hardware.power());
    case DaemonService::power: return std::make_unique<PowerManager>();
    case DaemonService::gpuStatistics: return std::make_unique<GPUStatisticsMonitor>();
    case DaemonService::gpuUsage: return std::make_unique<GPUUsageMonitor>();
    case DaemonService::ram:
        return std::make_unique<RAMManager>(platform::SystemRoot::current(), hardware.systemInfo().ramSize);
    case DaemonService::cpu: return std::make_unique<CPUManager>();
    case DaemonService::processCPUUsage: return processes ? std::make_unique<ProcessCPUManager>(processes) : nullptr;
    case DaemonService::processRAMUsage:
        return processes ? std::make_unique<ProcessRAMManager>(processes, hardware.systemInfo().ramSize) : nullptr;
    case DaemonService::processEnergyUsage:
        return processes ? std::make_unique<ProcessEnergyManager>(processes, hardware.systemInfo().isAppleCPU) : nullptr;
    case DaemonService::storageSmart:
        return std::make_unique<StorageSmartManager>(hardware.storage().diskManagement(), makeDriveHealthSmartReader());
    case DaemonService::storageStatistics: return std::make_unique<StorageStatisticsManager>(hardware.storage().diskManagement());
    case DaemonService::storageUsage: return std::make_unique<StorageUsageManager>();
    case DaemonService::sensors: return std::make_unique<SensorMonitor>();
    case DaemonService::networkService: return std::make_unique<NetworkServiceMonitor>();
    }
    return nullptr;
}

// Timers and monitors get defaults because they are called unchecked later; the other environment
// functions may stay empty and are tested before use.
ServiceManager::ServiceManager(ServiceManagerEnvironment environment)
    : env_(std::move(environment))
    , queue_(statics::heartbeatQueue.label, statics::heartbeatQueue.qos)
{
    if (!env_.timers)
        env_.timers = repeatingHeartbeatTimers();
    if (!env_.monitors)
        env_.monitors = [](DaemonService) { return std::unique_ptr<MonitorServiceBase>(); };
    // tick refills both lists on every beat. Reserving the largest possible size keeps it from
    // allocating there.
    dueFrequencies_.reserve(freq::allCases().size());
    toRun_.reserve(daemonService::allCases().size());
}

// Teardown takes its turn on the heartbeat queue, after any work queued before it. The timer stops
// first, then the observers, whose callbacks may run a monitor, and the monitors go last.
ServiceManager::~ServiceManager()
{
    queue_.sync([this] {
        if (heartbeatTimer_) {
            heartbeatTimer_->suspend();
            heartbeatTimer_.reset();
        }
        storageObserver_.reset();
        networkObserver_.reset();
        gpuObserver_.reset();
        serviceManagers_.clear();
    });
}

// Takes effect at once, without waiting for the queue. Adding the same receiver twice has no
// effect, and the caller keeps ownership.
void ServiceManager::addReceiver(ServiceBatchReceiver* receiver)
{
    std::lock_guard lock(receiversMutex_);
    if (std::find(receivers_.begin(), receivers_.end(), receiver) == receivers_.end())
        receivers_.push_back(receiver);
}

void ServiceManager::removeReceiver(ServiceBatchReceiver* receiver)
{
    {
        // The lock covers only the erase. A beat takes the same mutex to copy the list, so holding
        // it during the wait below could block both threads.
        std::lock_guard lock(receiversMutex_);
        receivers_.erase(std::remove(receivers_.begin(), receivers_.end(), receiver), receivers_.end());
    }
    // A beat under way may still hold the receiver: let it finish before the caller lets the receiver go.
    if (!queue_.isCurrent())
        queue_.sync([] {});
}

// Lists services that have a monitor now, which can be fewer than those subscribed. Call
// waitForSubscriptions first to see changes still queued.
std::set<DaemonService> ServiceManager::runningServices() const
{
    std::set<DaemonService> out;
    for (const auto& [service, monitor] : serviceManagers_)
        out.insert(service);
    return out;
}

// The manager keeps ownership; the pointer ends when a later change drops the service.
MonitorServiceBase* ServiceManager::monitor(DaemonService service) const
{
    auto it = serviceManagers_.find(service);
    return it == serviceManagers_.end() ? nullptr : it->second.get();
}

void ServiceManager::setSubscription(int32_t key, const ServiceSubscription& services)
{
    // The whole change, and the first beat of a restart, run on the heartbeat queue so that no beat sees it
    // half done. The caller does not wait: the first beat can take tens of milliseconds (more with many
    // processes), and the caller is the GUI thread. Changes still apply in the order they were asked for.
    queue_.async([this, key, services] {
        // Replaces everything this key wanted before. An empty subscription therefore withdraws
        // the key's wishes.
        subscribers_[key] = services;
        applySubscriptions(true);
    });
}

// A service in this set runs only while someone demands it; a service outside it runs whenever it
// is subscribed. The set replaces the previous one.
void ServiceManager::setOnDemand(const std::set<DaemonService>& services)
{
    queue_.async([this, services] {
        onDemand_ = services;
        applySubscriptions(false);
    });
}

// Demand lasts as long as the returned handle or a copy of it. With two handles for one service
// the count goes 0, 1, 2; releasing one leaves 1, and the service stays wanted.
std::shared_ptr<void> ServiceManager::demand(const std::set<DaemonService>& services)
{
    changeDemand(services, 1);
    // A weak token lets the handle outlive the manager without touching it.
    std::weak_ptr<int> alive = alive_;
    // The handle's release goes through the queue too; a loop that has gone has nothing to release.
    return std::shared_ptr<void>(new int(0), [this, alive, services](int* p) {
        delete p;
        if (alive.lock())
            changeDemand(services, -1);
    });
}

void ServiceManager::changeDemand(const std::set<DaemonService>& services, int delta)
{
    queue_.async([this, services, delta] {
        bool changed = false;
        std::vector<DaemonService> started;
        for (DaemonService service : services) {
            int& count = demands_[service];
            const bool before = count > 0;
            // Never below zero. Only a crossing between zero and positive counts as a change: 0 to
            // 1 starts the service, while 1 to 2 alters nothing.
            count = std::max(0, count + delta);
            changed = changed || before != (count > 0);
            if (!before && count > 0)
                started.push_back(service);
        }
        if (!changed)
            return;
        // Must precede the loop below: it creates the monitors, and if it restarts the heartbeat,
        // the immediate tick clears dueNext_, which would drop the marks set there.
        applySubscriptions(false);
        // A view that starts showing these would otherwise wait for their next due beat, and rates need a
        // reading before: take that reading now and deliver on the next beat.
        for (DaemonService service : started) {
            // A demand alone does not start a service: without a subscriber there is no monitor to
            // read.
            if (!heartbeatTimer_ || !serviceManagers_.count(service))
                continue;
            // The report is dropped on purpose; the call only gives the monitor its earlier
            // reading.
            runService(service);
            dueNext_.insert(service);
        }
        if (!dueNext_.empty())
            propertiesCache_.empty();
    });
}

bool ServiceManager::isWanted(DaemonService service) const
{
    if (!onDemand_.count(service))
        return true;
    auto it = demands_.find(service);
    return it != demands_.end() && it->second > 0;
}

// Brings monitors, observers and timer in line with the current wishes. With restart set, the
// heartbeat begins again with a full beat even if nothing else changed.
void ServiceManager::applySubscriptions(bool restart)
{
    std::set<DaemonService> needed;
    for (const auto& [k, wanted] : subscribers_)
        for (const auto& [service, frequencies] : wanted)
            if (isWanted(service))
                needed.insert(service);

    // Monitors no longer needed go; the others stay as they are, so readings they keep between
    // beats survive the change.
    for (auto it = serviceManagers_.begin(); it != serviceManagers_.end();) {
        if (!needed.count(it->first))
            it = serviceManagers_.erase(it);
        else
            ++it;
    }
    for (DaemonService service : needed) {
        if (serviceManagers_.count(service))
            continue;
        // A null monitor is not stored, so the next change asks for it again.
        if (auto monitor = env_.monitors(service))
            serviceManagers_.emplace(service, std::move(monitor));
    }

    updateObservers();

    if (needed.empty()) {
        if (heartbeatTimer_) {
            heartbeatTimer_->suspend();
            heartbeatTimer_.reset();
        }
    } else if (restart || !heartbeatTimer_ || beatStride() != beatStride_) {
        // Reached without a restart only when no timer runs or the stride differs. Otherwise the
        // timer and its place in the cycle are left alone, so a new demand does not disturb other
        // services.
        startHeartbeat();
    }
}

void ServiceManager::waitForSubscriptions()
{
    // The queue is serial, so an empty block finishes only after every change queued before it. On
    // the queue itself the wait would be for its own end, hence the check.
    if (!queue_.isCurrent())
        queue_.sync([] {});
}

// Renews the drive and network subscriptions on every change, but keeps a GPU observer that is
// still wanted.
void ServiceManager::updateObservers()
{
    std::weak_ptr<int> alive = alive_;
    storageObserver_.reset();
    if (env_.drives) {
        storageObserver_ = env_.drives()
                               .filter([](const ServiceManagerEnvironment::DriveList& l) { return !l.empty(); })
                               .receiveOn(queue_)
                               .sink([this, alive](const ServiceManagerEnvironment::DriveList& drives) {
                                   if (!alive.lock())
                                       return;
                                   // Read before the new list is stored; afterwards it could no
                                   // longer tell the first list from a later one.
                                   const bool first = propertiesCache_.drives.value().empty();
                                   propertiesCache_.drives.set(drives);
                                   // The full first beat ran before the drives were known, and storage usage
                                   // is due only every few beats: measure it now rather than show no storage.
                                   if (first)
                                       runStorageUsageNow();
                               });
    }
    networkObserver_.reset();
    if (env_.interfaces) {
        auto interfaces = env_.interfaces().filter([](const ServiceManagerEnvironment::InterfaceList& l) { return !l.empty(); });
        // Interfaces are held back until at least one network service is known. Zero counts are
        // filtered out, so a later drop to zero does not close the gate. Without a count source
        // the constant 1 leaves it open.
        auto gate = env_.networkServiceCount ? env_.networkServiceCount().filter([](int n) { return n > 0; })
                                             : tolvane::just<int>(1);
        networkObserver_ = tolvane::combineLatest(interfaces, gate)
                               .receiveOn(queue_)
                               .sink([this, alive](const std::tuple<ServiceManagerEnvironment::InterfaceList, int>& pair) {
                                   if (alive.lock())
                                       propertiesCache_.networkInterfaces.set(std::get<0>(pair));
                               });
    }

    // Looks at subscriptions without isWanted, so the observer stays while an on-demand GPU
    // service is idle.
    bool gpuWanted = false;
    for (const auto& [k, wanted] : subscribers_)
        if (wanted.count(DaemonService::gpuUsage) || wanted.count(DaemonService::gpuStatistics))
            gpuWanted = true;
    if (gpuWanted && !gpuObserver_ && env_.gpuObserver)
        gpuObserver_ = env_.gpuObserver(propertiesCache_, queue_);
    else if (!gpuWanted)
        gpuObserver_.reset();
}

void ServiceManager::runStorageUsageNow()
{
    bool wanted = false;
    for (const auto& [key, services] : subscribers_)
        wanted = wanted || services.count(DaemonService::storageUsage);
    if (!wanted)
        return;
    // Gives nothing when storage usage is subscribed but on demand and not demanded, as it then
    // has no monitor.
    auto report = runService(DaemonService::storageUsage);
    if (!report)
        return;
    auto batch = std::make_shared<ServiceBatch>();
    batch->emplace(static_cast<int>(DaemonService::storageUsage), std::move(*report));
    ServiceBatchPtr shared = std::move(batch);
    // Declared before the loop so that it sends the receivers' main-thread work after the last of
    // them.
    BeatMainDelivery delivery;
    for (auto* receiver : currentReceivers())
        receiver->receive(shared, {});
}

// Returns a copy, so receivers are called without the lock held and may add or remove receivers
// from inside receive.
std::vector<ServiceBatchReceiver*> ServiceManager::currentReceivers() const
{
    std::lock_guard lock(receiversMutex_);
    return receivers_;
}

// Example: counts 2 and 4 give stride 2, while 2 and 5 give 1. Starting from 0 works because
// gcd(0, n) is n; with nothing wanted the result is 1, so the timer interval is never zero.
int ServiceManager::beatStride() const
{
    // The greatest common divisor of the wanted beat counts: every beat it skips would have had nothing due.
    int stride = 0;
    for (const auto& [key, wanted] : subscribers_)
        for (const auto& [service, frequencies] : wanted)
            if (isWanted(service))
                for (auto f : frequencies)
                    stride = std::gcd(stride, freq::cycleCount(f));
    return stride > 0 ? stride : 1;
}

void ServiceManager::startHeartbeat()
{
    // The timer fires only on beats that have work: a loop whose most frequent service is due every second beat
    // sleeps two seconds at a time. The counter still counts seconds, so what is due on which beat is unchanged.
    beatStride_ = beatStride();
    // Set one stride short of the full cycle, so the first tick lands on it and finds every
    // frequency that divides it due. For a full cycle of 60 and stride 2, it starts at 58, ticks
    // to 60, wraps to 0, and the next beat is 2.
    updateCycles_ = freq::fullCycleCount() - beatStride_;
    if (heartbeatTimer_) {
        heartbeatTimer_->suspend();
        heartbeatTimer_.reset();
    }
    heartbeatTimer_ = env_.timers(freq::cycleDuration() * beatStride_, queue_, 0.2);
    std::weak_ptr<int> alive = alive_;
    heartbeatTimer_->setEventHandler([this, alive] {
        if (alive.lock())
            tick();
    });
    // The first beat runs here rather than one interval later, and before the timer is resumed.
    tick();
    heartbeatTimer_->resume();
}

// Nothing is returned when the service has no monitor or its reading throws, so callers treat both
// alike.
std::optional<MonitorReport> ServiceManager::runService(DaemonService service)
{
    auto it = serviceManagers_.find(service);
    if (it == serviceManagers_.end() || !it->second)
        return std::nullopt;
    // The report goes on as the monitor's own value, never encoded on the way; a failure of any kind leaves
    // the service out of this beat.
    try {
        return it->second->getReport(propertiesCache_);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ServiceManager::tick()
{
    const int full = freq::fullCycleCount();
    // The counter moves by the stride, not by one. With stride 2 and counts 2 and 4, the beat at 2
    // runs only the first and the beat at 4 runs both.
    updateCycles_ += beatStride_;
    dueFrequencies_.clear();
    for (auto f : freq::allCases())
        if (updateCycles_ % freq::cycleCount(f) == 0)
            dueFrequencies_.push_back(static_cast<int>(f));
    if (updateCycles_ >= full)
        updateCycles_ = 0;

    auto isDue = [this](const std::set<StatisticUpdateFrequency>& frequencies) {
        for (int raw : dueFrequencies_)
            if (frequencies.count(static_cast<StatisticUpdateFrequency>(raw)))
                return true;
        return false;
    };

    // Asked once to choose what runs and again to fill the batches, so both answers must agree.
    // They do because subscription changes wait in the queue and dueNext_ is cleared only at the
    // end.
    auto isDueNow = [this, &isDue](DaemonService service, const std::set<StatisticUpdateFrequency>& frequencies) {
        return isWanted(service) && (isDue(frequencies) || dueNext_.count(service));
    };

    toRun_.clear();
    // A service wanted by several subscribers is listed once, so its monitor is read once per
    // beat.
    for (const auto& [key, wanted] : subscribers_)
        for (const auto& [service, frequencies] : wanted)
            if (isDueNow(service, frequencies) && std::find(toRun_.begin(), toRun_.end(), service) == toRun_.end())
                toRun_.push_back(service);

    results_.clear();
    for (DaemonService service : toRun_)
        if (auto report = runService(service))
            results_.emplace(service, std::move(*report));

    const std::vector<ServiceBatchReceiver*> receivers = currentReceivers();
    // Whatever the receivers send to the main thread for this beat goes over in one delivery, after all of them.
    BeatMainDelivery delivery;
    // Each subscriber gets a batch with only its own due services, and every receiver is given
    // every batch.
    for (const auto& [key, wanted] : subscribers_) {
        bool anyDue = false;
        auto batch = std::make_shared<ServiceBatch>();
        for (const auto& [service, frequencies] : wanted) {
            if (!isDueNow(service, frequencies))
                continue;
            // Set even if the service gave no report, so a beat whose readings failed still
            // reaches the receivers, with an empty batch if need be.
            anyDue = true;
            auto r = results_.find(service);
            // Copied, not moved: another subscriber's batch may need the same report.
            if (r != results_.end())
                batch->emplace(static_cast<int>(service), r->second);
        }
        if (!anyDue)
            continue;
        ServiceBatchPtr shared = std::move(batch);
        for (auto* receiver : receivers)
            receiver->receive(shared, dueFrequencies_);
    }
    results_.clear();
    // Cleared only after the batches are built, since isDueNow still reads it in the loop above.
    dueNext_.clear();
    propertiesCache_.empty();
}

} // namespace mavrel
