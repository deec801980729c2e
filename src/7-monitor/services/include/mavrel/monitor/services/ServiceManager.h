#pragma once
// The one heartbeat of the live measurements: subscribers say which services they want and how often (in
// seconds, counted as beats); on every beat that has work the due services run once each on the heartbeat queue,
// and every subscriber's batch of their reports, as shared values, goes to the receivers (the report histories,
// then the widget data). Beats with nothing due are never woken for.
#include "mavrel/monitor/MonitorService.h"
#include "tolvane/Dispatch.h"
#include "tolvane/Json.h"
#include "tolvane/Reactive.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace mavrel {

class HardwareModels;
class ProcessActivitySource;

// One beat's batch for one subscriber: service raw value → report. Shared read-only by the receivers.
using ServiceBatch = std::map<int, MonitorReport>;
using ServiceBatchPtr = std::shared_ptr<const ServiceBatch>;
using ServiceSubscription = std::map<DaemonService, std::set<StatisticUpdateFrequency>>;

// A consumer of batches. receive() runs on the heartbeat queue and must only hand the batch on; work for the main
// thread goes through mainAfterBeat().
class ServiceBatchReceiver {
public:
    virtual ~ServiceBatchReceiver() = default;
    virtual void receive(const ServiceBatchPtr& batch, const std::vector<int>& dueFrequencies) = 0;
};

// Runs `work` on the main thread. Called during a beat (from a receiver), the work of every receiver for that beat
// goes over in one queued delivery once the beat is handed on, so a beat wakes the main thread once; called
// anywhere else, it is queued at once.
void mainAfterBeat(std::function<void()> work);

// The beat source: the real one is a RepeatingTimer on the heartbeat queue; tests fire beats by hand.
class HeartbeatTimer {
public:
    virtual ~HeartbeatTimer() = default;
    virtual void setEventHandler(std::function<void()> handler) = 0;
    virtual void resume() = 0;
    virtual void suspend() = 0;
};
using HeartbeatTimerFactory =
    std::function<std::shared_ptr<HeartbeatTimer>(double interval, tolvane::SerialQueue& queue, double leeway)>;
HeartbeatTimerFactory repeatingHeartbeatTimers();

// Where the device lists of the cache come from, and how monitors are made. Every part may be empty.
struct ServiceManagerEnvironment {
    using MonitorFactory = std::function<std::unique_ptr<MonitorServiceBase>(DaemonService)>;
    using DriveList = std::vector<std::shared_ptr<Drive>>;
    using InterfaceList = std::vector<std::shared_ptr<NetworkInterface>>;
    // Keeps the cache's GPU map current while alive (made on the heartbeat queue).
    using GPUObserverFactory = std::function<std::shared_ptr<void>(MonitorServicePropertiesCache&, tolvane::SerialQueue&)>;

    HeartbeatTimerFactory timers;
    MonitorFactory monitors; // none: a loop without monitors
    std::function<tolvane::Publisher<DriveList>()> drives;
    std::function<tolvane::Publisher<InterfaceList>()> interfaces;
    // Only gates the delivery of interface lists; its values are not kept.
    std::function<tolvane::Publisher<int>()> networkServiceCount;
    GPUObserverFactory gpuObserver;

    // The application's: real timers, this machine's monitors over `hardware` (the process monitors over
    // `processes`), the storage manager's drive list; `hardware` must outlive the loop.
    static ServiceManagerEnvironment application(HardwareModels& hardware, std::shared_ptr<ProcessActivitySource> processes);
};

class ServiceManager {
public:
    // The application makes one at start-up; tools and tests make their own.
    explicit ServiceManager(ServiceManagerEnvironment environment);
    ~ServiceManager();
    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;

    // Receivers get every subscriber's batch, in the order they were added.
    void addReceiver(ServiceBatchReceiver* receiver);
    void removeReceiver(ServiceBatchReceiver* receiver);

    // Replaces what `key` wants; the change (with the first beat of a restart) runs on the heartbeat queue later,
    // in call order, and the caller does not wait for it. waitForSubscriptions() waits (tools and tests).
    void setSubscription(int32_t key, const ServiceSubscription& services);
    void waitForSubscriptions();

    // Services that run only while something that shows them holds a demand for them (costly ones whose
    // readings no one sees otherwise). Subscribed but not demanded, they are not run and not delivered; a new
    // demand brings them back from their next due beat. Any thread; the change applies on the heartbeat queue.
    void setOnDemand(const std::set<DaemonService>& services);
    // A demand for `services`, released when the last copy of the handle goes (on any thread, also after the
    // loop has gone).
    std::shared_ptr<void> demand(const std::set<DaemonService>& services);

    // The monitor of a service from the table of services over `hardware` (GPU and network monitors come from the
    // environment); none for the process services when no process source is given.
    static std::unique_ptr<MonitorServiceBase> serviceType(DaemonService service, HardwareModels& hardware,
                                                           const std::shared_ptr<ProcessActivitySource>& processes = nullptr);

    tolvane::SerialQueue& queue() { return queue_; }
    // Read on the heartbeat queue (tests call them through queue().sync). The counter counts seconds; a beat
    // advances it by beatStride() seconds.
    int64_t updateCycles() const { return updateCycles_; }
    bool isRunning() const { return static_cast<bool>(heartbeatTimer_); }
    std::set<DaemonService> runningServices() const;
    MonitorServicePropertiesCache& propertiesCache() { return propertiesCache_; }
    MonitorServiceBase* monitor(DaemonService service) const;

    // One beat; the timer calls it on the heartbeat queue.
    void tick();

private:
    void startHeartbeat();
    // Makes the running monitors, observers and timer follow the subscriptions and demands; `restart` restarts
    // the heartbeat (with a first beat) even when its stride is unchanged.
    void applySubscriptions(bool restart);
    void changeDemand(const std::set<DaemonService>& services, int delta);
    bool isWanted(DaemonService service) const;
    int beatStride() const;
    void updateObservers();
    std::optional<MonitorReport> runService(DaemonService service);
    // Runs the storage usage service out of turn and hands its report to the receivers.
    void runStorageUsageNow();
    std::vector<ServiceBatchReceiver*> currentReceivers() const;

    ServiceManagerEnvironment env_;
    std::map<int32_t, ServiceSubscription> subscribers_;
    std::set<DaemonService> onDemand_;
    std::map<DaemonService, int> demands_;
    std::map<DaemonService, std::unique_ptr<MonitorServiceBase>> serviceManagers_;
    MonitorServicePropertiesCache propertiesCache_;
    std::optional<tolvane::Cancellable> storageObserver_;
    std::optional<tolvane::Cancellable> networkObserver_;
    std::shared_ptr<void> gpuObserver_;
    std::shared_ptr<HeartbeatTimer> heartbeatTimer_;
    int64_t updateCycles_ = 0;
    int beatStride_ = 1;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    mutable std::mutex receiversMutex_;
    std::vector<ServiceBatchReceiver*> receivers_;

    // Reused every beat so a beat allocates only its reports.
    std::vector<int> dueFrequencies_;
    std::vector<DaemonService> toRun_;
    // Services just demanded: sampled once at once, then part of the next beat whatever its due frequencies.
    std::set<DaemonService> dueNext_;
    std::map<DaemonService, MonitorReport> results_;

    // Last member: destroyed first, so no beat outlives the state above.
    tolvane::SerialQueue queue_;
};

} // namespace mavrel
